// The program's message boxes as they come up on screen: a long text shows whole.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include "ModalDriver.h"
#include "TestRegistry.h"
#include "ui/MessageBoxes.h"

class MessageBoxesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row's text is laid out whole at the box's final size (in a scrolling field when it is
    // taller than the screen allows), and the box with its button stays on the screen.
    void longTextShowsWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");
        const QString longRow = QStringLiteral("Рядок 12: рахунок 2/12/00 від 03.02.2026, замовник ТОВ «Агрофірма "
                                               "Нива Поділля», ділянка 0521080400:01:002:0123 — не знайдено "
                                               "виконавця «Петренко Олена Миколаївна» у довіднику");
        QStringList rows;
        for (int i = 0; i < 40; ++i)
            rows << longRow;
        rows << QStringLiteral("… та ще 12");
        QTest::newRow("import summary of forty long rows")
            << QStringLiteral("Імпорт рахунків з MS Excel завершено.\nПрочитано рядків: 60, імпортовано рахунків: 8.\n\n"
                              "Пропущено рядків: 52:\n")
                   + rows.join(QLatin1Char('\n'))
            << true;
        QTest::newRow("long path as the last line")
            << QStringLiteral("Імпортовано рахунків: 0.\nНе імпортовано через помилки: 1:\nфайл ")
                   + QStringLiteral("/home/operator/Документи/Архів/2009/").repeated(4) + QStringLiteral("Agreement.DB")
            << false;
        QTest::newRow("short lines") << QStringLiteral("Імпортовано рахунків: 3.\nВже були у базі (пропущено): 1.") << false;
    }
    void longTextShowsWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        // Measured while the box is up, compared after it has gone.
        bool inspected = false;
        int labelHeight = 0;
        int labelNeeds = 0;
        bool scrolled = false;
        int shownBottom = 0;
        int buttonBottom = 0;
        int boxHeight = 0;
        int screenHeight = 0;
        testsupport::whenModalOf<QMessageBox>([&](QMessageBox *box) {
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QAbstractButton *ok = box->buttons().value(0);
            if (label && ok) {
                inspected = true;
                labelHeight = label->height();
                labelNeeds = label->heightForWidth(label->width());
                auto *scroll = box->findChild<QScrollArea *>();
                scrolled = scroll != nullptr;
                // Without a scrolling field the label is itself the part of the box that shows.
                QWidget *shown = scroll ? static_cast<QWidget *>(scroll) : label;
                shownBottom = shown->mapTo(box, QPoint(0, shown->height())).y();
                buttonBottom = ok->mapTo(box, QPoint(0, ok->height())).y();
                boxHeight = box->height();
                screenHeight = box->screen()->availableGeometry().height();
            }
            box->accept();
        });
        ui::messageBox(text, ui::Icon::Warning);
        QVERIFY(inspected);
        QVERIFY2(boxHeight <= screenHeight,
                 qPrintable(QStringLiteral("box %1 high on a screen of %2").arg(boxHeight).arg(screenHeight)));
        QVERIFY2(labelHeight >= labelNeeds,
                 qPrintable(QStringLiteral("label %1 high, its text needs %2").arg(labelHeight).arg(labelNeeds)));
        QVERIFY(shownBottom <= boxHeight);
        QVERIFY(buttonBottom <= boxHeight);
        QCOMPARE(scrolled, scrolls);
    }
};

TAVO_TEST(MessageBoxesTest)
#include "MessageBoxesTest.moc"
