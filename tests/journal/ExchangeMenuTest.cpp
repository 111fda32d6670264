// The main window's import and export items of the previous-version import, the price books and
// the ZOV 5.2 export: where they hang and the rights they need.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "core/FAbout.h"
#include "data/register/RegisterModule.h"
#include "journal/FMain.h"

namespace {

// Looks up a top-level menu by its exact visible text and returns its item texts in order. When no
// menu has that title it returns an empty list, so the contains checks fail instead of crashing.
QStringList itemsOf(TMain &main, const QString &title)
{
    for (QAction *action : main.menuBar()->actions())
        if (action->menu() && action->text() == title) {
            QStringList items;
            for (QAction *item : action->menu()->actions())
                items << item->text();
            return items;
        }
    return {};
}

}  // namespace

class ExchangeMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows cover both rights, import alone and export alone. Only Rights slots 6 and 7 change
    // per row.
    void itemsFollowTheImportAndExportRights_data()
    {
        QTest::addColumn<bool>("mayImport");
        QTest::addColumn<bool>("mayExport");
        QTest::newRow("both") << true << true;
        QTest::newRow("import only") << true << false;
        QTest::newRow("export only") << false << true;
    }

    void itemsFollowTheImportAndExportRights()
    {
        QFETCH(bool, mayImport);
        QFETCH(bool, mayExport);
        testsupport::TempSettings settings;
        testsupport::BusinessModules modules(QStringLiteral("sqlite"));
        // Every right is granted first, so the two slots under test are the only ones that can
        // turn items off.
        modules.dm1.Rights.fill(true);
        modules.dm1.Rights[6] = mayImport;
        modules.dm1.Rights[7] = mayExport;
        TAbout about;
        TMain main(about);
        // The items are checked by text before show(), because they exist whatever the rights are.
        // Only their enabled state depends on the rights, and that is compared after show().
        QVERIFY(itemsOf(main, "Імпорт").contains("Даних з програмы TAVO 1"));
        QVERIFY(itemsOf(main, "Імпорт").contains("Збірників цін"));
        QVERIFY(itemsOf(main, "Експорт").contains("Збірників цін"));
        QVERIFY(itemsOf(main, "Експорт").contains("Земельної ділянки до ZOV 5.2 "));
        main.show();   // showing applies the rights
        QCOMPARE(main.TAVO11->isEnabled(), mayImport);
        QCOMPARE(main.N44->isEnabled(), mayImport);
        QCOMPARE(main.N48->isEnabled(), mayExport);
        QCOMPARE(main.ZOV521->isEnabled(), mayExport);
    }
};

TAVO_TEST(ExchangeMenuTest)
#include "ExchangeMenuTest.moc"
