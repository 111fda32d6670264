/*
 * Carries out the attach tool's catalog work without a window. attach checks the path, then
 * branches on the server. For the embedded engine, attachFile opens the file read-only, checks its
 * tables, proves the login against it, refuses while the live catalog is held open, and only then
 * rewrites the registered file setting. For any other server, restoreDump hands the dump to the
 * dialect and re-checks the restored copy and its holders from a callback. refuseWhenInUse asks
 * the dialect for connected users and, through namedUsers, fills in unnamed ones from open log-in
 * records.
 */
#include "CatalogAttach.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"
#include "db/dialect/SqliteDialect.h"
#include "registry/Registry.h"


namespace {

// Catalog name as typed in the tool; it is always compared case-insensitively, so "zov" matches
// too.
const QString kCatalogName = QStringLiteral("ZOV");

// Case-insensitive equality used for every database-name match in this file.
bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

const QStringList &CatalogAttach::catalogTables()
{
    // Built once, on the first call; checkCatalog requires each of these names, matched
    // case-insensitively.
    static const QStringList tables{
        QStringLiteral("Agreement"), QStringLiteral("AgrPay"),    QStringLiteral("AgrTax"),
        QStringLiteral("People"),    QStringLiteral("Firm"),      QStringLiteral("Access"),
        QStringLiteral("Role"),      QStringLiteral("RoleLnk"),   QStringLiteral("TypeRole"),
        QStringLiteral("EventUser"), QStringLiteral("EventEdit"),
    };
    return tables;
}

QString CatalogAttach::registeredCatalogFile()
{
    QString file;
    platform::Registry::readString(HKEY_LOCAL_MACHINE, kSettingsKey, kCatalogFileValue, &file);
    // The read's success flag is not checked, so only the text decides: an empty or all-blank
    // value falls back to the dialect's default file.
    return file.trimmed().isEmpty() ? db::SqliteDialect::defaultCatalogFile() : file;
}

db::ConnectParams CatalogAttach::serverParams(const Login &login, const QString &database)
{
    // The login is copied as given, except that the server is trimmed; the database is used
    // exactly as passed.
    db::ConnectParams params;
    params.server = login.server.trimmed();
    params.user = login.user;
    params.password = login.password;
    params.database = database;
    return params;
}

db::ConnectParams CatalogAttach::sqlParams(const Login &login, const QString &database)
{
    db::ConnectParams params = serverParams(login, database.trimmed());
    // The embedded engine holds only the catalog file, so any name other than ZOV throws, and ZOV
    // opens the registered file.
    if (db::SqlDialect::isEmbeddedServer(params.server)) {
        if (!sameText(params.database, kCatalogName))
            throw db::DbError(QStringLiteral("На сервері (local) є лише база даних ZOV"));
        params.catalogFile = registeredCatalogFile();
        return params;
    }
    const auto dialect = db::SqlDialect::forServer(params.server);
    // On a server, "master" becomes the dialect's maintenance database, "ZOV" becomes a fresh
    // ConnectParams' default database, and any other name passes through trimmed; for example, "
    // zov " is trimmed to "zov" and so maps to the default database.
    if (sameText(params.database, QStringLiteral("master")))
        params.database = dialect->maintenanceDatabase();
    else if (sameText(params.database, kCatalogName))
        params.database = db::ConnectParams().database;
    return params;
}

void CatalogAttach::checkCatalog(db::Connection &connection)
{
    // The integrity check runs first, so a damaged file fails before its table list is read.
    connection.dialect().checkIntegrity(connection);
    const QStringList present = connection.tables();
    QStringList missing;
    // All missing tables are collected so the error names each of them in catalogTables order; a
    // file lacking Role and AgrTax reports "AgrTax, Role".
    for (const QString &table : catalogTables()) {
        if (!present.contains(table, Qt::CaseInsensitive))
            missing << table;
    }
    if (!missing.isEmpty())
        throw db::DbError(QStringLiteral("Це не база даних ZOV: немає таблиць ") + missing.join(QStringLiteral(", ")));
}

QStringList CatalogAttach::namedUsers(const db::ConnectParams &catalog, const QStringList &users)
{
    // A list with no empty entry is returned unchanged; only when the engine reported at least one
    // unnamed holder are the empty entries dropped and replaced from the log-in records.
    if (!users.contains(QString()))
        return users;
    QStringList named;
    for (const QString &user : users) {
        if (!user.isEmpty())
            named << user;
    }
    // The register writes a log-in record when it connects and stamps it when it leaves; the
    // open records are the programs that may still be running (or ended without leaving).
    try {
        // The lookup opens its own read-only connection with user and password cleared, so it does
        // not use the tool's login.
        db::ConnectParams reader = catalog;
        reader.user.clear();
        reader.password.clear();
        reader.readOnly = true;
        db::Connection connection;
        connection.open(reader);
        QSqlQuery query = connection.exec(QStringLiteral(
            "SELECT Login, Computer, DateIn FROM EventUser WHERE DateOut IS NULL ORDER BY ID_EventUser DESC"));
        // Newest records come first (descending ID), and reading stops once the list holds 20
        // names, counting the named holders already present: three named holders leave room for 17
        // records.
        while (query.next() && named.size() < 20) {
            const QDateTime in = query.value(2).toDateTime();
            named << QStringLiteral("%1 (%2, з %3)")
                         .arg(query.value(0).toString(), query.value(1).toString(),
                              in.toString(QStringLiteral("dd.MM.yyyy hh:mm")));
        }
    } catch (const db::DbError &) {
        // The holder stays unnamed.
    }
    // Guarantees that the refusal always names at least one holder.
    if (named.isEmpty())
        named << QStringLiteral("невідомий користувач");
    return named;
}

void CatalogAttach::refuseWhenInUse(const db::ConnectParams &catalog)
{
    const auto dialect = db::SqlDialect::forServer(catalog.server);
    const QStringList users = dialect->catalogUsers(catalog);
    // No connected users means the catalog may be replaced; otherwise the throw happens before
    // anything is changed, with holders joined by "; ".
    if (users.isEmpty())
        return;
    throw db::DbError(QStringLiteral("База даних ZOV зараз відкрита: ") + namedUsers(catalog, users).join(QStringLiteral("; "))
                      + QStringLiteral(".\nЗакрийте програму на цих робочих місцях і повторіть. База даних ZOV не змінена."));
}

QString CatalogAttach::attach(const Login &login, const QString &path, const std::function<void()> &pump)
{
    // Checked before the branch, so a missing path or a folder fails the same way on both engines.
    if (!QFileInfo(path).isFile())
        throw db::DbError(QStringLiteral("Файл ") + path + QStringLiteral(" не знайдено"));
    // The server text is trimmed here as in every other embedded test, so " (local) " still takes
    // the file branch.
    if (db::SqlDialect::isEmbeddedServer(login.server.trimmed()))
        return attachFile(login, path);
    return restoreDump(login, path, pump);
}

QString CatalogAttach::attachFile(const Login &login, const QString &path)
{
    // An absolute path keeps the stored setting independent of the current folder and makes the
    // later comparison with the live file exact.
    const QString file = QFileInfo(path).absoluteFilePath();

    // The file is read, not changed, until it has shown that it is a catalog.
    db::ConnectParams candidate;
    candidate.server = QStringLiteral("(local)");
    candidate.catalogFile = file;
    candidate.readOnly = true;
    try {
        db::Connection connection;
        connection.open(candidate);
        checkCatalog(connection);
    } catch (const db::DbError &e) {
        // Any failure to open or check the file is rewrapped with its name; the registry is still
        // untouched at this point.
        throw db::DbError(QStringLiteral("Файл ") + file + QStringLiteral(" не підключено.\n") + e.message());
    }

    // The login must be one of the new catalog's own, as the register will ask for it there.
    candidate.readOnly = false;
    candidate.user = login.user;
    candidate.password = login.password;
    {
        db::Connection connection;
        // The connection opens and closes at once; a wrong login throws from open and stops the
        // attach before the setting is written.
        connection.open(candidate);
    }

    db::ConnectParams live;
    live.server = QStringLiteral("(local)");
    live.catalogFile = registeredCatalogFile();
    // The holders are checked on the currently registered file, not the new one, since that is the
    // file a running register holds.
    refuseWhenInUse(live);

    // This write is the only step that changes anything; on failure, the settings file's path is
    // reported.
    if (!platform::Registry::writeString(HKEY_LOCAL_MACHINE, kSettingsKey, kCatalogFileValue, file))
        throw db::DbError(QStringLiteral("Не вдалося записати налаштування у ") + platform::Registry::filePath(HKEY_LOCAL_MACHINE)
                          + QStringLiteral(". База даних ZOV не змінена."));
    // Re-attaching the file that is already registered gives no status line; otherwise the
    // previous file's path is reported with native separators.
    if (QFileInfo(live.catalogFile).absoluteFilePath() == file)
        return QString();
    return QStringLiteral("Попередня база даних лишилась у файлі ") + QDir::toNativeSeparators(live.catalogFile);
}

QString CatalogAttach::restoreDump(const Login &login, const QString &path, const std::function<void()> &pump)
{
    // The server catalog lives in ConnectParams' default database; the in-use check runs before
    // the restore begins.
    const db::ConnectParams catalog = serverParams(login, db::ConnectParams().database);
    refuseWhenInUse(catalog);
    const auto dialect = db::SqlDialect::forServer(catalog.server);
    // The callback receives the restored copy's parameters; exceptions thrown from it carry the
    // dump's path in their message.
    const QString kept = dialect->restoreCatalog(
        catalog, path,
        [&](const db::ConnectParams &restored) {
            {
                // The inner block closes the restored connection before the holders are asked
                // again.
                db::Connection connection;
                connection.open(restored);
                try {
                    checkCatalog(connection);
                } catch (const db::DbError &e) {
                    throw db::DbError(QStringLiteral("Файл ") + path + QStringLiteral(" не підключено.\n") + e.message());
                }
            }
            // Somebody may have started the register while the copy was restored.
            refuseWhenInUse(catalog);
        },
        pump);
    // restoreCatalog answers the name under which the old database was kept; an empty answer gives
    // no status line.
    return kept.isEmpty() ? QString() : QStringLiteral("Попередня база даних лишилась на сервері під назвою ") + kept;
}

bool CatalogAttach::markCatalogChanged()
{
    QString version;
    // When there is no stored version, or it cannot be read, nothing is written and the answer is
    // true, since there is nothing to reset.
    if (!platform::Registry::readString(HKEY_LOCAL_MACHINE, kSettingsKey, kVersionValue, &version) || version.isEmpty())
        return true;
    // Otherwise the version becomes kUncheckedVersion, and the answer is whether that write
    // succeeded.
    return platform::Registry::writeString(HKEY_LOCAL_MACHINE, kSettingsKey, kVersionValue, kUncheckedVersion);
}
