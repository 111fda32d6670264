// The server's roles as the register's logins.
#include "PgsqlDialect.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#include <libpq-fe.h>

#include "db/Connection.h"
#include "db/DbError.h"

namespace db {

namespace {

PGconn *serverHandle(Connection &connection)
{
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        throw DbError(QStringLiteral("Немає з'єднання з сервером бази даних"));
    return *static_cast<PGconn *const *>(handle.constData());
}

QString lastServerError(PGconn *conn)
{
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// The SCRAM verifier is computed here, so the password itself never reaches the server, its
// statement log or a statement shown in an error box.
QString verifier(PGconn *conn, const QString &login, const QString &password)
{
    const QByteArray user = login.toUtf8();
    const QByteArray secret = password.toUtf8();
    char *text = PQencryptPasswordConn(conn, secret.constData(), user.constData(), "scram-sha-256");
    if (!text)
        throw DbError(lastServerError(conn));
    const QString result = QString::fromUtf8(text);
    PQfreemem(text);
    return result;
}

// A login function fails with the server's message only, never with the values it was given.
void runLoginFunction(Connection &connection, const QString &sql, const QVariantMap &params)
{
    try {
        connection.exec(sql, params);
    } catch (const DbError &e) {
        throw DbError(e.message());
    }
}

}  // namespace

bool PgsqlDialect::loginExists(Connection &connection, const QString &login) const
{
    return connection.scalar(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_roles WHERE rolname::text OPERATOR(pg_catalog.=) (:name)::text"),
                             {{QStringLiteral("name"), login}})
               .toInt()
           > 0;
}

// Logins are made and changed through the catalog's functions (sql/pgsql/Rights.Sql): they run
// as the catalog's owner and touch only the register's own logins, so an administrator needs no
// right of the server's to create or change roles.
void PgsqlDialect::createLogin(Connection &connection, const QString &login, const QString &password) const
{
    PGconn *conn = serverHandle(connection);
    runLoginFunction(connection, QStringLiteral("SELECT zov_login_create((:login)::text, (:verifier)::text)"),
                     {{QStringLiteral("login"), login}, {QStringLiteral("verifier"), verifier(conn, login, password)}});
}

void PgsqlDialect::renameLogin(Connection &connection, const QString &from, const QString &to) const
{
    runLoginFunction(connection, QStringLiteral("SELECT zov_login_rename((:login)::text, (:to)::text)"),
                     {{QStringLiteral("login"), from}, {QStringLiteral("to"), to}});
}

void PgsqlDialect::setLoginPassword(Connection &connection, const QString &login, const QString &password) const
{
    PGconn *conn = serverHandle(connection);
    runLoginFunction(connection, QStringLiteral("SELECT zov_login_password((:login)::text, (:verifier)::text)"),
                     {{QStringLiteral("login"), login}, {QStringLiteral("verifier"), verifier(conn, login, password)}});
}

void PgsqlDialect::setLoginActive(Connection &connection, const QString &login, bool active) const
{
    runLoginFunction(connection, QStringLiteral("SELECT zov_login_active((:login)::text, (:active)::boolean)"),
                     {{QStringLiteral("login"), login}, {QStringLiteral("active"), active}});
}

void PgsqlDialect::dropLogin(Connection &connection, const QString &login) const
{
    runLoginFunction(connection, QStringLiteral("SELECT zov_login_drop((:login)::text)"), {{QStringLiteral("login"), login}});
}

void PgsqlDialect::setLoginGroup(Connection &connection, const QString &login, std::optional<LoginGroup> from,
                                 LoginGroup to) const
{
    Q_UNUSED(from);
    Q_UNUSED(to);
    // The server roles follow the rules of the account's group (the catalog's triggers grant
    // them when the account row is written); this brings a login made outside the register in
    // line with what the catalog already says.
    runLoginFunction(connection, QStringLiteral("SELECT zov_sync_login((:login)::text)"), {{QStringLiteral("login"), login}});
}

bool PgsqlDialect::ownsCatalog(Connection &connection) const
{
    return connection
        .scalar(QStringLiteral("SELECT pg_catalog.pg_has_role(current_user, relowner, 'MEMBER'::text) FROM pg_catalog.pg_class "
                               "WHERE oid OPERATOR(pg_catalog.=) pg_catalog.to_regclass('access'::text)"))
        .toBool();
}

QStringList PgsqlDialect::schemaClosingStatements(Connection &connection) const
{
    // A schema's owner alone can take the right back: on servers before version 15 schema public
    // belongs to the server's superuser, so the owner's own REVOKE in Rights.Sql changes nothing.
    QSqlQuery open = connection.exec(QStringLiteral(
        "SELECT n.nspname FROM pg_catalog.pg_namespace n "
        "WHERE n.nspname OPERATOR(pg_catalog.=) ANY (pg_catalog.current_schemas(false)) "
        "AND EXISTS (SELECT 1 FROM pg_catalog.aclexplode(coalesce(n.nspacl, pg_catalog.acldefault('n'::\"char\", n.nspowner))) a "
        "WHERE a.grantee OPERATOR(pg_catalog.=) 0::pg_catalog.oid "
        "AND a.privilege_type OPERATOR(pg_catalog.=) 'CREATE'::text) ORDER BY n.nspname"));
    QStringList statements;
    while (open.next())
        statements << QStringLiteral("REVOKE CREATE ON SCHEMA %1 FROM PUBLIC;").arg(SqlDialect::quoteIdentifier(open.value(0).toString()));
    return statements;
}

}  // namespace db
