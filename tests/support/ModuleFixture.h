#pragma once

#include <QString>

#include <memory>

#include "TestDatabases.h"
#include "WorkDirs.h"
#include "data/Data2.h"

namespace testsupport {

// The shared data module on a fresh test database, as start-up leaves it: the working folder
// holds the repository's scripts, the reference tables are created and open, the user is "sa".
// It is the process's DM2() while it lives. Later modules (TDM1, TDM4) are created by the test
// on top of it.
class ModuleFixture {
public:
    explicit ModuleFixture(const QString &engine, const QString &userName = QStringLiteral("sa"));
    ~ModuleFixture();
    ModuleFixture(const ModuleFixture &) = delete;
    ModuleFixture &operator=(const ModuleFixture &) = delete;

    TDM2 &dm2() { return *m_dm2; }
    db::Connection &connection() { return m_dm2->connection(); }
    TestDatabase &database() { return m_db; }
    const WorkDir &workDir() const { return m_work; }

private:
    TestDatabase m_db;
    WorkDir m_work;
    std::unique_ptr<TDM2> m_dm2;
    TDM2 *m_previous = nullptr;
};

}  // namespace testsupport
