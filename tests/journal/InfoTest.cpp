// The info panel: where each link leads, the mail it writes, how it closes, and the main window's
// "О программе" and status-bar mail going through it.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include "ModalDriver.h"
#include "TestRegistry.h"
#include "core/FAbout.h"
#include "journal/FInfo.h"
#include "journal/FMain.h"
#include "ui/MessageBoxes.h"

namespace {

// "address | subject | body" of a mail, or the address of a page.
QString describe(const QUrl &url)
{
    // Page links compare as the whole URL. Mail links compare as "address | subject | body", with
    // both query items fully decoded so the text arrives as typed.
    if (url.scheme() != QLatin1String("mailto"))
        return url.toString();
    const QUrlQuery query(url);
    return url.path() + QStringLiteral(" | ") + query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded)
           + QStringLiteral(" | ") + query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
}

}  // namespace

class InfoTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void links_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("opened");
        const QString site = QString::fromLatin1(TMain::kWebAddress);
        const QString admin = QString::fromLatin1(TMain::kSupportMail) + QStringLiteral(" | Re: Tavo 2.0.1.2 LT | ")
                              + QStringLiteral("   Добрый день, Admin !\r");
        QTest::newRow("picture title") << "Label1" << site;
        QTest::newRow("web address") << "Label3" << site;
        QTest::newRow("news") << "Label4" << site + QStringLiteral("/news");
        QTest::newRow("changes") << "Label5" << site + QStringLiteral("/changes");
        QTest::newRow("updates") << "Label6" << site + QStringLiteral("/updates");
        QTest::newRow("order") << "Label14" << site + QStringLiteral("/order");
        QTest::newRow("support address") << "Label2" << admin;
        QTest::newRow("administrator") << "Label8" << admin;
        QTest::newRow("manager") << "Label7"
                                 << TInfo::managerMail() + QStringLiteral(" | Re: Tavo 2.0.1.2 LT | ")
                                        + QStringLiteral("   Добрый день, Manager !\r");
    }
    void links()
    {
        QFETCH(QString, label);
        QFETCH(QString, opened);
        // The version and edition given here are the ones that appear in the expected mail
        // subjects.
        TInfo info(QStringLiteral("2.0.1.2"), QStringLiteral("LT"));
        QStringList urls;
        // Replaces the opener, so no browser or mail program starts. Returning true reports
        // success.
        info.openUrl = [&](const QUrl &url) {
            urls << describe(url);
            return true;
        };
        info.show();
        auto *link = info.findChild<QLabel *>(label);
        QVERIFY(link);
        // The target is in the hint, as the user sees it.
        QVERIFY(opened.startsWith(link->toolTip()));
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(urls, QStringList{opened});
        // Following a link leaves the panel open.
        QVERIFY(info.isVisible());
    }

    // A greeting or subject with blanks, "&" and Cyrillic letters arrives as typed.
    void mailTextsSurviveTheAddress()
    {
        TInfo info(QStringLiteral("2.0.1.2"), QStringLiteral("LT"));
        QUrl sent;
        info.openUrl = [&](const QUrl &url) {
            sent = url;
            return true;
        };
        // The subject holds a blank, "&", "#" and Cyrillic letters, and the greeting name holds
        // "=". All of them must survive query encoding and decoding.
        info.SendMail(QStringLiteral("a@b.example"), QStringLiteral("Рахунок & акт #5"), QStringLiteral("Іван=Петрович"));
        QCOMPARE(describe(sent), QStringLiteral("a@b.example | Рахунок & акт #5 |    Добрый день, Іван=Петрович !\r"));
    }

    void withoutMailProgramTheFailureIsShown()
    {
        TInfo info(QStringLiteral("2.0.1.2"), QStringLiteral("LT"));
        // A failing opener must make the panel show its failure message instead of staying silent.
        info.openUrl = [](const QUrl &) { return false; };
        ui::MessageBoxScript boxes;
        info.clickLabel(info.Label7);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Auto method failed.")});
    }

    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("picture outside the links") << "picture";
        QTest::newRow("close button") << "button";
    }
    void closing()
    {
        QFETCH(QString, how);
        TInfo info(QStringLiteral("2.0.1.2"), QStringLiteral("LT"));
        int opened = 0;
        info.openUrl = [&](const QUrl &) {
            ++opened;
            return true;
        };
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        // The panel has a fixed size and no window frame.
        QCOMPARE(info.size(), QSize(531, 327));
        QVERIFY(info.windowFlags().testFlag(Qt::FramelessWindowHint));
        if (how == QLatin1String("esc"))
            QTest::keyClick(&info, Qt::Key_Escape);
        else if (how == QLatin1String("picture"))
            QTest::mouseClick(info.Image1, Qt::LeftButton, {}, QPoint(450, 40));
        else
            info.SpeedButton7->click();
        QVERIFY(!info.isVisible());
        // However it closes, no link may open.
        QCOMPARE(opened, 0);
    }

    void mainWindowUsesThePanel()
    {
        TAbout about;
        TMain main(about);
        QVERIFY(main.N20);
        QCOMPARE(main.N20->text(), QStringLiteral("О программе"));
        bool shown = false;
        // Runs once the panel is shown modally: it records whether the panel is the one shown,
        // then rejects it so trigger() returns.
        testsupport::whenModal([&](QWidget *) {
            shown = Info() && Info()->isVisible();
            if (Info())
                Info()->reject();
        });
        main.N20->trigger();
        QVERIFY(shown);

        // The status bar's mail is the panel's: with its greeting, and its failure message.
        QStringList urls;
        // The opener refuses, so the panel's failure message must appear for the status-bar mail
        // as well.
        Info()->openUrl = [&](const QUrl &url) {
            urls << describe(url);
            return false;
        };
        ui::MessageBoxScript boxes;
        // Half-way along the second panel, the mail's, whatever the panels' widths.
        const auto *web = main.findChild<QLabel *>(QStringLiteral("StatusPanel0"));
        const auto *mail = main.findChild<QLabel *>(QStringLiteral("StatusPanel1"));
        QVERIFY(web && mail);
        // x is past the first panel plus 2 pixels and half the second panel's width, so it falls
        // in the middle of the mail panel.
        main.StatusBar1MouseUp(web->width() + 2 + mail->width() / 2);
        // The status-bar mail's subject reads "TAVO v." before the version, unlike the panel's own
        // links, yet it uses the same greeting.
        QCOMPARE(urls, QStringList{QString::fromLatin1(TMain::kSupportMail) + QStringLiteral(" | Re: TAVO v.2.0.1.2 LT | ")
                                   + QStringLiteral("   Добрый день, Admin !\r")});
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Auto method failed.")});
    }
};

TAVO_TEST(InfoTest)
#include "InfoTest.moc"
