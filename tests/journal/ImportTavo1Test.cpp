// The import of the previous generation's Paradox tables into the register: a folder of old
// tables built here in the old layouts (taken from the import's own declared fields), imported
// into a fresh catalog (TAVO_NEEDS_PGSQL where a case runs on both engines).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QTimer>

#include "ModuleFixture.h"
#include "core/FGreed.h"
#include "ParadoxFiles.h"
#include "TestRegistry.h"
#include "db/Connection.h"
#include "data/legacy/PreviousVersionTables.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "journal/ImportTavo1.h"
#include "paradox/ParadoxBackend.h"
#include "ui/FileDialogs.h"

namespace {

void fillOldTables(const QString &folder)
{
    px::ParadoxBackend old(folder);
    // Region code 7 is the one place the old tables know. The tests expect its parts 51, 121 and
    // 1010 to come back as the cadastral code "5112101010" for firms, parcels and decisions that
    // name region 7.
    old.appendRows("Place.Db", {{{"Code", 7}, {"Code_Obl", 51}, {"Code_Ray", 121}, {"Code_Place", 1010}, {"Name_Place", "Вишневе"}, {"Type_Place", "с"}}});
    // Firm 1 is the registrar, with VAT data, a region and a bank account. Firm 2 carries only a
    // name and a code, and is the customer firm of agreement 102.
    old.appendRows("Firms.DB", {
        {{"ID_Firm", 1}, {"Name_who", "ТОВ Геодезист"}, {"ID_Number", 12345678.0}, {"ID_Region", 7}, {"Address", "вул. Миру, 1"}, {"PDV", true}, {"ID_TaxPDV", 555}},
        {{"ID_Firm", 2}, {"Name_who", "ПП Клієнт"}, {"ID_Number", 87654321.0}}});
    // Person 4 has only an address and no name parts. It is the nameless customer of agreement
    // 103.
    old.appendRows("People.DB", {
        {{"ID_People", 1}, {"Family", "Іваненко"}, {"Name", "Петро"}, {"Parent", "Петрович"}, {"TaxCode", "1234567890"}},
        {{"ID_People", 2}, {"Family", "Шевченко"}, {"Name", "Олена"}, {"Parent", "Іванівна"}, {"TaxCode", "2222222222"}, {"DateBirthes", QDate(1970, 5, 6)}},
        {{"ID_People", 3}, {"Family", "Коваль"}, {"Name", "Іван"}, {"TaxCode", "3333333333"}},
        {{"ID_People", 4}, {"Address", "без імені"}}});
    // Staff rows tie person 1 to firm 1 and person 3 to firm 2. The test checks that the import
    // keeps each person in their own firm.
    old.appendRows("Working.DB", {{{"ID_Working", 1}, {"ID_Firm", 1}, {"ID_People", 1}},
                                  {{"ID_Working", 2}, {"ID_Firm", 2}, {"ID_People", 3}}});
    old.appendRows("Bank.DB", {{{"ID_Bank", 300001}, {"Name", "Приватбанк"}}});
    // The account number is stored as a double (26001234.0). The tests expect it back as the plain
    // text "26001234".
    old.appendRows("Bankscores.DB", {{{"ID_BankScores", 1}, {"ID_Firm", 1}, {"ID_Bank", 300001}, {"CountNumber", 26001234.0}}});
    old.appendRows("Works.DB", {{{"ID_Works", 1}, {"Name", "Зйомка"}}});
    // One date serves as both the invoice date and the services' start date.
    const QDate d(2005, 3, 1);
    // Rows in ID order give the numbers 101, 102, 103, 555, 104 and 105. With Cust_Type 0 the
    // tests expect Cust_Working to name the customer person: for 101, its 2 gives Шевченко. Number
    // 555 is stored ahead in the catalog by the first case, and 104 (ID 5) owns the parcel "BAD".
    old.appendRows("Agreements.DB", {
        {{"ID_agreements", 1}, {"Score_num", 101}, {"Score_date", d}, {"Registrator", 1}, {"Reg_Working", 1}, {"Reg_Writeing", 1},
         {"Reg_Bankscores", 1}, {"Cust_Type", 0}, {"Cust_Working", 2}, {"Sum", 1000.0}, {"Payment_Sum", 1000.0}, {"Sum_Full", 1000.0},
         {"Application_Num", 7}, {"Note", "перша"}},
        {{"ID_agreements", 2}, {"Score_num", 102}, {"Score_date", d}, {"Registrator", 1}, {"Reg_Working", 1}, {"Cust_Type", 1},
         {"Customer", 2}, {"Cust_Working", 3}, {"Sum", 500.0}, {"Payment_Sum", 100.0}},
        {{"ID_agreements", 3}, {"Score_num", 103}, {"Cust_Type", 0}, {"Cust_Working", 4}},
        {{"ID_agreements", 4}, {"Score_num", 555}, {"Cust_Type", 0}, {"Cust_Working", 2}},
        {{"ID_agreements", 5}, {"Score_num", 104}, {"Registrator", 1}, {"Cust_Type", 0}, {"Cust_Working", 2}},
        {{"ID_agreements", 6}, {"Score_num", 105}, {"Cust_Type", 0}, {"Cust_Working", 2}}});
    // Parcel 2 and parcel 5 name region 999, which Place lacks. Parcel 4 is the "BAD" one that a
    // trigger may refuse. Parcel 5 also carries an act and decision 1, which leads to the ministry
    // row.
    old.appendRows("Objects.Db", {
        {{"ID_Objects", 1}, {"ID_Agreements", 1}, {"ID_Region", 7}, {"LandAddress", "поле 1"}, {"LandArea", 1.5}, {"PointsCount", 12},
         {"Akt_Number", "ДК-1"}, {"Akt_Date", QDate(2004, 1, 2)}, {"Akt_BlankNum", "ЯЯ 1"}, {"Tax_Sum", 99.5}},
        {{"ID_Objects", 2}, {"ID_Agreements", 1}, {"ID_Region", 999}, {"LandAddress", "поле 2"}},
        {{"ID_Objects", 3}, {"ID_Agreements", 2}, {"ID_Region", 7}, {"LandAddress", "поле 3"}},
        {{"ID_Objects", 4}, {"ID_Agreements", 5}, {"LandAddress", "BAD"}},
        {{"ID_Objects", 5}, {"ID_Agreements", 6}, {"ID_Region", 999}, {"LandAddress", "поле 5"}, {"Akt_Number", "ДК-2"},
         {"Akt_Date", QDate(2004, 5, 6)}, {"ID_Decision", 1}}});
    // Its Code 1 matches the ID_Decision of parcel 5. The tests expect this name on decision ДК-2.
    old.appendRows("Ministry.DB", {{{"Code", 1}, {"Name", "Держкомзем"}}});
    // Both services point at staff row 1, so their performer is person 1 (Іваненко). That gives
    // one more place where the same old person is met.
    old.appendRows("Services.DB", {
        {{"ID_Services", 1}, {"ID_Agreements", 1}, {"ID_Working", 1}, {"ID_Works", 1}, {"DateGo", d}, {"Note", "в роботі"}},
        {{"ID_Services", 2}, {"ID_Agreements", 2}, {"ID_Working", 1}, {"ID_Works", 1}, {"DateGo", d}}});
}

// A fresh register catalog on SQLite. count() returns the first column of a single-value query as
// a number.
struct Catalog : testsupport::BusinessModules {
    Catalog() : BusinessModules(QStringLiteral("sqlite")) {}
    qlonglong count(const QString &sql, const QVariantMap &params = {})
    {
        return connection().scalar(sql, params).toLongLong();
    }
};

}  // namespace

class ImportTavo1Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every case. It needs the temporary settings to be usable, and it writes the
    // numbering defaults into them.
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        m_settings.writeNumberingDefaults();
    }

    // The file dialog says what it is for; cancelled, nothing is imported.
    void fileDialogHasATitle()
    {
        // No answer is scripted, so the dialog comes back cancelled.
        ui::FileDialogScript dialogs;   // no answer: the user cancels
        // With the dialog cancelled, the click must end after one request, with no import run.
        TImportTavo1::TAVO11Click(nullptr);
        QCOMPARE(dialogs.requests().size(), 1);
        QCOMPARE(dialogs.requests().first().caption, QStringLiteral("Імпорт даних з програми TAVO 1"));
    }

    void importsAgreementsWithTheirPeopleAndParcels()
    {
        Catalog c;
        QTemporaryDir folder;
        TDM3 dm3;
        // Creates the old tables, empty and in the old layouts, from the dm3 datasets in the
        // temporary folder. The land-use table is left out, which the import evidently does not
        // need.
        testsupport::createTablesOf(dm3.findChildren<ds::DataSet *>(), folder.path(), {dm3.TbLandUses});
        fillOldTables(folder.path());
        // An agreement already in the catalog with the same number as old agreement 555. The
        // import must count it as present, not add it again.
        c.connection().insert("Agreement", {{"Score_Num", "555"}, {"Cust_TypeUser", 1}}, "ID_Agreement");
        // A parcel the database refuses: its agreement is rolled back whole and named.
        c.connection().exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON AgrObject WHEN NEW.Address = 'BAD' "
                            "BEGIN SELECT RAISE(ABORT, 'ділянку відхилено'); END");
        // Reopened after the direct insert and the trigger, so the register dataset starts from
        // the catalog as it now is.
        c.dm1.QbAgreement->close();
        c.dm1.QbAgreement->open();

        TImportTavo1 import(c.dm1, dm3);
        // The folder is passed with a trailing slash here and without one at the second run, so
        // both forms are exercised.
        const TImportTavo1::Summary summary = import.Run(folder.path() + "/", nullptr);
        // Out of six old agreements: 101, 102, 103 and 105 come in, 555 is present, and 104 is
        // skipped because its parcel is refused. Its skip line must carry both the number and the
        // database's message.
        QCOMPARE(summary.imported, 4);
        QCOMPARE(summary.present, 1);
        QCOMPARE(summary.skipped.size(), 1);
        QVERIFY2(summary.skipped.first().contains("104") && summary.skipped.first().contains("ділянку відхилено"),
                 qPrintable(summary.skipped.first()));
        QVERIFY(summary.text().contains("104"));
        // The refused parcel takes down its whole agreement, including the invoice row inserted
        // before the parcel.
        QCOMPARE(c.count("SELECT COUNT(*) FROM Agreement WHERE Score_Num = '104'"), 0);
        // The old agreements table is left closed after the run.
        QVERIFY(!dm3.TbAgreements->isActive());

        // A person customer, the paid sum reached, the performer with account.
        const auto one = [&](const QString &sql) { return c.connection().scalar(sql); };
        QCOMPARE(one("SELECT Cust_TypeUser FROM Agreement WHERE Score_Num = '101'").toInt(), 1);
        QCOMPARE(one("SELECT Cust_Name FROM Agreement WHERE Score_Num = '101'").toString(), QString("Шевченко Олена Іванівна"));
        // fPay is 1 when the paid sum reaches the sum. For 101 that is 1000 of 1000; for 102, 100
        // of 500 gives 0.
        QCOMPARE(one("SELECT fPay FROM Agreement WHERE Score_Num = '101'").toInt(), 1);
        // The old number 7 arrives padded to three digits, "007".
        QCOMPARE(one("SELECT Application_Num FROM Agreement WHERE Score_Num = '101'").toString(), QString("007"));
        QCOMPARE(one("SELECT Reg_Name FROM Agreement WHERE Score_Num = '101'").toString(), QString("ТОВ Геодезист"));
        // The registrar's account comes from Reg_Bankscores 1. Its double 26001234.0 must appear
        // without a fraction.
        QCOMPARE(one("SELECT b.CountNumber FROM Agreement a JOIN BankScore b ON b.ID_BankScore = a.Reg_BankScore "
                     "WHERE a.Score_Num = '101'").toString(), QString("26001234"));
        QCOMPARE(one("SELECT ID_Kuatu FROM Firm WHERE Name_Who = 'ТОВ Геодезист'").toString(), QString("5112101010"));
        QCOMPARE(one("SELECT Score_Date FROM Agreement WHERE Score_Num = '101'").toDate(), QDate(2005, 3, 1));
        // No agreement date was given in the old row, and it must stay NULL rather than get some
        // default date.
        QVERIFY(one("SELECT Agreement_Date FROM Agreement WHERE Score_Num = '101'").isNull());   // empty old date
        QCOMPARE(one("SELECT fPay FROM Agreement WHERE Score_Num = '102'").toInt(), 0);
        QCOMPARE(one("SELECT Cust_TypeUser FROM Agreement WHERE Score_Num = '102'").toInt(), 3);
        QCOMPARE(one("SELECT Cust_Name FROM Agreement WHERE Score_Num = '102'").toString(), QString("ПП Клієнт"));

        // The nameless person gives an invoice without customer person and subject row.
        QVERIFY(one("SELECT Cust_People FROM Agreement WHERE Score_Num = '103'").isNull());
        QCOMPARE(c.count("SELECT COUNT(*) FROM AgrUser u JOIN Agreement a ON a.ID_Agreement = u.ID_Agreement "
                         "WHERE a.Score_Num = '103'"), 0);

        // One person per old person, however often met; staff rows in the right firm.
        QCOMPARE(c.count("SELECT COUNT(*) FROM People WHERE Family = 'Іваненко Петро Петрович'"), 1);
        QCOMPARE(c.count("SELECT COUNT(*) FROM Working w JOIN Firm f ON f.ID_Firm = w.ID_Firm "
                         "JOIN People p ON p.ID_People = w.ID_People WHERE f.Name_Who = 'ТОВ Геодезист'"), 1);
        // Firm 2's only staff row is person 3, so person 1 must not be filed under it.
        QCOMPARE(c.count("SELECT COUNT(*) FROM Working w JOIN Firm f ON f.ID_Firm = w.ID_Firm "
                         "JOIN People p ON p.ID_People = w.ID_People WHERE f.Name_Who = 'ПП Клієнт' "
                         "AND p.Family = 'Іваненко Петро Петрович'"), 0);
        QCOMPARE(c.count("SELECT COUNT(*) FROM Working w JOIN Firm f ON f.ID_Firm = w.ID_Firm "
                         "WHERE f.Name_Who = 'ПП Клієнт'"), 1);

        // Parcels with their cadastral numbers; the subject row with its new decision.
        QCOMPARE(c.count("SELECT COUNT(*) FROM AgrObject o JOIN Agreement a ON a.ID_Agreement = o.ID_Agreement "
                         "WHERE a.Score_Num = '101'"), 2);
        QCOMPARE(one("SELECT IKN FROM AgrObject WHERE Address = 'поле 1'").toString(), QString("5112101010"));
        // Region 999 has no Place row, so the parcel is stored without a cadastral number.
        // COALESCE makes a NULL compare as empty.
        QCOMPARE(one("SELECT COALESCE(IKN, '') FROM AgrObject WHERE Address = 'поле 2'").toString(), QString());
        // Tax_Sum becomes Rating_Sum, LandArea becomes Area, and PointsCount keeps its name.
        QCOMPARE(one("SELECT Rating_Sum FROM AgrObject WHERE Address = 'поле 1'").toDouble(), 99.5);
        QCOMPARE(one("SELECT Area FROM AgrObject WHERE Address = 'поле 1'").toDouble(), 1.5);
        QCOMPARE(one("SELECT PointsCount FROM AgrObject WHERE Address = 'поле 1'").toInt(), 12);
        // The invoices' totals are those of their parcels (a parcel without area counts 0 and once).
        QCOMPARE(one("SELECT Area FROM Agreement WHERE Score_Num = '101'").toDouble(), 1.5);
        QCOMPARE(one("SELECT CountObjects FROM Agreement WHERE Score_Num = '101'").toInt(), 2);
        QCOMPARE(one("SELECT Area FROM Agreement WHERE Score_Num = '102'").toDouble(), 0.0);
        QCOMPARE(one("SELECT CountObjects FROM Agreement WHERE Score_Num = '102'").toInt(), 1);
        // Parcel 1's act ДК-1 becomes a new decision, linked from 101's subject row. It takes the
        // cadastral code of region 7.
        QCOMPARE(one("SELECT d.Dec_Num FROM AgrUser u JOIN Decision d ON d.ID_Decision = u.ID_Decision "
                     "JOIN Agreement a ON a.ID_Agreement = u.ID_Agreement WHERE a.Score_Num = '101'").toString(), QString("ДК-1"));
        QCOMPARE(one("SELECT ID_Kuatu FROM Decision WHERE Dec_Num = 'ДК-1'").toString(), QString("5112101010"));
        // Parcel 3 of 102 has no act, so no decision is linked.
        QVERIFY(one("SELECT u.ID_Decision FROM AgrUser u JOIN Agreement a ON a.ID_Agreement = u.ID_Agreement "
                    "WHERE a.Score_Num = '102'").isNull());
        // A place the old table lacks: the decision gets "35", its name from the old ministry row.
        QCOMPARE(one("SELECT ID_Kuatu FROM Decision WHERE Dec_Num = 'ДК-2'").toString(), QString("35"));
        QCOMPARE(one("SELECT Name FROM Decision WHERE Dec_Num = 'ДК-2'").toString(), QString("Держкомзем"));
        // With a known place, the decision's name is built from the act number and its date:
        // 2004-01-02 gives "документ № ДК-1 від 02.01.2004".
        QCOMPARE(one("SELECT Name FROM Decision WHERE Dec_Num = 'ДК-1'").toString(), QString("документ № ДК-1 від 02.01.2004"));
        // Work 1's name and staff row 1's person become the service's work type and performer.
        QCOMPARE(one("SELECT s.NameTypeWork FROM AgrService s JOIN Agreement a ON a.ID_Agreement = s.ID_Agreement "
                     "WHERE a.Score_Num = '101'").toString(), QString("Зйомка"));
        QCOMPARE(one("SELECT s.NamePeople FROM AgrService s JOIN Agreement a ON a.ID_Agreement = s.ID_Agreement "
                     "WHERE a.Score_Num = '102'").toString(), QString("Іваненко Петро Петрович"));

        // Again over the same folder: nothing new.
        const qlonglong people = c.count("SELECT COUNT(*) FROM People");
        const TImportTavo1::Summary again = import.Run(folder.path(), nullptr);
        // 104's parcel is refused by the trigger again. The other five, the four imported plus
        // 555, count as present.
        QCOMPARE(again.imported, 0);   // the one refused before is refused again
        QCOMPARE(again.skipped.size(), 1);
        QCOMPARE(again.present, 5);
        QCOMPARE(c.count("SELECT COUNT(*) FROM People"), people);
        // Four imported agreements plus the 555 stored before the run.
        QCOMPARE(c.count("SELECT COUNT(*) FROM Agreement"), 5);
    }

    // With "за станом" on, the register shows none of the agreements already imported: a second
    // import still finds every one of them in the catalog and adds nothing.
    void secondImportUnderAFilteredRegisterAddsNothing_data() { testsupport::addEngineRows(); }
    void secondImportUnderAFilteredRegisterAddsNothing()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::BusinessModules c(engine);
        QTemporaryDir folder;
        TDM3 dm3;
        testsupport::createTablesOf(dm3.findChildren<ds::DataSet *>(), folder.path(), {dm3.TbLandUses});
        fillOldTables(folder.path());
        // Counts rows in the catalog itself, not in the register dataset, which this case filters.
        const auto stored = [&c] { return c.connection().scalar("SELECT COUNT(*) FROM Agreement").toInt(); };

        TImportTavo1 import(c.dm1, dm3);
        const TImportTavo1::Summary first = import.Run(folder.path(), nullptr);
        QVERIFY(first.imported > 0);
        // The catalog starts empty, so every imported agreement is a stored row.
        QCOMPARE(stored(), first.imported);

        ds::DataSet &invoices = *c.dm1.QbAgreement;
        invoices.close();
        // State 99 is one that no imported agreement has, so the register dataset opens empty. The
        // second run must look past it to find what is already stored.
        invoices.setSql("Select *\nFrom Agreement\nWhere ID_TypeAgrState = :State\nOrder By ID_Agreement");
        invoices.setParam("State", 99);
        invoices.open();
        QVERIFY(invoices.isEmpty());

        const TImportTavo1::Summary again = import.Run(folder.path(), nullptr);
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.present, first.imported);
        QCOMPARE(stored(), first.imported);
    }

    // The database refuses the group's COMMIT (a rule checked only at commit): the agreements of
    // the group are not stored, so the summary leaves them out and names them, and says so.
    // Refused at the end, or at a commit that falls due after the group's time bound: there an
    // agreement that takes longer than the bound and fails is skipped, the commit that follows
    // is refused, and the import stops there, the agreements after it not read.
    void refusedGroupCommitCountsOnlyWhatIsStored_data()
    {
        // Each engine runs twice: once refused at the final commit, once at a commit that falls
        // due by time.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("timeDue");
        for (const char *engine : {"sqlite", "pgsql"}) {
            QTest::addRow("%s at the end", engine) << QString::fromLatin1(engine) << false;
            QTest::addRow("%s at a time-due commit", engine) << QString::fromLatin1(engine) << true;
        }
    }
    void refusedGroupCommitCountsOnlyWhatIsStored()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, timeDue);
        testsupport::BusinessModules c(engine);
        db::Connection &connection = c.connection();
        if (engine == QLatin1String("sqlite")) {
            connection.exec("PRAGMA foreign_keys = ON");
            connection.exec("CREATE TABLE CommitGate (Id INTEGER PRIMARY KEY, "
                            "Ref INTEGER REFERENCES CommitGate (Id) DEFERRABLE INITIALLY DEFERRED)");
            connection.exec("CREATE TRIGGER RefuseAtCommit AFTER INSERT ON Agreement "
                            "WHEN NEW.Score_Num = '103' BEGIN INSERT INTO CommitGate (Ref) VALUES (-1); END");
        } else {
            // Same gate on PostgreSQL: a SERIAL key, and a plpgsql trigger function writing the
            // unmet deferred reference for number 103.
            connection.exec("CREATE TABLE CommitGate (Id SERIAL PRIMARY KEY, "
                            "Ref INTEGER REFERENCES CommitGate (Id) DEFERRABLE INITIALLY DEFERRED)");
            connection.exec("CREATE FUNCTION RefuseAtCommit() RETURNS trigger LANGUAGE plpgsql AS $$ "
                            "BEGIN IF NEW.Score_Num = '103' THEN INSERT INTO CommitGate (Ref) VALUES (-1); END IF; "
                            "RETURN NEW; END $$");
            connection.exec("CREATE TRIGGER RefuseAtCommit AFTER INSERT ON Agreement "
                            "FOR EACH ROW EXECUTE FUNCTION RefuseAtCommit()");
        }
        QTemporaryDir folder;
        TDM3 dm3;
        testsupport::createTablesOf(dm3.findChildren<ds::DataSet *>(), folder.path(), {dm3.TbLandUses});
        fillOldTables(folder.path());

        // The old agreements come as 101, 102, 103, 555, 104, 105.
        const ds::DataSet::Event original = c.dm1.QbAgreement->beforePost;
        if (timeDue)
            c.dm1.QbAgreement->beforePost = [&](ds::DataSet &set) {
                if (original)
                    original(set);
                if (set.fieldByName("Score_Num").asString() == QLatin1String("555")) {
                    QTest::qSleep(db::GroupedCommits::kMillisecondsPerGroup + 100);
                    throw ds::DataSetError("відмовлено");
                }
            };
        TImportTavo1 import(c.dm1, dm3);
        const TImportTavo1::Summary summary = import.Run(folder.path(), nullptr);
        // Restored before the checks so later posts run the original handler.
        c.dm1.QbAgreement->beforePost = original;
        const int stored = connection.scalar("SELECT COUNT(*) FROM Agreement").toInt();
        // Whatever the summary reports as imported must match rows actually in the catalog.
        QCOMPARE(summary.imported, stored);
        QVERIFY(summary.lost.contains("рахунок № 103"));
        // Each lost line reads "рахунок № N"; the text after "№ " is the number, and no such
        // agreement may be stored.
        for (const QString &lost : summary.lost)
            QCOMPARE(connection.scalar("SELECT COUNT(*) FROM Agreement WHERE Score_Num = :n",
                                       {{"n", lost.section("№ ", 1)}}).toInt(),
                     0);
        if (timeDue) {
            // The group before the slow one (all three of them unless the machine took a second
            // for the first) is lost; nothing after the slow one was read.
            QCOMPARE(stored + int(summary.lost.size()), 3);
            QCOMPARE(summary.skipped.size(), 1);
            QVERIFY2(summary.skipped.first().startsWith("рахунок № 555"), qPrintable(summary.skipped.first()));
            // Nothing after the slow 555 was read or stored, and neither was 555 itself.
            QCOMPARE(connection.scalar("SELECT COUNT(*) FROM Agreement WHERE Score_Num IN ('104', '105', '555')").toInt(), 0);
            const QString text = summary.text();
            QVERIFY2(text.contains("рахунок № 103") && text.contains("не збережено"), qPrintable(text));
            return;
        }
        // All six old agreements were in the one group the database refused.
        QCOMPARE(summary.lost.size(), 6);
        QCOMPARE(stored, 0);
        QCOMPARE(connection.scalar("SELECT COUNT(*) FROM AgrObject").toInt(), 0);
        const QString text = summary.text();
        QVERIFY2(text.contains("Імпортовано рахунків: 0.") && text.contains("рахунок № 103")
                     && text.contains("не збережено"),
                 qPrintable(text));
        // After the failed commit the old table is closed and the register shows no agreements.
        QVERIFY(!dm3.TbAgreements->isActive());
        QCOMPARE(c.dm1.QbAgreement->recordCount(), 0);
    }

    void closingTheProgressWindowStopsAfterTheCurrentAgreement()
    {
        Catalog c;
        QTemporaryDir folder;
        TDM3 dm3;
        testsupport::createTablesOf(dm3.findChildren<ds::DataSet *>(), folder.path(), {dm3.TbLandUses});
        fillOldTables(folder.path());
        // A real progress window. Its closing is what the import polls to stop.
        TGreed progress;
        // The user closes the window while the first agreement is being imported.
        QTimer::singleShot(0, &progress, [&progress] { progress.close(); });
        TImportTavo1 import(c.dm1, dm3);
        const TImportTavo1::Summary summary = import.Run(folder.path(), &progress);
        QVERIFY(summary.stopped);
        // The agreement in progress is finished and stored (101), and nothing after it.
        QCOMPARE(summary.imported, 1);
        QVERIFY(summary.text().contains("зупинено"));
        QCOMPARE(c.count("SELECT COUNT(*) FROM Agreement"), 1);
        QVERIFY(!dm3.TbAgreements->isActive());
        QVERIFY(!progress.isVisible());
        // The register dataset is open again and shows the one stored agreement.
        QVERIFY(c.dm1.QbAgreement->isActive());
        QCOMPARE(c.dm1.QbAgreement->recordCount(), 1);
    }

    // Closed while the last agreement is being imported, the import has stored everything: it
    // does not report a stop; closed during an earlier one, it does.
    void closingDuringTheLastAgreementIsNoStop_data()
    {
        // The agreements come as 101, 102, 103, 555, 104 and 105, so closing at 105 leaves nothing
        // unread. Closing at 104 leaves 105 unread and gives 5 imported.
        QTest::addColumn<QString>("closedAt");   // the agreement being posted when the window closes
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<int>("imported");
        QTest::newRow("the last one") << QStringLiteral("105") << false << 6;
        QTest::newRow("the one before") << QStringLiteral("104") << true << 5;
    }
    void closingDuringTheLastAgreementIsNoStop()
    {
        QFETCH(QString, closedAt);
        QFETCH(bool, stopped);
        QFETCH(int, imported);
        Catalog c;
        QTemporaryDir folder;
        TDM3 dm3;
        testsupport::createTablesOf(dm3.findChildren<ds::DataSet *>(), folder.path(), {dm3.TbLandUses});
        fillOldTables(folder.path());
        TGreed progress;
        ds::DataSet &invoices = *c.dm1.QbAgreement;
        const ds::DataSet::Event beforePost = invoices.beforePost;
        invoices.beforePost = [&](ds::DataSet &set) {
            if (set.fieldByName("Score_Num").asString() == closedAt)
                progress.close();
            beforePost(set);
        };
        TImportTavo1 import(c.dm1, dm3);
        const TImportTavo1::Summary summary = import.Run(folder.path(), &progress);
        // Restored so the handler's captures do not outlive this case.
        invoices.beforePost = beforePost;
        QCOMPARE(summary.stopped, stopped);
        QCOMPARE(summary.imported, imported);
        QCOMPARE(summary.text().contains("зупинено"), stopped);
        QCOMPARE(c.count("SELECT COUNT(*) FROM Agreement"), imported);
        QCOMPARE(c.count("SELECT COUNT(*) FROM Agreement WHERE Score_Num = :n", {{"n", closedAt}}), 1);
    }

    // An old code that does not fit its column (or is no code of its kind) and a negative area
    // are not cut or stored as they came: their agreement is left out, named with the reason;
    // the others come in.
    void codesThatDoNotFitLeaveTheirAgreementOut()
    {
        Catalog c;
        QTemporaryDir folder;
        TDM3 dm3;
        testsupport::createTablesOf(dm3.findChildren<ds::DataSet *>(), folder.path(), {dm3.TbLandUses});
        fillOldTables(folder.path());
        // A second backend on the same folder appends the bad rows after those of fillOldTables.
        px::ParadoxBackend old(folder.path());
        // Person 5's tax code has 15 digits, more than the 12 the column holds. Person 6's has a
        // letter in it.
        old.appendRows("People.DB", {{{"ID_People", 5}, {"Family", "Довгий"}, {"Name", "Код"}, {"TaxCode", "123456789012345"}},
                                     {{"ID_People", 6}, {"Family", "Літерний"}, {"Name", "Код"}, {"TaxCode", "12345X7890"}}});
        // A firm code of 1234.5 has a fraction, so it is no code.
        old.appendRows("Firms.DB", {{{"ID_Firm", 3}, {"Name_who", "ТОВ Завеликий"}, {"ID_Number", 1234.5}}});
        // 106 and 107 name the bad people, 108 the bad firm, and 109 the valid person 2 with
        // parcel 6 below.
        old.appendRows("Agreements.DB", {{{"ID_agreements", 7}, {"Score_num", 106}, {"Cust_Type", 0}, {"Cust_Working", 5}},
                                         {{"ID_agreements", 8}, {"Score_num", 107}, {"Cust_Type", 0}, {"Cust_Working", 6}},
                                         {{"ID_agreements", 9}, {"Score_num", 108}, {"Cust_Type", 1}, {"Customer", 3}},
                                         {{"ID_agreements", 10}, {"Score_num", 109}, {"Cust_Type", 0}, {"Cust_Working", 2}}});
        // A negative area, which must keep agreement 109 out rather than be stored.
        old.appendRows("Objects.Db", {{{"ID_Objects", 6}, {"ID_Agreements", 10}, {"LandAddress", "поле 9"}, {"LandArea", -0.25}}});

        TImportTavo1 import(c.dm1, dm3);
        const TImportTavo1::Summary summary = import.Run(folder.path(), nullptr);
        // Skipped lines come in agreement order. Each starts with the number and the reason, and
        // may go on after it.
        const QStringList expected{"рахунок № 106: ідентифікаційний код особи \"Довгий Код\": код "
                                                    "\"123456789012345\" не вміщується в поле: його довжина 15, а поле вміщує 12",
                                   "рахунок № 107: ідентифікаційний код особи \"Літерний Код\": \"12345X7890\" не є кодом",
                                   "рахунок № 108: код ЄДРПОУ фірми \"ТОВ Завеликий\"",
                                   "рахунок № 109: від'ємна площа ділянки \"поле 9\""};
        QCOMPARE(summary.skipped.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(summary.skipped.at(i).startsWith(expected.at(i)), qPrintable(summary.skipped.at(i)));
        // The six agreements of fillOldTables all come in here, 104 included, since this catalog
        // has no refusing trigger.
        QCOMPARE(summary.imported, 6);
        for (const QString &line : summary.skipped)
            QVERIFY(summary.text().contains(line));
        QCOMPARE(c.count("SELECT COUNT(*) FROM Agreement WHERE Score_Num IN ('106', '107', '108', '109')"), 0);
        // Neither the bad people nor the bad firm may be stored, whether in part, truncated or on
        // their own.
        QCOMPARE(c.count("SELECT COUNT(*) FROM People WHERE Taxcode LIKE '123456789012%' OR Taxcode LIKE '12345X%' "
                         "OR Family LIKE 'Довгий%' OR Family LIKE 'Літерний%'"), 0);
        QCOMPARE(c.count("SELECT COUNT(*) FROM Firm WHERE Name_Who = 'ТОВ Завеликий'"), 0);
        QCOMPARE(c.count("SELECT COUNT(*) FROM AgrObject WHERE Area < 0"), 0);
    }

    void refusesDamagedOrMissingTables_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated") << "truncate" << "обрізано";
        QTest::newRow("wrong header") << "header" << "не є придатною таблицею";
        QTest::newRow("missing table") << "missing" << "Works.DB";
    }

    void refusesDamagedOrMissingTables()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        Catalog c;
        QTemporaryDir folder;
        TDM3 dm3;
        // All old tables are created here, the land-use one included.
        testsupport::createTablesOf(dm3.findChildren<ds::DataSet *>(), folder.path());
        fillOldTables(folder.path());
        const QString agreements = QDir(folder.path()).filePath("Agreements.DB");
        if (damage == "missing") {
            QVERIFY(QFile::remove(QDir(folder.path()).filePath("Works.DB")));
        } else {
            QFile f(agreements);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            // Truncating drops the last 1000 bytes. The header case overwrites a single byte at
            // offset 0x39.
            if (damage == "truncate")
                bytes.chop(1000);
            else
                bytes[0x39] = char(99);
            // Emptied and rewritten from the start, so the damaged bytes replace the old file
            // whole.
            f.resize(0);
            f.seek(0);
            f.write(bytes);
        }
        const qlonglong before = c.count("SELECT COUNT(*) FROM Agreement");
        TImportTavo1 import(c.dm1, dm3);
        // Run must throw a DataSetError whose message names the damage or the missing table,
        // before anything is stored.
        try {
            import.Run(folder.path(), nullptr);
            QFAIL("a broken folder was imported");
        } catch (const ds::DataSetError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // No agreement and no person was written, and the old table is left closed.
        QCOMPARE(c.count("SELECT COUNT(*) FROM Agreement"), before);
        QCOMPARE(c.count("SELECT COUNT(*) FROM People"), 0);
        QVERIFY(!dm3.TbAgreements->isActive());
    }

private:
    // Temporary settings that every case shares; initTestCase writes numbering defaults into them.
    testsupport::TempSettings m_settings;
};

TAVO_TEST(ImportTavo1Test)
#include "ImportTavo1Test.moc"
