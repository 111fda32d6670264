#pragma once

#include <QString>
#include <QStringList>

#include "attach/CatalogAttach.h"
#include "db/ConnectParams.h"

namespace db {
class Connection;
}

namespace attachtest {

// Builds the register's tables from the repository's scripts of the engine ("sqlite", "pgsql")
// on an open connection, with one firm whose name tells catalogs apart. Throws db::DbError.
void buildCatalog(db::Connection &connection, const QString &engine, const QString &marker,
                  const QStringList &tables = CatalogAttach::catalogTables());

// The marker firm of a catalog, or "error: " and what went wrong reading it. An embedded
// catalog file is only read.
QString markerOf(const db::ConnectParams &params);

}  // namespace attachtest
