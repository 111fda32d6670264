/*
 * Builds per-engine test catalogs once, copies them for each fixture, and installs data modules
 * over a copy as the process-wide DM2() and DM1(). catalogTemplate caches one database per engine
 * and Catalog kind. It runs the same table creation as start-up, and a Business template starts as
 * a copy of that engine's Reference template. ModuleFixture opens TDM2 on its own copy and keeps
 * it installed until its destructor puts back the module it found. BusinessModules layers TDM1 on
 * a Business fixture the same way, and TempSettings points platform::Registry at a temporary
 * folder for its lifetime.
 */
#include "ModuleFixture.h"

#include <map>
#include <utility>

#include "core/ZovFunctions.h"
#include "platform/registry/Registry.h"

namespace testsupport {

namespace {

// The shared data module on `db`, reference tables opened (created when missing) as start-up does.
std::unique_ptr<TDM2> openReferenceModule(const TestDatabase &db, const WorkDir &work, const QString &userName)
{
    // Built with the NoStartup tag and only connected here; every caller runs UpgradeAndOpenTables
    // itself after installing the module with setDM2.
    auto dm2 = std::make_unique<TDM2>(TDM2::NoStartup{});
    dm2->WorkDir = work.path();
    dm2->UserName = userName;
    dm2->connection().open(db.params());
    dm2->StoredVersion = QStringLiteral("2.0.1.2");   // a current catalog: no upgrade test
    return dm2;
}

// A function-local static keyed by (engine, catalog): templates are made on first request and live
// until releaseCatalogTemplates empties the map.
std::map<std::pair<QString, Catalog>, std::unique_ptr<TestDatabase>> &catalogTemplates()
{
    static std::map<std::pair<QString, Catalog>, std::unique_ptr<TestDatabase>> templates;
    return templates;
}

// The catalog a fixture copies, built on first use with every connection to it closed again.
const TestDatabase &catalogTemplate(const QString &engine, Catalog catalog)
{
    // operator[] inserts an empty slot on first request. The slot is filled only after a build
    // succeeds, so a build that threw leaves it empty and the next request tries again.
    std::unique_ptr<TestDatabase> &slot = catalogTemplates()[{engine, catalog}];
    if (slot)
        return *slot;
    // A Business request first gets (or builds) the engine's Reference template and copies it. So
    // the first ("sqlite", Business) call leaves two entries, and the Reference one is reused by
    // later Reference fixtures.
    auto db = catalog == Catalog::Reference
                  ? std::make_unique<TestDatabase>(engine)
                  : std::make_unique<TestDatabase>(TestDatabase::CopyOf{catalogTemplate(engine, Catalog::Reference)});
    WorkDir work;
    // Saved so that both the normal and the exception path put back whatever modules were
    // installed, e.g. when a template is first built inside a running fixture.
    TDM2 *previousDm2 = DM2();
    TDM1 *previousDm1 = DM1();
    try {
        std::unique_ptr<TDM2> dm2 = openReferenceModule(*db, work, QStringLiteral("sa"));
        setDM2(dm2.get());
        dm2->UpgradeAndOpenTables();
        if (catalog == Catalog::Business) {
            // Local to this block: DM1 is set back at the next step before dm1 is destroyed at the
            // closing brace, so DM1() never points at a destroyed module.
            TDM1 dm1(*dm2, TDM1::NoStartup{});
            setDM1(&dm1);
            dm1.DataModuleCreate();
            setDM1(previousDm1);
        }
        // dm2 is destroyed at the end of the try block, after DM2 is restored, which closes the
        // template's connection before it is stored.
        setDM2(previousDm2);
    } catch (...) {
        setDM1(previousDm1);
        setDM2(previousDm2);
        throw;
    }
    slot = std::move(db);
    return *slot;
}

}  // namespace

void releaseCatalogTemplates()
{
    // Copies before the catalogs they were made from.
    catalogTemplates().erase({QStringLiteral("sqlite"), Catalog::Business});
    catalogTemplates().erase({QStringLiteral("pgsql"), Catalog::Business});
    // clear then drops what remains, the Reference templates.
    catalogTemplates().clear();
}

// The copy is made in the initializer, so the first fixture of an engine and catalog pays for
// building its template.
ModuleFixture::ModuleFixture(const QString &engine, const QString &userName, Catalog catalog)
    : m_db(TestDatabase::CopyOf{catalogTemplate(engine, catalog)})
{
    // Each fixture restores the module it found, so nested fixtures must end in reverse order of
    // construction.
    m_previous = DM2();
    m_dm2 = openReferenceModule(m_db, m_work, userName);
    setDM2(m_dm2.get());
    m_dm2->UpgradeAndOpenTables();
}

ModuleFixture::~ModuleFixture()
{
    // Restored before the module is freed, so DM2() never points at a deleted TDM2.
    setDM2(m_previous);
    m_dm2.reset();
}

// Members initialize in declaration order (fixture, dm1, m_previous), so fixture.dm2() exists when
// dm1 is built; DM1 is installed only once DataModuleCreate has returned.
BusinessModules::BusinessModules(const QString &engine)
    : fixture(engine, QStringLiteral("sa"), Catalog::Business), dm1(fixture.dm2(), TDM1::NoStartup{}), m_previous(DM1())
{
    dm1.DataModuleCreate();
    setDM1(&dm1);
}

BusinessModules::~BusinessModules()
{
    // DM1 is put back before dm1 and then fixture are destroyed, as members go in reverse order.
    setDM1(m_previous);
}

TempSettings::TempSettings()
{
    platform::Registry::setBaseDir(m_dir.path());
}

TempSettings::~TempSettings()
{
    platform::Registry::setBaseDir(QString());
}

// When the temporary folder could not be made, the settings object is dropped here and the caller
// gets null.
std::unique_ptr<TempSettings> TempSettings::withNumberingDefaults()
{
    auto settings = std::make_unique<TempSettings>();
    if (!settings->isValid())
        return nullptr;
    settings->writeNumberingDefaults();
    return settings;
}

void TempSettings::writeNumberingDefaults()
{
    const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
    for (const char *name : {"VariantNumber", "FormatScore", "SplitNumber"})
        RegWriteString(HKEY_LOCAL_MACHINE, key, QLatin1String(name), QStringLiteral("1"));
    RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("UniqueCode"), QStringLiteral("00"));
}

}  // namespace testsupport
