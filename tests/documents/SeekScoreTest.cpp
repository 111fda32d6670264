// The invoice search window on both engines (TAVO_NEEDS_PGSQL): which invoices a typed text
// finds and in what order, stepping through the hits with the register following, hits the
// register does not show, typed text that must stay data, and the main window's own hit queries.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "documents/FSeekScore.h"
#include "platform/registry/Registry.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"

namespace {

struct Invoice {
    const char *score;
    const char *agreement;
    const char *akt;       // nullptr: no act number
    const char *customer;  // nullptr: no customer name
    double sum;
};

// In key order. The numbers are chosen so that text order and numeric order differ.
const Invoice kInvoices[] = {
    {"7/05/00", "Д-7", "А-7", "Іваненко Петро", 100},
    {"17/05/00", "Д-17", "А-17", "Дем'яненко Олег", 200},
    {"8/05/00", "Д-8", "А-8", "ТОВ «Петрівка»", 300},
    {"27/05/00", "Д-27", "А-27", "петро іваненко", 400},
    {"3/06/00", "Д-3", nullptr, nullptr, 50},
    {"5\\06/00", "Д-5", "А-5", "ФОП Ковальчук", 60},
};

QVariant textOrNull(const char *text)
{
    return text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

struct Modules : testsupport::BusinessModules {
    using BusinessModules::BusinessModules;

    void addInvoices()
    {
        int day = 1;
        for (const Invoice &invoice : kInvoices) {
            const QDateTime date(QDate(2024, 5, day++), QTime(0, 0));
            connection().insert(QStringLiteral("Agreement"),
                                {{QStringLiteral("Score_Num"), textOrNull(invoice.score)},
                                 {QStringLiteral("Score_Date"), date},
                                 {QStringLiteral("Agreement_Num"), textOrNull(invoice.agreement)},
                                 {QStringLiteral("Agreement_Date"), date},
                                 {QStringLiteral("Akt_Num"), textOrNull(invoice.akt)},
                                 {QStringLiteral("Cust_Name"), textOrNull(invoice.customer)},
                                 {QStringLiteral("Sum_Full"), invoice.sum},
                                 {QStringLiteral("Payment_Sum"), invoice.sum / 2}},
                                QStringLiteral("ID_Agreement"));
        }
        dm1.QbAgreement->requery();
    }

    QString currentInvoice() const { return dm1.QbAgreement->fieldByName(QStringLiteral("Score_Num")).asString(); }
};

// The window as the program makes it, shown offscreen; the test owns it (no main window).
struct SeekWindow {
    SeekWindow() : window(EnsureSeekScore(nullptr)) { window->show(); }
    ~SeekWindow() { delete window; }
    TSeekScore *operator->() const { return window; }
    TSeekScore *window;
};

QStringList hitNumbers(ds::DataSet *hits)
{
    QStringList numbers;
    const ds::Bookmark place = hits->bookmark();
    for (hits->first(); !hits->eof(); hits->next())
        numbers << hits->fieldByName(QStringLiteral("Score_Num")).asString();
    hits->gotoBookmark(place);
    return numbers;
}

void focusBox(QLineEdit *edit)
{
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &focusIn);
}

// Enter the box, type the text and release Enter, as a user does. (QTest's typing takes Latin-1
// only; Cyrillic keys are sent with their text.)
void typeAndSearch(QLineEdit *edit, const QString &text)
{
    focusBox(edit);
    edit->clear();
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(edit, &release);
    }
    QCOMPARE(edit->text(), text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QStringList engines()
{
    return {QStringLiteral("sqlite"), QStringLiteral("pgsql")};
}

}  // namespace

class SeekScoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = std::make_unique<testsupport::TempSettings>();
        QVERIFY(m_settings->isValid());
    }
    void cleanupTestCase() { m_settings.reset(); }

    // Which invoices a text typed into a box finds, in the order the list shows them; the
    // register moves to the first hit. Quotes and SQL in the text are searched for as text.
    void search_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("box");   // 2 invoice, 3 agreement, 4 act, 5 customer
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        struct Case {
            const char *tag;
            int box;
            const char *text;
            QStringList found;
        };
        const QList<Case> cases{
            {"number-anywhere", 2, "7/0", {"17/05/00", "27/05/00", "7/05/00"}},
            {"number-trimmed", 2, "  7/0 ", {"17/05/00", "27/05/00", "7/05/00"}},
            {"number-underscore-wildcard", 2, "2_/05", {"27/05/00"}},
            {"number-backslash", 2, "5\\0", {"5\\06/00"}},
            {"number-none", 2, "99", {}},
            {"agreement-ci", 3, "д-", {"17/05/00", "27/05/00", "3/06/00", "5\\06/00", "7/05/00", "8/05/00"}},
            {"act", 4, "а-1", {"17/05/00"}},
            {"customer-ci-cyrillic", 5, "ІВАНЕНКО", {"7/05/00", "27/05/00"}},
            {"customer-quote", 5, "Дем'ян", {"17/05/00"}},
            {"customer-injection", 5, "' or 1=1--", {}},
            {"customer-lone-quote", 5, "'", {"17/05/00"}},
            {"customer-empty", 5, "", {"7/05/00", "17/05/00", "8/05/00", "27/05/00", "3/06/00", "5\\06/00"}},
        };
        for (const QString &engine : engines())
            for (const Case &c : cases)
                QTest::addRow("%s-%s", qPrintable(engine), c.tag)
                    << engine << c.box << QString::fromUtf8(c.text) << c.found;
    }
    void search()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        Modules m(engine);
        m.addInvoices();
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("Score_Num"), QStringLiteral("8/05/00")));

        ui::MessageBoxScript boxes;
        SeekWindow w;
        QLineEdit *const edits[] = {w->Edit2, w->Edit3, w->Edit4, w->Edit5};
        QRadioButton *const radios[] = {w->RadioButton2, w->RadioButton3, w->RadioButton4, w->RadioButton5};
        QVERIFY(w->RadioButton2->isChecked());
        typeAndSearch(edits[box - 2], text);

        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(radios[box - 2]->isChecked());
        QVERIFY(w->QbSelect->isActive());
        QCOMPARE(hitNumbers(w->QbSelect), found);
        QCOMPARE(w->DBGrid1->model()->rowCount(), found.size());
        QCOMPARE(w->sbFindNext->isEnabled(), true);
        // A miss leaves the register where it was.
        QCOMPARE(m.currentInvoice(), found.isEmpty() ? QStringLiteral("8/05/00") : found.first());
        QCOMPARE(m.dm1.QbAgreement->recordCount(), int(std::size(kInvoices)));
    }

    // "Продовжити пошук" steps through the hits and around; the register follows, also after
    // the window is closed. A double-click shows the chosen hit without moving the list.
    void stepThroughHits_data() { testsupport::addEngineRows(); }
    void stepThroughHits()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        m.addInvoices();

        ui::MessageBoxScript boxes;
        SeekWindow w;
        typeAndSearch(w->Edit2, QStringLiteral("7/0"));
        QCOMPARE(m.currentInvoice(), QStringLiteral("17/05/00"));
        const QStringList next{"27/05/00", "7/05/00", "17/05/00", "27/05/00"};
        for (const QString &expected : next) {
            w->sbFindNext->click();
            QCOMPARE(m.currentInvoice(), expected);
        }

        // The list now stands on the third hit; double-click the first row instead.
        const QRect first = w->DBGrid1->visualRect(w->DBGrid1->model()->index(0, 4));
        // QTest's double-click is the second click only; the first comes before it.
        QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(m.currentInvoice(), QStringLiteral("17/05/00"));
        QCOMPARE(w->QbSelect->recNo(), 0);

        w->sbClose->click();
        QVERIFY(!w->isVisible());
        w->sbFindNextClick();
        QCOMPARE(m.currentInvoice(), QStringLiteral("17/05/00"));
        w->sbFindNextClick();
        QCOMPARE(m.currentInvoice(), QStringLiteral("27/05/00"));
        QCOMPARE(boxes.texts(), QStringList());
    }

    // A hit of an invoice the register does not show leaves the register on the previous hit.
    void hiddenHitKeepsRegister_data() { testsupport::addEngineRows(); }
    void hiddenHitKeepsRegister()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        m.addInvoices();
        ds::DataSet *invoices = m.dm1.QbAgreement;
        invoices->close();
        invoices->setSql(QStringLiteral("Select *\nFrom Agreement\nWhere Sum_Full >= 150\nOrder by Score_Num"));
        invoices->open();
        QVERIFY(!invoices->locate(QStringLiteral("Score_Num"), QStringLiteral("7/05/00")));

        SeekWindow w;
        typeAndSearch(w->Edit2, QStringLiteral("7/0"));
        QCOMPARE(m.currentInvoice(), QStringLiteral("17/05/00"));
        const QStringList next{"27/05/00", "27/05/00", "17/05/00"};
        for (const QString &expected : next) {
            w->sbFindNext->click();
            QCOMPARE(m.currentInvoice(), expected);
        }
    }

    // The main window's hit queries: the rows carry the payment order's key, so stepping moves
    // the payment register. A statement that fails leaves no hit list behind.
    void hitQueryOfPayments_data() { testsupport::addEngineRows(); }
    void hitQueryOfPayments()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        m.addInvoices();
        for (const char *number : {"115", "7", "15"})
            m.connection().insert(QStringLiteral("AgrPay"),
                                  {{QStringLiteral("Number"), QString::fromLatin1(number)},
                                   {QStringLiteral("PaymentDate"), QDateTime(QDate(2024, 6, 1), QTime(0, 0))}},
                                  QStringLiteral("ID_AgrPay"));
        ds::DataSet *payments = m.dm1.QbPayment;
        payments->requery();
        QVERIFY(payments->locate(QStringLiteral("Number"), QStringLiteral("7")));
        auto currentPayment = [&] { return payments->fieldByName(QStringLiteral("Number")).asString(); };
        const QString invoiceBefore = m.currentInvoice();

        SeekWindow w;
        w->runHitQuery(QStringLiteral("select ID_AgrPay, Number from AgrPay where Number like :Number order by Number"),
                       {{QStringLiteral("Number"), QStringLiteral("%15")}});
        QVERIFY(w->sbFindNext->isEnabled());
        QCOMPARE(w->QbSelect->recordCount(), 2);
        QCOMPARE(currentPayment(), QStringLiteral("115"));
        w->sbFindNext->click();
        QCOMPARE(currentPayment(), QStringLiteral("15"));
        w->sbFindNext->click();
        QCOMPARE(currentPayment(), QStringLiteral("115"));
        QCOMPARE(m.currentInvoice(), invoiceBefore);

        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 w->runHitQuery(QStringLiteral("select ID_AgrPay, NoSuchColumn from AgrPay"), {}));
        QVERIFY(!w->QbSelect->isActive());
        QVERIFY(!w->sbFindNext->isEnabled());
        w->sbFindNextClick();
        QCOMPARE(currentPayment(), QStringLiteral("115"));
    }

    // One window for the run, going with its owner; F1 opens its help topic.
    void windowLifecycle()
    {
        auto owner = std::make_unique<QWidget>();
        TSeekScore *window = EnsureSeekScore(owner.get());
        QCOMPARE(SeekScore(), window);
        QCOMPARE(EnsureSeekScore(owner.get()), window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Пошук"));

        ui::HelpScript help;
        QAction *f1 = nullptr;
        for (QAction *action : window->actions())
            if (action->shortcut() == QKeySequence(Qt::Key_F1))
                f1 = action;
        QVERIFY(f1);
        f1->trigger();
        QCOMPARE(help.topics(), QStringList{QStringLiteral("Seek")});

        delete window;
        QCOMPARE(SeekScore(), nullptr);
        TSeekScore *again = EnsureSeekScore(owner.get());
        QCOMPARE(SeekScore(), again);
        owner.reset();
        QCOMPARE(SeekScore(), nullptr);
    }
};

TAVO_TEST(SeekScoreTest)
#include "SeekScoreTest.moc"
