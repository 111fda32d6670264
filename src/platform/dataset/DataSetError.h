#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <stdexcept>

namespace ds {

// A data-set operation refused by the data-set layer itself (read-only data set, a required field
// without a value, a field that does not exist, a filter text that does not parse, ...). Errors
// of the database itself arrive as db::DbError.
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A post refused because another workstation stored a change to the same values since this one
// read the row (or deleted the row). The message names the record and offers to re-read it; the
// data set it came from can (DataSet::rereadRecord) while it stays open with the change.
class DataSetConflict : public DataSetError {
public:
    DataSetConflict(const QString &statement, const QString &question, QObject *dataSet)
        : DataSetError(statement + QLatin1Char('\n') + question), m_statement(statement), m_dataSet(dataSet)
    {
    }
    QObject *dataSet() const { return m_dataSet.data(); }
    // What happened, without the offer: for a record nobody can re-read any more.
    QString statement() const { return m_statement; }

private:
    QString m_statement;
    QPointer<QObject> m_dataSet;
};

}  // namespace ds
