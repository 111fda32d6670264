/*
 * Keeps the embedded catalog's logins in a table of salted PBKDF2-SHA256 hashes and checks a
 * login's password against it. Every public entry first calls ensureStore, which creates the table
 * with its first login when the catalog has none. Each then runs its statement through run(),
 * which turns any refusal into a DbError carrying the statement. Login names are compared through
 * lower() in the SQL. New hashes use the process-wide work factor, while verification uses the
 * iteration count stored in each row.
 */
#include "LoginStore.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "db/Connection.h"
#include "db/DbError.h"
#include "registry/Registry.h"

namespace db {

namespace {

// PBKDF2-SHA256 work factor for new hashes; each row keeps its own, so it can grow later.
constexpr int kIterations = 100000;
// Shared by every connection of the process and read at each hash written; setWorkFactor puts
// kIterations back for zero or a negative count.
int g_workFactor = kIterations;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

const char *const kSettingsKey = "\\SOFTWARE\\Tavo2";
const char *const kInitialPasswordValue = "InitialPassword";
// What the first login's password is when the setting is missing: the installation's default.
const char *const kInitialPasswordDefault = "pwmoq";

QString table()
{
    return QString::fromLatin1(LoginStore::kTable);
}

QByteArray newSalt()
{
    // 16 fresh bytes from the system generator, so two logins with the same password get different
    // hashes.
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    // The password goes in as UTF-8; the 32 bytes asked for are one SHA-256 block.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                             iterations, kHashBytes);
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Each byte pair's XOR is ORed in, so diff stays zero only when all bytes match: 0x0F against
    // 0x0E leaves 0x01.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QSqlQuery run(QSqlDatabase &database, const QString &sql, const QVariantMap &params = {})
{
    QSqlQuery query(database);
    bool ok = false;
    // Without parameters the text runs as it is. Otherwise it is prepared and each key is bound
    // with a colon in front, so callers give names without one. A failed prepare leaves ok false
    // and reports the query's error.
    if (params.isEmpty()) {
        ok = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            query.bindValue(QLatin1Char(':') + it.key(), it.value());
        ok = query.exec();
    }
    if (!ok) {
        const QSqlError error = query.lastError();
        const QString text = error.databaseText().trimmed();
        // The engine's own text is preferred and the driver's full text is used only when that is
        // empty; the bound values never reach the message.
        throw DbError(text.isEmpty() ? error.text().trimmed() : text, sql);
    }
    return query;
}

bool hasActiveColumn(QSqlDatabase &database)
{
    QSqlQuery query = run(database, QStringLiteral("PRAGMA table_info(%1)").arg(table()));
    // Column 1 of each table_info row is the column's name.
    while (query.next())
        if (query.value(1).toString().compare(QLatin1String("Active"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool storeExists(QSqlDatabase &database)
{
    QSqlQuery query = run(database,
                          QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                         "AND lower(name) = lower(:name)"),
                          {{QStringLiteral("name"), table()}});
    // Compared through lower() so that a table created under another case still counts.
    return query.next() && query.value(0).toInt() > 0;
}

void insertLogin(QSqlDatabase &database, const QString &login, const QString &password)
{
    const QByteArray salt = newSalt();
    // The row keeps the work factor it was hashed with, so a later setWorkFactor does not break
    // its verification.
    run(database,
        QStringLiteral("INSERT INTO %1 (Login, Salt, Hash, Iterations) VALUES (:login, :salt, :hash, :iterations)")
            .arg(table()),
        {{QStringLiteral("login"), login},
         {QStringLiteral("salt"), salt},
         {QStringLiteral("hash"), derive(password, salt, g_workFactor)},
         {QStringLiteral("iterations"), g_workFactor}});
}

// Creates the store with its first login. Inside a transaction of the caller's when one is
// open; otherwise in its own, holding the writer lock so that two workstations opening a new
// catalog at once create it once.
void ensureStore(QSqlDatabase &database, bool callerTransaction)
{
    // This check runs before any lock, so an existing store costs one read and no writer lock.
    if (storeExists(database))
        return;
    if (!callerTransaction)
        run(database, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        // Checked again under the lock: another workstation may have created the store between the
        // first check and BEGIN.
        if (!storeExists(database)) {
            run(database, QStringLiteral("CREATE TABLE %1 (Login varchar(128) NOT NULL PRIMARY KEY, "
                                         "Salt blob NOT NULL, Hash blob NOT NULL, Iterations integer NOT NULL, "
                                         "Active integer NOT NULL DEFAULT 1)")
                              .arg(table()));
            insertLogin(database, QString::fromLatin1(LoginStore::kInitialLogin), LoginStore::initialPassword());
        }
        if (!callerTransaction)
            run(database, QStringLiteral("COMMIT"));
    } catch (...) {
        // Only a transaction opened here is rolled back. The caller's own stays for the caller to
        // end, and the error is rethrown either way.
        if (!callerTransaction) {
            QSqlQuery rollback(database);
            rollback.exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
}

bool loginExists(QSqlDatabase &database, const QString &login)
{
    QSqlQuery query = run(database,
                          QStringLiteral("SELECT count(*) FROM %1 WHERE lower(Login) = lower(:login)").arg(table()),
                          {{QStringLiteral("login"), login}});
    return query.next() && query.value(0).toInt() > 0;
}

void requireChanged(const QSqlQuery &query, const QString &login)
{
    // No row matched the lowered name, which is how every update or delete below tells an unknown
    // login.
    if (query.numRowsAffected() < 1)
        throw DbError(QStringLiteral("Користувача \"%1\" не знайдено").arg(login));
}

}  // namespace

QString LoginStore::refusedText(const QString &login)
{
    // The same text for an unknown login, a passive one and a wrong password, so a refusal does
    // not say which it was.
    return QStringLiteral("Помилка входу користувача \"%1\"").arg(login);
}

int LoginStore::workFactor()
{
    return g_workFactor;
}

void LoginStore::setWorkFactor(int iterations)
{
    g_workFactor = iterations > 0 ? iterations : kIterations;
}

QString LoginStore::initialPassword()
{
    QString value;
    // The setting is used only when it can be read and is not empty.
    if (platform::Registry::readString(HKEY_LOCAL_MACHINE, QString::fromLatin1(kSettingsKey),
                                       QString::fromLatin1(kInitialPasswordValue), &value)
        && !value.isEmpty())
        return value;
    // An empty password would leave a new catalog open to anyone who names "sa".
    return QString::fromLatin1(kInitialPasswordDefault);
}

void LoginStore::verify(QSqlDatabase &database, const QString &login, const QString &password)
{
    // Passes false, so a missing store is created in a transaction of its own.
    ensureStore(database, false);
    QSqlQuery query = run(database,
                          QStringLiteral("SELECT Salt, Hash, Iterations FROM %1 WHERE lower(Login) = lower(:login)%2")
                              .arg(table(), hasActiveColumn(database) ? QStringLiteral(" AND Active <> 0") : QString()),
                          {{QStringLiteral("login"), login}});
    if (!query.next())
        throw DbError(refusedText(login));
    const QByteArray salt = query.value(0).toByteArray();
    const QByteArray hash = query.value(1).toByteArray();
    const int iterations = query.value(2).toInt();
    // A row with no usable salt or count is refused like a wrong password.
    if (iterations <= 0 || salt.isEmpty() || !sameBytes(derive(password, salt, iterations), hash))
        throw DbError(refusedText(login));
}

void LoginStore::addLogin(Connection &connection, const QString &login, const QString &password)
{
    // A name that is empty or only spaces is refused.
    if (login.trimmed().isEmpty())
        throw DbError(refusedText(login));
    QSqlDatabase &database = connection.database();
    ensureStore(database, connection.inTransaction());
    // The table's primary key compares Login with SQLite's default binary collation, so this
    // lowered check is what keeps "Admin" from being added beside "admin".
    if (loginExists(database, login))
        throw DbError(QStringLiteral("Користувач \"%1\" вже існує").arg(login));
    insertLogin(database, login, password);
}

void LoginStore::setPassword(Connection &connection, const QString &login, const QString &password)
{
    QSqlDatabase &database = connection.database();
    ensureStore(database, connection.inTransaction());
    // A new salt on every change, and the row's iteration count is raised or lowered to the
    // current work factor.
    const QByteArray salt = newSalt();
    QSqlQuery query = run(database,
                          QStringLiteral("UPDATE %1 SET Salt = :salt, Hash = :hash, Iterations = :iterations "
                                         "WHERE lower(Login) = lower(:login)")
                              .arg(table()),
                          {{QStringLiteral("salt"), salt},
                           {QStringLiteral("hash"), derive(password, salt, g_workFactor)},
                           {QStringLiteral("iterations"), g_workFactor},
                           {QStringLiteral("login"), login}});
    requireChanged(query, login);
}

bool LoginStore::exists(Connection &connection, const QString &login)
{
    QSqlDatabase &database = connection.database();
    // Even a question about a login creates the store when it is missing.
    ensureStore(database, connection.inTransaction());
    return loginExists(database, login);
}

void LoginStore::rename(Connection &connection, const QString &from, const QString &to)
{
    if (to.trimmed().isEmpty())
        throw DbError(refusedText(to));
    QSqlDatabase &database = connection.database();
    ensureStore(database, connection.inTransaction());
    // Only a change of case keeps the name within the same login.
    if (from.toLower() != to.toLower() && loginExists(database, to))
        throw DbError(QStringLiteral("Користувач \"%1\" вже існує").arg(to));
    requireChanged(run(database, QStringLiteral("UPDATE %1 SET Login = :to WHERE lower(Login) = lower(:from)").arg(table()),
                       {{QStringLiteral("to"), to}, {QStringLiteral("from"), from}}),
                   from);
}

void LoginStore::setActive(Connection &connection, const QString &login, bool active)
{
    QSqlDatabase &database = connection.database();
    ensureStore(database, connection.inTransaction());
    // A store written before logins could be made passive lacks the column that says so; a
    // catalog opened only for reading (the attach tool's check) never gets here.
    if (!hasActiveColumn(database))
        run(database, QStringLiteral("ALTER TABLE %1 ADD COLUMN Active integer NOT NULL DEFAULT 1").arg(table()));
    requireChanged(run(database, QStringLiteral("UPDATE %1 SET Active = :active WHERE lower(Login) = lower(:login)").arg(table()),
                       {{QStringLiteral("active"), active ? 1 : 0}, {QStringLiteral("login"), login}}),
                   login);
}

void LoginStore::remove(Connection &connection, const QString &login)
{
    QSqlDatabase &database = connection.database();
    ensureStore(database, connection.inTransaction());
    // Deletes the login whatever its case; an unknown name throws through requireChanged.
    requireChanged(run(database, QStringLiteral("DELETE FROM %1 WHERE lower(Login) = lower(:login)").arg(table()),
                       {{QStringLiteral("login"), login}}),
                   login);
}

}  // namespace db
