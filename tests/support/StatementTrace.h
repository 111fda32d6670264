// Counting what the embedded engine runs, for tests that check whether a statement is sent.
#pragma once

#include <QByteArray>

#include <functional>

namespace db {
class Connection;
}

namespace testsupport {

// How many statements whose text holds `needle` (any case) the embedded engine runs on the
// connection while `work` runs: each run counts once, however many rows it steps through.
int sqliteStatementsRun(db::Connection &connection, const QByteArray &needle, const std::function<void()> &work);

}  // namespace testsupport
