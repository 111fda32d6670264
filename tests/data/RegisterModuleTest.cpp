// The business data module on both engines: its creation steps, the rights of the logged-in
// user, the tables it completes, its calculated fields and the names it publishes
// (TAVO_NEEDS_PGSQL).
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "core/FAbout.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSetRegistry.h"
#include "db/dialect/SqlDialect.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

// Runs addCase once for each engine, "sqlite" then "pgsql", so a data function builds every row
// twice and names each copy after its engine.
void forEachEngine(const std::function<void(const QString &)> &addCase)
{
    for (const char *engine : {"sqlite", "pgsql"})
        addCase(QString::fromLatin1(engine));
}

// The module as start-up makes it, and as the process's DM1() while it lives.
class Business {
public:
    // Builds the module with its full start-up, passing `about` on as the announcement log, and
    // only then registers it as DM1(). Code that reaches the module through DM1() therefore sees
    // it only after the constructor returns.
    explicit Business(TDM2 &dm2, TAbout *about = nullptr) : m_module(std::make_unique<TDM1>(dm2, about))
    {
        setDM1(m_module.get());
    }
    // Builds the module without start-up, so a test can hook the data sets first and then call
    // DataModuleCreate itself.
    Business(TDM2 &dm2, TDM1::NoStartup) : m_module(std::make_unique<TDM1>(dm2, TDM1::NoStartup{}))
    {
        setDM1(m_module.get());
    }
    // Clears DM1() in the body, which runs before m_module is destroyed, so DM1() is cleared
    // before the module is destroyed.
    ~Business()
    {
        setDM1(nullptr);
    }
    // After reset() this returns nullptr, so a test must not use dm1-> once the module is gone.
    TDM1 *operator->() const { return m_module.get(); }
    TDM1 &operator*() const { return *m_module; }
    // Same order as the destructor: unregister first, then destroy. Tests use it to check what the
    // module leaves behind in DM2 and in the registry.
    void reset()
    {
        setDM1(nullptr);
        m_module.reset();
    }

private:
    // Sole owner of the module; its lifetime is the lifetime of this wrapper unless reset() ends
    // it earlier.
    std::unique_ptr<TDM1> m_module;
};

// Builds the table's script path in DM2's SQL folder, e.g. table "AgrVisit" gives
// "<SqlFolder>/AgrVisit.Sql". The same path is deleted to make a script go missing.
QString scriptPath(testsupport::ModuleFixture &modules, const QString &table)
{
    return modules.dm2().SqlFolder() + QLatin1Char('/') + table + QStringLiteral(".Sql");
}

// Creates tables from the working folder's scripts, as a catalog that already has them.
void createTables(testsupport::ModuleFixture &modules, const QStringList &tables)
{
    // Runs each script through DM2's ExecSqlFile, one table after another in the order given.
    for (const QString &table : tables)
        modules.dm2().ExecSqlFile(scriptPath(modules, table));
}

// Creates a table from its script with the lines naming `column` left out: a catalog from
// before that column.
void createTableWithout(testsupport::ModuleFixture &modules, const QString &table, const QString &column)
{
    // A failed QVERIFY here returns only from this helper, so the caller must check
    // QTest::currentTestFailed() before going on.
    QFile file(scriptPath(modules, table));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QStringList kept;
    // Drops every line whose trimmed text starts with the column name and a space. For column
    // "License", "  License ..." is dropped, but "LicenseNo ..." is kept because the space must
    // follow the name directly.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(column + QLatin1Char(' ')))
            kept << line;
    // Runs the edited text straight on the fixture's connection, since ExecSqlFile takes only a
    // file path.
    modules.connection().execScript(kept.join(QLatin1Char('\n')));
    // These checks prove the table now has the older shape, so anything the start-up adds later
    // can be seen.
    QVERIFY(modules.connection().tableExists(table));
    QVERIFY(!modules.connection().columnExists(table, column));
}

// Inserts one row through the fixture's connection and returns the generated key of the `identity`
// column as an int. Callers that pass no identity, such as the Bank and link rows, ignore the
// result.
int insert(testsupport::ModuleFixture &modules, const QString &table, const QVariantMap &values,
           const QString &identity = {})
{
    return modules.connection().insert(table, values, identity).toInt();
}

// Gives midnight of the given date, for the date columns the rows are filled with.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Twenty tables. The fresh-catalog test expects none of them before start-up and all of them after
// it. Only nineteen, all but Decision, appear in that test's expected log.
const QStringList kBusinessTables{
    QStringLiteral("People"),     QStringLiteral("Firm"),       QStringLiteral("Bank"),      QStringLiteral("Working"),
    QStringLiteral("BankScore"),  QStringLiteral("Agreement"),  QStringLiteral("AgrObject"), QStringLiteral("AgrUser"),
    QStringLiteral("AgrService"), QStringLiteral("AgrVisit"),   QStringLiteral("AgrDoc"),    QStringLiteral("AgrPay"),
    QStringLiteral("AgrPayLnk"),  QStringLiteral("AgrTax"),     QStringLiteral("AgrTaxLnk"), QStringLiteral("ListDoc"),
    QStringLiteral("ListDocLnk"), QStringLiteral("ListWork"),   QStringLiteral("ListWorkLnk"), QStringLiteral("Decision"),
};

// The data sets start-up opens, in the order it opens them.
QStringList openingOrder()
{
    // Thirty-four component names, returned anew on each call. Three tests rely on this exact
    // order: one compares it whole, and one cuts it at "TbAgrVisit". Adding or moving a name
    // changes both. "TpBankscore" is spelled as it is registered.
    return {QStringLiteral("QbPeople"),     QStringLiteral("QsPeople"),     QStringLiteral("QbFirm"),
            QStringLiteral("QsFirm"),       QStringLiteral("QbBank"),       QStringLiteral("QsBank"),
            QStringLiteral("TbWorking"),    QStringLiteral("TbBankScore"),  QStringLiteral("QbAgreement"),
            QStringLiteral("TsAgreement"),  QStringLiteral("TbAgrObject"),  QStringLiteral("TsAgrObject"),
            QStringLiteral("TbAgrUser"),    QStringLiteral("TbAgrService"), QStringLiteral("TbAgrVisit"),
            QStringLiteral("TbAgrDoc"),     QStringLiteral("QbPayment"),    QStringLiteral("TsPayment"),
            QStringLiteral("TtPayment"),    QStringLiteral("TbPaymentLnk"), QStringLiteral("TtPaymentLnk"),
            QStringLiteral("QbTaxBlank"),   QStringLiteral("TbTaxBlankLnk"), QStringLiteral("QbListDoc"),
            QStringLiteral("TbListDocLnk"), QStringLiteral("QbListWork"),   QStringLiteral("TbListWorkLnk"),
            QStringLiteral("QbDecision"),   QStringLiteral("TrBankScore"),  QStringLiteral("TcBankScore"),
            QStringLiteral("TpBankscore"),  QStringLiteral("TrWorking"),    QStringLiteral("TcWorking"),
            QStringLiteral("TtWorking")};
}

DataSet *dataSet(const QString &name)
{
    // Looks the name up under the module key "dm1" and returns null when there is no entry, for
    // example after the module is destroyed.
    const ds::DataSetRegistry::Entry *entry = ds::DataSetRegistry::instance().find(QStringLiteral("dm1"), name);
    return entry ? entry->dataSet.data() : nullptr;
}

// An unreadable or missing file gives an empty list. SkipEmptyParts drops the empty piece after
// the final newline, so a log ending in '\n' compares equal to the list of names.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// Every slot builds its own fixture and module. The only state that outlives a slot is DM1() and
// the DataSetRegistry singleton, and Business and reset() clear the module's part of both.
class RegisterModuleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---------------------------------------------------------------------------------------
    // Rights of the logged-in user and the read-only states they imply.

    void rights_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("status");      // of an account added for the login; -1: none added
        QTest::addColumn<QString>("group");   // "admins", "missing" or the rules of a new group
        // Character i stands for rule 70 + i. For example, "11011111" grants every rule except 72.
        QTest::addColumn<QString>("flags");   // rules 70..77
        // The rows cover the cases. A login with no account ("sa", or "SA" in other case) gets all
        // eight rules. An unknown login gets none. A passive account gets none even in the
        // administrators' group. An account whose group has no row also gets none.
        forEachEngine([](const QString &e) {
            const QByteArray name = e.toLatin1();
            const char *en = name.constData();
            // No account row is added, yet all eight rights are expected.
            QTest::addRow("%s sa of a fresh catalog", en) << e << QStringLiteral("sa") << -1 << QString()
                                                          << QStringLiteral("11111111");
            QTest::addRow("%s login in other case", en) << e << QStringLiteral("SA") << -1 << QString()
                                                        << QStringLiteral("11111111");
            QTest::addRow("%s unknown login", en) << e << QStringLiteral("nobody") << -1 << QString()
                                                  << QStringLiteral("00000000");
            QTest::addRow("%s group without rule 72", en)
                << e << QStringLiteral("ivan") << 1 << QStringLiteral("70,71,73,74,75,76,77") << QStringLiteral("11011111");
            QTest::addRow("%s group with rule 71 only", en)
                << e << QStringLiteral("ivan") << 1 << QStringLiteral("71") << QStringLiteral("01000000");
            QTest::addRow("%s passive account of the admins", en)
                << e << QStringLiteral("petro") << 0 << QStringLiteral("admins") << QStringLiteral("00000000");
            QTest::addRow("%s group not found", en)
                << e << QStringLiteral("olena") << 1 << QStringLiteral("missing") << QStringLiteral("00000000");
        });
    }
    void rights()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, login);
        QFETCH(int, status);
        QFETCH(QString, group);
        QFETCH(QString, flags);

        // The fixture logs in as the row's login, so the module's start-up computes the rights for
        // that name.
        testsupport::ModuleFixture modules(engine, login);
        TDM2 &dm2 = modules.dm2();
        // A negative status means no account row is added for the login.
        if (status >= 0) {
            // Group 1 is the group the administrators' rows use; both the "admins" rows and the
            // locate below rely on that key.
            QVariant role = 1;
            if (group == QLatin1String("missing")) {
                // 99 is used as a group key with no TbRole row, which is what the "group not
                // found" rows expect.
                role = 99;
            } else if (group != QLatin1String("admins")) {
                // The new group gets its key on post, so ID_Role is read only after post().
                dm2.TbRole->append();
                dm2.TbRole->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Бухгалтерія"));
                dm2.TbRole->post();
                role = dm2.TbRole->fieldByName(QStringLiteral("ID_Role")).value();
                // Each comma-separated rule becomes one TbRoleLnk row, e.g. "70,71" adds the rules
                // 70 and 71.
                for (const QString &rule : group.split(QLatin1Char(','))) {
                    dm2.TbRoleLnk->append();
                    dm2.TbRoleLnk->fieldByName(QStringLiteral("ID_TypeRole")).setValue(rule.toInt());
                    dm2.TbRoleLnk->post();
                }
            }
            dm2.TbAccess->append();
            dm2.TbAccess->fieldByName(QStringLiteral("Login")).setValue(login);
            dm2.TbAccess->fieldByName(QStringLiteral("ID_Role")).setValue(role);
            dm2.TbAccess->fieldByName(QStringLiteral("ID_Status")).setValue(status);
            dm2.TbAccess->post();
            // Start-up finds the administrators' group current; the rights must not depend on it.
            QVERIFY(dm2.TbRole->locate(QStringLiteral("ID_Role"), 1));
        }

        // The script records every message box. An empty list afterwards means start-up announced
        // nothing to the user.
        ui::MessageBoxScript boxes;
        // Constructing the module runs its start-up, which computes Rights and opens the data
        // sets.
        Business dm1(dm2);
        QCOMPARE(boxes.texts(), QStringList());
        QString got;
        // Builds one character per entry of Rights in order. It can equal `flags` only if Rights
        // holds exactly eight entries.
        for (bool flag : dm1->Rights)
            got += flag ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(got, flags);
        // Right(rule) must agree with Rights for each of the rules 70..77, reading flags at rule -
        // 70.
        for (int rule = 70; rule <= 77; ++rule)
            QCOMPARE(dm1->Right(rule), flags.at(rule - 70) == QLatin1Char('1'));

        // Only the first three rights gate data sets here: 70 the invoices, 71 the payment orders
        // and 72 the tax-invoice links.
        const bool invoices = flags.at(0) == QLatin1Char('1');
        const bool payments = flags.at(1) == QLatin1Char('1');
        const bool taxInvoices = flags.at(2) == QLatin1Char('1');
        // Each guarded set and whether the login's rights leave it writable.
        const struct {
            DataSet *set;
            bool writable;
        } guarded[] = {{dm1->TsAgreement, invoices},  {dm1->TbAgrObject, invoices},  {dm1->TsAgrObject, invoices},
                       {dm1->TsPayment, payments},    {dm1->TbPaymentLnk, payments}, {dm1->TbTaxBlankLnk, taxInvoices}};
        // Each guarded set must be open, must be read-only exactly when its right is missing, and
        // must then refuse append() with a DataSetError.
        for (const auto &g : guarded) {
            QVERIFY2(g.set->isActive(), qPrintable(g.set->name()));
            QVERIFY2(g.set->isReadOnly() == !g.writable, qPrintable(g.set->name()));
            if (!g.writable)
                QVERIFY_THROWS_EXCEPTION(ds::DataSetError, g.set->append());
        }
        // The registers and the other details are not gated by the module.
        QVERIFY(!dm1->QbAgreement->isReadOnly());
        QVERIFY(!dm1->TbAgrUser->isReadOnly());
    }

    // ---------------------------------------------------------------------------------------
    // Creation

    void creationOnAFreshCatalog_data() { testsupport::addEngineRows(); }
    void creationOnAFreshCatalog()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        // Precondition: start-up really has to create these tables, not find them.
        for (const QString &table : kBusinessTables)
            QVERIFY2(!modules.connection().tableExists(table), qPrintable(table));

        // The start window logs every announcement.
        QTemporaryDir logDir;
        // The log lives in a temporary folder that is deleted at the end of the test.
        TAbout about;
        about.LogFile.setFileName(logDir.filePath(QStringLiteral("tavo.log")));
        QVERIFY(about.LogFile.open(QIODevice::WriteOnly));
        about.LogReady = true;

        ui::MessageBoxScript boxes;
        // Passing `about` routes the module's announcements into the log file.
        Business dm1(modules.dm2(), &about);
        QCOMPARE(boxes.texts(), QStringList());
        // Closing flushes the log, so readLines sees every line written.
        about.LogFile.close();

        // One line per table created, in the order of creation. Decision is created (checked just
        // below) but has no line.
        QCOMPARE(readLines(about.LogFile.fileName()),
                 QStringList({QStringLiteral("People"), QStringLiteral("Firm"), QStringLiteral("Bank"),
                              QStringLiteral("Working"), QStringLiteral("BankScore"), QStringLiteral("Agreement"),
                              QStringLiteral("AgrObject"), QStringLiteral("AgrUser"), QStringLiteral("AgrService"),
                              QStringLiteral("AgrVisit"), QStringLiteral("AgrDoc"), QStringLiteral("AgrPay"),
                              QStringLiteral("AgrPayLnk"), QStringLiteral("AgrTax"), QStringLiteral("AgrTaxLnk"),
                              QStringLiteral("ListDoc"), QStringLiteral("ListDocLnk"), QStringLiteral("ListWork"),
                              QStringLiteral("ListWorkLnk")}));
        for (const QString &table : kBusinessTables)
            QVERIFY2(modules.connection().tableExists(table), qPrintable(table));
        // After a clean start-up, every set in the opening order must be open.
        for (const QString &name : openingOrder())
            QVERIFY2(dataSet(name) && dataSet(name)->isActive(), qPrintable(name));
        // Opened by the windows that set their texts; never opened.
        for (DataSet *set : {dm1->QbSelect, dm1->QbObjUser, dm1->QbAdo, dm1->QuerySQL, dm1->QpQuery})
            QVERIFY2(!set->isActive(), qPrintable(set->name()));
    }

    void opensInItsOrder_data() { testsupport::addEngineRows(); }
    void opensInItsOrder()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        // Without start-up nothing is open yet, so the hooks installed below see every open.
        Business dm1(modules.dm2(), TDM1::NoStartup{});
        QStringList opened;
        for (const QString &name : openingOrder()) {
            DataSet *set = dataSet(name);
            QVERIFY2(set, qPrintable(name));
            // Wraps any afterOpen handler already set. It is captured by value and still runs
            // after the name is recorded, so behaviour on open is unchanged.
            set->afterOpen = [&opened, previous = set->afterOpen](DataSet &s) {
                opened << s.name();
                if (previous)
                    previous(s);
            };
        }
        // Runs the creation steps that the full constructor would have run.
        dm1->DataModuleCreate();
        // Exact equality means each hooked set opened once, in this order, with no repeated opens.
        QCOMPARE(opened, openingOrder());
    }

    // A catalog from before the licence and activity columns, and without the main window's
    // rules, is completed before the tables open.
    void completesAnOlderCatalog_data() { testsupport::addEngineRows(); }
    void completesAnOlderCatalog()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        createTableWithout(modules, QStringLiteral("Firm"), QStringLiteral("License"));
        createTableWithout(modules, QStringLiteral("Working"), QStringLiteral("ID_TypeActivity"));
        // The helper's QVERIFY only left the helper, so the test has to stop here itself.
        if (QTest::currentTestFailed())
            return;
        // Removes rules 70 and above behind DM2's back, so the module's check must find them
        // missing. The requery keeps TbTypeRole from showing the deleted rows.
        modules.connection().exec(QStringLiteral("DELETE FROM TypeRole WHERE ID_TypeRole >= 70"));
        modules.dm2().TbTypeRole->requery();

        ui::MessageBoxScript boxes;
        Business dm1(modules.dm2());
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(modules.connection().columnExists(QStringLiteral("Firm"), QStringLiteral("License")));
        QVERIFY(modules.connection().columnExists(QStringLiteral("Working"), QStringLiteral("ID_TypeActivity")));
        QVERIFY(dm1->QbFirm->isActive());
        QVERIFY(dm1->TbWorking->isActive());
        QVERIFY(dm1->TtWorking->isActive());
        // All eight rules 70..77 must be back in TypeRole after start-up.
        QCOMPARE(modules.connection()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM TypeRole WHERE ID_TypeRole BETWEEN 70 AND 77"))
                     .toInt(),
                 8);

        // The added columns hold what the fields allow.
        const QString licence(200, QChar(0x0416));
        const int firm = insert(modules, QStringLiteral("Firm"),
                                {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ \"Колос\"")},
                                 {QStringLiteral("License"), licence}},
                                QStringLiteral("ID_Firm"));
        insert(modules, QStringLiteral("Working"),
               {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_People"), 1}, {QStringLiteral("ID_TypeActivity"), 4}});
        // The row was inserted directly, so QbFirm must be requeried to see it.
        dm1->QbFirm->requery();
        QVERIFY(dm1->QbFirm->locate(QStringLiteral("ID_Firm"), firm));
        QCOMPARE(dm1->QbFirm->fieldByName(QStringLiteral("License")).asString(), licence);
        QCOMPARE(dm1->TbWorking->recordCount(), 1);
        QCOMPARE(dm1->TbWorking->fieldByName(QStringLiteral("ID_TypeActivity")).asInteger(), 4);
    }

    // Without the script of a missing table the open fails: the error box shows and every later
    // step is skipped.
    void missingScriptStopsTheCreation_data() { testsupport::addEngineRows(); }
    void missingScriptStopsTheCreation()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        // QVERIFY also proves the script existed before it was removed.
        QVERIFY(QFile::remove(scriptPath(modules, QStringLiteral("AgrVisit"))));

        ui::MessageBoxScript boxes;
        Business dm1(modules.dm2());
        // Exactly one box is expected, with the error icon and a non-empty text.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().icon, ui::Icon::Error);
        QVERIFY(!boxes.shown().first().text.isEmpty());

        const QStringList order = openingOrder();
        // Every set before TbAgrVisit in the opening order must be open, and it and all after it
        // closed. With TbAgrVisit at index 14, indexes 0..13 are open.
        const int failed = int(order.indexOf(QStringLiteral("TbAgrVisit")));
        for (int i = 0; i < order.size(); ++i)
            QVERIFY2(dataSet(order[i])->isActive() == (i < failed), qPrintable(order[i]));
        // The tables after the failure are not created either: AgrVisit itself, AgrDoc, and
        // Decision at the end.
        QVERIFY(!modules.connection().tableExists(QStringLiteral("AgrVisit")));
        QVERIFY(!modules.connection().tableExists(QStringLiteral("AgrDoc")));
        QVERIFY(!modules.connection().tableExists(QStringLiteral("Decision")));
        // The rights were computed before.
        QVERIFY(dm1->Right(70));
    }

    // ---------------------------------------------------------------------------------------
    // Calculated and generated values

    void payableSum_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariant>("sumReal");
        QTest::addColumn<double>("sumFull");
        QTest::addColumn<QString>("shown");
        forEachEngine([](const QString &e) {
            const QByteArray name = e.toLatin1();
            const char *en = name.constData();
            // Summ shows Sum_Real when it is positive and falls back to Sum_Full otherwise. So
            // 300.5 shows "300,50", while zero, null and -5 all show "500,00", with a comma as the
            // decimal separator.
            QTest::addRow("%s contract price", en) << e << QVariant(300.5) << 500.0 << QStringLiteral("300,50");
            QTest::addRow("%s zero contract price", en) << e << QVariant(0.0) << 500.0 << QStringLiteral("500,00");
            QTest::addRow("%s no contract price", en) << e << QVariant() << 500.0 << QStringLiteral("500,00");
            QTest::addRow("%s negative contract price", en) << e << QVariant(-5.0) << 500.0 << QStringLiteral("500,00");
        });
    }
    void payableSum()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QVariant, sumReal);
        QFETCH(double, sumFull);
        QFETCH(QString, shown);
        testsupport::ModuleFixture modules(engine);
        // Only Agreement is created here, holding one row before start-up. Start-up creates the
        // other tables, which stay empty.
        createTables(modules, {QStringLiteral("Agreement")});
        QVariantMap row{{QStringLiteral("Score_Num"), QStringLiteral("045/02/07")},
                        {QStringLiteral("Sum_Full"), sumFull},
                        {QStringLiteral("Number"), 7}};
        // An invalid QVariant leaves Sum_Real out of the insert.
        if (sumReal.isValid())
            row.insert(QStringLiteral("Sum_Real"), sumReal);
        insert(modules, QStringLiteral("Agreement"), row, QStringLiteral("ID_Agreement"));

        ui::MessageBoxScript boxes;
        Business dm1(modules.dm2());
        QCOMPARE(boxes.texts(), QStringList());
        // Summ is a calculated, read-only field of the invoice register.
        const ds::Field &summ = dm1->QbAgreement->fieldByName(QStringLiteral("Summ"));
        QCOMPARE(summ.displayText(), shown);
        QVERIFY(summ.isReadOnly());
        // The invoice number is shown zero-padded to six digits: 7 becomes "000007".
        QCOMPARE(dm1->QbAgreement->fieldByName(QStringLiteral("Number")).displayText(), QStringLiteral("000007"));
    }

    void paymentCaption_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<double>("summ");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("caption");
        forEachEngine([](const QString &e) {
            const QByteArray name = e.toLatin1();
            const char *en = name.constData();
            // The caption joins date (dd.MM.yyyy), number, sum with two decimals and purpose, each
            // followed by a blank. An empty purpose still leaves the blank after the sum.
            QTest::addRow("%s empty purpose ends in the sum and a blank", en)
                << e << 800.0 << QString() << QStringLiteral("05.03.2024 17 800,00 ");
            QTest::addRow("%s purpose", en) << e << 1234.5 << QStringLiteral("за зйомку ділянки")
                                            << QStringLiteral("05.03.2024 17 1234,50 за зйомку ділянки");
            // The purpose is cut so that the caption is 200 characters: the prefix "05.03.2024 17
            // 800,00 " has 21, leaving 179 of the 250 x's.
            QTest::addRow("%s long purpose", en) << e << 800.0 << QString(250, QLatin1Char('x'))
                                                 << QStringLiteral("05.03.2024 17 800,00 ") + QString(179, QLatin1Char('x'));
        });
    }
    void paymentCaption()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(double, summ);
        QFETCH(QString, note);
        QFETCH(QString, caption);
        testsupport::ModuleFixture modules(engine);
        createTables(modules, {QStringLiteral("AgrPay")});
        QVariantMap row{{QStringLiteral("PaymentDate"), day(2024, 3, 5)},
                        {QStringLiteral("Number"), QStringLiteral("17")},
                        {QStringLiteral("Summ"), summ}};
        // An empty note is left out of the insert, not written as an empty string.
        if (!note.isEmpty())
            row.insert(QStringLiteral("Note"), note);
        insert(modules, QStringLiteral("AgrPay"), row, QStringLiteral("ID_AgrPay"));

        ui::MessageBoxScript boxes;
        Business dm1(modules.dm2());
        QCOMPARE(boxes.texts(), QStringList());
        // The register's caption, built as in the data rows. The TtPayment copy is its first 100
        // characters; in the long case that is the 21-character prefix plus 79 x's.
        QCOMPARE(dm1->QbPayment->fieldByName(QStringLiteral("ListName")).asString(), caption);
        // The copy for the tax-invoice links has the shorter caption.
        QCOMPARE(dm1->TtPayment->fieldByName(QStringLiteral("ListName")).asString(), caption.left(100));
    }

    // Start-up reads the invoices and payment orders once, for their registers; the look-ups
    // beside them read a row when a key is asked for and every row when a list needs them, and
    // see what the register wrote.
    void lookUpsBesideTheRegistersReadOnDemand_data() { testsupport::addEngineRows(); }
    void lookUpsBesideTheRegistersReadOnDemand()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        createTables(modules, {QStringLiteral("Agreement"), QStringLiteral("AgrPay")});
        // Three invoices "1/26".."3/26", and three payment orders numbered 1..3, dated 1..3 March,
        // for 100, 200 and 300.
        for (int i = 1; i <= 3; ++i) {
            insert(modules, QStringLiteral("Agreement"), {{QStringLiteral("Score_Num"), QStringLiteral("%1/26").arg(i)}},
                   QStringLiteral("ID_Agreement"));
            insert(modules, QStringLiteral("AgrPay"),
                   {{QStringLiteral("Number"), QString::number(i)}, {QStringLiteral("PaymentDate"), day(2024, 3, i)},
                    {QStringLiteral("Summ"), 100.0 * i}},
                   QStringLiteral("ID_AgrPay"));
        }
        ui::MessageBoxScript boxes;
        Business dm1(modules.dm2());
        QCOMPARE(boxes.texts(), QStringList());
        // The registers hold all three rows after start-up, while the look-ups beside them are
        // open but hold none.
        QCOMPARE(dm1->QbAgreement->rowsHeld(), std::size_t(3));
        QCOMPARE(dm1->QbPayment->rowsHeld(), std::size_t(3));
        for (DataSet *lookUp : {dm1->TsAgreement, dm1->TsPayment, dm1->TtPayment}) {
            QVERIFY2(lookUp->isActive(), qPrintable(lookUp->name()));
            QVERIFY2(lookUp->rowsHeld() == 0, qPrintable(lookUp->name()));
        }

        DataSet &payments = *dm1->QbPayment;
        // A fourth payment is added through the register, so the look-up has to read what the
        // register wrote.
        payments.append();
        payments.fieldByName(QStringLiteral("Number")).setValue(QStringLiteral("4"));
        payments.fieldByName(QStringLiteral("PaymentDate")).setValue(day(2024, 3, 4));
        payments.fieldByName(QStringLiteral("Summ")).setValue(400.0);
        payments.post();
        // The generated key exists only after post().
        const QVariant added = payments.fieldByName(QStringLiteral("ID_AgrPay")).value();
        // Locating by key reads that one row: the look-up holds a single row afterwards, not the
        // four in the table.
        QVERIFY(dm1->TsPayment->locate(QStringLiteral("ID_AgrPay"), added));
        QCOMPARE(dm1->TsPayment->fieldByName(QStringLiteral("Summ")).asFloat(), 400.0);
        QCOMPARE(dm1->TsPayment->rowsHeld(), std::size_t(1));
        // The list of payment orders for tax-invoice links, refreshed as the payment editor does.
        dm1->TtPayment->refresh();
        QCOMPARE(dm1->TtPayment->recordCount(), 4);
        QVERIFY(dm1->TtPayment->locate(QStringLiteral("Number"), QStringLiteral("4")));
        QCOMPARE(dm1->TtPayment->fieldByName(QStringLiteral("ListName")).asString(), QStringLiteral("04.03.2024 4 400,00 "));
        // An invoice typed by its number is found among all of them.
        QVERIFY(dm1->TsAgreement->locate(QStringLiteral("Score_Num"), QStringLiteral("2/26"), ds::CaseInsensitive));
        QCOMPARE(dm1->TsAgreement->recordCount(), 3);
    }

    // Staff and accounts name the person and the bank of their row, but not while the row is
    // being inserted.
    void staffAndAccounts_data() { testsupport::addEngineRows(); }
    void staffAndAccounts()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        // Start-up creates the remaining tables; these seven get rows first.
        createTables(modules, {QStringLiteral("People"), QStringLiteral("Firm"), QStringLiteral("Working"),
                               QStringLiteral("Bank"), QStringLiteral("BankScore"), QStringLiteral("Agreement"),
                               QStringLiteral("AgrTax")});
        const QString family = QStringLiteral("Іваненко Іван Іванович");
        const int person = insert(modules, QStringLiteral("People"), {{QStringLiteral("Family"), family}},
                                  QStringLiteral("ID_People"));
        const int other = insert(modules, QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Петренко Ольга")}},
                                 QStringLiteral("ID_People"));
        const int firm = insert(modules, QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ \"Колос\"")}},
                                QStringLiteral("ID_Firm"));
        insert(modules, QStringLiteral("Working"),
               {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_People"), person},
                {QStringLiteral("DateIn"), day(2020, 1, 1)}},
               QStringLiteral("ID_Working"));
        // Bank keys are given explicitly, with no identity column, so the results are not used.
        insert(modules, QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 30512}, {QStringLiteral("Name"), QStringLiteral("АТ \"Ощадбанк\"")}});
        insert(modules, QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 305299}, {QStringLiteral("Name"), QStringLiteral("АТ КБ \"ПриватБанк\"")}});
        insert(modules, QStringLiteral("BankScore"),
               {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_Bank"), 30512},
                {QStringLiteral("CountNumber"), QStringLiteral("26001234567890")}},
               QStringLiteral("ID_BankScore"));
        insert(modules, QStringLiteral("Agreement"), {{QStringLiteral("Reg_Firm"), firm}, {QStringLiteral("Cust_Firm"), firm}},
               QStringLiteral("ID_Agreement"));
        insert(modules, QStringLiteral("AgrTax"), {{QStringLiteral("Reg_Firm"), firm}}, QStringLiteral("ID_AgrTax"));

        ui::MessageBoxScript boxes;
        Business dm1(modules.dm2());
        QCOMPARE(boxes.texts(), QStringList());

        // All four staff sets see the one Working row and name its person.
        for (DataSet *staff : {dm1->TbWorking, dm1->TrWorking, dm1->TcWorking, dm1->TtWorking}) {
            QCOMPARE(staff->recordCount(), 1);
            QCOMPARE(staff->fieldByName(QStringLiteral("People")).asString(), family);
        }
        // Working and account keys are shown padded to three digits, as "001". The bank key 30512
        // is padded to six, as "030512".
        QCOMPARE(dm1->TbWorking->fieldByName(QStringLiteral("ID_Working")).displayText(), QStringLiteral("001"));
        QCOMPARE(dm1->TbBankScore->fieldByName(QStringLiteral("BankName")).asString(), QStringLiteral("АТ \"Ощадбанк\""));
        QCOMPARE(dm1->TbBankScore->fieldByName(QStringLiteral("ID_BankScore")).displayText(), QStringLiteral("001"));
        QVERIFY(dm1->QbBank->locate(QStringLiteral("ID_Bank"), 30512));
        QCOMPARE(dm1->QbBank->fieldByName(QStringLiteral("ID_Bank")).displayText(), QStringLiteral("030512"));

        // A row being inserted shows the chosen person's and bank's names at once.
        dm1->TbWorking->append();
        // Choosing a person on the unsaved row names them at once. cancel() brings back the saved
        // row and its person.
        dm1->TbWorking->fieldByName(QStringLiteral("ID_People")).setValue(other);
        QCOMPARE(dm1->TbWorking->fieldByName(QStringLiteral("People")).asString(), QStringLiteral("Петренко Ольга"));
        dm1->TbWorking->cancel();
        QCOMPARE(dm1->TbWorking->fieldByName(QStringLiteral("People")).asString(), family);

        dm1->TbBankScore->append();
        // The same holds for an account's bank: 305299 names the second bank until cancel().
        dm1->TbBankScore->fieldByName(QStringLiteral("ID_Bank")).setValue(305299);
        QCOMPARE(dm1->TbBankScore->fieldByName(QStringLiteral("BankName")).asString(), QStringLiteral("АТ КБ \"ПриватБанк\""));
        dm1->TbBankScore->cancel();
        QCOMPARE(dm1->TbBankScore->fieldByName(QStringLiteral("BankName")).asString(), QStringLiteral("АТ \"Ощадбанк\""));

        // An edited row follows the person chosen.
        dm1->TbWorking->edit();
        // An edited row also names the newly chosen person before it is posted; cancel() drops the
        // change.
        dm1->TbWorking->fieldByName(QStringLiteral("ID_People")).setValue(other);
        QCOMPARE(dm1->TbWorking->fieldByName(QStringLiteral("People")).asString(), QStringLiteral("Петренко Ольга"));
        dm1->TbWorking->cancel();
    }

    // The link tables show the agreement and the payment order they name; a link whose
    // agreement is gone shows nothing. Documents are marked when a file is attached.
    void linksAndDocuments_data() { testsupport::addEngineRows(); }
    void linksAndDocuments()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        createTables(modules, {QStringLiteral("Agreement"), QStringLiteral("AgrPay"), QStringLiteral("AgrPayLnk"),
                               QStringLiteral("AgrTax"), QStringLiteral("AgrTaxLnk"), QStringLiteral("AgrDoc")});
        const int agreement = insert(modules, QStringLiteral("Agreement"),
                                     {{QStringLiteral("Score_Num"), QStringLiteral("045/02/07")},
                                      {QStringLiteral("Score_Date"), day(2024, 2, 7)},
                                      {QStringLiteral("Agreement_Num"), QStringLiteral("12")},
                                      {QStringLiteral("Agreement_Date"), day(2024, 2, 8)},
                                      {QStringLiteral("Cust_Name"), QStringLiteral("ТОВ \"Колос\"")},
                                      {QStringLiteral("Sum_Full"), 800.0},
                                      {QStringLiteral("Sum_Real"), 750.0}},
                                     QStringLiteral("ID_Agreement"));
        const int payment = insert(modules, QStringLiteral("AgrPay"),
                                   {{QStringLiteral("PaymentDate"), day(2024, 3, 5)},
                                    {QStringLiteral("Number"), QStringLiteral("17")},
                                    {QStringLiteral("Summ"), 500.0},
                                    {QStringLiteral("ID_TypePayment"), 1},
                                    {QStringLiteral("Firm_Name"), QStringLiteral("ТОВ \"Колос\"")}},
                                   QStringLiteral("ID_AgrPay"));
        // Only one agreement exists, so agreement + 100 is a key with no agreement row.
        const int gone = agreement + 100;
        // Two links from the same payment order: one to the agreement and one to the missing key.
        insert(modules, QStringLiteral("AgrPayLnk"), {{QStringLiteral("ID_AgrPay"), payment}, {QStringLiteral("ID_Agreement"), agreement}});
        insert(modules, QStringLiteral("AgrPayLnk"), {{QStringLiteral("ID_AgrPay"), payment}, {QStringLiteral("ID_Agreement"), gone}});
        const int tax = insert(modules, QStringLiteral("AgrTax"), {{QStringLiteral("Number"), QStringLiteral("5")}},
                               QStringLiteral("ID_AgrTax"));
        insert(modules, QStringLiteral("AgrTaxLnk"), {{QStringLiteral("ID_AgrTax"), tax}, {QStringLiteral("ID_AgrPay"), payment}});
        // Three documents, the last with no attachment. Only "scan.pdf" is expected to be marked,
        // so a bare name such as "scan" does not get the mark either.
        const QStringList attachments{QStringLiteral("scan.pdf"), QStringLiteral("scan"), QString()};
        for (int i = 0; i < attachments.size(); ++i) {
            QVariantMap row{{QStringLiteral("ID_Agreement"), agreement}, {QStringLiteral("DateTake"), day(2024, 3, 1 + i)}};
            if (!attachments[i].isEmpty())
                row.insert(QStringLiteral("AttachDoc"), attachments[i]);
            insert(modules, QStringLiteral("AgrDoc"), row, QStringLiteral("ID_AgrDoc"));
        }

        ui::MessageBoxScript boxes;
        Business dm1(modules.dm2());
        QCOMPARE(boxes.texts(), QStringList());

        DataSet &links = *dm1->TbPaymentLnk;
        // The first link copies the agreement's fields. Its Summ shows Sum_Full (800), not the
        // Sum_Real of 750 that the register's Summ would show.
        QCOMPARE(links.recordCount(), 2);
        links.first();
        QCOMPARE(links.fieldByName(QStringLiteral("Score_num")).asString(), QStringLiteral("045/02/07"));
        QCOMPARE(links.fieldByName(QStringLiteral("Score_date")).asDate(), QDate(2024, 2, 7));
        QCOMPARE(links.fieldByName(QStringLiteral("Agreement_num")).asString(), QStringLiteral("12"));
        QCOMPARE(links.fieldByName(QStringLiteral("Agreement_date")).asDate(), QDate(2024, 2, 8));
        QCOMPARE(links.fieldByName(QStringLiteral("Cust_Name")).asString(), QStringLiteral("ТОВ \"Колос\""));
        QCOMPARE(links.fieldByName(QStringLiteral("Summ")).displayText(), QStringLiteral("800,00"));
        links.next();
        // The link to the missing agreement keeps its own key, but every copied field is null.
        QCOMPARE(links.fieldByName(QStringLiteral("ID_Agreement")).asInteger(), gone);
        for (const char *name : {"Score_num", "Score_date", "Agreement_num", "Agreement_date", "Cust_Name", "Summ"})
            QVERIFY2(links.fieldByName(QString::fromLatin1(name)).isNull(), name);

        DataSet &taxLinks = *dm1->TbTaxBlankLnk;
        // The single tax-invoice link shows the fields of payment order 17.
        QCOMPARE(taxLinks.recordCount(), 1);
        QCOMPARE(taxLinks.fieldByName(QStringLiteral("PaymentDate")).displayText(), QStringLiteral("05.03.2024"));
        QCOMPARE(taxLinks.fieldByName(QStringLiteral("Number")).asString(), QStringLiteral("17"));
        QCOMPARE(taxLinks.fieldByName(QStringLiteral("Summ")).displayText(), QStringLiteral("500,00"));
        QCOMPARE(taxLinks.fieldByName(QStringLiteral("ID_TypePayment")).asInteger(), 1);
        QCOMPARE(taxLinks.fieldByName(QStringLiteral("Firm_Name")).asString(), QStringLiteral("ТОВ \"Колос\""));

        // The agreements of the tax-invoice link's payment order.
        DataSet &paid = *dm1->TtPaymentLnk;
        // Both links of the payment order are listed, including the one whose agreement is gone.
        QCOMPARE(paid.recordCount(), 2);
        QVERIFY(paid.locate(QStringLiteral("ID_Agreement"), agreement));
        QCOMPARE(paid.fieldByName(QStringLiteral("Score_Num")).asString(), QStringLiteral("045/02/07"));
        QCOMPARE(paid.fieldByName(QStringLiteral("Agreement_Date")).asDate(), QDate(2024, 2, 8));

        DataSet &documents = *dm1->TbAgrDoc;
        // Three documents, so the loop yields one mark per document, in the order the set returns
        // them.
        QCOMPARE(documents.recordCount(), 3);
        QStringList flags;
        for (documents.first(); !documents.eof(); documents.next())
            flags << documents.fieldByName(QStringLiteral("Flag")).asString();
        QCOMPARE(flags, QStringList({QStringLiteral("*"), QString(), QString()}));
    }

    // ---------------------------------------------------------------------------------------
    // Names for report templates and the KOATUU decoding

    void publishedNames_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reportName");
        // The kinds are stored as ints so they can go into a data column and be compared with
        // int(entry->kind).
        const int table = int(ds::DataSetKind::Table);
        const int query = int(ds::DataSetKind::Query);
        const int ado = int(ds::DataSetKind::AdoDataSet);
        const int adoQuery = int(ds::DataSetKind::AdoQuery);
        const struct {
            const char *component;
            int kind;
            const char *report;
        } rows[] = {
            {"QbAgreement", ado, "fbAgreement"},   {"TbAgrObject", table, "fbAgrObject"},
            {"TbAgrUser", table, "fbAgrUser"},     {"TbAgrService", table, "fbAgrService"},
            {"TbAgrVisit", table, "fbAgrVisit"},   {"TbAgrDoc", table, "fbAgrDoc"},
            {"QbPayment", ado, "fbPayment"},       {"TbPaymentLnk", table, "fbPaymentLnk"},
            {"QbTaxBlank", ado, "fbTaxBlank"},     {"TbTaxBlankLnk", table, "fbTaxBlankLnk"},
            {"QbPeople", table, "fbPeople"},       {"QbFirm", table, "fbFirm"},
            {"TbWorking", table, "fbWorking"},     {"TbBankScore", table, "fbBankScore"},
            {"QbBank", adoQuery, "fbBank"},           {"QbDecision", ado, "FbDecision"},
            {"QbSelect", ado, "fbSelect"},         {"QuerySQL", query, "fQuerySQL"},
            {"QpQuery", query, "fpQuery"},         {"TsAgreement", table, ""},
            {"TtPaymentLnk", table, ""},           {"QsBank", adoQuery, ""},
            {"QbObjUser", adoQuery, ""},              {"QbAdo", ado, ""},
            {"Query", query, ""},                  {"TpBankscore", table, ""},
        };
        // Each row is named after its component. These rows have no engine column, since the test
        // needs no catalog.
        for (const auto &r : rows)
            QTest::newRow(r.component) << QString::fromLatin1(r.component) << r.kind << QString::fromLatin1(r.report);
    }
    void publishedNames()
    {
        QFETCH(QString, component);
        QFETCH(int, kind);
        QFETCH(QString, reportName);
        // Both modules are built without start-up, so only registration and published names are
        // checked, with no database reads.
        TDM2 dm2(TDM2::NoStartup{});
        // A plain unique_ptr rather than Business: DM1() is not set here.
        auto dm1 = std::make_unique<TDM1>(dm2, TDM1::NoStartup{});
        const ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();

        // The one-argument form takes the whole key "dm1." + component. dataSet() above passes
        // module and name separately.
        const ds::DataSetRegistry::Entry *entry = registry.find(QStringLiteral("dm1.") + component);
        QVERIFY(entry);
        QCOMPARE(entry->dataSet->name(), component);
        QCOMPARE(int(entry->kind), kind);
        // An empty report name means the component publishes none, so only its registry entry is
        // checked.
        if (!reportName.isEmpty()) {
            QCOMPARE(registry.findReport(reportName), entry->dataSet.data());
            QVERIFY(registry.reportNames().contains(reportName));
        }
        // While the module lives, DM2's KspFirms points at its firm register.
        QCOMPARE(dm2.KspFirms, dm1->QbFirm);

        // Nothing is left pointing into a module that is gone.
        dm1.reset();
        QVERIFY(!registry.find(QStringLiteral("dm1.") + component));
        if (!reportName.isEmpty())
            QVERIFY(!registry.findReport(reportName));
        QCOMPARE(dm2.KspFirms, nullptr);
    }

    void kspFirmOfACouncil_data() { testsupport::addEngineRows(); }
    void kspFirmOfACouncil()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        TDM2 &dm2 = modules.dm2();
        createTables(modules, {QStringLiteral("Firm")});
        // A first firm is inserted before the one the Ksp row names, so the firm cannot be found
        // merely by being the first row.
        insert(modules, QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ \"Інша\"")}}, QStringLiteral("ID_Firm"));
        const int firm = insert(modules, QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ \"Колос\"")}},
                                QStringLiteral("ID_Firm"));
        insert(modules, QStringLiteral("Region"),
               {{QStringLiteral("ID_Area"), 5}, {QStringLiteral("ID_Region"), 123}, {QStringLiteral("Name"), QStringLiteral("Барський район")}});
        insert(modules, QStringLiteral("Advice"),
               {{QStringLiteral("ID_Code"), 1}, {QStringLiteral("ID_Area"), 5}, {QStringLiteral("ID_Region"), 123},
                {QStringLiteral("ID_Advice"), 100}, {QStringLiteral("Name"), QStringLiteral("Балківська сільрада")}});
        insert(modules, QStringLiteral("Ksp"),
               {{QStringLiteral("ID_Ksp"), 3}, {QStringLiteral("ID_Advice"), 1}, {QStringLiteral("ID_Firm"), firm},
                {QStringLiteral("Name"), QStringLiteral("КСП \"Колос\"")}});
        // The rows were inserted behind DM2's back, so its sets are requeried to see them.
        for (DataSet *set : {dm2.TbArea, dm2.TbRegion, dm2.TbAdvice, dm2.TbKsp})
            set->requery();

        // With no module alive, the council's name is found but the firm's name stays empty.
        dm2.DecodeKuatu(QStringLiteral("0512300100"), 3);
        QCOMPARE(dm2.AdviceName, QStringLiteral("Балківська сільрада"));
        QCOMPARE(dm2.KspFirmName, QString());

        ui::MessageBoxScript boxes;
        Business dm1(dm2);
        QCOMPARE(boxes.texts(), QStringList());
        // With the module alive, decoding the same code names the firm that the Ksp row points at.
        dm2.DecodeKuatu(QStringLiteral("0512300100"), 3);
        QCOMPARE(dm2.KspFirmName, QStringLiteral("ТОВ \"Колос\""));

        // Once the module is gone, the firm's name is empty again.
        dm1.reset();
        dm2.DecodeKuatu(QStringLiteral("0512300100"), 3);
        QCOMPARE(dm2.KspFirmName, QString());
    }
};

TAVO_TEST(RegisterModuleTest)
#include "RegisterModuleTest.moc"
