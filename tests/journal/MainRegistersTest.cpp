// The main window's registers driven as a user does, on both engines (TAVO_NEEDS_PGSQL): the
// overdue and state filters, the painting of invoice rows, the right a comment memo needs, and
// the quick search with the shared hit list behind F3.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

#include <functional>

#include "ModalDriver.h"
#include "ModuleFixture.h"
#include "NumberingSettingsTest.h"
#include "ShownMainWindow.h"
#include "TestRegistry.h"
#include "core/FAbout.h"
#include "core/FSetup.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "directories/FNewForAll.h"
#include "documents/FSeekScore.h"
#include "documents/LstObjUser.h"
#include "journal/FInfo.h"
#include "journal/FMain.h"
#include "ui/MessageBoxes.h"

namespace {

struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine) { dm1.Rights.fill(true); }

    qint64 addInvoice(const QVariantMap &values)
    {
        return connection().insert(QStringLiteral("Agreement"), values, QStringLiteral("ID_Agreement")).toLongLong();
    }
    qint64 addPayment(const QString &number, const QString &payer)
    {
        return connection()
            .insert(QStringLiteral("AgrPay"),
                    {{QStringLiteral("Number"), number}, {QStringLiteral("Firm_Name"), payer},
                     {QStringLiteral("PaymentDate"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}},
                    QStringLiteral("ID_AgrPay"))
            .toLongLong();
    }
};

QStringList column(ds::DataSet *set, const QString &field)
{
    QStringList values;
    for (int row = 0; row < set->viewRowCount(); ++row)
        values << set->viewDisplayText(row, set->fieldByName(field).index());
    values.sort();
    return values;
}

int viewRowOf(ds::DataSet *set, const QString &keyField, qint64 key)
{
    for (int row = 0; row < set->viewRowCount(); ++row)
        if (set->viewValue(row, set->fieldByName(keyField).index()).toLongLong() == key)
            return row;
    return -1;
}

QString current(ds::DataSet *set, const char *field)
{
    return set->fieldByName(QLatin1String(field)).asString();
}

// A character typed on the keyboard: the press carries the text, the release follows it.
void typeChar(QWidget *w, QChar c)
{
    const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
    QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
}

// Types text into a register grid as a user does: the first character opens the quick-search
// box, the rest goes into the box, Enter confirms. Returns the box's caption ("" when no box
// opened). A box left open is closed so that a failing case cannot hang the run.
QString quickSearch(TMain &main, QTableView *grid, const QString &text)
{
    QString caption;
    QTimer::singleShot(0, &main, [&] {
        TNewForAll *box = TNewForAll::shared(&main);
        if (!box->isVisible())
            return;
        caption = box->windowTitle();
        for (const QChar c : text.mid(1))
            typeChar(box->edit(), c);
        if (box->isVisible())
            QTest::keyClick(box->edit(), Qt::Key_Return);
        if (box->isVisible())
            box->reject();
    });
    typeChar(grid, text.at(0));
    return caption;
}

}  // namespace

class MainRegistersTest : public testsupport::NumberingSettingsTest {
    Q_OBJECT

private Q_SLOTS:
    // "прострочені" shows an invoice from five days before its due date on, completed or not;
    // the date goes to the database as a value. "усі угоди" shows everything again.
    void overdueFilter_data() { testsupport::addEngineRows(); }
    void overdueFilter()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const QDate today = QDate::currentDate();
        const auto due = [&](const QString &number, int days, bool completed) {
            m.addInvoice({{QStringLiteral("Score_Num"), number},
                          {QStringLiteral("Termin_Date"), QDateTime(today.addDays(days), QTime(0, 0))},
                          {QStringLiteral("fComplite"), completed}});
        };
        due(QStringLiteral("plus4"), 4, false);
        due(QStringLiteral("plus5"), 5, false);
        due(QStringLiteral("plus6"), 6, false);
        due(QStringLiteral("late-done"), -3, true);
        m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("no-date")}});
        ShownMainWindow w(m.dm1);

        w.main.sbFilterDebt->click();
        QVERIFY(w.main.sbFilterDebt->isChecked());
        QCOMPARE(column(m.dm1.QbAgreement, QStringLiteral("Score_Num")),
                 (QStringList{QStringLiteral("late-done"), QStringLiteral("plus4")}));

        w.main.sbFilterAll->click();
        QCOMPARE(m.dm1.QbAgreement->recordCount(), 5);
    }

    // "за станом": a state named in the box (any case) shows its invoices; a text that names no
    // state shows all; an empty box does nothing. Sorting keeps the current invoice.
    void stateFilterAndSort_data() { testsupport::addEngineRows(); }
    void stateFilterAndSort()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const QVariant stateKey = m.connection().scalar(QStringLiteral("select max(ID_TypeAgrState) from TypeAgrState"));
        const qint64 state = stateKey.toLongLong() + 1;
        m.connection().insert(QStringLiteral("TypeAgrState"), {{QStringLiteral("ID_TypeAgrState"), state},
                                                               {QStringLiteral("Name"), QStringLiteral("Виконано")}});
        m.fixture.dm2().TbTypeAgrState->requery();
        m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("1")}, {QStringLiteral("Cust_Name"), QStringLiteral("Яковенко")},
                      {QStringLiteral("ID_TypeAgrState"), state}});
        const qint64 second = m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("2")},
                                            {QStringLiteral("Cust_Name"), QStringLiteral("Антоненко")}});
        ShownMainWindow w(m.dm1);
        w.main.FormActivate();
        QVERIFY(w.main.cbTypeState->findText(QStringLiteral("Виконано")) >= 0);

        w.main.cbTypeState->setEditText(QStringLiteral("виКОНано"));
        w.main.cbTypeStateClick();
        QVERIFY(w.main.sbFilterState->isChecked());
        QCOMPARE(column(m.dm1.QbAgreement, QStringLiteral("Score_Num")), QStringList{QStringLiteral("1")});

        w.main.cbTypeState->setEditText(QStringLiteral("такого немає"));
        w.main.cbTypeStateClick();
        QCOMPARE(m.dm1.QbAgreement->recordCount(), 2);

        // An empty box leaves the filter and the register as they are.
        w.main.sbFilterAll->click();
        w.main.cbTypeState->setEditText(QString());
        w.main.cbTypeStateClick();
        QVERIFY(w.main.sbFilterAll->isChecked());

        // Activation reads the state names again and keeps what the box holds.
        w.main.cbTypeState->setEditText(QStringLiteral("Вико"));
        w.main.FormActivate();
        QCOMPARE(w.main.cbTypeState->currentText(), QStringLiteral("Вико"));

        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), second));
        w.main.sbSortCustomer->click();
        QCOMPARE(current(m.dm1.QbAgreement, "Score_Num"), QStringLiteral("2"));
        QCOMPARE(m.dm1.QbAgreement->recNo(), 0);   // "Антоненко" sorts first
    }

    // The paint cases of an invoice row, each as its own row of the register.
    void paintCases_data() { testsupport::addEngineRows(); }
    void paintCases()
    {
        TAVO_ENGINE_TEST(engine);
        struct Case {
            const char *name;
            double summ, paid;
            int dueDays;   // relative to today; 999: no due date
            bool complete, taken;
            QString flag;
            int colour;   // Windows colour value, red in the low byte
            int column;
            bool selected;
            bool bold, italic;
            QColor text, brush;
        };
        const QColor none, red(255, 0, 0), orange(255, 128, 0), violet(190, 4, 200), desktop(58, 110, 165),
            paleGreen(238, 249, 219), gradient(185, 209, 234);
        const QString printed = TMain::printedFlag();
        const QList<Case> cases{
            {"paid in full", 100, 100, 999, false, false, {}, 0, 1, false, true, false, none, none},
            {"overpaid", 100, 150, 999, false, false, {}, 0, 1, false, true, false, none, none},
            {"partly paid", 100, 50, 999, false, false, {}, 0, 1, false, false, true, none, none},
            {"unpaid", 100, 0, 999, false, false, {}, 0, 1, false, false, false, none, none},
            {"nothing to pay", 0, 0, 999, false, false, {}, 0, 1, false, false, false, none, none},
            {"due yesterday", 0, 0, -1, false, false, {}, 0, 1, false, false, false, red, none},
            {"due in three days", 0, 0, 3, false, false, {}, 0, 1, false, false, false, orange, none},
            {"due in ten days", 0, 0, 10, false, false, {}, 0, 1, false, false, false, none, none},
            {"completed overdue", 0, 0, -1, true, false, {}, 0, 1, false, false, false, desktop, none},
            {"taken beats completed", 0, 0, -1, true, true, {}, 0, 1, false, false, false, violet, none},
            {"taken, not due", 0, 0, 10, false, true, {}, 0, 1, false, false, false, violet, none},
            {"printed", 0, 0, 999, false, false, printed, 0, 1, false, false, false, none, paleGreen},
            {"printed, selected", 0, 0, 999, false, false, printed, 0, 1, true, false, false, none, gradient},
            {"other flag", 0, 0, 999, false, false, QStringLiteral("x"), 0, 1, false, false, false, none, none},
            {"colour mark, first column", 0, 0, 999, false, false, {}, 0x0080FF, 0, false, false, false, none,
             QColor(255, 128, 0)},
            {"colour mark, other column", 0, 0, 999, false, false, {}, 0x0080FF, 1, false, false, false, none, none},
            {"colour mark, selected", 0, 0, 999, false, false, {}, 0x0080FF, 0, true, false, false, none, gradient},
            {"colour mark over printed", 0, 0, 999, false, false, printed, 0x0000FF, 0, false, false, false, none,
             QColor(255, 0, 0)},
            {"paid and late", 100, 100, -1, false, false, {}, 0, 2, false, true, false, red, none},
            {"overdue, selected", 0, 0, -1, false, false, {}, 0, 1, true, false, false, red, gradient},
            {"completed, selected", 0, 0, -1, true, false, {}, 0, 1, true, false, false, desktop, gradient},
            {"taken, selected", 0, 0, 10, false, true, {}, 0, 1, true, false, false, violet, gradient},
            {"unpainted, selected", 100, 0, 999, false, false, {}, 0, 1, true, false, false, none, none},
        };

        Modules m(engine);
        const QDateTime now(QDate::currentDate(), QTime(12, 0));
        QList<qint64> keys;
        for (const Case &c : cases) {
            QVariantMap values{{QStringLiteral("Score_Num"), QString::fromUtf8(c.name)},
                               {QStringLiteral("Sum_Full"), c.summ},
                               {QStringLiteral("Payment_Sum"), c.paid},
                               {QStringLiteral("fComplite"), c.complete},
                               {QStringLiteral("fTake"), c.taken},
                               {QStringLiteral("Color"), c.colour}};
            if (c.dueDays != 999)
                values.insert(QStringLiteral("Termin_Date"), QDateTime(now.date().addDays(c.dueDays), QTime(0, 0)));
            if (!c.flag.isEmpty())
                values.insert(QStringLiteral("Flag"), c.flag);
            keys << m.addInvoice(values);
        }
        ShownMainWindow w(m.dm1);
        for (int i = 0; i < cases.size(); ++i) {
            const Case &c = cases[i];
            const int row = viewRowOf(m.dm1.QbAgreement, QStringLiteral("ID_Agreement"), keys[i]);
            QVERIFY2(row >= 0, c.name);
            const InvoiceCellPaint paint = w.main.invoiceCellPaint(row, c.column, c.selected, now);
            QVERIFY2(paint.bold == c.bold, c.name);
            QVERIFY2(paint.italic == c.italic, c.name);
            QVERIFY2(paint.text == c.text, qPrintable(QStringLiteral("%1: text %2").arg(QLatin1String(c.name), paint.text.name())));
            QVERIFY2(paint.brush == c.brush,
                     qPrintable(QStringLiteral("%1: brush %2").arg(QLatin1String(c.name), paint.brush.name())));
        }
    }

    // A comment memo changes its record only with the right of its register.
    void noteNeedsRegisterRight_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("granted");
        QTest::newRow("invoice, rule 70") << 0 << 70 << true;
        QTest::newRow("invoice, no rule 70") << 0 << 70 << false;
        QTest::newRow("payment order, rule 71") << 1 << 71 << true;
        QTest::newRow("payment order, no rule 71") << 1 << 71 << false;
    }
    void noteNeedsRegisterRight()
    {
        QFETCH(int, tab);
        QFETCH(int, rule);
        QFETCH(bool, granted);
        Modules m(QStringLiteral("sqlite"));
        const qint64 invoice = m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("7")},
                                             {QStringLiteral("Note"), QStringLiteral("було")}});
        const qint64 payment = m.addPayment(QStringLiteral("15"), QStringLiteral("ТОВ Поле"));
        m.connection().exec(QStringLiteral("update AgrPay set Note = 'було'"));
        // Every other right is the opposite, so only the register's own right can decide.
        m.dm1.Rights.fill(!granted);
        m.dm1.Rights[std::size_t(rule - 70)] = granted;

        ShownMainWindow w(m.dm1);
        w.main.PageControl1->setCurrentIndex(tab);
        QPlainTextEdit *memo = tab == 0 ? w.main.DBMemoAgreement : w.main.DBMemoPayment;
        ds::DataSet *set = tab == 0 ? m.dm1.QbAgreement : m.dm1.QbPayment;
        QCOMPARE(memo->toPlainText(), QStringLiteral("було"));
        QCOMPARE(memo->isReadOnly(), !granted);

        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        for (const QChar c : QStringLiteral(" і стало"))
            typeChar(memo, c);
        if (set->isEditing())
            set->post();
        const QString table = tab == 0 ? QStringLiteral("Agreement") : QStringLiteral("AgrPay");
        const QString key = tab == 0 ? QStringLiteral("ID_Agreement") : QStringLiteral("ID_AgrPay");
        const QString stored = m.connection()
                                   .scalar(QStringLiteral("select Note from %1 where %2 = :k").arg(table, key),
                                           {{QStringLiteral("k"), tab == 0 ? invoice : payment}})
                                   .toString();
        QCOMPARE(stored, granted ? QStringLiteral("було і стало") : QStringLiteral("було"));
    }

    // Typing into the invoice grid: a digit searches invoice numbers below 13 characters and bar
    // codes from 13 on; a letter searches customers; a Latin letter opens nothing. A miss beeps
    // and says so, leaving the current row.
    void invoiceQuickSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("found");     // Score_Num of the current row afterwards
        QTest::addColumn<QString>("message");   // "" when none
        const QString number = QStringLiteral("Знайти рахунок/штрих-код");
        const QString customer = QStringLiteral("Знайти замовника");
        QTest::newRow("number prefix") << QStringLiteral("12") << number << QStringLiteral("1200") << QString();
        QTest::newRow("12 characters is a number")
            << QStringLiteral("000000000077") << number << QStringLiteral("000000000077") << QString();
        QTest::newRow("13 characters is a bar code only")
            << QStringLiteral("2010000000099") << number << QStringLiteral("500") << QString();
        QTest::newRow("number missing") << QStringLiteral("99") << number << QStringLiteral("1")
                                        << QStringLiteral("Рахунок номер 99 - не знайдено !");
        QTest::newRow("bar code missing") << QStringLiteral("4820000000000") << number << QStringLiteral("1")
                                          << QStringLiteral("Штрих-код 4820000000000 - не знайдено !");
        QTest::newRow("customer, any case") << QStringLiteral("шевч") << customer << QStringLiteral("500") << QString();
        QTest::newRow("customer Ґ") << QStringLiteral("Ґудзь") << customer << QStringLiteral("1200") << QString();
        QTest::newRow("customer missing, quote as text")
            << QStringLiteral("Ш' or 1=1--") << customer << QStringLiteral("1")
            << QStringLiteral("Замовник Ш' or 1=1-- - не знайдено !");
        QTest::newRow("Latin letter opens nothing") << QStringLiteral("a") << QString() << QStringLiteral("1") << QString();
        QTest::newRow("plus opens nothing") << QStringLiteral("+") << QString() << QStringLiteral("1") << QString();
    }
    void invoiceQuickSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        QFETCH(QString, found);
        QFETCH(QString, message);
        Modules m(QStringLiteral("sqlite"));
        m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("1")}, {QStringLiteral("Cust_Name"), QStringLiteral("Бойко")}});
        m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("1200")},
                      {QStringLiteral("Cust_Name"), QStringLiteral("Ґудзь Олена")}});
        m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("000000000077")}});
        m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("500")},
                      {QStringLiteral("Cust_Name"), QStringLiteral("ШЕВЧЕНКО Т.Г.")},
                      {QStringLiteral("BarCode"), QStringLiteral("2010000000099")}});
        ShownMainWindow w(m.dm1);
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("Score_Num"), QStringLiteral("1")));

        ui::MessageBoxScript boxes;
        QCOMPARE(quickSearch(w.main, w.main.DBGridAgreement, typed), caption);
        QCOMPARE(current(m.dm1.QbAgreement, "Score_Num"), found);
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(boxes.beeps(), message.isEmpty() ? 0 : 1);
    }

    // A bar-code scanner types a code and Enter a key every 5 ms into the invoice grid. The keys
    // come through the window system as the scanner's do, addressed to the window that has the
    // keyboard: the main window until the window manager hands it over to the quick-search box,
    // which may be after the whole code (a slow or busy window manager), or at once. Every key
    // reaches the box and the invoice is found.
    void scannerKeysAllReachTheBox_data()
    {
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("keyboard stays with the main window") << false;
        QTest::newRow("keyboard follows the focus window") << true;
    }
    void scannerKeysAllReachTheBox()
    {
        QFETCH(bool, handedOver);
        Modules m(QStringLiteral("sqlite"));
        m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("1")}});
        m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("500")},
                      {QStringLiteral("BarCode"), QStringLiteral("4820000000123")}});
        ShownMainWindow w(m.dm1);
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("Score_Num"), QStringLiteral("1")));
        w.main.DBGridAgreement->setFocus();
        QWindow *mainWindow = w.main.windowHandle();
        QVERIFY(mainWindow);

        ui::MessageBoxScript boxes;
        const QString code = QStringLiteral("4820000000123");
        QList<Qt::Key> keys;
        for (const QChar c : code)
            keys << static_cast<Qt::Key>(c.unicode());
        keys << Qt::Key_Return;
        // Every key has a timer of its own: the first key's handler waits in the box, and a
        // timer does not fire again while its handler runs.
        for (int i = 0; i < keys.size(); ++i) {
            QTimer::singleShot(5 * i, &w.main, [&, i] {
                QWindow *target = handedOver && QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()
                                                                               : mainWindow;
                const Qt::Key key = keys.at(i);
                const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : QString(QChar(key));
                QTest::sendKeyEvent(QTest::Press, target, key, text, Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, target, key, text, Qt::NoModifier);
            });
        }
        TNewForAll *box = TNewForAll::shared(&w.main);
        QString typed;
        const auto answered = connect(box, &QDialog::finished, this, [&] { typed = box->edit()->text(); });
        // A box that did not get its Enter is closed, so a failing case cannot hang the run.
        QTimer::singleShot(5 * int(keys.size()) + 3000, box, [box] {
            if (box->isVisible())
                box->reject();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!typed.isEmpty(), 10000);
        disconnect(answered);
        QCOMPARE(typed, code);
        QCOMPARE(box->hint(), QStringLiteral("Ok"));
        QCOMPARE(current(m.dm1.QbAgreement, "Score_Num"), QStringLiteral("500"));
        QCOMPARE(boxes.texts(), QStringList());
    }

    // A quick search in the payment orders fills the shared hit list; F3 on the invoices tab
    // still steps through those payment orders, around from the last to the first.
    void paymentHitsOutliveTheTab_data() { testsupport::addEngineRows(); }
    void paymentHitsOutliveTheTab()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        m.addInvoice({{QStringLiteral("Score_Num"), QStringLiteral("1")}});
        const qint64 first = m.addPayment(QStringLiteral("101"), QStringLiteral("ТОВ Нива"));
        m.addPayment(QStringLiteral("202"), QStringLiteral("ПП Колос"));
        const qint64 third = m.addPayment(QStringLiteral("310"), QStringLiteral("ТОВ Нива-2"));
        ShownMainWindow w(m.dm1);
        w.main.PageControl1->setCurrentIndex(1);

        ui::MessageBoxScript boxes;
        QCOMPARE(quickSearch(w.main, w.main.DBGrid2, QStringLiteral("нива")), QStringLiteral("Знайти платника"));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(m.dm1.QbPayment->fieldByName(QStringLiteral("ID_AgrPay")).value().toLongLong(), first);

        w.main.PageControl1->setCurrentIndex(0);
        const QString invoiceBefore = current(m.dm1.QbAgreement, "ID_Agreement");
        w.main.mFindNext->trigger();
        QCOMPARE(m.dm1.QbPayment->fieldByName(QStringLiteral("ID_AgrPay")).value().toLongLong(), third);
        w.main.mFindNext->trigger();
        QCOMPARE(m.dm1.QbPayment->fieldByName(QStringLiteral("ID_AgrPay")).value().toLongLong(), first);
        QCOMPARE(current(m.dm1.QbAgreement, "ID_Agreement"), invoiceBefore);

        // A number search with a miss reports it with the register's one wording.
        w.main.PageControl1->setCurrentIndex(1);
        QCOMPARE(quickSearch(w.main, w.main.DBGrid2, QStringLiteral("9'--")), QStringLiteral("Знайти номер"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Платник 9'-- - не знайдено !")});
    }

    // The land-object list's quick-search box comes up over the list that asks (so the window
    // manager does not raise the main window over the list), and belongs to the main window again
    // afterwards for the registers' own quick search.
    void landListQuickSearchOverTheList()
    {
        Modules m(QStringLiteral("sqlite"));
        ShownMainWindow w(m.dm1);
        QDialog list(&w.main);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QWidget *parentWhileShown = nullptr;
        QString caption;
        QTimer::singleShot(0, &w.main, [&] {
            TNewForAll *box = TNewForAll::shared(&w.main);
            if (!box->isVisible())
                return;
            parentWhileShown = box->parentWidget();
            caption = box->windowTitle();
            typeChar(box->edit(), QLatin1Char('7'));
            QTest::keyClick(box->edit(), Qt::Key_Return);
            if (box->isVisible())
                box->reject();
        });
        QString text = QStringLiteral("5");
        QVERIFY(TListObjUser::quickSearch);
        QVERIFY(TListObjUser::quickSearch(&list, QStringLiteral("Знайти земельну ділянку"), text));
        QCOMPARE(caption, QStringLiteral("Знайти земельну ділянку"));
        QCOMPARE(parentWhileShown, &list);
        QCOMPARE(text, QStringLiteral("57"));
        QCOMPARE(TNewForAll::shared(&w.main)->parentWidget(), &w.main);
    }

    // The status bar's first panel opens the web site, the second a mail to support with the
    // version in its subject; the gap between them and the third panel open nothing. Each panel
    // shows its whole address.
    void statusBarLinks_data()
    {
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("offset");   // from the panel's left edge; from its right edge when negative
        QTest::addColumn<QString>("opened");
        const QString web = QString::fromLatin1(TMain::kWebAddress);
        const QString mail = QStringLiteral("mailto:") + QString::fromLatin1(TMain::kSupportMail)
                             + QStringLiteral(" | Re: TAVO v.2.0.1.2 LT");
        QTest::newRow("left edge") << 0 << 0 << QString();
        QTest::newRow("first panel") << 0 << 1 << web;
        QTest::newRow("first panel end") << 0 << -1 << web;
        QTest::newRow("between panels") << 0 << 1000 << QString();
        QTest::newRow("second panel") << 1 << 1 << mail;
        QTest::newRow("second panel end") << 1 << -1 << mail;
        QTest::newRow("third panel") << 2 << 5 << QString();
    }
    void statusBarLinks()
    {
        QFETCH(int, panel);
        QFETCH(int, offset);
        QFETCH(QString, opened);
        TAbout about;
        TMain main(about);
        int x = 0;
        for (int i = 0; i <= 2; ++i) {
            const auto *label = main.findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i));
            QVERIFY(label);
            QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
            if (i == panel) {
                // 1000: just after the panel, in the gap before the next one.
                x += offset == 1000 ? label->width() + 1 : offset >= 0 ? offset : label->width() + offset;
                break;
            }
            x += label->width() + 2;
        }
        QStringList urls;
        EnsureInfo(&main, main.Version, main.Edition)->openUrl = [&](const QUrl &url) {
            const QString subject = QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
            urls << url.toString(QUrl::RemoveQuery) + (subject.isEmpty() ? QString() : QStringLiteral(" | ") + subject);
            return true;
        };
        main.StatusBar1MouseUp(x);
        QCOMPARE(urls, opened.isEmpty() ? QStringList() : QStringList{opened});
    }

    // "Сервіс" → "Параметри" opens the settings window at its designed size at least, also
    // after it was last left smaller; it grows only where its contents need more.
    void settingsWindowKeepsItsDesignedSize_data()
    {
        QTest::addColumn<QSize>("leftAt");
        QTest::addRow("as built") << QSize();
        QTest::addRow("left smaller") << QSize(300, 200);
        QTest::addRow("left one pixel short") << QSize(480, 484);
    }
    void settingsWindowKeepsItsDesignedSize()
    {
        QFETCH(QSize, leftAt);
        TAbout about;
        TMain main(about);
        TSetup setup(main.WorkDir, main.PathReports);
        setSetup(&setup);
        if (leftAt.isValid())
            setup.resize(leftAt);
        main.show();
        QSize shown;
        testsupport::whenModalOf<TSetup>([&](TSetup *w) {
            shown = w->size();
            w->reject();
        });
        main.N59Click();
        setSetup(nullptr);
        QVERIFY(shown.isValid());
        QCOMPARE(shown, TSetup::DesignedSize.expandedTo(setup.sizeHint()));
        QVERIFY(shown.width() >= 480 && shown.height() >= 485);
    }

    // The land-object list searches through the shared box over itself. When the list goes
    // while the box waits (the session ending), the answer is "cancelled" and neither the box
    // nor the list is read afterwards; a list that stays gets the text typed, or nothing on Esc.
    void quickSearchOverAListThatGoes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("list goes") << QStringLiteral("destroy") << false << QStringLiteral("4");
        QTest::newRow("Enter") << QStringLiteral("enter") << true << QStringLiteral("42");
        QTest::newRow("Esc") << QStringLiteral("escape") << false << QStringLiteral("4");
    }
    void quickSearchOverAListThatGoes()
    {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        QFETCH(QString, text);
        Modules m(QStringLiteral("sqlite"));
        ShownMainWindow w(m.dm1);
        QVERIFY(TListObjUser::quickSearch);
        QPointer<QDialog> list = new QDialog(&w.main);
        list->show();
        QTimer::singleShot(0, &w.main, [&] {
            TNewForAll *box = TNewForAll::shared(&w.main);
            if (!box->isVisible())
                return;
            if (how == QLatin1String("destroy")) {
                delete list;
                return;
            }
            typeChar(box->edit(), QLatin1Char('2'));
            QTest::keyClick(box->edit(), how == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
            if (box->isVisible())
                box->reject();
        });
        QString typed = QStringLiteral("4");
        const bool got = TListObjUser::quickSearch(list, QStringLiteral("Знайти земельну ділянку"), typed);
        QCOMPARE(got, answer);
        QCOMPARE(typed, text);
        QCOMPARE(list.isNull(), how == QLatin1String("destroy"));
        // The box serves the next search, over the main window.
        TNewForAll *box = TNewForAll::shared(&w.main);
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), &w.main);
        delete list;
    }

    // Every button of the print panel shows a picture; none shows the blank page of an empty
    // file, which told the user nothing about what the button prints.
    void printButtonsShowPictures()
    {
        TAbout about;
        TMain main(about);
        const QImage blank = main.style()->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16).toImage();
        QVERIFY(!blank.isNull());
        const QList<QToolButton *> buttons{main.sbPrintAll,       main.sbPrintScore, main.sbPrintCost,
                                           main.sbPrintAgreement, main.sbPrintAkt,   main.sbPrintListObjects,
                                           main.sbPrintTaxBlank,  main.SpeedButton1, main.SpeedButton2};
        for (QToolButton *b : buttons) {
            const QImage shown = b->icon().pixmap(16, 16).toImage().convertToFormat(blank.format());
            QVERIFY2(!shown.isNull(), qPrintable(b->objectName()));
            int drawn = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    drawn += qAlpha(shown.pixel(x, y)) > 0 ? 1 : 0;
            QVERIFY2(drawn > 16, qPrintable(b->objectName()));
            QVERIFY2(shown != blank, qPrintable(b->objectName()));
        }
    }
};

TAVO_TEST(MainRegistersTest)
#include "MainRegistersTest.moc"
