#pragma once

#include <QString>

class QSqlDatabase;

namespace db {

class Connection;

// The embedded catalog's logins. The embedded engine has no logins of its own, so the catalog
// keeps them in a table of its own (ZovLogin: Login, Salt, Hash, Iterations) with salted
// PBKDF2-SHA256 hashes, never the passwords; a connection that names a login is checked against
// it, as a server checks its logins. Login names compare without regard to case. A login made
// passive (Active = 0) is refused as a wrong password is.
//
// A catalog without the table gets it, with the login "sa" whose password is the setting
// HKEY_LOCAL_MACHINE "\SOFTWARE\Tavo2" "InitialPassword" (when missing or empty: the
// installation's default password).
class LoginStore {
public:
    static constexpr const char *kTable = "ZovLogin";
    static constexpr const char *kInitialLogin = "sa";

    // The text of a refused login, the same for an unknown login and a wrong password.
    static QString refusedText(const QString &login);

    // Creates the store when the catalog has none, then checks the login; throws DbError with
    // refusedText when the login is unknown or the password wrong.
    static void verify(QSqlDatabase &database, const QString &login, const QString &password);

    // For the administration of an embedded catalog.
    // Adds a login; throws DbError when the name is empty or already taken.
    static void addLogin(Connection &connection, const QString &login, const QString &password);
    // Gives a login a new password; throws DbError when there is no such login.
    static void setPassword(Connection &connection, const QString &login, const QString &password);
    static bool exists(Connection &connection, const QString &login);
    // Renames a login; throws DbError when there is no such login or the new name is taken by
    // another one.
    static void rename(Connection &connection, const QString &from, const QString &to);
    // A passive login is no longer accepted; throws DbError when there is no such login.
    static void setActive(Connection &connection, const QString &login, bool active);
    static void remove(Connection &connection, const QString &login);

    // The setting behind the first login's password.
    static QString initialPassword();

    // PBKDF2 iterations of the hashes written from now on (100000 unless set). Each row keeps
    // its own count, so rows written earlier still verify. Tests lower it for speed.
    static int workFactor();
    static void setWorkFactor(int iterations);
};

}  // namespace db
