#pragma once

#include <QString>

#include <memory>

#include "TestDatabases.h"
#include "WorkDirs.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"

#include <QTemporaryDir>

namespace testsupport {

// What a fixture's fresh catalog holds before its modules open it: the reference tables only
// (start-up's first run), or the business tables as well.
enum class Catalog { Reference, Business };

// Drops the catalogs the fixtures copy from; the test runner calls it once all classes ran.
void releaseCatalogTemplates();

// The shared data module on a fresh test database, as start-up leaves it: the working folder
// holds the repository's scripts, the reference tables are created and open, the user is "sa".
// It is the process's DM2() while it lives. Later modules (TDM1, TDM4) are created by the test
// on top of it. Each engine's catalog is built by the scripts once per test process and copied
// for every fixture, so a test pays for a file copy, not for a few hundred statements.
class ModuleFixture {
public:
    explicit ModuleFixture(const QString &engine, const QString &userName = QStringLiteral("sa"),
                           Catalog catalog = Catalog::Reference);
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

// The business module on top of a ModuleFixture, created as start-up creates it (without the
// progress window). It is the process's DM1() while it lives.
class BusinessModules {
public:
    explicit BusinessModules(const QString &engine);
    ~BusinessModules();
    BusinessModules(const BusinessModules &) = delete;
    BusinessModules &operator=(const BusinessModules &) = delete;

    db::Connection &connection() { return fixture.connection(); }

    ModuleFixture fixture;
    TDM1 dm1;

private:
    TDM1 *m_previous = nullptr;
};

// The program's settings in a temporary folder for the life of a test class.
class TempSettings {
public:
    TempSettings();
    ~TempSettings();
    bool isValid() const { return m_dir.isValid(); }
    // The invoice-numbering settings the business module reads: variant 1, formatted and split
    // numbers, department code "00".
    void writeNumberingDefaults();
    // Settings in a temporary folder holding the numbering defaults, for a test class's
    // initTestCase; null (after a failed check) when the folder cannot be made.
    static std::unique_ptr<TempSettings> withNumberingDefaults();

private:
    QTemporaryDir m_dir;
};

}  // namespace testsupport
