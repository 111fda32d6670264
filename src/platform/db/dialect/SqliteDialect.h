#pragma once

#include <memory>

#include "db/dialect/SqlDialect.h"

struct sqlite3;

namespace db {

class SqliteStatementCache;

// The embedded catalog. Dates and times are stored as text "yyyy-MM-dd HH:mm:ss" (a date alone
// as midnight of that day), so that comparing and sorting the text compares the moments;
// booleans as 0 and 1. Case-insensitive matching and the Ukrainian order come from the SQL
// functions lower, upper, like and the collation UKR, registered on every connection.
class SqliteDialect : public SqlDialect {
public:
    // Name of the collation that sorts in Ukrainian alphabetical order.
    static constexpr const char *kUkrainianCollation = "UKR";
    // How long a statement waits for another workstation's writer lock.
    static constexpr int kBusyTimeoutMs = 30000;

    QString scriptFolder() const override;
    QString driverName() const override;
    ConstraintViolation classifyError(const QSqlError &error) const override;
    void configure(QSqlDatabase &database, const ConnectParams &params) const override;
    void afterOpen(QSqlDatabase &database) const override;
    QString engineVersion(QSqlDatabase &database) const override;

    QString likeInsensitive(const QString &expression, const QString &placeholder) const override;
    QString sameMoment(const QString &expression, const QString &placeholder) const override;
    QString equalsInsensitive(const QString &expression, const QString &placeholder) const override;
    QString collateUkrainian(const QString &expression) const override;
    QString integerFromText(const QString &expression) const override;

    QString spelling(TypeKind kind) const override;
    QString alterColumnTypeSql(const QString &table, const QString &column, const QString &type) const override;

    QString beginTransactionSql() const override;
    void makeTransactionReadOnly(Connection &connection) const override;
    bool statementOnlyReads(Connection &connection, const QString &sql) const override;
    QVariant beginOutsideRead(Connection &connection, int milliseconds) const override;
    QString rowLockClause(RowLock lock) const override;
    LockedWrite lockedRowWrite(const QString &table, const QString &keyColumn, qint64 key,
                               const QString &write) const override;
    void endOutsideRead(Connection &connection, const QVariant &state) const override;
    void lockForNumbering(Connection &connection, const QString &table) const override;
    QString returningClause(const QString &identityKey, const QStringList &readBack) const override;

    QStringList tables(Connection &connection) const override;
    QStringList columns(Connection &connection, const QString &table) const override;
    QStringList indexColumns(Connection &connection, const QString &table, const QString &index) const override;
    bool indexExists(Connection &connection, const QString &index) const override;
    ServerFilled serverFilled(Connection &connection, const QString &table) const override;

    QVariant toDatabase(const QVariant &value) const override;

    QStringList splitScript(const QString &script) const override;

    // The driver reports most columns as text; the declared types say which hold dates.
    QStringList resultDeclaredTypes(QSqlQuery &query) const override;
    std::unique_ptr<RawCursor> openCursor(QSqlDatabase &database, const QString &sql, const BindValues &params,
                                          quint64 holding = 0) const override;

    void execRows(QSqlDatabase &database, const QString &sql, const QList<QVariantList> &rows) const override;
    void releaseStatements() const override;
    QStringList outsideChanges(QSqlDatabase &database) const override;
    bool outsideWaitsForTransaction() const override { return true; }
    int writerLockPauseMs() const override { return 5; }
    bool execKept(QSqlDatabase &database, const QString &sql) const override;
    bool keepsSelectsPrepared() const override { return true; }

    QString maintenanceDatabase() const override;
    QStringList catalogUsers(const ConnectParams &params) const override;
    void checkIntegrity(Connection &connection) const override;

    bool loginExists(Connection &connection, const QString &login) const override;
    void createLogin(Connection &connection, const QString &login, const QString &password) const override;
    void renameLogin(Connection &connection, const QString &from, const QString &to) const override;
    void setLoginPassword(Connection &connection, const QString &login, const QString &password) const override;
    void setLoginActive(Connection &connection, const QString &login, bool active) const override;
    void dropLogin(Connection &connection, const QString &login) const override;
    void setLoginGroup(Connection &connection, const QString &login, std::optional<LoginGroup> from,
                       LoginGroup to) const override;
    bool ownsCatalog(Connection &connection) const override;
    QStringList schemaClosingStatements(Connection &connection) const override;
    QString restoreCatalog(const ConnectParams &catalog, const QString &dumpFile,
                           const std::function<void(const ConnectParams &)> &verify,
                           const std::function<void()> &pump) const override;

    // The catalog file used when the parameters name none.
    static QString defaultCatalogFile();

private:
    // The engine's own handle of the connection; null for a connection of another driver.
    static sqlite3 *rawHandle(QSqlDatabase &database);
    // Statements of the connection's cursors, kept for the next cursor on the same text.
    mutable std::shared_ptr<SqliteStatementCache> m_statements;
    mutable std::optional<qint64> m_dataVersion;   // as outsideChanges last read it
};

}  // namespace db
