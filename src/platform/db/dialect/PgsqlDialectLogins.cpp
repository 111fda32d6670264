// The server's roles as the register's logins.
#include "PgsqlDialect.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>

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

// libpq's own quoting, which knows the connection's encoding and the server's rules.
QString escaped(PGconn *conn, const QString &text, bool identifier)
{
    const QByteArray bytes = text.toUtf8();
    char *quoted = identifier ? PQescapeIdentifier(conn, bytes.constData(), size_t(bytes.size()))
                              : PQescapeLiteral(conn, bytes.constData(), size_t(bytes.size()));
    if (!quoted)
        throw DbError(lastServerError(conn));
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

QString identifier(PGconn *conn, const QString &name)
{
    return escaped(conn, name, true);
}

// The SCRAM verifier is computed here, so the password itself never reaches the server, its
// statement log or a statement shown in an error box.
QString passwordLiteral(PGconn *conn, const QString &login, const QString &password)
{
    const QByteArray user = login.toUtf8();
    const QByteArray secret = password.toUtf8();
    char *verifier = PQencryptPasswordConn(conn, secret.constData(), user.constData(), "scram-sha-256");
    if (!verifier)
        throw DbError(lastServerError(conn));
    const QString text = QString::fromUtf8(verifier);
    PQfreemem(verifier);
    return escaped(conn, text, false);
}

// A role statement fails with the server's message only: its text may hold a verifier.
void runRoleStatement(Connection &connection, const QString &sql)
{
    try {
        connection.exec(sql);
    } catch (const DbError &e) {
        throw DbError(e.message());
    }
}

QString groupRole(SqlDialect::LoginGroup group)
{
    return QString::fromLatin1(group == SqlDialect::LoginGroup::Administrators ? PgsqlDialect::kAdministratorsRole
                                                                               : PgsqlDialect::kUsersRole);
}

}  // namespace

bool PgsqlDialect::loginExists(Connection &connection, const QString &login) const
{
    return connection.scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = :name"),
                             {{QStringLiteral("name"), login}})
               .toInt()
           > 0;
}

void PgsqlDialect::createLogin(Connection &connection, const QString &login, const QString &password) const
{
    PGconn *conn = serverHandle(connection);
    runRoleStatement(connection, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2")
                                     .arg(identifier(conn, login), passwordLiteral(conn, login, password)));
}

void PgsqlDialect::renameLogin(Connection &connection, const QString &from, const QString &to) const
{
    PGconn *conn = serverHandle(connection);
    runRoleStatement(connection, QStringLiteral("ALTER ROLE %1 RENAME TO %2").arg(identifier(conn, from), identifier(conn, to)));
}

void PgsqlDialect::setLoginPassword(Connection &connection, const QString &login, const QString &password) const
{
    PGconn *conn = serverHandle(connection);
    runRoleStatement(connection, QStringLiteral("ALTER ROLE %1 PASSWORD %2")
                                     .arg(identifier(conn, login), passwordLiteral(conn, login, password)));
}

void PgsqlDialect::setLoginActive(Connection &connection, const QString &login, bool active) const
{
    PGconn *conn = serverHandle(connection);
    runRoleStatement(connection, QStringLiteral("ALTER ROLE %1 %2")
                                     .arg(identifier(conn, login), active ? QStringLiteral("LOGIN") : QStringLiteral("NOLOGIN")));
}

void PgsqlDialect::dropLogin(Connection &connection, const QString &login) const
{
    runRoleStatement(connection, QStringLiteral("DROP ROLE %1").arg(identifier(serverHandle(connection), login)));
}

void PgsqlDialect::setLoginGroup(Connection &connection, const QString &login, std::optional<LoginGroup> from,
                                 LoginGroup to) const
{
    if (from && *from == to)
        return;
    const QString role = identifier(serverHandle(connection), login);
    if (from) {
        runRoleStatement(connection, QStringLiteral("REVOKE %1 FROM %2").arg(groupRole(*from), role));
        if (*from == LoginGroup::Administrators)
            runRoleStatement(connection, QStringLiteral("ALTER ROLE %1 NOCREATEROLE").arg(role));
    }
    runRoleStatement(connection, QStringLiteral("GRANT %1 TO %2").arg(groupRole(to), role));
    // Keeping the logins needs the server's right to create and change roles.
    if (to == LoginGroup::Administrators)
        runRoleStatement(connection, QStringLiteral("ALTER ROLE %1 CREATEROLE").arg(role));
}

}  // namespace db
