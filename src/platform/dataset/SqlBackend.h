/*
 * Declares the data-set backend for one database connection, held through a QPointer. The inline
 * forwarding members give neutral answers once the connection object is destroyed, while the
 * members going through conn() throw. A fetch reads from either the engine's raw cursor or a
 * QSqlQuery, whichever beginFetch() opened, and canWriteRows() tells which.
 */
#pragma once

#include <QPointer>
#include <QSqlQuery>

#include <memory>
#include <vector>

#include "dataset/DataSetBackend.h"
#include "db/Connection.h"

namespace ds {

// Rows of a table or query on one of the program's database connections.
class SqlBackend : public DataSetBackend {
public:
    explicit SqlBackend(db::Connection &connection);

    db::Connection &connection() const { return *m_connection; }

    QList<ResultColumn> beginFetch(const FetchSpec &spec) override;
    bool fetchRow(QVariantList &values) override;
    // True only when beginFetch() opened a raw cursor, the one case where fetchRowInto() can fill
    // a RowWriter.
    bool canWriteRows() const override { return m_cursor != nullptr; }
    bool fetchRowInto(RowStore::RowWriter &writer) override;
    void endFetch() override;

    QStringList tableColumns(const QString &table) override;
    QStringList indexColumns(const QString &table, const QString &index) override;
    QVariant insertRow(const QString &table, const QVariantMap &values, const QString &identityColumn) override;
    Inserted insertReadingBack(const QString &table, const QStringList &columns, const QVariantList &values,
                               const QString &identityColumn,
                               const QStringList &readBack) override;
    int updateRows(const QString &table, const QVariantMap &where, const QVariantMap &values) override;
    int deleteRows(const QString &table, const QVariantMap &where) override;
    QVariantMap readRow(const QString &table, const QVariantMap &key) override;
    ServerFilled serverFilled(const QString &table) override;
    // The connection's address serves as the storage identity; it becomes null once the connection
    // is destroyed.
    const void *storage() const override { return m_connection; }
    // With the connection gone, these forwarders answer 0 or false and the void ones do nothing.
    // lastWriteTo() alone answers the largest quint64.
    quint64 writeSerial() const override { return m_connection ? m_connection->writeSerial() : 0; }
    quint64 lastWriteTo(const QString &table) const override
    {
        return m_connection ? m_connection->lastWriteTo(table) : ~quint64(0);
    }
    quint64 outsideChangeOf(const QString &table) override
    {
        return m_connection ? m_connection->outsideChangeOf(table) : 0;
    }
    quint64 outsideChangeKnown(const QString &table) override
    {
        return m_connection ? m_connection->outsideChangeKnown(table) : 0;
    }
    quint64 insertedAt(const QString &table, const QString &column, const QVariant &value) const override
    {
        return m_connection ? m_connection->insertedAt(table, column, value) : 0;
    }
    void wantInsertedRows(const QString &table) override
    {
        if (m_connection)
            m_connection->wantInsertedRows(table);
    }
    bool wantsInsertedRows(const QString &table) const override
    {
        return m_connection && m_connection->wantsInsertedRows(table);
    }
    void keepInsertedRow(const QString &table, quint64 before, quint64 serial, const QStringList &columns,
                         const QVariantList &values) override
    {
        if (m_connection)
            m_connection->keepInsertedRow(table, before, serial, columns, values);
    }
    bool onlyInsertSince(const QString &table, quint64 since, QStringList &columns, QVariantList &values) const override
    {
        return m_connection && m_connection->onlyInsertSince(table, since, columns, values);
    }
    QVariantMap readColumns(const QString &table, const QStringList &columns, const QVariantMap &key) override;
    qlonglong nextNumber(const QString &table, const QString &column) override;

    void begin() override;
    void commit() override;
    void rollback() override;
    void enlist(db::TransactionParticipant *participant) override;
    void delist(db::TransactionParticipant *participant) override;

    // "ID_Agreement;Address Desc" -> ORDER BY text with quoted names; the text columns named
    // sort in Ukrainian alphabetical order.
    QString orderByClause(const QString &order, const QStringList &textColumns = {}) const;

private:
    QString whereClause(const QVariantMap &where, QVariantMap &params, const QString &prefix) const;
    // Throws DataSetError once m_connection has been cleared.
    db::Connection &conn() const;
    // Steps the raw cursor, noting a database error on the connection before rethrowing it.
    bool nextRawRow();

    // QPointer clears itself when the connection QObject is destroyed, and conn() and the
    // forwarders test exactly that.
    QPointer<db::Connection> m_connection;
    QSqlQuery m_query;
    // The engine's own reading of the result where the dialect offers one; m_query otherwise.
    std::unique_ptr<db::RawCursor> m_cursor;
    // Set by beginFetch() from the result's columns; both fetch paths use it to size each row.
    int m_columnCount = 0;
    std::vector<db::RawCursor::CellValue> m_cells;   // the row being read, kept between rows
};

}  // namespace ds
