/*
 * Counts SQLite statements whose text contains a needle while a callback runs. It hooks
 * sqlite3_trace_v2 on the connection's native handle and returns -1 when the connection is not
 * SQLite.
 */
#include "StatementTrace.h"

#include <QScopeGuard>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include "db/Connection.h"

namespace testsupport {

int sqliteStatementsRun(db::Connection &connection, const QByteArray &needle, const std::function<void()> &work)
{
    const QVariant handle = connection.database().driver()->handle();
    // Qt's SQLite driver reports its handle under this type name; any other driver is refused.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return -1;
    struct Count {
        QByteArray needle;
        int n = 0;
    } count{needle.toLower()};
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void *context, void *statement, void *) {
            auto *counted = static_cast<Count *>(context);
            if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt *>(statement))).toLower().contains(counted->needle))
                ++counted->n;
            return 0;
        },
        &count);
    // The trace is removed even if work throws, since the counter lives in this stack frame.
    const auto untrace = qScopeGuard([db] { sqlite3_trace_v2(db, 0, nullptr, nullptr); });
    work();
    return count.n;
}

}  // namespace testsupport
