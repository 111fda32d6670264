// The register commands of the main window driven on the real window (TAVO_NEEDS_PGSQL for the
// payment order's transaction): which commands each right enables, that a refused command
// changes nothing, deleting with several rows selected, colour marks, and the payment order
// built from an invoice with its link in one transaction.
#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

#include "ModalDriver.h"
#include "ModuleFixture.h"
#include "ShownMainWindow.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "documents/EdPayment.h"
#include "documents/EdTaxBlank.h"
#include "journal/FMain.h"
#include "ui/MessageBoxes.h"

namespace {

struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine) { dm1.Rights.fill(true); }

    qint64 insert(const QString &table, const QVariantMap &values, const QString &key)
    {
        return connection().insert(table, values, key).toLongLong();
    }
    qint64 addInvoice(const QString &number, const QVariantMap &more = {})
    {
        QVariantMap values = more;
        values.insert(QStringLiteral("Score_Num"), number);
        values.insert(QStringLiteral("Score_Date"), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
        return insert(QStringLiteral("Agreement"), values, QStringLiteral("ID_Agreement"));
    }
    int count(const QString &table)
    {
        return connection().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
};

using Window = ShownMainWindow;

// The payment editor the command opens modally: `look` sees it shown, then it is cancelled.
QString g_editorMode;
void cancelEditorWhenShown()
{
    g_editorMode.clear();
    testsupport::whenModal([](QWidget *) {
        TNewPayment *editor = NewPayment();
        g_editorMode = editor->isVisible() ? editor->hint() : QStringLiteral("not shown");
        editor->SpeedButton2Click();
    });
}

int viewRowOf(ds::DataSet *set, qint64 key)
{
    const int field = set->fieldByName(QStringLiteral("ID_Agreement")).index();
    for (int row = 0; row < set->viewRowCount(); ++row)
        if (set->viewValue(row, field).toLongLong() == key)
            return row;
    return -1;
}

// Ctrl-clicks as the user does: each row joins the selection and becomes the current row.
void selectRows(QTableView *grid, ds::DataSet *set, const QList<qint64> &keys)
{
    grid->selectionModel()->clearSelection();
    for (qint64 key : keys) {
        const QModelIndex index = grid->model()->index(viewRowOf(set, key), 0);
        grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

QVariant colourOf(Modules &m, qint64 key)
{
    return m.connection().scalar(QStringLiteral("select Color from Agreement where ID_Agreement = :id"),
                                 {{QStringLiteral("id"), key}});
}

}  // namespace

class RegisterCommandsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;
    // One catalog and window for the rows of the rights table.
    std::unique_ptr<Modules> m_rightsModules;
    std::unique_ptr<Window> m_rightsWindow;

    // The rights table's window, shown again with only the rules given (rule, granted).
    TMain &showWithRights(const QList<QPair<int, bool>> &rules)
    {
        if (!m_rightsModules) {
            m_rightsModules = std::make_unique<Modules>(QStringLiteral("sqlite"));
            m_rightsModules->addInvoice(QStringLiteral("1"));
        }
        Modules &m = *m_rightsModules;
        m.dm1.Rights.fill(false);
        for (const auto &[rule, granted] : rules)
            m.dm1.Rights[std::size_t(rule - 70)] = granted;
        // Showing the window applies the rights.
        if (!m_rightsWindow)
            m_rightsWindow = std::make_unique<Window>(m.dm1);
        TMain &t = m_rightsWindow->main;
        t.hide();
        t.show();
        return t;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = testsupport::TempSettings::withNumberingDefaults();
        QVERIFY(m_settings);
    }
    void cleanupTestCase()
    {
        m_rightsWindow.reset();
        m_rightsModules.reset();
        m_settings.reset();
    }

    // Each of the rules 70 to 77 alone: the commands it gates are enabled exactly while it is
    // granted (items whose window is not built yet stay disabled either way); with no rule a
    // command run anyway (double-click, handler) changes nothing and asks nothing.
    void rightsTable_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<bool>("granted");
        for (int rule = 70; rule <= 77; ++rule) {
            QTest::addRow("rule %d on", rule) << rule << true;
            QTest::addRow("rule %d off", rule) << rule << false;
        }
    }
    void rightsTable()
    {
        QFETCH(int, rule);
        QFETCH(bool, granted);
        TMain &t = showWithRights({{rule, granted}});
        Modules &m = *m_rightsModules;

        // What each rule enables among the items that have their command.
        const QHash<int, QList<QAction *>> gated{
            {70, {t.mScoreNew, t.mScoreEdit, t.mScoreDel, t.nScoreNew, t.nScoreEdit, t.nScoreDel}},
            {71, {t.mPaymentNew, t.mPaymentEdit, t.nPaymentNew, t.nPaymentEdit, t.mPaymentDel, t.nPaymentDel, t.nCreatePayment}},
            {72, {t.mTaxBlankNew, t.mTaxBlankEdit, t.nTaxBlankNew, t.nTaxBlankEdit, t.mTaxBlankDel, t.nTaxBlankDel, t.nCreateTaxblank}},
            {73, {t.mPrint->menuAction(), t.sbPrintScore->defaultAction(), t.sbPrintAgreement->defaultAction(),
                  t.sbPrintAkt->defaultAction(), t.sbPrintListObjects->defaultAction()}},
            {75, {t.mSelect}},
            {76, {t.mImport->menuAction(), t.MSExcel1, t.TAVO11, t.N44}},
            {77, {t.mExport->menuAction(), t.N54, t.N55, t.N56, t.N48, t.ZOV521}}};
        for (auto it = gated.cbegin(); it != gated.cend(); ++it) {
            for (QAction *item : it.value())
                QVERIFY2(item->isEnabled() == (it.key() == rule && granted), qPrintable(item->text()));
        }
        // Not gated, always there.
        for (QAction *item : {t.N36, t.N37, t.mFind, t.mFindNext, t.N59, t.N4, t.N1, t.N19, t.N20, t.N3, t.N7, t.N23, t.N24, t.N10, t.mPrintScore,
                              t.mOpenReport, t.N32, t.N33, t.N41, t.N47, t.N45, t.sbPrintAll->defaultAction(), t.sbPrintCost->defaultAction(),
                              t.sbPrintTaxBlank->defaultAction()})
            QVERIFY2(item->isEnabled(), qPrintable(item->text()));
        // Windows of later changes and reports not built: present, disabled whatever the rights.
        // The period reports need two rules (periodReportsFollowOneRule), never one alone.
        for (QAction *item : {t.N14, t.N12, t.N34, t.N15, t.mScoreStat, t.N16, t.SpeedButton1->defaultAction(),
                              t.SpeedButton2->defaultAction()})
            QVERIFY2(!item->isEnabled(), qPrintable(item->text()));

        if (rule == 70 && !granted) {
            ui::MessageBoxScript boxes({ui::Answer::Ok});
            t.mScoreDelClick();
            t.DBGridAgreementDblClick();
            t.mScoreNewClick();
            QVERIFY(boxes.texts().isEmpty());
            QCOMPARE(m.count(QStringLiteral("Agreement")), 1);
            QCOMPARE(m.dm1.QbAgreement->state(), ds::State::Browse);
        }
        if (rule == 71 && !granted) {
            ui::MessageBoxScript boxes({ui::Answer::Ok});
            t.nCreatePaymentClick();
            t.DBGrid2DblClick();
            t.mPaymentNewClick();
            QVERIFY(boxes.texts().isEmpty());
            QCOMPARE(m.dm1.QbPayment->state(), ds::State::Browse);
        }
        if (rule == 72 && !granted) {
            ui::MessageBoxScript boxes({ui::Answer::Ok});
            t.nCreateTaxblankClick();
            t.DBGrid3DblClick();
            t.mTaxBlankNewClick();
            QVERIFY(boxes.texts().isEmpty());
            QCOMPARE(m.count(QStringLiteral("AgrTax")), 0);
            QCOMPARE(m.dm1.QbTaxBlank->state(), ds::State::Browse);
            QCOMPARE(m.count(QStringLiteral("AgrPay")), 0);
        }
    }

    // The period reports are offered by the menu "Друк" and by the control bar's "Звіт" and
    // "Реєс." alike: both open for a user with the print menu's rule and the reports' rule, and
    // neither for one without either; the receipts report, which has no report, stays disabled.
    void periodReportsFollowOneRule_data()
    {
        QTest::addColumn<bool>("printMenu");   // rule 73
        QTest::addColumn<bool>("reports");     // rule 74
        QTest::newRow("both") << true << true;
        QTest::newRow("print menu only") << true << false;
        QTest::newRow("reports only") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void periodReportsFollowOneRule()
    {
        QFETCH(bool, printMenu);
        QFETCH(bool, reports);
        TMain &t = showWithRights({{73, printMenu}, {74, reports}});

        const bool offered = printMenu && reports;
        const auto inMenu = [&t](QAction *item) { return t.mPrint->menuAction()->isEnabled() && item->isEnabled(); };
        QCOMPARE(inMenu(t.N15), offered);
        QCOMPARE(inMenu(t.N16), offered);
        QCOMPARE(t.SpeedButton1->isEnabled(), offered);
        QCOMPARE(t.SpeedButton2->isEnabled(), offered);
        QVERIFY(!t.mScoreStat->isEnabled());
    }

    // "Видалити" asks about the current invoice and deletes only it, whatever else is selected;
    // Cancel deletes nothing.
    void deleteOnlyCurrentRow()
    {
        Modules m(QStringLiteral("sqlite"));
        const qint64 a = m.addInvoice(QStringLiteral("101"));
        const qint64 b = m.addInvoice(QStringLiteral("102"));
        const qint64 c = m.addInvoice(QStringLiteral("103"));
        Window w(m.dm1);
        selectRows(w.main.DBGridAgreement, m.dm1.QbAgreement, {a, b, c});
        QCOMPARE(m.dm1.QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).value().toLongLong(), c);

        {
            ui::MessageBoxScript boxes({ui::Answer::Cancel});
            w.main.mScoreDel->trigger();
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Ви впевнені, що бажаєте видалити рахунок номер - 103 ?")});
            QCOMPARE(m.count(QStringLiteral("Agreement")), 3);
        }
        ui::MessageBoxScript boxes({ui::Answer::Ok});
        w.main.nScoreDel->trigger();
        QCOMPARE(m.count(QStringLiteral("Agreement")), 2);
        QCOMPARE(m.connection().scalar(QStringLiteral("select count(*) from Agreement where ID_Agreement = :id"),
                                       {{QStringLiteral("id"), c}}).toInt(),
                 0);
    }

    // "Маркировка" colours every selected invoice and no other; with no selection the current
    // one; a cancelled colour dialog changes nothing; "Снять маркировку" clears the marks.
    void colourMarks()
    {
        Modules m(QStringLiteral("sqlite"));
        QList<qint64> keys;
        for (int i = 1; i <= 5; ++i)
            keys << m.addInvoice(QString::number(200 + i));
        Window w(m.dm1);
        QColor offered = QColor(255, 0, 0);
        w.main.chooseColor = [&offered](const QColor &) { return offered; };
        const int red = 0x0000FF;

        selectRows(w.main.DBGridAgreement, m.dm1.QbAgreement, {keys[0], keys[2], keys[4]});
        w.main.N36Click();
        for (int i = 0; i < 5; ++i)
            QCOMPARE(colourOf(m, keys[i]).toInt(), i % 2 == 0 ? red : 0);

        // No row selected: the current invoice only.
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), keys[1]));
        w.main.DBGridAgreement->selectionModel()->clearSelection();
        offered = QColor(0, 0, 255);
        w.main.N36Click();
        QCOMPARE(colourOf(m, keys[1]).toInt(), 0xFF0000);
        QCOMPARE(colourOf(m, keys[3]).toInt(), 0);

        offered = QColor();   // the dialog cancelled
        selectRows(w.main.DBGridAgreement, m.dm1.QbAgreement, {keys[3]});
        w.main.N36Click();
        QVERIFY(colourOf(m, keys[3]).isNull() || colourOf(m, keys[3]).toInt() == 0);

        selectRows(w.main.DBGridAgreement, m.dm1.QbAgreement, {keys[0], keys[1]});
        w.main.N37Click();
        QVERIFY(colourOf(m, keys[0]).isNull());
        QVERIFY(colourOf(m, keys[1]).isNull());
        QCOMPARE(colourOf(m, keys[2]).toInt(), red);
    }

    // The payment order from an invoice: customer, sum and note copied; a firm's order takes
    // the bank and account of the firm's account row (the invoice's account when the firm has
    // it, else the current one); a person's order has no bank data. Order and link are stored
    // together and the invoice shows the payment.
    void paymentFromInvoice_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("customerKind");   // 1 person, 3 firm (own account), 4 firm (foreign account)
        const QStringList engines{QStringLiteral("sqlite"), QStringLiteral("pgsql")};
        for (const QString &engine : engines) {
            QTest::addRow("%s person", qPrintable(engine)) << engine << 1;
            QTest::addRow("%s firm, its account", qPrintable(engine)) << engine << 3;
            QTest::addRow("%s firm, account not its own", qPrintable(engine)) << engine << 4;
        }
    }
    void paymentFromInvoice()
    {
        QFETCH(QString, engine);
        QFETCH(int, customerKind);
        TAVO_REQUIRE_ENGINE(engine);
        Modules m(engine);
        const qint64 firm = m.insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Колос")}},
                                     QStringLiteral("ID_Firm"));
        m.insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("Name"), QStringLiteral("Банк 1")}}, {});
        m.insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300002}, {QStringLiteral("Name"), QStringLiteral("Банк 2")}}, {});
        const qint64 first = m.insert(QStringLiteral("BankScore"),
                                      {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_Bank"), 300001},
                                       {QStringLiteral("CountNumber"), QStringLiteral("111")}},
                                      QStringLiteral("ID_BankScore"));
        const qint64 second = m.insert(QStringLiteral("BankScore"),
                                       {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_Bank"), 300002},
                                        {QStringLiteral("CountNumber"), QStringLiteral("222")}},
                                       QStringLiteral("ID_BankScore"));
        const bool isFirm = customerKind > 2;
        const qint64 invoice = m.addInvoice(
            QStringLiteral("7/03/00"),
            {{QStringLiteral("Cust_TypeUser"), isFirm ? 3 : 1}, {QStringLiteral("Cust_Firm"), isFirm ? firm : 0},
             {QStringLiteral("Cust_Name"), QStringLiteral("Замовник")}, {QStringLiteral("Sum_Full"), 1500.5},
             {QStringLiteral("Cust_BankScore"), customerKind == 3 ? second : 999999}});
        Window w(m.dm1);
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice));
        m.dm1.QbFirm->requery();
        m.dm1.QbBank->requery();
        QVERIFY(m.dm1.QbFirm->locate(QStringLiteral("ID_Firm"), firm));
        m.dm1.TbBankScore->locate(QStringLiteral("ID_BankScore"), first);

        ui::MessageBoxScript boxes({ui::Answer::Ok});
        cancelEditorWhenShown();
        w.main.nCreatePayment->trigger();
        // The stored order opened for editing; cancelling it keeps what was stored.
        QCOMPARE(g_editorMode, QStringLiteral("Edit"));
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("Ви впевнені, що бажаєте створити платіжне доручення для рахунку номер 7/03/00 ?")});
        QCOMPARE(m.count(QStringLiteral("AgrPay")), 1);
        QCOMPARE(m.count(QStringLiteral("AgrPayLnk")), 1);
        ds::DataSet *pay = m.dm1.QbPayment;
        QCOMPARE(pay->fieldByName(QStringLiteral("Firm_Name")).asString(), QStringLiteral("Замовник"));
        QCOMPARE(pay->fieldByName(QStringLiteral("Summ")).asFloat(), 1500.5);
        QCOMPARE(pay->fieldByName(QStringLiteral("Note")).asString(), QStringLiteral("оплата згідно рахунку № 7/03/00 від 05.03.2026"));
        const QVariant bank = pay->fieldByName(QStringLiteral("ID_Bank")).value();
        const QString account = pay->fieldByName(QStringLiteral("ID_BankScore")).asString();
        if (!isFirm) {
            QVERIFY(bank.isNull() || bank.toInt() == 0);
            QVERIFY(account.isEmpty());
        } else {
            const qint64 expected = customerKind == 3 ? second : first;
            QCOMPARE(account, QString::number(expected));
            QCOMPARE(bank.toInt(), customerKind == 3 ? 300002 : 300001);
        }
        // The link applied the payment to the invoice.
        QCOMPARE(m.connection()
                     .scalar(QStringLiteral("select Payment_Sum from Agreement where ID_Agreement = :id"), {{QStringLiteral("id"), invoice}})
                     .toDouble(),
                 1500.5);
    }

    // A link that cannot be stored takes its order with it: neither is left, the error is shown,
    // and both registers show the database again.
    void paymentWithoutLinkLeavesNothing_data() { testsupport::addEngineRows(); }
    void paymentWithoutLinkLeavesNothing()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const qint64 invoice = m.addInvoice(QStringLiteral("8"), {{QStringLiteral("Cust_TypeUser"), 1}});
        Window w(m.dm1);
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice));
        const ds::DataSet::Event previous = m.dm1.TbPaymentLnk->beforePost;
        m.dm1.TbPaymentLnk->beforePost = [previous](ds::DataSet &set) {
            if (previous)
                previous(set);
            throw std::runtime_error("link refused");
        };
        ui::MessageBoxScript boxes({ui::Answer::Ok, ui::Answer::Ok});
        w.main.nCreatePayment->trigger();
        m.dm1.TbPaymentLnk->beforePost = previous;
        QCOMPARE(boxes.shown().size(), 2);
        QVERIFY(boxes.shown().last().text.contains(QStringLiteral("link refused")));
        QCOMPARE(m.count(QStringLiteral("AgrPay")), 0);
        QCOMPARE(m.count(QStringLiteral("AgrPayLnk")), 0);
        QCOMPARE(m.dm1.QbPayment->state(), ds::State::Browse);
        QCOMPARE(m.dm1.QbPayment->recordCount(), 0);
        QCOMPARE(m.dm1.TbPaymentLnk->state(), ds::State::Browse);
    }

    // "Податкова накладна" (Ctrl+T) on a payment order: the tax invoice takes the payer and the
    // sum, its link is stored with it, and it opens in its editor.
    void taxInvoiceFromPayment_data() { testsupport::addEngineRows(); }
    void taxInvoiceFromPayment()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const qint64 payment = m.insert(QStringLiteral("AgrPay"),
                                        {{QStringLiteral("Number"), QStringLiteral("31")}, {QStringLiteral("Summ"), 640.25},
                                         {QStringLiteral("ID_TypeUser"), 1}, {QStringLiteral("Firm_Name"), QStringLiteral("Коваль О.")},
                                         {QStringLiteral("PaymentDate"), QDateTime(QDate(2026, 3, 1), QTime(0, 0))}},
                                        QStringLiteral("ID_AgrPay"));
        Window w(m.dm1);
        QVERIFY(m.dm1.QbPayment->locate(QStringLiteral("ID_AgrPay"), payment));
        ui::MessageBoxScript boxes({ui::Answer::Ok});
        QString mode;
        testsupport::whenModal([&mode](QWidget *) {
            TNewTaxBlank *editor = NewTaxBlank();
            mode = editor->isVisible() ? editor->hint() : QStringLiteral("not shown");
            editor->SpeedButton2Click();
        });
        w.main.nCreateTaxblank->trigger();
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("Ви впевнені, що бажаєте створити податкову накладну для платіжного доручення номер 31 ?")});
        QCOMPARE(mode, QStringLiteral("Edit"));
        QCOMPARE(m.count(QStringLiteral("AgrTax")), 1);
        QCOMPARE(m.connection().scalar(QStringLiteral("select ID_AgrPay from AgrTaxLnk")).toLongLong(), payment);
        QCOMPARE(m.connection().scalar(QStringLiteral("select Summ from AgrTax")).toDouble(), 640.25);
        QCOMPARE(m.connection().scalar(QStringLiteral("select Cust_Name from AgrTax")).toString(), QStringLiteral("Коваль О."));
    }
};

TAVO_TEST(RegisterCommandsTest)
#include "RegisterCommandsTest.moc"
