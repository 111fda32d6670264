#pragma once

// Helpers shared by the files of Connection (Connection.cpp, ConnectionStatements.cpp,
// ConnectionTransactions.cpp, ConnectionChanges.cpp); not part of its interface.

#include <QList>
#include <QSqlError>
#include <QString>

#include "db/Connection.h"

namespace db::connection_detail {

// The engine's own text of an error, or Qt's where the engine gave none.
inline QString errorText(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.text().trimmed() : database;
}

// The key of a held row (see Connection::holdsRow) up to its value.
inline QString heldRowPrefix(const QString &table, const QString &column)
{
    return table.toLower() + QLatin1Char('\n') + column.toLower() + QLatin1Char('\n');
}

inline void appendOnce(QList<TransactionParticipant *> &list, TransactionParticipant *participant)
{
    if (!list.contains(participant))
        list.append(participant);
}

}  // namespace db::connection_detail
