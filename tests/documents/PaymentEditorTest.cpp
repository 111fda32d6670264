// The payment-order editor driven as a user does (TAVO_NEEDS_PGSQL for both engines): a payment
// order with its invoice links created, changed and unlinked while the invoices' paid state
// follows the data module, partial payments adding up, the save's required fields, a bank joining
// the directory from its MFO, and the payment right.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QScopeGuard>
#include <QTimer>

#include <functional>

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
#include "documents/EdPayment.h"
#include "documents/EdPaymentLnk.h"
#include "documents/EdTaxBlank.h"
#include "ui/HelpViewer.h"
#include "WorkDirs.h"
#include "ui/MessageBoxes.h"

namespace {

const QString kRequired =
    QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Дата\", \"Платник\", \"Сума\" !");

struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine)
    {
        dm1.Rights.fill(true);
        firm = insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Платник")}},
                      QStringLiteral("ID_Firm"));
        person = insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Петренко Іван")}},
                        QStringLiteral("ID_People"));
    }
    qint64 insert(const QString &table, const QVariantMap &values, const QString &key)
    {
        return connection().insert(table, values, key).toLongLong();
    }
    qint64 addInvoice(const QString &number, double sumFull)
    {
        return insert(QStringLiteral("Agreement"),
                      {{QStringLiteral("Score_Num"), number}, {QStringLiteral("Sum_Full"), sumFull},
                       {QStringLiteral("Score_Date"), QDateTime(QDate(2026, 3, 5), QTime(0, 0))}},
                      QStringLiteral("ID_Agreement"));
    }
    void reopen()
    {
        for (ds::DataSet *set : {dm1.QbPayment, dm1.TsAgreement, dm1.QbBank, dm1.QbFirm, dm1.QbPeople})
            set->requery();
    }
    QVariant invoice(qint64 id, const char *column)
    {
        return connection().scalar(QStringLiteral("select %1 from Agreement where ID_Agreement = :id").arg(QLatin1String(column)),
                                   {{QStringLiteral("id"), id}});
    }
    int count(const QString &table) { return connection().scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
    qint64 firm = 0, person = 0;
};

// The editor on the current record of QbPayment; freed before the modules.
struct Editor : ShownEditor<TNewPayment> {
    explicit Editor(const QString &mode)
        : ShownEditor(NewPayment(), mode, DestroyNewPayment, &TNewPayment::SpeedButton2Click)
    {
    }
};

ds::Field &pay(TDM1 &dm1, const char *name)
{
    return dm1.QbPayment->fieldByName(QLatin1String(name));
}

// A new firm payment of `sum`, its fields as the payer list and the boxes leave them.
void newPayment(Modules &m, double sum)
{
    m.dm1.QbPayment->append();
    pay(m.dm1, "ID_TypeUser").setValue(3);
    pay(m.dm1, "ID_Firm").setValue(m.firm);
    pay(m.dm1, "Firm_Name").setValue(QStringLiteral("ТОВ Платник"));
    pay(m.dm1, "Summ").setValue(sum);
}

// The link editor, shown modally by the payment editor, gets the invoice typed by its number
// and is saved (or just looked at when `number` is empty).
QString g_linkCaption;
void linkByNumberWhenShown(const QString &number)
{
    g_linkCaption.clear();
    testsupport::whenModal([number](QWidget *) {
        TNewPaymentLnk *lnk = NewPaymentLnk();
        g_linkCaption = lnk->windowTitle();
        lnk->EditScore->setFocus();
        lnk->EditScore->clear();
        QTest::keyClicks(lnk->EditScore, number);
        lnk->SpeedButton1Click();
        if (lnk->isVisible())
            lnk->SpeedButton2Click();
    });
}

}  // namespace

class PaymentEditorTest : public testsupport::NumberingSettingsTest {
    Q_OBJECT

private Q_SLOTS:
    // One order through its life: saved from "Створити" of the invoice list with its first link,
    // linked to a second invoice, one link removed. Each step's invoice state is the data
    // module's: paid in full against the invoice's sum, and cleared when the link goes.
    void linkAndUnlinkInvoices_data() { testsupport::addEngineRows(); }
    void linkAndUnlinkInvoices()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const qint64 first = m.addInvoice(QStringLiteral("11/03"), 800.0);
        const qint64 second = m.addInvoice(QStringLiteral("12/03"), 1200.0);
        m.reopen();
        newPayment(m, 800.0);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        QCOMPARE(e.w->windowTitle(), QStringLiteral("Створення нового платіжного доручення"));

        ui::MessageBoxScript boxes;
        linkByNumberWhenShown(QStringLiteral("11/03"));
        e.w->nLinkNewClick();
        QCOMPARE(g_linkCaption, QStringLiteral("Створення нового зв`язку з угодами"));
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(m.count(QStringLiteral("AgrPay")), 1);
        QCOMPARE(m.count(QStringLiteral("AgrPayLnk")), 1);
        QCOMPARE(m.invoice(first, "Payment_Sum").toDouble(), 800.0);
        QVERIFY(m.invoice(first, "fPay").toBool());
        // The stored order stays open for editing.
        QCOMPARE(m.dm1.QbPayment->state(), ds::State::Edit);

        // The whole sum counts for each invoice: 800 of 1200 is a part payment.
        linkByNumberWhenShown(QStringLiteral("12/03"));
        e.w->nLinkNewClick();
        QCOMPARE(m.count(QStringLiteral("AgrPayLnk")), 2);
        QCOMPARE(m.invoice(second, "Payment_Sum").toDouble(), 800.0);
        QVERIFY(!m.invoice(second, "fPay").toBool());

        // Unlinking the second invoice asks, then takes the payment off it only.
        QVERIFY(m.dm1.TbPaymentLnk->locate(QStringLiteral("ID_Agreement"), second));
        ui::MessageBoxScript answers({ui::Answer::Ok});
        e.w->nLinkDelClick();
        QCOMPARE(answers.texts().size(), 1);
        QVERIFY(answers.texts().first().startsWith(QStringLiteral("Ви впевнені, що бажаєте видалити зв`язок з угодами - № ")));
        QCOMPARE(m.count(QStringLiteral("AgrPayLnk")), 1);
        QVERIFY(m.invoice(second, "Payment_Sum").isNull() || m.invoice(second, "Payment_Sum").toDouble() == 0.0);
        QCOMPARE(m.invoice(first, "Payment_Sum").toDouble(), 800.0);

        // The order itself is changed and saved.
        e.w->edNumber->setFocus();
        e.w->edNumber->setText(QStringLiteral("77"));
        e.w->SpeedButton1Click();
        QVERIFY(!e.w->isVisible());
        QCOMPARE(m.connection().scalar(QStringLiteral("select Number from AgrPay")).toString(), QStringLiteral("77"));
    }

    // Two orders of 400 against an invoice of 800: the first leaves it part paid, the second
    // marks it paid.
    void partialPaymentsAddUp_data() { testsupport::addEngineRows(); }
    void partialPaymentsAddUp()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const qint64 invoice = m.addInvoice(QStringLiteral("5"), 800.0);
        m.reopen();
        for (int i = 0; i < 2; ++i) {
            newPayment(m, 400.0);
            Editor e(QStringLiteral("New"));
            QVERIFY(e.ok);
            ui::MessageBoxScript boxes;
            linkByNumberWhenShown(QStringLiteral("5"));
            e.w->nLinkNewClick();
            QVERIFY(boxes.texts().isEmpty());
            e.w->SpeedButton1Click();
            QCOMPARE(m.invoice(invoice, "Payment_Sum").toDouble(), 400.0 * (i + 1));
            QCOMPARE(m.invoice(invoice, "fPay").toBool(), i == 1);
        }
    }

    // A new link: the invoice chosen in "Угода" shows its number in "Номер рахунку" at once,
    // computed for the link being inserted.
    void chosenInvoiceShowsItsNumber()
    {
        Modules m(QStringLiteral("sqlite"));
        m.addInvoice(QStringLiteral("21/03"), 500.0);
        m.reopen();
        newPayment(m, 500.0);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        QString shown = QStringLiteral("<link editor not shown>");
        QTimer::singleShot(0, [&shown] {
            TNewPaymentLnk *lnk = NewPaymentLnk();
            lnk->activateWindow();
            if (QTest::qWaitFor([lnk] { return lnk->isActiveWindow(); }, 3000)) {
                lnk->cbAgreement->setFocus();
                QTest::keyClick(lnk->cbAgreement, Qt::Key_Down);   // the one invoice
                shown = lnk->EditScore->text();
            }
            lnk->SpeedButton2Click();
        });
        ui::MessageBoxScript boxes;
        e.w->nLinkNewClick();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(shown, QStringLiteral("21/03"));
        QCOMPARE(m.count(QStringLiteral("AgrPayLnk")), 0);
    }

    // What the save refuses, with one message and nothing written; a negative sum is a sum.
    void saveRequiresDatePayerAndSum_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withFirm");
        QTest::addColumn<bool>("withPerson");
        QTest::addColumn<QVariant>("sum");
        QTest::addColumn<bool>("withDate");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("focused");   // the first box the refusal names, where the user goes on
        QTest::newRow("firm payer") << 3 << true << false << QVariant(100.0) << true << true << QString();
        QTest::newRow("person payer") << 1 << false << true << QVariant(100.0) << true << true << QString();
        QTest::newRow("negative sum") << 3 << true << false << QVariant(-50.0) << true << true << QString();
        QTest::newRow("zero sum") << 3 << true << false << QVariant(0.0) << true << false << "edSumm";
        QTest::newRow("empty sum") << 3 << true << false << QVariant() << true << false << "edSumm";
        QTest::newRow("no date") << 3 << true << false << QVariant(100.0) << false << false << "edDate";
        QTest::newRow("no date, no sum") << 3 << true << false << QVariant() << false << false << "edDate";
        QTest::newRow("person kind, firm chosen") << 2 << true << false << QVariant(100.0) << true << false << "edPayer";
        QTest::newRow("firm kind, person chosen") << 3 << false << true << QVariant(100.0) << true << false << "edPayer";
        QTest::newRow("no payer, no sum") << 3 << false << false << QVariant() << true << false << "edPayer";
    }
    void saveRequiresDatePayerAndSum()
    {
        QFETCH(int, kind);
        QFETCH(bool, withFirm);
        QFETCH(bool, withPerson);
        QFETCH(QVariant, sum);
        QFETCH(bool, withDate);
        QFETCH(bool, saved);
        QFETCH(QString, focused);
        Modules m(QStringLiteral("sqlite"));
        m.reopen();
        m.dm1.QbPayment->append();
        pay(m.dm1, "ID_TypeUser").setValue(kind);
        if (withFirm)
            pay(m.dm1, "ID_Firm").setValue(m.firm);
        if (withPerson)
            pay(m.dm1, "ID_People").setValue(m.person);
        pay(m.dm1, "Summ").setValue(sum);
        if (!withDate)
            pay(m.dm1, "PaymentDate").setValue(QVariant());
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        ui::MessageBoxScript boxes;
        // The user was last in the number box.
        e.w->edNumber->setFocus();
        QCOMPARE(e.w->SavePayment(), saved);
        QCOMPARE(boxes.texts(), saved ? QStringList() : QStringList{kRequired});
        if (!saved) {
            QWidget *now = e.w->focusWidget();
            QWidget *expected = e.w->findChild<QWidget *>(focused);
            QVERIFY(expected);
            QVERIFY2(now && (now == expected || expected->isAncestorOf(now)),
                     qPrintable(now ? now->objectName() : QStringLiteral("<none>")));
        }
        QCOMPARE(m.count(QStringLiteral("AgrPay")), saved ? 1 : 0);
        if (!saved)
            QCOMPARE(m.dm1.QbPayment->state(), ds::State::Insert);
    }

    // A new payment order closed untouched asks nothing: the date and the kinds it starts with
    // are its own, not the user's. A date half typed, which the record cannot take yet, is a
    // change: the close asks, and "Скасувати" keeps it in the box.
    void closeWeighsWhatWasTyped_data()
    {
        QTest::addColumn<bool>("halfTypedDate");
        QTest::addColumn<bool>("escape");   // else the close box
        QTest::newRow("untouched, Esc") << false << true;
        QTest::newRow("untouched, close box") << false << false;
        QTest::newRow("half-typed date, Esc") << true << true;
        QTest::newRow("half-typed date, close box") << true << false;
    }
    void closeWeighsWhatWasTyped()
    {
        QFETCH(bool, halfTypedDate);
        QFETCH(bool, escape);
        Modules m(QStringLiteral("sqlite"));
        m.reopen();
        m.dm1.QbPayment->append();   // the new order's own date and kinds
        QVERIFY(!pay(m.dm1, "PaymentDate").value().isNull());
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        QLineEdit *dateText = e.w->edDate->dateEdit()->findChild<QLineEdit *>();
        QVERIFY(dateText);
        QDateEdit *picker = e.w->edDate->dateEdit();
        picker->setFocus();
        const QString shown = dateText->text();
        if (halfTypedDate) {
            // The year's last digit taken back: no date the record could take.
            QTest::keyClick(picker, Qt::Key_End);
            QTest::keyClick(picker, Qt::Key_Backspace);
        }
        const QString typed = dateText->text();
        QCOMPARE(typed != shown, halfTypedDate);

        ui::MessageBoxScript boxes({ui::Answer::Cancel});
        if (escape)
            QTest::keyClick(e.w->focusWidget() ? e.w->focusWidget() : static_cast<QWidget *>(e.w), Qt::Key_Escape);
        else
            e.w->close();
        QCOMPARE(boxes.texts(), halfTypedDate ? QStringList{QStringLiteral("Зберегти зміни?")} : QStringList());
        QCOMPARE(e.w->isVisible(), halfTypedDate);
        if (halfTypedDate)
            QCOMPARE(dateText->text(), typed);
        QCOMPARE(m.count(QStringLiteral("AgrPay")), 0);
    }

    // An MFO the directory lacks joins it with the typed name when the order is saved; without
    // a name nothing joins, and a known bank keeps its name.
    void unknownBankJoinsDirectory_data()
    {
        QTest::addColumn<int>("mfo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("banks");
        QTest::addColumn<QString>("nameOf300001");
        QTest::newRow("new bank") << 399999 << QStringLiteral(" Новий банк") << 2 << QStringLiteral("Відомий банк");
        QTest::newRow("new bank, no name") << 399999 << QStringLiteral("  ") << 1 << QStringLiteral("Відомий банк");
        QTest::newRow("known bank") << 300001 << QStringLiteral("Інша назва") << 1 << QStringLiteral("Відомий банк");
    }
    void unknownBankJoinsDirectory()
    {
        QFETCH(int, mfo);
        QFETCH(QString, typed);
        QFETCH(int, banks);
        QFETCH(QString, nameOf300001);
        Modules m(QStringLiteral("sqlite"));
        m.insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("Name"), QStringLiteral("Відомий банк")}}, {});
        m.reopen();
        newPayment(m, 10.0);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        e.w->edMfo->setFocus();
        e.w->edMfo->clear();
        QTest::keyClicks(e.w->edMfo, QString::number(mfo));
        if (mfo == 300001)
            QCOMPARE(e.w->EditBank->text(), QStringLiteral("Відомий банк"));
        else
            QVERIFY(e.w->EditBank->text().isEmpty());
        e.w->EditBank->setText(typed);
        ui::MessageBoxScript boxes;
        QVERIFY(e.w->SavePayment());
        QCOMPARE(m.count(QStringLiteral("Bank")), banks);
        QCOMPARE(m.connection().scalar(QStringLiteral("select Name from Bank where ID_Bank = 300001")).toString(), nameOf300001);
        if (banks == 2)
            QCOMPARE(m.connection().scalar(QStringLiteral("select Name from Bank where ID_Bank = 399999")).toString(), typed);
        QCOMPARE(m.connection().scalar(QStringLiteral("select ID_Bank from AgrPay")).toInt(), mfo);
    }

    // F1 in the payment-order and tax-invoice editors, shown as real windows, opens the help
    // window on their own page of the program's help folder.
    void f1ShowsTheEditorsHelpPage_data()
    {
        QTest::addColumn<bool>("taxInvoice");
        QTest::addColumn<QString>("heading");
        QTest::newRow("payment order") << false << "Платіжне доручення";
        QTest::newRow("tax invoice") << true << "Податкова накладна";
    }
    void f1ShowsTheEditorsHelpPage()
    {
        QFETCH(bool, taxInvoice);
        QFETCH(QString, heading);
        Modules m(QStringLiteral("sqlite"));
        ui::setHelpDir(testsupport::sourceDir() + QStringLiteral("/help"));
        const auto resetHelpDir = qScopeGuard([] { ui::setHelpDir(QString()); });
        const auto pressF1 = [&heading](QWidget *editor) {
            QTest::keyClick(editor->focusWidget() ? editor->focusWidget() : editor, Qt::Key_F1);
            QTextBrowser *browser = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((browser = editor->findChild<QTextBrowser *>(QStringLiteral("HelpBrowser"))), 3000);
            QVERIFY(browser->window()->isVisible());
            const QString text = browser->toPlainText();
            QVERIFY2(text.startsWith(heading), qPrintable(text.left(80)));
            browser->window()->close();
        };
        if (taxInvoice) {
            m.dm1.QbTaxBlank->append();
            ShownEditor<TNewTaxBlank> e(NewTaxBlank(), QStringLiteral("New"), DestroyNewTaxBlank,
                                        &TNewTaxBlank::SpeedButton2Click);
            QVERIFY(e.ok);
            pressF1(e.w);
        } else {
            newPayment(m, 10.0);
            Editor e(QStringLiteral("New"));
            QVERIFY(e.ok);
            pressF1(e.w);
        }
    }

    // Without the payment right the editor only shows: no save, no link, nothing written.
    void withoutRightNothingIsWritten()
    {
        Modules m(QStringLiteral("sqlite"));
        const qint64 invoice = m.addInvoice(QStringLiteral("9"), 100.0);
        m.reopen();
        m.dm1.Rights[1] = false;
        newPayment(m, 100.0);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        QVERIFY(!e.w->SpeedButton1->isEnabled());
        QVERIFY(!e.w->nLinkNew->isEnabled());
        ui::MessageBoxScript boxes;
        QVERIFY(!e.w->SavePayment());
        e.w->nLinkNewClick();
        QCOMPARE(m.count(QStringLiteral("AgrPay")), 0);
        QCOMPARE(m.count(QStringLiteral("AgrPayLnk")), 0);
        QVERIFY(m.invoice(invoice, "Payment_Sum").isNull() || m.invoice(invoice, "Payment_Sum").toDouble() == 0.0);
    }
};

TAVO_TEST(PaymentEditorTest)
#include "PaymentEditorTest.moc"
