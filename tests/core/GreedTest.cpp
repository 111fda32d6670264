// The progress window: its gauges and the stop check of long loops.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

#include "TestRegistry.h"
#include "core/FGreed.h"

namespace {

constexpr int kSteps = 10;

// A caller's loop as the imports run it: one step, then the stop check. `duringStep` runs inside
// a step, as the user's action would arrive while the step works; what it does reaches the
// program only through the message queue. Returns the number of steps done.
int runLoop(TGreed &greed, const std::function<void(int step)> &duringStep)
{
    int done = 0;
    for (int step = 1; step <= kSteps; ++step) {
        greed.PBar->addProgress();
        duringStep(step);
        ++done;
        if (greed.stopRequested())
            break;
    }
    return done;
}

void showActive(QWidget &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

}  // namespace

class GreedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loopStopsAfterTheStepInProgress_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("actionStep");
        QTest::addColumn<int>("expectedSteps");
        QTest::addColumn<bool>("stillShowing");
        QTest::newRow("nothing") << QString() << 0 << kSteps << true;
        QTest::newRow("close box") << QStringLiteral("close") << 4 << 4 << false;
        QTest::newRow("Esc in the window") << QStringLiteral("escHere") << 4 << 4 << false;
        QTest::newRow("Esc held in another window") << QStringLiteral("escHeldElsewhere") << 6 << 6 << true;
        QTest::newRow("Esc let go before the check") << QStringLiteral("escClickElsewhere") << 6 << kSteps << true;
        QTest::newRow("close box in the last step") << QStringLiteral("close") << kSteps << kSteps << false;
    }
    void loopStopsAfterTheStepInProgress()
    {
        QFETCH(QString, action);
        QFETCH(int, actionStep);
        QFETCH(int, expectedSteps);
        QFETCH(bool, stillShowing);

        QWidget mainWindow;
        auto *edit = new QLineEdit(&mainWindow);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

        TGreed greed;
        greed.PBar->setMaximum(kSteps);
        showActive(greed);
        // While the loop runs the user may work in another window of the program.
        if (action.endsWith(QLatin1String("Elsewhere"))) {
            mainWindow.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
            edit->setFocus();
        }

        const int done = runLoop(greed, [&](int step) {
            if (step != actionStep)
                return;
            QTimer::singleShot(0, &greed, [&] {
                if (action == QLatin1String("close"))
                    greed.close();
                else if (action == QLatin1String("escHere"))
                    QTest::keyClick(&greed, Qt::Key_Escape);
                else if (action == QLatin1String("escHeldElsewhere"))
                    QTest::keyPress(edit, Qt::Key_Escape);
                else if (action == QLatin1String("escClickElsewhere"))
                    QTest::keyClick(edit, Qt::Key_Escape);
            });
        });

        QCOMPARE(done, expectedSteps);
        QCOMPARE(greed.PBar->progress(), expectedSteps);
        QCOMPARE(greed.isVisible(), stillShowing);
        if (action == QLatin1String("escHeldElsewhere"))
            QTest::keyRelease(edit, Qt::Key_Escape);
    }

    // A stop that came in one run must not stop the next one.
    void nextShowingStartsClean()
    {
        TGreed greed;
        showActive(greed);
        // Esc closes the window, which then never sees the key let go.
        QTest::keyPress(&greed, Qt::Key_Escape);
        QVERIFY(greed.stopRequested());
        QVERIFY(!greed.isVisible());

        greed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&greed));
        QCOMPARE(runLoop(greed, [](int) {}), kSteps);
    }

    void gaugesAdvanceAndRestartAtEveryShowing()
    {
        TGreed greed;
        QCOMPARE(greed.PBar->maximum(), 100);
        QCOMPARE(greed.PSubBar->maximum(), 100);

        showActive(greed);
        greed.PBar->setMaximum(kSteps);
        greed.PSubBar->setMaximum(3);
        for (int step = 1; step <= kSteps; ++step) {
            greed.PSubBar->setProgress(0);
            for (int inner = 1; inner <= 3; ++inner) {
                greed.PSubBar->addProgress();
                QCOMPARE(greed.PSubBar->progress(), inner);
            }
            greed.PBar->addProgress();
            QCOMPARE(greed.PBar->progress(), step);
            QVERIFY(!greed.stopRequested());
        }
        QCOMPARE(greed.PBar->text(), QStringLiteral("100%"));

        // Stepping past the maximum leaves the gauge full, also by a jump.
        greed.PBar->addProgress();
        QCOMPARE(greed.PBar->progress(), kSteps);
        greed.PSubBar->setProgress(1);
        greed.PSubBar->setProgress(50);
        QCOMPARE(greed.PSubBar->progress(), 3);
        greed.close();

        // A second run: progress back to 0, the maxima of the last run kept.
        greed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&greed));
        QCOMPARE(greed.PBar->progress(), 0);
        QCOMPARE(greed.PSubBar->progress(), 0);
        QCOMPARE(greed.PBar->maximum(), kSteps);
        QCOMPARE(greed.PSubBar->maximum(), 3);
        greed.PBar->addProgress(4);
        QCOMPARE(greed.PBar->text(), QStringLiteral("40%"));
        greed.close();
    }

    // One window for every run. While it shows, the program's other windows take no input (a
    // click sent through the window system while a step pumps events does not reach them), so no
    // second command starts half-way; once it is closed they take input again.
    void singleWindowBlocksOtherWindowsWhileShowing()
    {
        TGreed *greed = Greed();
        QVERIFY(greed);
        QCOMPARE(Greed(), greed);
        QCOMPARE(greed->windowTitle(), QStringLiteral("Рух процесу"));

        QWidget mainWindow;
        mainWindow.resize(200, 100);
        auto *button = new QPushButton(QStringLiteral("Імпорт"), &mainWindow);
        button->setGeometry(10, 10, 120, 40);
        int clicks = 0;
        connect(button, &QPushButton::clicked, &mainWindow, [&clicks] { ++clicks; });
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        const auto clickButton = [&] {
            QTest::mouseClick(mainWindow.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        };

        greed->show();
        QVERIFY(QTest::qWaitForWindowExposed(greed));
        QCOMPARE(QApplication::activeModalWidget(), greed);
        QCOMPARE(greed->minimumSize(), greed->maximumSize());
        const QRect screen = greed->screen()->availableGeometry();
        QVERIFY(qAbs(greed->frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(greed->frameGeometry().center().y() - screen.center().y()) <= 1);

        const int done = runLoop(*greed, [&](int step) {
            if (step == 3)
                QTimer::singleShot(0, &mainWindow, clickButton);
        });
        QCOMPARE(done, kSteps);
        QCOMPARE(clicks, 0);
        QVERIFY(greed->isVisible());

        greed->close();
        QVERIFY(!greed->isVisible());
        clickButton();
        QCOMPARE(clicks, 1);
        QCOMPARE(Greed(), greed);
    }
};

TAVO_TEST(GreedTest)
#include "GreedTest.moc"
