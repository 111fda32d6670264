// The fixture every data-module test starts from (TAVO_NEEDS_PGSQL).
#include <QTest>

#include "ModuleFixture.h"
#include "TestRegistry.h"

class ModuleFixtureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void referenceTablesOpenOnAFreshCatalog_data() { testsupport::addEngineRows(); }
    void referenceTablesOpenOnAFreshCatalog()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        // The fixture's module is the same object the global DM2() accessor returns, so code
        // reaching the module through DM2() sees the tables opened here.
        QCOMPARE(DM2(), &modules.dm2());
        QVERIFY(modules.dm2().TbAccess->isActive());
        // A fresh catalog must already hold the SA account; the search ignores case, so any stored
        // spelling of the login matches.
        QVERIFY(modules.dm2().TbAccess->locate(QStringLiteral("Login"), QStringLiteral("SA"), ds::CaseInsensitive));
        QVERIFY(modules.dm2().TbEventEdit->isActive());
        // The seed row with role kind 70 must be there as well.
        QVERIFY(modules.dm2().TbTypeRole->locate(QStringLiteral("ID_TypeRole"), 70));
    }
};

TAVO_TEST(ModuleFixtureTest)
#include "ModuleFixtureTest.moc"
