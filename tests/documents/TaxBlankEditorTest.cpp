// The tax-invoice editor driven as a user does (TAVO_NEEDS_PGSQL for both engines): the total
// follows the linked payment orders as links are added and removed, the required date and
// number, and the tax-invoice right.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ModalDriver.h"
#include "ModuleFixture.h"
#include "NumberingSettingsTest.h"
#include "ShownEditor.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/Connection.h"
#include "documents/EdTaxBlank.h"
#include "documents/EdTaxBlankLnk.h"
#include "ui/MessageBoxes.h"

namespace {

// Fixture on the given engine with every right set, so the editor's save and link commands are
// open unless a test clears one right itself.
struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine) { dm1.Rights.fill(true); }
    // Inserts a payment order with the given number and sum, customer kind 3, a firm name and a
    // payment date, and returns its generated ID_AgrPay key, by which the tests link and locate
    // it.
    qint64 addPayment(const QString &number, double sum)
    {
        return connection()
            .insert(QStringLiteral("AgrPay"),
                    {{QStringLiteral("Number"), number}, {QStringLiteral("Summ"), sum}, {QStringLiteral("ID_TypeUser"), 3},
                     {QStringLiteral("Firm_Name"), QStringLiteral("ТОВ Платник")},
                     {QStringLiteral("PaymentDate"), QDateTime(QDate(2026, 3, 10), QTime(0, 0))}},
                    QStringLiteral("ID_AgrPay"))
            .toLongLong();
    }
    // Rows inserted straight through the connection reach open data sets only once these are
    // requeried, so the register, the payment lists and the firm list are reread before an editor
    // shows them.
    void reopen()
    {
        for (ds::DataSet *set : {dm1.QbTaxBlank, dm1.TsPayment, dm1.TtPayment, dm1.QbFirm})
            set->requery();
    }
    // Reads Summ from AgrTax with no condition, so it means something only while the table holds
    // one tax invoice, as in the test that calls it.
    double storedTotal()
    {
        return connection().scalar(QStringLiteral("select Summ from AgrTax")).toDouble();
    }
    // The table name is joined into the SQL text as given; callers pass only fixed table names.
    int count(const QString &table) { return connection().scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
};

// ShownEditor gets the editor's factory, its destroyer and its SpeedButton2Click handler; the
// tests check e.ok before they use e.w.
struct Editor : ShownEditor<TNewTaxBlank> {
    explicit Editor(const QString &mode)
        : ShownEditor(NewTaxBlank(), mode, DestroyNewTaxBlank, &TNewTaxBlank::SpeedButton2Click)
    {
    }
};

// The link editor, shown modally, gets the payment order chosen and is saved.
QString g_caption;
// g_caption is cleared first, so that a link editor that never opened leaves it empty and the
// caption check fails.
void linkPaymentWhenShown(qint64 payment)
{
    g_caption.clear();
    // The handler has to be armed before nLinkNewClick, because that call blocks in the modal link
    // editor until it closes; a refused save leaves the editor visible, so it is closed to let the
    // call return.
    testsupport::whenModal([payment](QWidget *) {
        TNewTaxBlankLnk *lnk = NewTaxBlankLnk();
        g_caption = lnk->windowTitle();
        DM1()->TbTaxBlankLnk->fieldByName(QStringLiteral("ID_AgrPay")).setValue(payment);
        lnk->SpeedButton1Click();
        if (lnk->isVisible())
            lnk->SpeedButton2Click();
    });
}

}  // namespace

class TaxBlankEditorTest : public testsupport::NumberingSettingsTest {
    Q_OBJECT

private Q_SLOTS:
    // 250.50, then 1000.00 linked: the total is their plain sum whatever it held before, and it
    // is stored with the links; removing a link takes its sum off the stored total at once.
    void totalFollowsLinks_data() { testsupport::addEngineRows(); }
    void totalFollowsLinks()
    {
        // engine comes from the row that addEngineRows added in the _data slot.
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const qint64 small = m.addPayment(QStringLiteral("1"), 250.50);
        const qint64 large = m.addPayment(QStringLiteral("2"), 1000.0);
        m.reopen();
        m.dm1.QbTaxBlank->append();
        m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Number")).setValue(QStringLiteral("НН-7"));
        // A stale total: if the editor added to it instead of summing the links, the first link
        // would store 349.50 rather than 250.50.
        m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Summ")).setValue(99.0);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        QCOMPARE(e.w->windowTitle(), QStringLiteral("Створення нової податкової накладної"));
        // The one confirmation that deleting a link asks is answered Ok, and its text is kept for
        // the check below.
        ui::MessageBoxScript boxes({ui::Answer::Ok});

        linkPaymentWhenShown(small);
        e.w->nLinkNewClick();
        QCOMPARE(g_caption, QStringLiteral("Створення нового зв`язку з платіжним дорученням"));
        QCOMPARE(m.storedTotal(), 250.50);
        linkPaymentWhenShown(large);
        e.w->nLinkNewClick();
        QCOMPARE(m.count(QStringLiteral("AgrTaxLnk")), 2);
        QCOMPARE(m.storedTotal(), 1250.50);
        // The editor's box shows the field's display text, so the form follows the stored total
        // and not only the database.
        QCOMPARE(e.w->edSumm->text(), m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Summ")).displayText());

        // nLinkDelClick removes the current link, so the link data set is first placed on the link
        // to small (number 1, 250.50), and 1250.50 - 250.50 leaves 1000.
        QVERIFY(m.dm1.TbTaxBlankLnk->locate(QStringLiteral("ID_AgrPay"), small));
        e.w->nLinkDelClick();
        QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("Ви впевнені, що бажаєте видалити зв`язок з платіжним дорученням - № 1 ")));
        QCOMPARE(m.count(QStringLiteral("AgrTaxLnk")), 1);
        QCOMPARE(m.storedTotal(), 1000.0);
        // The payment orders themselves stay.
        QCOMPARE(m.count(QStringLiteral("AgrPay")), 2);
    }

    // Choosing a payment order in the link editor shows the first invoice it pays (the lowest
    // invoice code), an order that pays nothing shows empty boxes, and the boxes follow each
    // new choice before anything is saved.
    void linkEditorShowsFirstPaidInvoice_data() { testsupport::addEngineRows(); }
    void linkEditorShowsFirstPaidInvoice()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        auto invoice = [&](const QString &number, double sum, const QString &customer) {
            return m.connection()
                .insert(QStringLiteral("Agreement"),
                        {{QStringLiteral("Score_Num"), number}, {QStringLiteral("Sum_Full"), sum},
                         {QStringLiteral("Cust_Name"), customer},
                         {QStringLiteral("Score_Date"), QDateTime(QDate(2026, 3, 5), QTime(0, 0))}},
                        QStringLiteral("ID_Agreement"))
                .toLongLong();
        };
        const qint64 first = invoice(QStringLiteral("15/03-1"), 800.0, QStringLiteral("Іваненко"));
        const qint64 second = invoice(QStringLiteral("15/03-2"), 300.0, QStringLiteral("Петренко"));
        const qint64 paying = m.addPayment(QStringLiteral("1"), 1100.0);
        m.addPayment(QStringLiteral("2"), 50.0);
        // The links are inserted second invoice first, so the first invoice shown cannot come from
        // insertion order.
        for (qint64 agreement : {second, first})
            m.connection().insert(QStringLiteral("AgrPayLnk"),
                                  {{QStringLiteral("ID_AgrPay"), paying}, {QStringLiteral("ID_Agreement"), agreement}}, {});
        m.reopen();
        // reopen does not requery TsAgreement, and the invoices were just inserted.
        m.dm1.TsAgreement->requery();
        m.dm1.QbTaxBlank->append();
        m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Number")).setValue(QStringLiteral("НН-8"));
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);

        QStringList shown;
        testsupport::whenModal([&shown](QWidget *) {
            TNewTaxBlankLnk *lnk = NewTaxBlankLnk();
            // A box that is missing or editable yields the marker, so each First_ box is checked
            // by both its name and its read-only state.
            auto boxes = [lnk] {
                QStringList texts;
                for (const char *name : {"ID_AgrPay", "Score_Date", "Score_Num", "Summ", "Cust_Name"}) {
                    auto *box = lnk->findChild<QLineEdit *>(QStringLiteral("First_") + QLatin1String(name));
                    texts << (box && box->isReadOnly() ? box->text() : QStringLiteral("<no read-only box>"));
                }
                return texts.join(QLatin1Char('|'));
            };
            shown << boxes();
            // The first Down selects the paying order (number 1), which pays both invoices;
            // 15/03-1 (800,00) must show, not 15/03-2.
            QTest::keyClick(lnk->cbPayment, Qt::Key_Down);  // the first order
            shown << boxes();
            QTest::keyClick(lnk->cbPayment, Qt::Key_Down);  // the order that pays nothing
            shown << boxes();
            // Closed without saving: the boxes followed each choice while no link was stored, as
            // the count of 0 confirms.
            lnk->SpeedButton2Click();
        });
        e.w->nLinkNewClick();
        QCOMPARE(shown.size(), 3);
        // Five empty boxes joined by '|' give four separators.
        QCOMPARE(shown[0], QStringLiteral("||||"));
        QCOMPARE(shown[1], QStringLiteral("%1|05.03.2026|15/03-1|800,00|Іваненко").arg(paying));
        QCOMPARE(shown[2], QStringLiteral("||||"));
        QCOMPARE(m.count(QStringLiteral("AgrTaxLnk")), 0);
    }

    // A link saved with no payment order chosen gets the program's message, not the data layer's
    // or the engine's refusal, stays open, and writes nothing.
    void linkWithoutPaymentOrderIsRefused_data() { testsupport::addEngineRows(); }
    void linkWithoutPaymentOrderIsRefused()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        m.addPayment(QStringLiteral("1"), 10.0);
        m.reopen();
        m.dm1.QbTaxBlank->append();
        m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Number")).setValue(QStringLiteral("НН-9"));
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        ui::MessageBoxScript boxes({ui::Answer::Ok});
        bool stayedOpen = false;
        // A zero timeout fires from the event loop that the modal link editor runs, so the lambda
        // acts on the editor that nLinkNewClick opened; ID_AgrPay is left unset.
        QTimer::singleShot(0, [&stayedOpen] {
            TNewTaxBlankLnk *lnk = NewTaxBlankLnk();
            lnk->SpeedButton1Click();
            // Read before the fallback close, which would otherwise hide a save that refused
            // without closing.
            stayedOpen = lnk->isVisible();
            if (lnk->isVisible())
                lnk->SpeedButton2Click();
        });
        e.w->nLinkNewClick();
        QVERIFY(stayedOpen);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Перед тим, як зберегти необхідно заповнити поле "
                                                           "\"Платіжне доручення\" та \"Дата виконання\" !")});
        QCOMPARE(m.count(QStringLiteral("AgrTaxLnk")), 0);
    }

    // A blank number or date is refused with one message and nothing is written.
    void saveRequiresDateAndNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("withDate");
        QTest::addColumn<bool>("saved");
        QTest::newRow("both") << QStringLiteral("15") << true << true;
        // Two blanks count as an empty number.
        QTest::newRow("blank number") << QStringLiteral("  ") << true << false;
        QTest::newRow("no date") << QStringLiteral("15") << false << false;
    }
    void saveRequiresDateAndNumber()
    {
        QFETCH(QString, number);
        QFETCH(bool, withDate);
        QFETCH(bool, saved);
        // Runs on SQLite only; these rows test the editor's own check, not an engine.
        Modules m(QStringLiteral("sqlite"));
        m.reopen();
        m.dm1.QbTaxBlank->append();
        m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Number")).setValue(number);
        // The "both" row saves without setting a date, so the appended record has DatePrint
        // already; only "no date" clears it.
        if (!withDate)
            m.dm1.QbTaxBlank->fieldByName(QStringLiteral("DatePrint")).setValue(QVariant());
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        ui::MessageBoxScript boxes;
        // SaveTaxBlank returns whether it stored; a refusal shows exactly one box and leaves
        // AgrTax empty.
        QCOMPARE(e.w->SaveTaxBlank(), saved);
        QCOMPARE(boxes.texts().size(), saved ? 0 : 1);
        QCOMPARE(m.count(QStringLiteral("AgrTax")), saved ? 1 : 0);
    }

    // In "Edit", the number blanked and then a link added, changed or removed: the command is refused
    // with the save's message, nothing of the header is stored, and "Відмінити" brings the
    // number back.
    void linkCommandsStoreNoUncheckedHeader_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Створити") << QStringLiteral("new");
        QTest::newRow("Змінити") << QStringLiteral("edit");
        QTest::newRow("Видалити") << QStringLiteral("remove");
    }
    void linkCommandsStoreNoUncheckedHeader()
    {
        QFETCH(QString, command);
        Modules m(QStringLiteral("sqlite"));
        const qint64 payment = m.addPayment(QStringLiteral("1"), 250.0);
        // A stored tax invoice with one link to the payment, so that change and remove have a link
        // to act on.
        const QVariant tax = m.connection().insert(
            QStringLiteral("AgrTax"),
            {{QStringLiteral("Number"), QStringLiteral("НН-9")}, {QStringLiteral("Summ"), 250.0},
             {QStringLiteral("DatePrint"), QDateTime(QDate(2026, 3, 12), QTime(0, 0))}},
            QStringLiteral("ID_AgrTax"));
        m.connection().insert(QStringLiteral("AgrTaxLnk"),
                              {{QStringLiteral("ID_AgrTax"), tax},
                               {QStringLiteral("ID_AgrPay"), payment},
                               {QStringLiteral("DateExecution"), QDateTime(QDate(2026, 3, 12), QTime(0, 0))}},
                              {});
        m.reopen();
        m.dm1.QbTaxBlank->edit();
        Editor e(QStringLiteral("Edit"));
        QVERIFY(e.ok);
        QCOMPARE(m.dm1.TbTaxBlankLnk->recordCount(), 1);
        e.w->edNumber->setFocus();
        e.w->edNumber->selectAll();
        // The number is deleted with the keyboard, so that the binding writes null into the field,
        // as the next line confirms.
        QTest::keyClick(e.w->edNumber, Qt::Key_Delete);
        QVERIFY(m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Number")).isNull());

        // A link editor that the command opens is saved unchanged (or, refused, closed); the timer
        // goes with the scope.
        QTimer saveLink;
        saveLink.setSingleShot(true);
        // activeModalWidget is a link editor only if the command opened one; for a message box or
        // no window, qobject_cast gives null and nothing is done.
        QObject::connect(&saveLink, &QTimer::timeout, [] {
            if (auto *lnk = qobject_cast<TNewTaxBlankLnk *>(QApplication::activeModalWidget())) {
                lnk->SpeedButton1Click();
                if (lnk->isVisible())
                    lnk->SpeedButton2Click();
            }
        });
        saveLink.start(0);
        // Two Ok answers, so that a command that shows a box besides the refusal does not block.
        ui::MessageBoxScript boxes({ui::Answer::Ok, ui::Answer::Ok});
        if (command == QLatin1String("remove"))
            e.w->nLinkDelClick();
        else if (command == QLatin1String("edit"))
            e.w->nLinkEditClick();
        else
            e.w->nLinkNewClick();
        QVERIFY2(boxes.texts().contains(QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Дата\" та \"Номер\" !")),
                 qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        // The header keeps its stored number and the single link stays, so no command wrote the
        // unchecked header or changed links.
        QCOMPARE(m.connection().scalar(QStringLiteral("select Number from AgrTax")).toString(), QStringLiteral("НН-9"));
        QCOMPARE(m.count(QStringLiteral("AgrTaxLnk")), 1);
        // Cancelling the edit brings the blanked number back from the stored record.
        e.w->SpeedButton2Click();
        QCOMPARE(m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Number")).asString(), QStringLiteral("НН-9"));
    }

    // A refused save sends the user to the first empty box its message names, wherever the
    // focus was.
    void refusalGoesToTheFirstEmptyBox_data()
    {
        QTest::addColumn<bool>("withDate");
        QTest::addColumn<bool>("withNumber");
        QTest::addColumn<QString>("focused");
        QTest::newRow("no date") << false << true << "edDate";
        QTest::newRow("no number") << true << false << "edNumber";
        QTest::newRow("neither") << false << false << "edDate";
    }
    void refusalGoesToTheFirstEmptyBox()
    {
        QFETCH(bool, withDate);
        QFETCH(bool, withNumber);
        QFETCH(QString, focused);
        Modules m(QStringLiteral("sqlite"));
        m.reopen();
        m.dm1.QbTaxBlank->append();
        m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Number")).setValue(withNumber ? QVariant(QStringLiteral("НН-1")) : QVariant());
        m.dm1.QbTaxBlank->fieldByName(QStringLiteral("DatePrint"))
            .setValue(withDate ? QVariant(QDateTime(QDate(2026, 3, 12), QTime(0, 0))) : QVariant());
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        // Focus starts on another box, so that focus on the expected box comes from the refusal
        // itself.
        e.w->edCustName->setFocus();
        ui::MessageBoxScript boxes;
        QVERIFY(!e.w->SaveTaxBlank());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Дата\" та \"Номер\" !")});
        QWidget *now = e.w->focusWidget();
        // The cast gives the conditional's two operands one common type.
        QWidget *expected = focused == QLatin1String("edDate") ? static_cast<QWidget *>(e.w->edDate) : e.w->edNumber;
        // A child of the expected box also counts, as a date editor may hand the focus to an inner
        // widget; with neither value, the date box comes first.
        QVERIFY2(now && (now == expected || expected->isAncestorOf(now)),
                 qPrintable(now ? QString::fromLatin1(now->metaObject()->className()) : QStringLiteral("<none>")));
        QCOMPARE(m.count(QStringLiteral("AgrTax")), 0);
    }

    // Without the tax-invoice right nothing reaches the database.
    void withoutRightNothingIsWritten()
    {
        Modules m(QStringLiteral("sqlite"));
        m.addPayment(QStringLiteral("1"), 10.0);
        m.reopen();
        // Only index 2 is cleared; the others stay set from the constructor, so the refusal comes
        // from this right alone.
        m.dm1.Rights[2] = false;
        m.dm1.QbTaxBlank->append();
        m.dm1.QbTaxBlank->fieldByName(QStringLiteral("Number")).setValue(QStringLiteral("1"));
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        QVERIFY(!e.w->SpeedButton1->isEnabled());
        ui::MessageBoxScript boxes;
        // Saving directly is refused as well, so the disabled button is not the only guard.
        QVERIFY(!e.w->SaveTaxBlank());
        e.w->nLinkNewClick();
        QCOMPARE(m.count(QStringLiteral("AgrTax")), 0);
        QCOMPARE(m.count(QStringLiteral("AgrTaxLnk")), 0);
    }
};

TAVO_TEST(TaxBlankEditorTest)
#include "TaxBlankEditorTest.moc"
