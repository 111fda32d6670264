// The embedded engine's side of the attach tool: the catalog is a file.
#include "SqliteDialect.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

#include <sqlite3.h>

#include "db/ConnectParams.h"
#include "db/Connection.h"
#include "db/DbError.h"

namespace db {

QString SqliteDialect::maintenanceDatabase() const
{
    return QString();
}

QStringList SqliteDialect::catalogUsers(const ConnectParams &params) const
{
    const QString file = params.catalogFile.isEmpty() ? defaultCatalogFile() : params.catalogFile;
    if (file == QLatin1String(":memory:") || !QFileInfo(file).isFile())
        return {};

    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("tavo_catalog_probe_%1").arg(++counter);
    bool held = false;
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(driverName(), name);
        probe.setDatabaseName(file);
        probe.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (probe.open()) {
            // Every program that has the catalog open keeps a shared lock on its write-ahead log
            // for as long as it is connected, idle or not; a connection in exclusive locking
            // mode can begin only when there is none.
            QSqlQuery query(probe);
            query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
            if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE"))
                || !query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                const int code = query.lastError().nativeErrorCode().toInt() & 0xff;
                // Any other failure means the file is no usable catalog, so no program can be
                // working in it either.
                held = code == SQLITE_BUSY || code == SQLITE_LOCKED;
            }
            query.finish();
            query.exec(QStringLiteral("ROLLBACK"));
        }
        probe.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The engine knows only that somebody holds the file, not who.
    return held ? QStringList{QString()} : QStringList{};
}

void SqliteDialect::checkIntegrity(Connection &connection) const
{
    QSqlQuery query = connection.exec(QStringLiteral("PRAGMA quick_check"));
    QStringList problems;
    while (query.next())
        problems << query.value(0).toString();
    if (problems != QStringList{QStringLiteral("ok")})
        throw DbError(QStringLiteral("Файл бази даних пошкоджено: ") + problems.mid(0, 5).join(QStringLiteral("; ")));
}

QString SqliteDialect::restoreCatalog(const ConnectParams &, const QString &,
                                     const std::function<void(const ConnectParams &)> &,
                                     const std::function<void()> &) const
{
    throw DbError(QStringLiteral("Вбудована база даних не відновлюється з копії сервера"));
}

}  // namespace db
