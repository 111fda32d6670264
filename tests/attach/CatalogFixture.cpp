/*
 * Test helpers that build a catalog's tables from the repository's per-engine SQL scripts and then
 * read back one firm name. A test stores a distinct marker in each catalog and calls markerOf to
 * check which catalog a set of connection parameters actually reaches.
 */
#include "CatalogFixture.h"

#include <QFile>
#include <QVariant>

#include "WorkDirs.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"

namespace attachtest {

void buildCatalog(db::Connection &connection, const QString &engine, const QString &marker, const QStringList &tables)
{
    for (const QString &table : tables) {
        // Scripts are looked up under the source tree; for engine "sqlite" and table "Firm" the
        // path is sourceDir() + "/sql/sqlite/Firm.Sql". Tables are built in list order, and a
        // missing script throws, leaving the tables already built in place.
        QFile script(testsupport::sourceDir() + QStringLiteral("/sql/") + engine + QLatin1Char('/') + table
                     + QStringLiteral(".Sql"));
        if (!script.open(QIODevice::ReadOnly))
            throw db::DbError(QStringLiteral("no script ") + script.fileName());
        connection.execScript(QString::fromUtf8(script.readAll()));
    }
    // The marker row is added only when Firm is among the tables; without it markerOf's query has
    // nothing to read.
    if (tables.contains(QStringLiteral("Firm")))
        connection.insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), marker}});
}

QString markerOf(const db::ConnectParams &params)
{
    try {
        db::ConnectParams reader = params;
        // For an embedded catalog the copy drops the user and opens read-only, so reading the
        // marker cannot change the file.
        if (db::SqlDialect::isEmbeddedServer(params.server)) {
            reader.user.clear();
            reader.readOnly = true;
        }
        db::Connection connection;
        connection.open(reader);
        return connection.scalar(QStringLiteral("SELECT Name_Who FROM Firm")).toString();
    } catch (const db::DbError &e) {
        return QStringLiteral("error: ") + e.message();
    }
}

}  // namespace attachtest
