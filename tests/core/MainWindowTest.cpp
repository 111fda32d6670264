#include <QTemporaryDir>
#include <QTest>

#include <exception>

#include "TestRegistry.h"
#include "core/FAbout.h"
#include "journal/FMain.h"
#include "journal/frxZovLib.h"
#include "platform/registry/Registry.h"

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        platform::Registry::setBaseDir(m_settings.path());
    }
    void cleanupTestCase() { platform::Registry::setBaseDir(QString()); }

    // The library is registered once by start-up, not by the window: a main window made without
    // it leaves the scripts' library list alone.
    void windowDoesNotRegisterTheLibrary()
    {
        const QList<report::ScriptFunctionLibrary *> before = report::scriptLibraries();
        QVERIFY(!before.contains(&FrxZovLib()));
        {
            TAbout about;
            TMain main(about);
            QCOMPARE(report::scriptLibraries(), before);
        }
        QCOMPARE(report::scriptLibraries(), before);
    }

    // Report scripts' Evaluate runs in the main window's report component while the window
    // lives (the report's own functions such as FormatFloat are known there), and falls back to
    // the library's plain evaluator afterwards.
    void evaluateRunsInTheReportComponent()
    {
        TfrxZovLib &library = RegisterFrxZovLib();
        const QVariantList args{QStringLiteral("FormatFloat('0.00', 1.5)")};
        {
            TAbout about;
            TMain main(about);
            QCOMPARE(library.call(QStringLiteral("Evaluate"), args).toString(), QStringLiteral("1,50"));
            QCOMPARE(library.call(QStringLiteral("Evaluate"), {QStringLiteral("1+2")}).toInt(), 3);
        }
        QCOMPARE(library.call(QStringLiteral("Evaluate"), {QStringLiteral("1+2")}).toInt(), 3);
        // The plain evaluator knows no report functions: the name is a script error.
        QVERIFY_THROWS_EXCEPTION(std::exception, library.call(QStringLiteral("Evaluate"), args));
    }

private:
    QTemporaryDir m_settings;
};

TAVO_TEST(MainWindowTest)
#include "MainWindowTest.moc"
