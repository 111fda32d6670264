// The embedded catalog has no logins of its own: its login store stands in for the server's.
#include "SqliteDialect.h"

#include "db/Connection.h"
#include "db/dialect/LoginStore.h"

namespace db {

bool SqliteDialect::loginExists(Connection &connection, const QString &login) const
{
    return LoginStore::exists(connection, login);
}

void SqliteDialect::createLogin(Connection &connection, const QString &login, const QString &password) const
{
    LoginStore::addLogin(connection, login, password);
}

void SqliteDialect::renameLogin(Connection &connection, const QString &from, const QString &to) const
{
    LoginStore::rename(connection, from, to);
}

void SqliteDialect::setLoginPassword(Connection &connection, const QString &login, const QString &password) const
{
    LoginStore::setPassword(connection, login, password);
}

void SqliteDialect::setLoginActive(Connection &connection, const QString &login, bool active) const
{
    LoginStore::setActive(connection, login, active);
}

void SqliteDialect::dropLogin(Connection &connection, const QString &login) const
{
    LoginStore::remove(connection, login);
}

void SqliteDialect::setLoginGroup(Connection &, const QString &, std::optional<LoginGroup>, LoginGroup) const
{
    // The embedded engine grants no rights: whoever may open the file may write every table, so
    // a group lives only in the register's own accounts.
}

bool SqliteDialect::ownsCatalog(Connection &) const
{
    // Whoever may open the file owns everything in it; there are no grants to keep.
    return true;
}

QStringList SqliteDialect::schemaClosingStatements(Connection &) const
{
    return {};
}

}  // namespace db
