// The catalog and estimate data module TDM4 on both engines (TAVO_NEEDS_PGSQL).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

#include "ModuleFixture.h"
#include "TestDatabases.h"
#include "TestRegistry.h"
#include "core/FAbout.h"
#include "data/catalog/CatalogModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSetRegistry.h"
#include "db/dialect/SqlDialect.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

// The eleven tables in the order start-up creates them; creationOpensEveryDataSet compares the
// progress log to this list line by line, so the order matters as well as the names.
const QStringList kTables{QStringLiteral("Service"),      QStringLiteral("ServiceList"),    QStringLiteral("ServiceCat"),
                          QStringLiteral("ServiceParam"), QStringLiteral("ServiceTbl"),     QStringLiteral("ServiceNote"),
                          QStringLiteral("ListService"),  QStringLiteral("ListServiceLnk"), QStringLiteral("CostLnk"),
                          QStringLiteral("CostParam"),    QStringLiteral("CostValue")};

// The module's data set as reports and scripts find it.
DataSet &dm4Set(const QString &name)
{
    // Reports and scripts see the module's data sets under the "dm4." prefix, so the lookup adds
    // it to the bare data set name.
    const ds::DataSetRegistry::Entry *entry = ds::DataSetRegistry::instance().find(QStringLiteral("dm4.") + name);
    // A missing entry or an entry without a data set throws, so a test that names an unpublished
    // set fails with that name in the message.
    if (!entry || !entry->dataSet)
        throw std::runtime_error(("not published: dm4." + name).toStdString());
    return *entry->dataSet;
}

// Keys of the rows that seed() writes.
struct Seed {
    QVariant a1, a2;            // agreements: A1 with estimate sections S1 and S2, A2 with S3
    QVariant s1, s2, s3;        // estimate sections, each with 3 parameter and 3 value rows
    QVariant t1, t2;            // templates: T1 with 3 lines, T2 with 2
};

// TDM4 created as start-up creates it, on a fresh catalog, its estimate following a stand-in
// for the register's agreements (a table data set on Agreement).
class Catalog {
public:
    explicit Catalog(const QString &engine) : modules(engine), agreements(QStringLiteral("Agreements"))
    {
        modules.dm2().ExecSqlFile(modules.dm2().SqlFolder() + QStringLiteral("/Agreement.Sql"));
        agreements.setConnection(&modules.connection());
        agreements.setTable(QStringLiteral("Agreement"), QStringLiteral("ID_Agreement"));
        agreements.setIdentityField(QStringLiteral("ID_Agreement"));
        agreements.open();
        dm4 = std::make_unique<TDM4>(modules.dm2(), TDM4::NoStartup{});
        dm4->setAgreementMaster(&agreements);
        dm4->DataModuleCreate();
    }

    // Writes straight to the database, behind the data sets; call reread() before relying on what
    // they show. When `identity` names a column, the returned value is used as the new row's key
    // (seed keeps it for agreements, estimate sections and templates).
    QVariant insert(const QString &table, const QVariantMap &values, const QString &identity = {})
    {
        return modules.connection().insert(table, values, identity);
    }
    // Returns the first column of the first row as an int; the tests use it for COUNT(*) and also
    // for MAX(key).
    int count(const QString &sql, const QVariantMap &params = {})
    {
        return modules.connection().scalar(sql, params).toInt();
    }

    // Three rows in each of a section's categories, parameters, price rows and notes.
    void sectionDetails(int section)
    {
        for (int i = 1; i <= 3; ++i) {
            // Keys are unique across the seeded sections: section 10 gets 101..103, 11 gets
            // 111..113, 12 gets 121..123, in each of the four detail tables.
            const int key = section * 10 + i;
            const QVariantMap common{{QStringLiteral("ID_ServiceList"), section}, {QStringLiteral("Number"), i}};
            // The row is reset from `common` before each table, so one table's key column never
            // leaks into the next table's insert.
            QVariantMap row = common;
            row.insert(QStringLiteral("ID_ServiceCat"), key);
            insert(QStringLiteral("ServiceCat"), row);
            row = common;
            row.insert(QStringLiteral("ID_ServiceParam"), key);
            insert(QStringLiteral("ServiceParam"), row);
            row = common;
            row.insert(QStringLiteral("ID_ServiceTbl"), key);
            insert(QStringLiteral("ServiceTbl"), row);
            row = common;
            row.insert(QStringLiteral("ID_ServiceNote"), key);
            insert(QStringLiteral("ServiceNote"), row);
        }
    }

    QVariant costSection(const QVariant &agreement, int number, const QString &name)
    {
        // The section's key comes from the database, and the parameter and value rows below refer
        // to it.
        const QVariant key = insert(QStringLiteral("CostLnk"),
                                    {{QStringLiteral("ID_Agreement"), agreement}, {QStringLiteral("Number"), number},
                                     {QStringLiteral("Name"), name}},
                                    QStringLiteral("ID_CostLnk"));
        // Three parameters numbered 1..3 and three values of types 1..3 give six rows per section,
        // which is what snapshot's cost() counts.
        for (int i = 1; i <= 3; ++i) {
            insert(QStringLiteral("CostParam"), {{QStringLiteral("ID_CostLnk"), key}, {QStringLiteral("Number"), i}});
            insert(QStringLiteral("CostValue"), {{QStringLiteral("ID_CostLnk"), key}, {QStringLiteral("ID_TypeValue"), i}});
        }
        return key;
    }

    // Collections 1 and 2; in collection 1 the top section 10 with sub-sections 11 and 12, and
    // 13 under 11; sections 10, 11 and 12 with their details; agreements, estimates, templates.
    Seed seed()
    {
        Seed s;
        // Collections get fixed keys; collection 2 is given no sections, which is the case the
        // "empty collection" cascade deletes.
        insert(QStringLiteral("Service"), {{QStringLiteral("ID_Service"), 1}, {QStringLiteral("Name"), QStringLiteral("Збірник 1")}});
        insert(QStringLiteral("Service"), {{QStringLiteral("ID_Service"), 2}, {QStringLiteral("Name"), QStringLiteral("Збірник 2")}});
        // Every seeded section belongs to collection 1; `parent` goes into ID_ServiceLnk, and the
        // name carries the key.
        auto section = [&](int key, const QVariant &parent, int number) {
            insert(QStringLiteral("ServiceList"), {{QStringLiteral("ID_ServiceList"), key}, {QStringLiteral("ID_Service"), 1},
                                                   {QStringLiteral("ID_ServiceLnk"), parent}, {QStringLiteral("Number"), number},
                                                   {QStringLiteral("Name"), QStringLiteral("Розділ %1").arg(key)}});
        };
        // A null parent makes 10 the only top section, so for collection 1 TbServiceLst shows just
        // row 10.
        section(10, QVariant(), 1);
        section(11, 10, 1);
        section(12, 10, 2);
        // Section 13 sits under 11, so 11 holds a sub-section and a delete of it is refused; 13
        // gets no details.
        section(13, 11, 1);
        // Each of sections 10, 11 and 12 ends with 12 detail rows (four tables, three rows each).
        for (int key : {10, 11, 12})
            sectionDetails(key);

        // Agreement keys come from the database, so the tests compare against the returned values,
        // never against literals.
        s.a1 = insert(QStringLiteral("Agreement"), {{QStringLiteral("Cust_Name"), QStringLiteral("A1")}}, QStringLiteral("ID_Agreement"));
        s.a2 = insert(QStringLiteral("Agreement"), {{QStringLiteral("Cust_Name"), QStringLiteral("A2")}}, QStringLiteral("ID_Agreement"));
        s.s1 = costSection(s.a1, 1, QStringLiteral("S1"));
        s.s2 = costSection(s.a1, 2, QStringLiteral("S2"));
        s.s3 = costSection(s.a2, 1, QStringLiteral("S3"));

        s.t1 = insert(QStringLiteral("ListService"), {{QStringLiteral("Name"), QStringLiteral("T1")}}, QStringLiteral("ID_ListService"));
        s.t2 = insert(QStringLiteral("ListService"), {{QStringLiteral("Name"), QStringLiteral("T2")}}, QStringLiteral("ID_ListService"));
        for (int i = 1; i <= 3; ++i)
            insert(QStringLiteral("ListServiceLnk"), {{QStringLiteral("ID_ListService"), s.t1}, {QStringLiteral("Number"), i}});
        for (int i = 1; i <= 2; ++i)
            insert(QStringLiteral("ListServiceLnk"), {{QStringLiteral("ID_ListService"), s.t2}, {QStringLiteral("Number"), i}});

        // The inserts above went past the data sets, which are refreshed here before the keys are
        // returned.
        reread();
        return s;
    }

    // The data sets show rows written behind their back.
    void reread()
    {
        agreements.requery();
        for (DataSet *set : {dm4->TbService, dm4->TbServiceLnk, dm4->TsServiceLst, dm4->TbListService, dm4->TbCostLnk})
            set->requery();
    }

    // Shows the sub-sections of `parent` in TbServiceLnk.
    void showSubSections(const QVariant &parent)
    {
        // The parameter is changed while the set is closed and takes effect when it opens again.
        dm4->TbServiceLnk->close();
        dm4->TbServiceLnk->setParam(QStringLiteral("idServiceList"), parent);
        dm4->TbServiceLnk->open();
    }

    // Row counts that the cascades may change, by label.
    QVariantMap snapshot(const Seed &s)
    {
        // For a seeded section this sums to 12: three rows in each of the four detail tables.
        auto details = [&](int section) {
            int n = 0;
            for (const QString &table : {QStringLiteral("ServiceCat"), QStringLiteral("ServiceParam"),
                                         QStringLiteral("ServiceTbl"), QStringLiteral("ServiceNote")})
                n += count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID_ServiceList = :s").arg(table),
                           {{QStringLiteral("s"), section}});
            return n;
        };
        // For a seeded estimate section this sums to 6: three CostParam rows plus three CostValue
        // rows.
        auto cost = [&](const QVariant &section) {
            const QVariantMap p{{QStringLiteral("s"), section}};
            return count(QStringLiteral("SELECT COUNT(*) FROM CostParam WHERE ID_CostLnk = :s"), p)
                   + count(QStringLiteral("SELECT COUNT(*) FROM CostValue WHERE ID_CostLnk = :s"), p);
        };
        // For the seed this gives 3 for T1 and 2 for T2.
        auto lines = [&](const QVariant &t) {
            return count(QStringLiteral("SELECT COUNT(*) FROM ListServiceLnk WHERE ID_ListService = :t"),
                         {{QStringLiteral("t"), t}});
        };
        // cascades compares the whole map taken before and after a delete, so each label here is a
        // count that must stay the same unless a test row lists it as changed.
        return QVariantMap{
            {QStringLiteral("collections"), count(QStringLiteral("SELECT COUNT(*) FROM Service"))},
            {QStringLiteral("sections"), count(QStringLiteral("SELECT COUNT(*) FROM ServiceList"))},
            {QStringLiteral("details10"), details(10)},
            {QStringLiteral("details11"), details(11)},
            {QStringLiteral("details12"), details(12)},
            {QStringLiteral("agreements"), count(QStringLiteral("SELECT COUNT(*) FROM Agreement"))},
            {QStringLiteral("costSections"), count(QStringLiteral("SELECT COUNT(*) FROM CostLnk"))},
            {QStringLiteral("costS1"), cost(s.s1)},
            {QStringLiteral("costS2"), cost(s.s2)},
            {QStringLiteral("costS3"), cost(s.s3)},
            {QStringLiteral("templates"), count(QStringLiteral("SELECT COUNT(*) FROM ListService"))},
            {QStringLiteral("linesT1"), lines(s.t1)},
            {QStringLiteral("linesT2"), lines(s.t2)},
        };
    }

    // Owns the database and the module TDM4 is built on; declared first, so it is destroyed last.
    testsupport::ModuleFixture modules;
    // Stands in for the register's agreement list, and is the master of the estimate data sets.
    DataSet agreements;
    // Declared last, so it is destroyed first, while the agreements set it follows and the
    // fixture's connection still exist.
    std::unique_ptr<TDM4> dm4;
};

// Engines for the tests that build their own data rows; the other tests take their rows from
// addEngineRows.
const QList<const char *> kEngines{"sqlite", "pgsql"};

// Turns a map into "key=value" pairs joined by spaces, in the map's key order, for the failure
// message in cascades.
QString dump(const QVariantMap &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value().toString();
    return parts.join(QLatin1Char(' '));
}

}  // namespace

// Checks TDM4 on each engine: table creation and its failure, key and number assignment for new
// rows, master and detail links, and delete cascades run in one transaction.
class CatalogModuleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Start-up creates the eleven tables on a fresh catalog, reports each in order, opens every
    // data set but the one a window opens, and publishes the module's and the reports' names.
    void creationOpensEveryDataSet_data() { testsupport::addEngineRows(); }
    void creationOpensEveryDataSet()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        // The progress log is written into a temporary directory that is removed with the test.
        QTemporaryDir logDir;
        TAbout about;
        about.LogFile.setFileName(logDir.filePath(QStringLiteral("progress.log")));
        QVERIFY(about.LogFile.open(QIODevice::WriteOnly | QIODevice::Append));
        // With LogReady set, start-up writes one progress line per table into LogFile.
        about.LogReady = true;
        // Precondition: none of the module's tables exist before start-up.
        for (const QString &table : kTables)
            QVERIFY2(!modules.dm2().TableExists(table), qPrintable(table));

        // Collects the message boxes raised while it lives; an empty list means start-up raised
        // none.
        ui::MessageBoxScript boxes;
        // The constructor without NoStartup runs start-up itself, and `about` receives its
        // progress.
        TDM4 dm4(modules.dm2(), nullptr, &about);
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));

        // Flushed first, so the second QFile below reads everything the module wrote.
        about.LogFile.flush();
        QFile log(about.LogFile.fileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        // One line per created table, in kTables order; empty lines, such as the one after the
        // final newline, are skipped.
        QCOMPARE(QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), kTables);
        for (const QString &table : kTables)
            QVERIFY2(modules.dm2().TableExists(table), qPrintable(table));

        const QList<ds::DataSetRegistry::Entry> entries = ds::DataSetRegistry::instance().entries(QStringLiteral("dm4"));
        // All 18 module data sets are registered under "dm4".
        QCOMPARE(int(entries.size()), 18);
        for (const ds::DataSetRegistry::Entry &entry : entries) {
            QCOMPARE(entry.dataSet->name(), entry.name);
            // Every data set opens at start-up except TbServiceList.
            QVERIFY2(entry.dataSet->isActive() == (entry.name != QLatin1String("TbServiceList")), qPrintable(entry.name));
        }
        // Reports find the estimate sets by report name; the upper-case "FRXCOSTVALUE" shows the
        // lookup ignores case.
        QCOMPARE(ds::DataSetRegistry::instance().findReport(QStringLiteral("frxCostLnk")), dm4.TbCostLnk);
        QCOMPARE(ds::DataSetRegistry::instance().findReport(QStringLiteral("frxCostParam")), dm4.TbCostParam);
        QCOMPARE(ds::DataSetRegistry::instance().findReport(QStringLiteral("FRXCOSTVALUE")), dm4.TbCostValue);
        QCOMPARE(dm4Set(QStringLiteral("TbServiceLnk")).name(), QStringLiteral("TbServiceLnk"));

        // Opened on a catalog that has the tables, nothing is created again and nothing fails.
        TDM4 again(modules.dm2(), nullptr);
        // The second module finds all tables present, so no script runs and no box is shown.
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QVERIFY(again.TbCostValue->isActive());
    }

    // A table whose script is missing cannot open: the error box shows, the later steps are
    // skipped, and the module exists with what it opened so far.
    void creationStopsAtAFailingStep_data() { testsupport::addEngineRows(); }
    void creationStopsAtAFailingStep()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        // CostParam is the tenth table: CostLnk before it is still created, while CostParam and
        // CostValue after it are not.
        QVERIFY(QFile::remove(modules.dm2().SqlFolder() + QStringLiteral("/CostParam.Sql")));

        ui::MessageBoxScript boxes;
        TDM4 dm4(modules.dm2(), nullptr);
        // Exactly one box is shown, the error for the failing step, and start-up does not go on to
        // CostValue.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().icon, ui::Icon::Error);
        QVERIFY(dm4.TbCostLnk->isActive());
        QVERIFY(!dm4.TbCostParam->isActive());
        QVERIFY(!dm4.TbCostValue->isActive());
        QVERIFY(!modules.dm2().TableExists(QStringLiteral("CostValue")));
    }

    // A new catalog row gets the greatest key plus one (1 in an empty table), whatever key was
    // typed; a row that is edited keeps its key.
    void catalogKeys_data()
    {
        // One row per engine and data set; TbServiceLst and TbServiceLnk both number ServiceList
        // rows, each through its own data set.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            auto row = [&](const char *set, const char *table, const char *key) {
                QTest::addRow("%s %s", engine, set) << e << QString::fromLatin1(set) << QString::fromLatin1(table)
                                                    << QString::fromLatin1(key);
            };
            row("TbService", "Service", "ID_Service");
            row("TbServiceLst", "ServiceList", "ID_ServiceList");
            row("TbServiceLnk", "ServiceList", "ID_ServiceList");
            row("TbSrvCat", "ServiceCat", "ID_ServiceCat");
            row("TbSrvParam", "ServiceParam", "ID_ServiceParam");
            row("TbSrvTable", "ServiceTbl", "ID_ServiceTbl");
            row("TbSrvNote", "ServiceNote", "ID_ServiceNote");
        }
    }
    void catalogKeys()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, dataSet);
        QFETCH(QString, table);
        QFETCH(QString, key);
        Catalog c(engine);
        // A collection for the top sections, and for the section details a sub-section of the
        // parameter's section 0 (rows of another table than the one numbered).
        if (table != QLatin1String("Service"))
            c.insert(QStringLiteral("Service"), {{QStringLiteral("ID_Service"), 1}});
        // Detail tables need a section to belong to, so section 900 is written with parent 0; it
        // lives in a different table from the one being numbered, so it does not affect the keys
        // under test.
        if (table != QLatin1String("Service") && table != QLatin1String("ServiceList"))
            c.insert(QStringLiteral("ServiceList"), {{QStringLiteral("ID_ServiceList"), 900},
                                                     {QStringLiteral("ID_Service"), 1},
                                                     {QStringLiteral("ID_ServiceLnk"), 0}});
        c.reread();
        DataSet &set = dm4Set(dataSet);
        // Counts the rows in the table under test that hold a given key.
        const QString keyIs = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :k").arg(table, key);

        // Empty table: the typed 77 is replaced by 1 when the row is posted, and no row with key
        // 77 reaches the database.
        set.append();
        set[key].setValue(77);
        set.post();
        QCOMPARE(set[key].asInteger(), 1);
        QCOMPARE(c.count(keyIs, {{QStringLiteral("k"), 1}}), 1);
        QCOMPARE(c.count(keyIs, {{QStringLiteral("k"), 77}}), 0);

        // Keys 5 and 41 are written behind the data set; the next append then gets 41 + 1 = 42,
        // and the typed 3 is ignored.
        c.insert(table, {{key, 5}});
        c.insert(table, {{key, 41}});
        set.append();
        set[key].setValue(3);
        set.post();
        QCOMPARE(set[key].asInteger(), 42);
        QCOMPARE(c.count(keyIs, {{QStringLiteral("k"), 42}}), 1);

        // An edit must not renumber the row: the key stays 42 and MAX stays 42, so no new key was
        // taken.
        set.edit();
        set[QStringLiteral("Created")].setValue(QDateTime(QDate(2009, 3, 15), QTime(10, 0)));
        set.post();
        QCOMPARE(set[key].asInteger(), 42);
        QCOMPARE(c.count(QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table)), 42);
        QCOMPARE(c.count(keyIs, {{QStringLiteral("k"), 42}}), 1);
    }

    // A new sub-section belongs to the parameter's section and the current collection, of the
    // kind "sum for the section"; a new note has calculation and value kind 0.
    void newRowDefaults_data() { testsupport::addEngineRows(); }
    void newRowDefaults()
    {
        TAVO_ENGINE_TEST(engine);
        Catalog c(engine);
        // Two collections, and the cursor is then put on 3, so the new sub-section must take the
        // current collection rather than the first one.
        c.insert(QStringLiteral("Service"), {{QStringLiteral("ID_Service"), 1}});
        c.insert(QStringLiteral("Service"), {{QStringLiteral("ID_Service"), 3}});
        c.reread();
        DataSet &collections = *c.dm4->TbService;
        QVERIFY(collections.locate(QStringLiteral("ID_Service"), 3));
        // The new sub-section's parent comes from this parameter, and section 12 needs no row of
        // its own for that.
        c.showSubSections(12);

        DataSet &sub = *c.dm4->TbServiceLnk;
        sub.append();
        QCOMPARE(sub[QStringLiteral("ID_ServiceLnk")].value().toInt(), 12);
        QCOMPARE(sub[QStringLiteral("ID_Service")].value().toInt(), 3);
        QCOMPARE(sub[QStringLiteral("ID_ServiceType")].value().toInt(), 0);
        // The kind is a stored 0, not a null that merely reads as 0.
        QVERIFY(!sub[QStringLiteral("ID_ServiceType")].isNull());
        sub[QStringLiteral("Name")].setValue(QStringLiteral("Підрозділ"));
        sub.post();
        // ServiceList is empty here, so the posted sub-section gets key 1 by the greatest-plus-one
        // rule.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM ServiceList WHERE ID_ServiceLnk = 12 AND ID_Service = 3 "
                                        "AND ID_ServiceType = 0 AND ID_ServiceList = 1")),
                 1);
        // The new row is the only sub-section of 12 shown.
        QCOMPARE(sub.recordCount(), 1);

        // TbSrvNote follows the current sub-section, which is the row just posted, key 1.
        DataSet &notes = *c.dm4->TbSrvNote;
        notes.append();
        QCOMPARE(notes[QStringLiteral("ID_TypeCalc")].value(), QVariant(0));
        QCOMPARE(notes[QStringLiteral("ID_TypeValue")].value(), QVariant(0));
        // The note belongs to the current sub-section.
        QCOMPARE(notes[QStringLiteral("ID_ServiceList")].asInteger(), 1);
        // The note is cancelled, so it is never written.
        notes.cancel();
    }

    // A price row is numbered after the row the user stands on, not after the last one.
    void priceRowNumber_data()
    {
        // `current` is a zero-based record number: in "second of five", recNo 1 is the row
        // numbered 2 and the new row gets 3; in "last of five", recNo 4 is row 5 and the new row
        // gets 6.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("rows");       // the section's rows, numbered 1..rows
        QTest::addColumn<int>("current");    // the row the user stands on
        QTest::addColumn<int>("expected");
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s no rows", engine) << e << 0 << 0 << 1;
            QTest::addRow("%s second of five", engine) << e << 5 << 1 << 3;
            QTest::addRow("%s last of five", engine) << e << 5 << 4 << 6;
        }
    }
    void priceRowNumber()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(int, rows);
        QFETCH(int, current);
        QFETCH(int, expected);
        Catalog c(engine);
        // Prices are entered under section 900 with parent 0.
        c.insert(QStringLiteral("ServiceList"), {{QStringLiteral("ID_ServiceList"), 900}, {QStringLiteral("ID_ServiceLnk"), 0}});
        // Another section's rows do not count.
        c.insert(QStringLiteral("ServiceTbl"), {{QStringLiteral("ID_ServiceTbl"), 100}, {QStringLiteral("ID_ServiceList"), 901},
                                                {QStringLiteral("Number"), 50}});
        // Rows numbered 1..rows, with keys equal to their numbers.
        for (int i = 1; i <= rows; ++i)
            c.insert(QStringLiteral("ServiceTbl"), {{QStringLiteral("ID_ServiceTbl"), i}, {QStringLiteral("ID_ServiceList"), 900},
                                                    {QStringLiteral("Number"), i}});
        c.reread();
        DataSet &prices = *c.dm4->TbSrvTable;
        // TbSrvTable shows only section 900's rows; the row of section 901 numbered 50 is not
        // included.
        QCOMPARE(prices.recordCount(), rows);
        // With no rows there is nowhere to stand, so the cursor is not moved.
        if (rows > 0)
            prices.setRecNo(current);

        prices.append();
        QCOMPARE(prices[QStringLiteral("Number")].asInteger(), expected);
        prices.post();
        // A number inside the existing range is used twice: in "second of five", the old 3 and the
        // new 3 give 2 rows; when the new row is 6 or the only row, the count is 1.
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM ServiceTbl WHERE ID_ServiceList = 900 AND Number = :n"),
                         {{QStringLiteral("n"), expected}}),
                 expected <= rows ? 2 : 1);
        QCOMPARE(prices.recordCount(), rows + 1);
    }

    // A new estimate section is numbered after the agreement's highest number, wherever the
    // cursor stood; other agreements' sections do not count.
    void estimateSectionNumber_data()
    {
        // Each case expects the highest number of this agreement plus one: 1, 2 and 5 give 6 on
        // the first and on the last row, a null number among 1 and 5 still gives 6, and no
        // sections give 1.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariantList>("numbers");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expected");
        const QVariantList gap{1, 2, 5};
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s no sections", engine) << e << QVariantList{} << 0 << 1;
            QTest::addRow("%s 1 2 5, on the first", engine) << e << gap << 0 << 6;
            QTest::addRow("%s 1 2 5, on the last", engine) << e << gap << 2 << 6;
            QTest::addRow("%s one without a number", engine) << e << QVariantList{1, QVariant(), 5} << 1 << 6;
        }
    }
    void estimateSectionNumber()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QVariantList, numbers);
        QFETCH(int, current);
        QFETCH(int, expected);
        Catalog c(engine);
        const QVariant mine = c.insert(QStringLiteral("Agreement"), {{QStringLiteral("Cust_Name"), QStringLiteral("A1")}},
                                       QStringLiteral("ID_Agreement"));
        const QVariant other = c.insert(QStringLiteral("Agreement"), {{QStringLiteral("Cust_Name"), QStringLiteral("A2")}},
                                        QStringLiteral("ID_Agreement"));
        // The other agreement's number 9 is higher than any of this one's and must not count.
        c.insert(QStringLiteral("CostLnk"), {{QStringLiteral("ID_Agreement"), other}, {QStringLiteral("Number"), 9}});
        for (const QVariant &n : numbers)
            c.insert(QStringLiteral("CostLnk"), {{QStringLiteral("ID_Agreement"), mine}, {QStringLiteral("Number"), n}});
        c.reread();
        QVERIFY(c.agreements.locate(QStringLiteral("ID_Agreement"), mine));
        DataSet &sections = *c.dm4->TbCostLnk;
        QCOMPARE(sections.recordCount(), int(numbers.size()));
        if (!numbers.isEmpty())
            sections.setRecNo(current);

        sections.append();
        QCOMPARE(sections[QStringLiteral("Number")].asInteger(), expected);
        // The new section takes the agreement from the master's current row.
        QCOMPARE(sections[QStringLiteral("ID_Agreement")].value().toLongLong(), mine.toLongLong());
        sections.post();
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM CostLnk WHERE ID_Agreement = :a AND Number = :n"),
                         {{QStringLiteral("a"), mine}, {QStringLiteral("n"), expected}}),
                 1);
        // The new section is current, with the key the database gave it.
        QCOMPARE(sections[QStringLiteral("Number")].asInteger(), expected);
        // The key is assigned by the database when the row is posted.
        QVERIFY(!sections[QStringLiteral("ID_CostLnk")].isNull());
    }

    // A new template line takes the collection of the line the user stands on and the next
    // number within its template.
    void templateLine_data()
    {
        // In "after seven lines", recNo 2 is the third line, number 3 of collection 5, so the new
        // line takes collection 5; its number 8 follows all seven lines, although the cursor
        // stands on the third.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariantList>("collections");   // ID_Service of the lines numbered 1..n
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expectedService");
        QTest::addColumn<int>("expectedNumber");
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s first line", engine) << e << QVariantList{} << 0 << 1 << 1;
            QTest::addRow("%s after seven lines", engine) << e << QVariantList{4, 4, 5, 6, 6, 7, 7} << 2 << 5 << 8;
        }
    }
    void templateLine()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QVariantList, collections);
        QFETCH(int, current);
        QFETCH(int, expectedService);
        QFETCH(int, expectedNumber);
        Catalog c(engine);
        // A template with a line numbered 20 of collection 9, which must affect neither the number
        // nor the collection.
        const QVariant other = c.insert(QStringLiteral("ListService"), {{QStringLiteral("Name"), QStringLiteral("T0")}},
                                        QStringLiteral("ID_ListService"));
        c.insert(QStringLiteral("ListServiceLnk"), {{QStringLiteral("ID_ListService"), other}, {QStringLiteral("Number"), 20},
                                                    {QStringLiteral("ID_Service"), 9}});
        const QVariant mine = c.insert(QStringLiteral("ListService"), {{QStringLiteral("Name"), QStringLiteral("T1")}},
                                       QStringLiteral("ID_ListService"));
        for (int i = 0; i < collections.size(); ++i)
            c.insert(QStringLiteral("ListServiceLnk"), {{QStringLiteral("ID_ListService"), mine},
                                                        {QStringLiteral("Number"), i + 1},
                                                        {QStringLiteral("ID_Service"), collections[i]}});
        c.reread();
        // TbListServiceLnk shows the lines of the current template.
        QVERIFY(c.dm4->TbListService->locate(QStringLiteral("ID_ListService"), mine));
        DataSet &lines = *c.dm4->TbListServiceLnk;
        QCOMPARE(lines.recordCount(), int(collections.size()));
        if (!collections.isEmpty())
            lines.setRecNo(current);

        lines.append();
        QCOMPARE(lines[QStringLiteral("ID_Service")].asInteger(), expectedService);
        QCOMPARE(lines[QStringLiteral("Number")].asInteger(), expectedNumber);
        QCOMPARE(lines[QStringLiteral("ID_ListService")].value().toLongLong(), mine.toLongLong());
        lines.post();
        QCOMPARE(c.count(QStringLiteral("SELECT COUNT(*) FROM ListServiceLnk WHERE ID_ListService = :t AND Number = :n "
                                        "AND ID_Service = :s"),
                         {{QStringLiteral("t"), mine}, {QStringLiteral("n"), expectedNumber},
                          {QStringLiteral("s"), expectedService}}),
                 1);
    }

    // The estimate follows the register's agreement, its parameters and values follow the
    // section; the top sections are the current collection's rows without a parent; the section
    // details follow their section in both cursors.
    void dataSetsFollowTheirMasters_data() { testsupport::addEngineRows(); }
    void dataSetsFollowTheirMasters()
    {
        TAVO_ENGINE_TEST(engine);
        Catalog c(engine);
        const Seed s = c.seed();
        TDM4 &dm = *c.dm4;

        // Walks the set from first to eof, so it also moves that set's cursor, and the detail sets
        // follow the new position.
        auto keys = [](DataSet &set, const QString &field) {
            QVariantList out;
            for (set.first(); !set.eof(); set.next())
                out << set[field].value().toLongLong();
            return out;
        };
        QVERIFY(c.agreements.locate(QStringLiteral("ID_Agreement"), s.a1));
        // Agreement A1 shows its two sections, in the order S1, S2.
        QCOMPARE(keys(*dm.TbCostLnk, QStringLiteral("ID_CostLnk")), (QVariantList{s.s1.toLongLong(), s.s2.toLongLong()}));
        QVERIFY(dm.TbCostLnk->locate(QStringLiteral("ID_CostLnk"), s.s2));
        // QVariantList(3, key) is three copies of the key: three rows, all of section S2.
        QCOMPARE(keys(*dm.TbCostParam, QStringLiteral("ID_CostLnk")), QVariantList(3, s.s2.toLongLong()));
        QCOMPARE(keys(*dm.TbCostValue, QStringLiteral("ID_CostLnk")), QVariantList(3, s.s2.toLongLong()));
        QVERIFY(c.agreements.locate(QStringLiteral("ID_Agreement"), s.a2));
        QCOMPARE(keys(*dm.TbCostLnk, QStringLiteral("ID_CostLnk")), QVariantList{s.s3.toLongLong()});
        QCOMPARE(keys(*dm.TbCostParam, QStringLiteral("ID_CostLnk")), QVariantList(3, s.s3.toLongLong()));
        // An appended section takes the current agreement's key; the row is cancelled, so the seed
        // is unchanged.
        dm.TbCostLnk->append();
        QCOMPARE(dm.TbCostLnk->fieldByName(QStringLiteral("ID_Agreement")).value().toLongLong(), s.a2.toLongLong());
        dm.TbCostLnk->cancel();

        QVERIFY(dm.TbService->locate(QStringLiteral("ID_Service"), 1));
        // Of collection 1's four sections only 10 has no parent, so it is the only top section.
        QCOMPARE(keys(*dm.TbServiceLst, QStringLiteral("ID_ServiceList")), QVariantList{10});
        QVERIFY(dm.TbService->locate(QStringLiteral("ID_Service"), 2));
        // Collection 2 has no sections.
        QVERIFY(dm.TbServiceLst->isEmpty());

        c.showSubSections(10);
        // Sub-sections of 10 are 11 and 12; 13, one level lower, is not shown.
        QCOMPARE(keys(*dm.TbServiceLnk, QStringLiteral("ID_ServiceList")), (QVariantList{11, 12}));
        QVERIFY(dm.TbServiceLnk->locate(QStringLiteral("ID_ServiceList"), 12));
        for (DataSet *detail : {dm.TbSrvCat, dm.TbSrvParam, dm.TbSrvTable, dm.TbSrvNote})
            QCOMPARE(keys(*detail, QStringLiteral("ID_ServiceList")), QVariantList(3, 12));
        // TsServiceLst holds all four seeded sections.
        QCOMPARE(dm.TsServiceLst->recordCount(), 4);
        QVERIFY(dm.TsServiceLst->locate(QStringLiteral("ID_ServiceList"), 11));
        // The Ts detail sets follow TsServiceLst's cursor, on 11, while the Tb details stay on
        // TbServiceLnk's 12.
        for (DataSet *detail : {dm.TsSrvCat, dm.TsSrvParam, dm.TsSrvTable, dm.TsSrvNote})
            QCOMPARE(keys(*detail, QStringLiteral("ID_ServiceList")), QVariantList(3, 11));
    }

    // Created after the business module, the estimate follows the register's agreement.
    void estimateFollowsTheRegister_data() { testsupport::addEngineRows(); }
    void estimateFollowsTheRegister()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::ModuleFixture modules(engine);
        modules.dm2().ExecSqlFile(modules.dm2().SqlFolder() + QStringLiteral("/Agreement.Sql"));
        db::Connection &c = modules.connection();
        const QVariant a1 = c.insert(QStringLiteral("Agreement"), {{QStringLiteral("Score_Num"), QStringLiteral("1")}},
                                     QStringLiteral("ID_Agreement"));
        const QVariant a2 = c.insert(QStringLiteral("Agreement"), {{QStringLiteral("Score_Num"), QStringLiteral("2")}},
                                     QStringLiteral("ID_Agreement"));
        // The business module is built with NoStartup, and only its agreement query is opened, by
        // hand.
        TDM1 dm1(modules.dm2(), TDM1::NoStartup{});
        dm1.QbAgreement->open();

        TDM4 dm4(modules.dm2(), &dm1);
        QCOMPARE(dm4.TbCostLnk->master(), dm1.QbAgreement);
        for (int n = 1; n <= 2; ++n)
            c.insert(QStringLiteral("CostLnk"), {{QStringLiteral("ID_Agreement"), a2}, {QStringLiteral("Number"), n}});
        // The sections were inserted behind the data set, so it is refreshed before the master is
        // moved.
        dm4.TbCostLnk->requery();
        QVERIFY(dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), a2));
        QCOMPARE(dm4.TbCostLnk->recordCount(), 2);
        QVERIFY(dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), a1));
        QVERIFY(dm4.TbCostLnk->isEmpty());
    }

    // Deleting a sub-section, an estimate section or a template deletes its dependent rows
    // first, in one transaction with the row itself: a failure on the way leaves every row in
    // place, and the data sets show the database again. Price rows go alone. A collection that
    // holds sections and a section that holds sub-sections are refused by the module ("module"),
    // so that nothing is left pointing at a deleted row.
    void cascades_data()
    {
        // `changed` holds the snapshot labels whose counts differ afterwards; any other label must
        // keep its value from before the delete.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("target");      // what is deleted
        QTest::addColumn<QString>("failing");     // a detail whose n-th delete fails; empty: none
        QTest::addColumn<int>("failAt");
        QTest::addColumn<QVariantMap>("changed"); // counts that differ afterwards
        QTest::addColumn<QStringList>("showing"); // data sets that show 3 rows after a failure
        const QStringList none;
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            // Adds one row per case and engine, named by the engine and the case.
            auto row = [&](const char *name, const char *target, const char *failing, int failAt, const QVariantMap &changed,
                           const QStringList &showing) {
                QTest::addRow("%s %s", engine, name) << e << QString::fromLatin1(target) << QString::fromLatin1(failing)
                                                     << failAt << changed << showing;
            };
            // Sub-section 12 has no sub-sections: sections go from 4 to 3, and its 12 detail rows
            // go to 0.
            row("sub-section", "TbServiceLnk", "", 0,
                {{QStringLiteral("sections"), 3}, {QStringLiteral("details12"), 0}}, none);
            // "TbServiceLnk11" targets section 11, which holds section 13, so the module refuses
            // the delete and no count changes.
            row("sub-section with sub-sections", "TbServiceLnk11", "module", 0, {}, none);
            // The failure rolls everything back: each of the four detail sets shows its three rows
            // again.
            row("sub-section, third note fails", "TbServiceLnk", "TbSrvNote", 3, {},
                {QStringLiteral("TbSrvCat"), QStringLiteral("TbSrvParam"), QStringLiteral("TbSrvTable"),
                 QStringLiteral("TbSrvNote")});
            // S1 goes: estimate sections go from 3 to 2, and S1's six parameter and value rows go
            // to 0.
            row("estimate section", "TbCostLnk", "", 0,
                {{QStringLiteral("costSections"), 2}, {QStringLiteral("costS1"), 0}}, none);
            row("estimate section, third value fails", "TbCostLnk", "TbCostValue", 3, {},
                {QStringLiteral("TbCostParam"), QStringLiteral("TbCostValue")});
            // T1 goes: templates go from 2 to 1, and T1's three lines go to 0.
            row("template", "TbListService", "", 0, {{QStringLiteral("templates"), 1}, {QStringLiteral("linesT1"), 0}}, none);
            row("template, third line fails", "TbListService", "TbListServiceLnk", 3, {},
                {QStringLiteral("TbListServiceLnk")});
            // Removing A1 removes S1 and S2 through the estimate: sections go from 3 to 1, leaving
            // only S3.
            row("agreement with two sections", "Agreement", "", 0,
                {{QStringLiteral("agreements"), 1}, {QStringLiteral("costSections"), 1}, {QStringLiteral("costS1"), 0},
                 {QStringLiteral("costS2"), 0}},
                none);
            // S1's three values are delete calls 1..3 and S2's are 4..6, so call 6 is the third
            // value of the second section; the rollback then restores S1 as well.
            row("agreement, a value of its second section fails", "Agreement", "TbCostValue", 6, {},
                {QStringLiteral("TbCostParam"), QStringLiteral("TbCostValue")});
            row("collection with sections", "TbService", "module", 0, {}, none);
            row("top section with sub-sections", "TbServiceLst", "module", 0, {}, none);
            // Collection 2 holds no sections, so it may go: collections go from 2 to 1.
            row("empty collection", "TbService2", "", 0, {{QStringLiteral("collections"), 1}}, none);
            // A price row goes alone: section 11's detail count drops from 12 to 11.
            row("price row", "TbSrvTable", "", 0, {{QStringLiteral("details11"), 11}}, none);
        }
    }
    void cascades()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, target);
        QFETCH(QString, failing);
        QFETCH(int, failAt);
        QFETCH(QVariantMap, changed);
        QFETCH(QStringList, showing);
        Catalog c(engine);
        const Seed s = c.seed();
        TDM4 &dm = *c.dm4;
        // Stands in for the register's agreement delete, which goes through the estimate.
        c.agreements.beforeDelete = [&dm](DataSet &) {
            while (!dm.TbCostLnk->isEmpty()) {
                dm.TbCostLnk->first();
                dm.TbCostLnk->remove();
            }
        };

        DataSet *doomed = nullptr;
        // Checked before the general TbService branch below, since "TbServiceLnk" also starts with
        // "TbService".
        if (target.startsWith(QLatin1String("TbServiceLnk"))) {
            c.showSubSections(10);
            // The "11" suffix targets section 11, which has a sub-section; any other TbServiceLnk
            // target deletes 12.
            QVERIFY(dm.TbServiceLnk->locate(QStringLiteral("ID_ServiceList"), target.endsWith(QLatin1String("11")) ? 11 : 12));
            doomed = dm.TbServiceLnk;
        } else if (target == QLatin1String("TbCostLnk")) {
            QVERIFY(c.agreements.locate(QStringLiteral("ID_Agreement"), s.a1));
            QVERIFY(dm.TbCostLnk->locate(QStringLiteral("ID_CostLnk"), s.s1));
            doomed = dm.TbCostLnk;
        } else if (target == QLatin1String("TbListService")) {
            QVERIFY(dm.TbListService->locate(QStringLiteral("ID_ListService"), s.t1));
            doomed = dm.TbListService;
        } else if (target == QLatin1String("Agreement")) {
            QVERIFY(c.agreements.locate(QStringLiteral("ID_Agreement"), s.a1));
            doomed = &c.agreements;
        } else if (target.startsWith(QLatin1String("TbService")) && !target.startsWith(QLatin1String("TbServiceLst"))) {
            // The "2" suffix targets the empty collection; otherwise collection 1, which holds
            // sections.
            QVERIFY(dm.TbService->locate(QStringLiteral("ID_Service"), target.endsWith(QLatin1Char('2')) ? 2 : 1));
            doomed = dm.TbService;
        } else if (target == QLatin1String("TbServiceLst")) {
            QVERIFY(dm.TbService->locate(QStringLiteral("ID_Service"), 1));
            QVERIFY(dm.TbServiceLst->locate(QStringLiteral("ID_ServiceList"), 10));
            doomed = dm.TbServiceLst;
        } else if (target == QLatin1String("TbSrvTable")) {
            c.showSubSections(10);
            QVERIFY(dm.TbServiceLnk->locate(QStringLiteral("ID_ServiceList"), 11));
            // The first price row of section 11.
            dm.TbSrvTable->first();
            doomed = dm.TbSrvTable;
        }
        // A target that matches no branch fails here.
        QVERIFY(doomed);

        int calls = 0;
        // The hook is installed only on a real data set; with "module" the refusal comes from the
        // module, and with an empty name nothing fails.
        if (!failing.isEmpty() && failing != QLatin1String("module"))
            dm4Set(failing).beforeDelete = [&calls, failAt](DataSet &) {
                // Calls before failAt let their rows be deleted, so the rollback must undo real
                // deletes, not just a first refused one.
                if (++calls == failAt)
                    throw std::runtime_error("refused");
            };

        // Counts taken straight from the database, not from the data sets.
        const QVariantMap before = c.snapshot(s);
        bool threw = false;
        try {
            doomed->remove();
        } catch (const std::exception &) {
            threw = true;
        }
        // A throw is expected exactly when `failing` is set, and a refusal with "module" also
        // counts.
        QCOMPARE(threw, !failing.isEmpty());
        // The hook ran exactly failAt times: after the failure no further delete on that set was
        // attempted.
        if (threw && failing != QLatin1String("module"))
            QCOMPARE(calls, failAt);

        // Expected counts are the earlier ones with the case's changes laid over them; an empty
        // `changed` means nothing may differ.
        QVariantMap expected = before;
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            expected.insert(it.key(), it.value());
        const QVariantMap after = c.snapshot(s);
        // The maps are compared whole, so a count that changes without being listed also fails,
        // and both maps are printed.
        QVERIFY2(after == expected, qPrintable(QStringLiteral("after: %1\nexpected: %2").arg(dump(after), dump(expected))));
        // After a rolled-back failure these data sets show their three rows again.
        for (const QString &name : showing)
            QVERIFY2(dm4Set(name).recordCount() == 3, qPrintable(name));
    }
};

TAVO_TEST(CatalogModuleTest)
#include "CatalogModuleTest.moc"
