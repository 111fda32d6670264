#include "ModuleFixture.h"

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

}  // namespace testsupport
