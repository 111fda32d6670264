// The quick-search box as callers use it: which typed characters open it, and how it answers
// when driven by keys (a bar-code scanner types its code and no Enter).
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

#include "TestRegistry.h"
#include "directories/FNewForAll.h"

namespace {

const QString kBarCodePrompt = QStringLiteral("Знайти рахунок/штрих-код");
const QString kCustomerPrompt = QStringLiteral("Знайти замовника");

// A character typed on the keyboard: the press carries the text, the release follows it.
void typeChar(QWidget *w, QChar c)
{
    const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
}

// Opens the box as a grid does (caption, first character, modal show) and runs drive while it
// is up. The box is always closed afterwards so a failing case cannot hang the run.
QString runBox(TNewForAll &box, const QString &caption, const QString &prefill,
               const std::function<void()> &drive)
{
    box.setWindowTitle(caption);
    box.edit()->setText(prefill);
    QTimer::singleShot(0, &box, [&] {
        drive();
        if (box.isVisible())
            box.reject();
    });
    box.exec();
    return box.hint();
}

}  // namespace

class NewForAllTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensOn_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("digit 0") << QStringLiteral("0") << true;
        QTest::newRow("digit 9") << QStringLiteral("9") << true;
        QTest::newRow("Cyrillic а") << QStringLiteral("а") << true;
        QTest::newRow("Cyrillic Я") << QStringLiteral("Я") << true;
        QTest::newRow("Ґ (165)") << QStringLiteral("Ґ") << true;
        QTest::newRow("ґ") << QStringLiteral("ґ") << true;
        QTest::newRow("Ї") << QStringLiteral("Ї") << true;
        QTest::newRow("і") << QStringLiteral("і") << true;
        QTest::newRow("Є") << QStringLiteral("Є") << true;
        QTest::newRow("№") << QStringLiteral("№") << true;
        QTest::newRow("+") << QStringLiteral("+") << false;
        QTest::newRow("Latin a") << QStringLiteral("a") << false;
        QTest::newRow("space") << QStringLiteral(" ") << false;
        // Just below the boundary in the code page: ¤ is 164, Ў is 161.
        QTest::newRow("¤ (164)") << QStringLiteral("¤") << false;
        QTest::newRow("Ў (161)") << QStringLiteral("Ў") << false;
        QTest::newRow("€ (136)") << QStringLiteral("€") << false;
        // Not in the code page at all.
        QTest::newRow("ü") << QStringLiteral("ü") << false;
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("\u0665") << false;
    }
    void opensOn()
    {
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        QCOMPARE(TNewForAll::opensOn(typed.at(0)), opens);
    }

    void showsTypedCharacterWithCaretAfterIt()
    {
        QWidget main;
        TNewForAll *box = TNewForAll::shared(&main);
        QCOMPARE(TNewForAll::shared(&main), box);
        box->setHint(QStringLiteral("Ok"));   // left from an earlier use; the show clears it
        bool cleared = false;
        int caret = -1;
        bool selected = true;
        QWidget *focus = nullptr;
        const QString answer = runBox(*box, kCustomerPrompt, QStringLiteral("Ш"), [&] {
            cleared = box->hint().isEmpty();
            caret = box->edit()->cursorPosition();
            selected = box->edit()->hasSelectedText();
            focus = box->focusWidget();
            typeChar(box->edit(), QChar(u'е'));
            QTest::keyClick(box->edit(), Qt::Key_Return);
        });
        QVERIFY(cleared);
        QCOMPARE(caret, 1);
        QVERIFY(!selected);
        QCOMPARE(focus, box->edit());
        QCOMPARE(answer, QStringLiteral("Ok"));
        QCOMPARE(box->edit()->text(), QStringLiteral("Ше"));
    }

    // A scanner's keys can reach the box before the focus does (the window system hands the
    // focus over once the box is up): they stay in the order typed, and what comes after the
    // focus goes on after them, not after the first character.
    void keysBeforeTheFocusStayInOrder_data()
    {
        QTest::addColumn<QString>("prefill");
        QTest::addColumn<QString>("beforeFocus");
        QTest::addColumn<QString>("afterFocus");
        QTest::newRow("two before, one after") << QStringLiteral("Ш") << QStringLiteral("ер") << QStringLiteral("а");
        QTest::newRow("digits of a code") << QStringLiteral("2") << QStringLiteral("01") << QStringLiteral("05");
        QTest::newRow("none before") << QStringLiteral("Ш") << QString() << QStringLiteral("е");
    }
    void keysBeforeTheFocusStayInOrder()
    {
        QFETCH(QString, prefill);
        QFETCH(QString, beforeFocus);
        QFETCH(QString, afterFocus);
        TNewForAll box;
        // Sees the focus arrive before the box does, and types what came ahead of it.
        struct Ahead : QObject {
            QString keys;
            bool done = false;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::FocusIn && !done) {
                    done = true;
                    for (const QChar c : std::as_const(keys))
                        typeChar(static_cast<QWidget *>(watched), c);
                }
                return false;
            }
        } ahead;
        ahead.keys = beforeFocus;
        box.edit()->installEventFilter(&ahead);
        const QString answer = runBox(box, kCustomerPrompt, prefill, [&] {
            for (const QChar c : afterFocus)
                typeChar(box.edit(), c);
            QTest::keyClick(box.edit(), Qt::Key_Return);
        });
        QVERIFY(ahead.done);
        QCOMPARE(answer, QStringLiteral("Ok"));
        QCOMPARE(box.edit()->text(), prefill + beforeFocus + afterFocus);
    }

    void closesByItselfOnSixteenCharacterBarCode_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typed");   // after the prefilled "2"
        QTest::addColumn<int>("closedAfter");  // characters typed when it closed; -1: stayed open
        QTest::newRow("16 digits") << kBarCodePrompt << QStringLiteral("201000012345678") << 15;
        QTest::newRow("extra keys after 16 are not typed")
            << kBarCodePrompt << QStringLiteral("20100001234567899") << 15;
        QTest::newRow("13-digit code needs Enter") << kBarCodePrompt << QStringLiteral("482000000001") << -1;
        QTest::newRow("trailing blank does not count")
            << kBarCodePrompt << QStringLiteral("20100001234567 ") << -1;
        QTest::newRow("customer prompt never closes by itself")
            << kCustomerPrompt << QStringLiteral("201000012345678") << -1;
    }
    void closesByItselfOnSixteenCharacterBarCode()
    {
        QFETCH(QString, caption);
        QFETCH(QString, typed);
        QFETCH(int, closedAfter);
        TNewForAll box;
        int typedCount = 0;
        const QString answer = runBox(box, caption, QStringLiteral("2"), [&] {
            for (const QChar c : typed) {
                if (!box.isVisible())
                    break;
                typeChar(box.edit(), c);
                ++typedCount;
            }
            if (box.isVisible())
                QTest::keyClick(box.edit(), Qt::Key_Escape);
        });
        if (closedAfter < 0) {
            QCOMPARE(answer, QStringLiteral("Cancel"));
            QCOMPARE(box.edit()->text(), QStringLiteral("2") + typed);
        } else {
            QCOMPARE(answer, QStringLiteral("Ok"));
            QCOMPARE(typedCount, closedAfter);
            QCOMPARE(box.edit()->text().size(), 16);
        }
    }

    void escCancelsAndCloseBoxAnswersNothing_data()
    {
        QTest::addColumn<QString>("prefill");
        QTest::addColumn<bool>("byEsc");
        QTest::addColumn<QString>("answer");
        QTest::newRow("Esc") << QStringLiteral("7") << true << QStringLiteral("Cancel");
        // Esc still wins when its own release finds a complete bar code in the box.
        QTest::newRow("Esc over a full bar code")
            << QStringLiteral("2010000123456789") << true << QStringLiteral("Cancel");
        QTest::newRow("close box") << QStringLiteral("7") << false << QString();
    }
    void escCancelsAndCloseBoxAnswersNothing()
    {
        QFETCH(QString, prefill);
        QFETCH(bool, byEsc);
        QFETCH(QString, answer);
        TNewForAll box;
        bool openAfterPress = false;
        bool closed = false;
        const QString got = runBox(box, kBarCodePrompt, prefill, [&] {
            if (byEsc) {
                // The answer comes with the release; closing on the press would leave none.
                QTest::keyPress(box.edit(), Qt::Key_Escape);
                openAfterPress = box.isVisible();
                QTest::keyRelease(box.edit(), Qt::Key_Escape);
            } else {
                box.close();
            }
            closed = !box.isVisible();
        });
        QVERIFY(!byEsc || openAfterPress);
        QVERIFY(closed);
        QCOMPARE(got, answer);
    }
};

TAVO_TEST(NewForAllTest)
#include "NewForAllTest.moc"
