#pragma once

#include "db/dialect/SqlDialect.h"

namespace db {

class PgStatements;

// A database server. Unquoted names fold to lower case on this engine, so identifiers are quoted
// in lower case: a script creates a column named by a reserved word as "table" or "default".
// Case-insensitive matching and the Ukrainian order use the ICU collation, so they hold whatever
// locale the database was created with.
class PgsqlDialect : public SqlDialect {
public:
    static constexpr const char *kUkrainianCollation = "uk-UA-x-icu";
    // The group roles of the register's logins (created by the account tables' scripts): users
    // read and write the register; administrators may also write the accounts, groups and rules
    // and keep the logins.
    static constexpr const char *kUsersRole = "zov_users";
    static constexpr const char *kAdministratorsRole = "zov_admins";

    QString scriptFolder() const override;
    QString driverName() const override;
    std::unique_ptr<RawCursor> openCursor(QSqlDatabase &database, const QString &sql, const BindValues &params,
                                          quint64 holding = 0) const override;
    bool defersSavepoints() const override { return true; }
    std::unique_ptr<RawCursor> openCursorAfter(QSqlDatabase &database, const QStringList &control, const QString &sql,
                                               const BindValues &params, quint64 holding) const override;
    void beforeStatement(const QSqlDatabase &database) const override;
    void releaseStatements() const override;
    void forgetStatements() const override;
    QStringList outsideChanges(QSqlDatabase &database) const override;
    bool commitAnnouncing(QSqlDatabase &database, const QStringList &tables, QString &error) const override;
    ConstraintViolation classifyError(const QSqlError &error) const override;
    void configure(QSqlDatabase &database, const ConnectParams &params) const override;
    void afterOpen(QSqlDatabase &database) const override;
    QString engineVersion(QSqlDatabase &database) const override;

    QString quoteIdentifier(const QString &name) const override;
    QString likeInsensitive(const QString &expression, const QString &placeholder) const override;
    QString sameMoment(const QString &expression, const QString &placeholder) const override;
    QString equalsInsensitive(const QString &expression, const QString &placeholder) const override;
    QString collateUkrainian(const QString &expression) const override;
    QString integerFromText(const QString &expression) const override;

    QString sentText(const QString &sql) const override;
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

    QStringList tables(Connection &connection) const override;
    QStringList columns(Connection &connection, const QString &table) const override;
    QStringList indexColumns(Connection &connection, const QString &table, const QString &index) const override;
    bool indexExists(Connection &connection, const QString &index) const override;
    ServerFilled serverFilled(Connection &connection, const QString &table) const override;

    QVariant toDatabase(const QVariant &value) const override;

    QStringList splitScript(const QString &script) const override;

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

    // Runs the server's client program that restores a dump file into the existing database of
    // `server`'s login; throws DbError with its messages when it fails.
    static void restoreDump(const ConnectParams &server, const QString &dumpFile, const std::function<void()> &pump);

    // A query or write with each operator it uses spelled as the server's own
    // ("OPERATOR(pg_catalog.=)"), evaluated in the order the bare spelling had; the forms that
    // compare with "=" of their types (a list after IN, BETWEEN, IS DISTINCT FROM, "CASE x WHEN")
    // spelled as the comparisons the server defines them by. Any other statement as it stands.
    // Also as it stands, with `leftBare` set, where it uses a construct whose operators cannot be
    // spelled out so (SIMILAR TO, AT TIME ZONE, OVERLAPS, a prefix operator other than a sign).
    static QString qualifyOperators(const QString &sql, bool *leftBare = nullptr);
    // A statement written outside the program (a template's free SQL): its operators as above
    // and every call of a function not named with its schema named as the server's own
    // ("pg_catalog.lower(...)"); nothing when it uses a construct that cannot be spelled so.
    static std::optional<QString> qualifyOutside(const QString &sql);
    std::optional<QString> outsideText(const QString &sql) const override;
    // The same, worked out once per text and thread; a statement left bare is logged.
    static QString qualifiedOnce(const QString &sql);

    // "host" or "host:port" of a login's server name; port 0 when none is given.
    static void splitServer(const QString &server, QString &host, int &port);

private:
    mutable std::shared_ptr<PgStatements> m_statements;
};

}  // namespace db
