#include "ModuleFixture.h"

#include "core/ZovFunctions.h"
#include "platform/registry/Registry.h"

namespace testsupport {

ModuleFixture::ModuleFixture(const QString &engine, const QString &userName) : m_db(engine)
{
    m_previous = DM2();
    m_dm2 = std::make_unique<TDM2>(TDM2::NoStartup{});
    m_dm2->WorkDir = m_work.path();
    m_dm2->UserName = userName;
    m_dm2->connection().open(m_db.params());
    m_dm2->StoredVersion = QStringLiteral("2.0.1.2");   // a current catalog: no upgrade test
    setDM2(m_dm2.get());
    m_dm2->UpgradeAndOpenTables();
}

ModuleFixture::~ModuleFixture()
{
    setDM2(m_previous);
    m_dm2.reset();
}

BusinessModules::BusinessModules(const QString &engine)
    : fixture(engine), dm1(fixture.dm2(), TDM1::NoStartup{}), m_previous(DM1())
{
    dm1.DataModuleCreate();
    setDM1(&dm1);
}

BusinessModules::~BusinessModules()
{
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

void TempSettings::writeNumberingDefaults()
{
    const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
    for (const char *name : {"VariantNumber", "FormatScore", "SplitNumber"})
        RegWriteString(HKEY_LOCAL_MACHINE, key, QLatin1String(name), QStringLiteral("1"));
    RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("UniqueCode"), QStringLiteral("00"));
}

}  // namespace testsupport
