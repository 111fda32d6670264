/*
 * Checks at start-up that the embedded engine's driver is installed and that an in-memory database
 * opened through it answers a version query. It then turns the version text into a 16-bit number.
 * A named probe connection is opened, queried and removed within one call, and every failure ends
 * in a DbError.
 */
#include "EngineCheck.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "db/DbError.h"

namespace db {

namespace {
const char kDriver[] = "QSQLITE";
const char kProbeConnection[] = "tavo-engine-check";

quint16 versionNumber(const QString &versionText)
{
    // Only the first two parts count: "3.40.1" gives major 3 and minor 40, so 3040. "3" alone
    // fails the minor's toInt and throws, and "66.0" (66000) exceeds 0xFFFF.
    const QStringList parts = versionText.trimmed().split(QLatin1Char('.'));
    bool okMajor = false, okMinor = false;
    const int major = parts.value(0).toInt(&okMajor);
    const int minor = parts.value(1).toInt(&okMinor);
    if (!okMajor || !okMinor || major < 0 || minor < 0 || minor > 999 || major * 1000 + minor > 0xFFFF)
        throw DbError(QStringLiteral("Невідома версія ядра бази даних: %1").arg(versionText));
    return static_cast<quint16>(major * 1000 + minor);
}
}  // namespace

quint16 embeddedEngineVersion()
{
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(kDriver)))
        throw DbError(QStringLiteral("Драйвер бази даних %1 не встановлено").arg(QLatin1String(kDriver)));

    QString versionText;
    QString failure;
    {
        QSqlDatabase probe = QSqlDatabase::addDatabase(QLatin1String(kDriver), QLatin1String(kProbeConnection));
        probe.setDatabaseName(QStringLiteral(":memory:"));
        if (!probe.open()) {
            failure = probe.lastError().text();
        } else {
            QSqlQuery query(probe);
            if (query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next())
                versionText = query.value(0).toString();
            else
                failure = query.lastError().text();
        }
        probe.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kProbeConnection));
    // Empty covers both a failed open and a failed query; `failure` holds the driver's text of
    // whichever it was.
    if (versionText.isEmpty())
        throw DbError(QStringLiteral("Ядро бази даних не відповідає: %1").arg(failure));
    return versionNumber(versionText);
}

}  // namespace db
