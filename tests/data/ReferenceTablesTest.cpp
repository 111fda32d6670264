// The reference tables of TDM2 with their events on both engines (TAVO_NEEDS_PGSQL).
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include "TestDatabases.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSetRegistry.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

// The module without its start-up, on a fresh database of one engine.
class Module {
public:
    // dm is declared after m_db and m_work, so the database and the working folder exist before
    // TDM2 is built, and dm is destroyed first. The body opens the module's connection on the
    // fresh database and points WorkDir at the private working folder, where scriptPath looks for
    // creation scripts.
    explicit Module(const QString &engine) : m_db(engine), dm(TDM2::NoStartup{})
    {
        dm.connection().open(m_db.params());
        dm.WorkDir = m_work.path();
    }

    db::Connection &c() { return dm.connection(); }
    db::ConnectParams params() const { return m_db.params(); }

    QString scriptPath(const QString &table)
    {
        // Each engine reads its own scripts from its dialect's folder. For example, table Country
        // resolves to Sql/<scriptFolder>/Country.Sql under the working folder.
        return QDir(m_work.path()).filePath(QStringLiteral("Sql/%1/%2.Sql").arg(c().dialect().scriptFolder(), table));
    }

    // Creates the tables from the working folder's creation scripts; with `empty`, takes their
    // seed rows out again so a test sees only its own. Answers what went wrong, or an empty text.
    QString createTables(const QStringList &tables, bool empty = true)
    {
        // Tables are created in list order and the loop stops at the first failure. Tables created
        // before that failure stay in the database.
        for (const QString &table : tables) {
            QFile file(scriptPath(table));
            // A missing script is reported with the full path that was tried, so the failure
            // message shows which folder was searched.
            if (!file.open(QIODevice::ReadOnly))
                return QStringLiteral("no creation script ") + file.fileName();
            try {
                // The whole script file runs as one UTF-8 text. This lets a script carry several
                // statements, such as the table, its indexes and its seed rows.
                c().execScript(QString::fromUtf8(file.readAll()));
                // With empty set, a test sees only the rows it inserts itself. everyTableOpens
                // passes false because it relies on the seed rows, such as country 804.
                if (empty)
                    c().exec(QStringLiteral("DELETE FROM ") + table);
            } catch (const db::DbError &e) {
                // Only db::DbError is turned into a message, prefixed with the table name; other
                // exceptions propagate to the test.
                return table + QStringLiteral(": ") + e.message();
            }
        }
        // An empty text means every listed table was created; callers test isEmpty.
        return {};
    }

    void exec(const QString &sql, const QVariantMap &params = {}) { c().exec(sql, params); }
    // Reads the first column of the first row as an int. It serves COUNT(*), MAX and plain column
    // reads alike, and a NULL or missing row gives 0.
    int count(const QString &sql, const QVariantMap &params = {}) { return c().scalar(sql, params).toInt(); }

private:
    // Owns the per-test database whose parameters both the module and any extra connection open.
    testsupport::TestDatabase m_db;
    testsupport::WorkDir m_work;

public:
    // Public so tests reach the module's data sets directly, besides looking them up in the
    // registry.
    TDM2 dm;
};

// The do/while(false) makes the macro one statement. QVERIFY2 returns from the enclosing function
// on failure, so the macro has to be used in the test slot itself.
#define CREATE_TABLES(module, ...)                                                             \
    do {                                                                                       \
        const QString failure = (module).createTables({__VA_ARGS__});                          \
        QVERIFY2(failure.isEmpty(), qPrintable(failure));                                      \
    } while (false)

// The module's data set as reports and scripts find it.
DataSet &dm2Set(const QString &name)
{
    // The registry holds the data sets the most recently built TDM2 published under "dm2.". A
    // missing name, or an entry without a data set, throws instead of yielding a null reference.
    const ds::DataSetRegistry::Entry *entry = ds::DataSetRegistry::instance().find(QStringLiteral("dm2.") + name);
    if (!entry || !entry->dataSet)
        throw std::runtime_error(("not published: dm2." + name).toStdString());
    return *entry->dataSet;
}

// Data functions that build their rows by hand add one row per engine listed here.
const QList<const char *> kEngines{"sqlite", "pgsql"};

}  // namespace

class ReferenceTablesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new row takes the table's greatest key plus one, whatever key was typed; an edited row
    // keeps its key.
    void keyNumbering_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("dataSet");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("rows");      // statements giving the table keys 5 and 41
        QTest::addColumn<QStringList>("open");      // data sets to open, masters first
        QTest::addColumn<QVariantMap>("typed");
        // Shared master rows, area 5 and region 123 inside it, for the rows that need an
        // administrative parent.
        const QString area = QStringLiteral("INSERT INTO Area (ID_Area, Name) VALUES (5, 'Вінницька')");
        const QString region = QStringLiteral("INSERT INTO Region (ID_Area, ID_Region, Name) VALUES (5, 123, 'Барський')");
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            // Row builder for a set over a single table: it seeds keys 5 and 41 with names and
            // opens only that set.
            auto simple = [&](const char *set, const char *table, const char *key, QVariantMap typed) {
                QTest::addRow("%s %s", engine, set)
                    << e << QString::fromLatin1(set) << QString::fromLatin1(key) << QStringList{QString::fromLatin1(table)}
                    << QStringList{QStringLiteral("INSERT INTO %1 (%2, Name) VALUES (5, 'п''ять'), (41, 'сорок один')")
                                       .arg(QString::fromLatin1(table), QString::fromLatin1(key))}
                    << QStringList{QString::fromLatin1(set)} << typed;
            };
            // Most simple sets need only a name to post.
            const QVariantMap name{{QStringLiteral("Name"), QStringLiteral("Україна")}};
            simple("TbCountry", "Country", "ID_Country", name);
            simple("TbTypeStatus", "TypeStatus", "ID_TypeStatus", name);
            simple("TbTypeAgrState", "TypeAgrState", "ID_TypeAgrState", name);
            simple("TbTypeWork", "TypeWork", "ID_TypeWork", name);
            // The parameter kind also needs its value kind filled before it can post.
            simple("TbTypeParameter", "TypeParameter", "ID_TypeParameter",
                   {{QStringLiteral("Name"), QStringLiteral("Площа")}, {QStringLiteral("ID_TypeValue"), 9}});
            // Advice is numbered by ID_Code. The typed ID_Advice 300 is a separate column and
            // stays as typed, while ID_Code is expected to come out as 41 + 1 = 42. The area and
            // region sets open first as masters.
            QTest::addRow("%s TbAdvice", engine)
                << e << QStringLiteral("TbAdvice") << QStringLiteral("ID_Code")
                << QStringList{QStringLiteral("Area"), QStringLiteral("Region"), QStringLiteral("Advice")}
                << QStringList{area, region,
                               QStringLiteral("INSERT INTO Advice (ID_Code, ID_Area, ID_Region, ID_Advice, Name) VALUES "
                                              "(5, 5, 123, 100, 'Перша'), (41, 5, 123, 200, 'Друга')")}
                << QStringList{QStringLiteral("TbArea"), QStringLiteral("TbRegion"), QStringLiteral("TbAdvice")}
                << QVariantMap{{QStringLiteral("ID_Advice"), 300}, {QStringLiteral("Name"), QStringLiteral("Нова рада")}};
            // Place rows hang under the council whose ID_Code is 60. Their own ID_Code keys 5 and
            // 41 are the ones numbered; the typed ID_Place 105 is an ordinary column.
            QTest::addRow("%s TbPlace", engine)
                << e << QStringLiteral("TbPlace") << QStringLiteral("ID_Code")
                << QStringList{QStringLiteral("Area"), QStringLiteral("Region"), QStringLiteral("Advice"), QStringLiteral("Place")}
                << QStringList{area, region,
                               QStringLiteral("INSERT INTO Advice (ID_Code, ID_Area, ID_Region, ID_Advice, Name) VALUES "
                                              "(60, 5, 123, 100, 'Рада')"),
                               QStringLiteral("INSERT INTO Place (ID_Code, ID_Area, ID_Region, ID_Advice, ID_Place, Name) VALUES "
                                              "(5, 5, 123, 60, 101, 'Перше'), (41, 5, 123, 60, 102, 'Друге')")}
                << QStringList{QStringLiteral("TbArea"), QStringLiteral("TbRegion"), QStringLiteral("TbAdvice"), QStringLiteral("TbPlace")}
                << QVariantMap{{QStringLiteral("ID_Area"), 5}, {QStringLiteral("ID_Region"), 123},
                               {QStringLiteral("ID_Place"), 105}, {QStringLiteral("Name"), QStringLiteral("Нове")}};
        }
    }
    // Each row creates its tables empty, seeds keys 5 and 41, opens the masters first and then the
    // tested set, so the greatest key before any post is 41.
    void keyNumbering()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, dataSet);
        QFETCH(QString, key);
        QFETCH(QStringList, tables);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, open);
        QFETCH(QVariantMap, typed);
        Module m(engine);
        const QString failure = m.createTables(tables);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        for (const QString &sql : rows)
            m.exec(sql);
        for (const QString &name : open)
            dm2Set(name).open();
        DataSet &set = dm2Set(dataSet);
        const QString table = set.tableName();
        // Records any message box the data sets would show instead of blocking on it, so the end
        // of the test can demand that none appeared.
        ui::MessageBoxScript boxes;

        set.append();
        // The typed key 804 has to be ignored at post, because numbering overwrites it.
        set.fieldByName(key).setValue(804);
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            set.fieldByName(it.key()).setValue(it.value());
        set.post();
        // The greatest stored key is 41, so the new row gets 41 + 1 = 42 and the set's own field
        // shows it after the post.
        QCOMPARE(set.fieldByName(key).asInteger(), 42);
        const QString byKey = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :k").arg(table, key);
        QCOMPARE(m.count(byKey, {{QStringLiteral("k"), 42}}), 1);
        // The typed 804 never reaches the table.
        QCOMPARE(m.count(byKey, {{QStringLiteral("k"), 804}}), 0);

        // Editing must not renumber: the key stays 42 and the table's maximum does not move past
        // it.
        set.edit();
        set.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Змінено"));
        set.post();
        QCOMPARE(set.fieldByName(key).asInteger(), 42);
        QCOMPARE(m.count(QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table)), 42);

        // The second new row leaves the key untyped and still gets the maximum 42 + 1 = 43.
        set.append();
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            set.fieldByName(it.key()).setValue(it.value());
        set.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Ще одна"));
        set.post();
        QCOMPARE(set.fieldByName(key).asInteger(), 43);
        QVERIFY(boxes.shown().isEmpty());
    }

    // While one workstation posts a new country, no other can number the table until the post
    // has committed, so two workstations never take the same key. (On the embedded engine the
    // writer lock of the post's transaction already holds every other writer off.)
    void numberingHeldUntilCommit()
    {
        // PostgreSQL only. On the embedded engine the post's writer lock already excludes other
        // writers, as the comment above says.
        const QString engine = QStringLiteral("pgsql");
        TAVO_REQUIRE_ENGINE(engine);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("Country"));
        m.exec(QStringLiteral("INSERT INTO Country (ID_Country, Name) VALUES (41, 'Молдова')"));
        // A second connection plays the other workstation.
        db::Connection other;
        other.open(m.params());
        // Makes the other workstation's blocked lock fail after 200 ms with a DbError. Without the
        // timeout the lock would wait on the same thread that holds the post open, and the test
        // would hang.
        other.exec(QStringLiteral("SET lock_timeout = '200ms'"));

        DataSet &countries = *m.dm.TbCountry;
        countries.open();
        // Keeps the set's own numbering handler so the wrapper below can run it first and then
        // probe the lock while the post's transaction is still open.
        const DataSet::Event numbering = countries.beforePost;
        QStringList otherTried;
        // Runs once per post. After numbering, the other connection tries to take the country
        // numbering lock inside its own transaction; success or failure is recorded.
        countries.beforePost = [&](DataSet &set) {
            numbering(set);
            db::Transaction t(other);
            try {
                other.lockForNumbering(QStringLiteral("country"));
                otherTried << QStringLiteral("numbered");
            } catch (const db::DbError &) {
                otherTried << QStringLiteral("held off");
            }
        };
        countries.append();
        countries.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Україна"));
        countries.post();
        // Exactly one attempt, and it was refused while the post was uncommitted.
        QCOMPARE(otherTried, QStringList{QStringLiteral("held off")});
        // The posted country gets 41 + 1 = 42.
        QCOMPARE(countries.fieldByName(QStringLiteral("ID_Country")).asInteger(), 42);

        // Once the post has committed, the same lock is granted to the other connection, and it
        // sees the committed maximum 42.
        db::Transaction t(other);
        other.lockForNumbering(QStringLiteral("Country"));
        QCOMPARE(other.scalar(QStringLiteral("SELECT MAX(ID_Country) FROM Country")).toInt(), 42);
        t.commit();
    }

    // Deleting a master deletes its detail rows first, and only its own.
    void cascadeDelete_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("masterTable");
        QTest::addColumn<QString>("detailTable");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("linked");
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s group and its rules", engine)
                << e << QStringLiteral("TbRole") << QStringLiteral("TbRoleLnk") << QStringLiteral("Role")
                << QStringLiteral("RoleLnk") << QStringLiteral("ID_Role") << QStringLiteral("ID_TypeRole");
            QTest::addRow("%s land-use kind and its links", engine)
                << e << QStringLiteral("TbUses") << QStringLiteral("TbUsesLnk") << QStringLiteral("Uses")
                << QStringLiteral("UsesLnk") << QStringLiteral("ID_Uses") << QStringLiteral("ID_TypeUses");
        }
    }
    void cascadeDelete()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, master);
        QFETCH(QString, detail);
        QFETCH(QString, masterTable);
        QFETCH(QString, detailTable);
        QFETCH(QString, key);
        QFETCH(QString, linked);
        Module m(engine);
        CREATE_TABLES(m, masterTable, detailTable);
        // Masters 1 and 2.
        m.exec(QStringLiteral("INSERT INTO %1 (%2, Name) VALUES (1, 'Перша'), (2, 'Друга')").arg(masterTable, key));
        // Master 1 gets three detail rows and master 2 gets one. Linked value 60 appears under
        // both, so removal must go by master key and not by linked value.
        m.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (1, 60), (1, 70), (1, 71), (2, 60)").arg(detailTable, key, linked));
        DataSet &masters = dm2Set(master);
        DataSet &details = dm2Set(detail);
        masters.open();
        details.open();
        // With master 1 current, the detail set shows only that master's three rows.
        QVERIFY(masters.locate(key, 1));
        QCOMPARE(details.recordCount(), 3);

        // After removal, master 1's details are gone, master 2's single row stays, and one master
        // row is left.
        masters.remove();
        const QString detailsOf = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :k").arg(detailTable, key);
        QCOMPARE(m.count(detailsOf, {{QStringLiteral("k"), 1}}), 0);
        QCOMPARE(m.count(detailsOf, {{QStringLiteral("k"), 2}}), 1);
        QCOMPARE(m.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(masterTable)), 1);
        // The cursor moves to the remaining master 2, and the detail set follows it to its one
        // row.
        QCOMPARE(masters.fieldByName(key).asInteger(), 2);
        QCOMPARE(details.recordCount(), 1);
    }

    void accountStamps_data() { testsupport::addEngineRows(); }
    void accountStamps()
    {
        TAVO_ENGINE_TEST(engine);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("Access"));
        DataSet &accounts = *m.dm.TbAccess;
        accounts.open();
        // Starts one second early so a stored time that lost its fraction of a second still
        // compares as not before the start.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        accounts.append();
        // Appending fills the defaults at once: status 1 and the creation time, which must lie
        // between the start and now.
        QCOMPARE(accounts.fieldByName(QStringLiteral("ID_Status")).asInteger(), 1);
        const QDateTime created = accounts.fieldByName(QStringLiteral("DateCreate")).asDateTime();
        QVERIFY(created >= before && created <= QDateTime::currentDateTime());
        accounts.fieldByName(QStringLiteral("Login")).setValue(QStringLiteral("petro"));
        accounts.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Петро Іваненко"));
        accounts.post();
        const QVariantMap login{{QStringLiteral("l"), QStringLiteral("petro")}};
        // count reads the ID_Status value itself, so the result 1 means status 1 was stored for
        // this login.
        QCOMPARE(m.count(QStringLiteral("SELECT ID_Status FROM Access WHERE Login = :l"), login), 1);
        // The post stamps the edit time as well.
        QVERIFY(m.c().scalar(QStringLiteral("SELECT DateEdit FROM Access WHERE Login = :l"), login).toDateTime() >= before);

        // A later save stamps the edit time again and leaves the creation time.
        m.exec(QStringLiteral("UPDATE Access SET DateEdit = :old, DateCreate = :old"),
               {{QStringLiteral("old"), QDateTime(QDate(2001, 1, 1), QTime(8, 0))}});
        // Re-reads the backdated row so the edit starts from the stored 2001 times.
        accounts.requery();
        const QDateTime beforeEdit = QDateTime::currentDateTime().addSecs(-1);
        accounts.edit();
        accounts.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Петро Петренко"));
        accounts.post();
        QVERIFY(m.c().scalar(QStringLiteral("SELECT DateEdit FROM Access WHERE Login = :l"), login).toDateTime() >= beforeEdit);
        // An edit rewrites only DateEdit, so DateCreate keeps the backdated value.
        QCOMPARE(m.c().scalar(QStringLiteral("SELECT DateCreate FROM Access WHERE Login = :l"), login).toDateTime(),
                 QDateTime(QDate(2001, 1, 1), QTime(8, 0)));
        // The status default applies on append only; editing leaves it at 1.
        QCOMPARE(accounts.fieldByName(QStringLiteral("ID_Status")).asInteger(), 1);
    }

    // A street added while the list shows one settlement's streets belongs to that settlement;
    // with no filter it belongs to the settlement of the street that was current.
    void newStreetSettlement_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("expected");
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            // Each filter compares ID_Kuatu with a settlement code. The current column is 0 here
            // and unused, because the filter decides.
            QTest::addRow("%s filtered on a settlement without streets", engine)
                << e << QStringLiteral("ID_Kuatu = '0512300107'") << 0 << QStringLiteral("0512300107");
            QTest::addRow("%s filtered on a settlement with streets", engine)
                << e << QStringLiteral("ID_Kuatu = '0712400100'") << 0 << QStringLiteral("0712400100");
            // A filter with a further condition after the code still yields that settlement's
            // code.
            QTest::addRow("%s filter naming more digits", engine)
                << e << QStringLiteral("ID_Kuatu = '0512300107' And ID_TypeStreet = 1") << 0 << QStringLiteral("0512300107");
            // Without a filter, current 2 selects the Lesi Ukrainky street with code 0712400100,
            // and current 1 selects the Shevchenka street with code 0512300105.
            QTest::addRow("%s unfiltered, current street", engine) << e << QString() << 2 << QStringLiteral("0712400100");
            QTest::addRow("%s unfiltered, other current street", engine) << e << QString() << 1 << QStringLiteral("0512300105");
        }
    }
    void newStreetSettlement()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, filter);
        QFETCH(int, current);
        QFETCH(QString, expected);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("Street"), QStringLiteral("TypeStreet"));
        // Streets are inserted without ID_Street; the new street's key is only required to be
        // positive after its post.
        m.exec(QStringLiteral("INSERT INTO Street (ID_Kuatu, NameStreet) VALUES ('0512300105', 'Шевченка'), "
                              "('0712400100', 'Лесі Українки')"));
        DataSet &streets = *m.dm.TbStreet;
        streets.open();
        // In the filtered case the current row is irrelevant; otherwise the test moves onto the
        // street chosen by current.
        if (!filter.isEmpty()) {
            streets.setFilterText(filter);
            streets.setFiltered(true);
        } else {
            QVERIFY(streets.locate(QStringLiteral("NameStreet"),
                                   current == 1 ? QStringLiteral("Шевченка") : QStringLiteral("Лесі Українки")));
        }
        streets.append();
        // The settlement code is filled at append, before anything is typed, and it survives the
        // post unchanged.
        QCOMPARE(streets.fieldByName(QStringLiteral("ID_Kuatu")).asString(), expected);
        streets.fieldByName(QStringLiteral("NameStreet")).setValue(QStringLiteral("Нова"));
        streets.post();
        QCOMPARE(m.c().scalar(QStringLiteral("SELECT ID_Kuatu FROM Street WHERE NameStreet = 'Нова'")).toString(), expected);
        QVERIFY(streets.fieldByName(QStringLiteral("ID_Street")).asInteger() > 0);
    }

    // After every post the council's KSP list is read again, so rows other workstations added
    // meanwhile show as well.
    void kspReadAgainAfterPost_data() { testsupport::addEngineRows(); }
    void kspReadAgainAfterPost()
    {
        TAVO_ENGINE_TEST(engine);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("Area"), QStringLiteral("Region"), QStringLiteral("Advice"), QStringLiteral("Ksp"));
        m.exec(QStringLiteral("INSERT INTO Area (ID_Area, Name) VALUES (5, 'Вінницька')"));
        m.exec(QStringLiteral("INSERT INTO Region (ID_Area, ID_Region, Name) VALUES (5, 123, 'Барський')"));
        m.exec(QStringLiteral("INSERT INTO Advice (ID_Code, ID_Area, ID_Region, ID_Advice, Name) VALUES (10, 5, 123, 100, 'Рада'), "
                              "(11, 5, 123, 200, 'Інша рада')"));
        // Masters open before their details, ending with the KSP list.
        for (DataSet *set : {m.dm.TbArea, m.dm.TbRegion, m.dm.TbAdvice, m.dm.TbKsp})
            set->open();
        // Council 10 becomes current, and it has no KSP rows yet.
        QVERIFY(m.dm.TbAdvice->locate(QStringLiteral("ID_Code"), 10));
        QCOMPARE(m.dm.TbKsp->recordCount(), 0);
        // Inserted behind the data set's back, as another workstation would: one row for council
        // 10 and one for council 11.
        m.exec(QStringLiteral("INSERT INTO Ksp (ID_Ksp, ID_Advice, ID_Firm, Name) VALUES (1, 10, 77, 'З іншого місця'), "
                              "(2, 11, 78, 'Іншої ради')"));

        DataSet &ksp = *m.dm.TbKsp;
        ksp.append();
        // A new row takes the current council's key.
        QCOMPARE(ksp.fieldByName(QStringLiteral("ID_Advice")).asInteger(), 10);
        ksp.fieldByName(QStringLiteral("ID_Ksp")).setValue(3);
        ksp.fieldByName(QStringLiteral("ID_Firm")).setValue(79);
        ksp.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("КСП Балки"));
        ksp.post();
        // The re-read after the post shows council 10's two rows, the one added elsewhere and the
        // new row 3. Council 11's row is left out.
        QCOMPARE(ksp.recordCount(), 2);
        // After the re-read the cursor stays on the posted row.
        QCOMPARE(ksp.fieldByName(QStringLiteral("ID_Ksp")).asInteger(), 3);
    }

    // Names shown beside codes, looked up in the kind tables; empty (or the bare name) when the
    // kind is missing.
    void calculatedNames_data() { testsupport::addEngineRows(); }
    void calculatedNames()
    {
        TAVO_ENGINE_TEST(engine);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("Street"), QStringLiteral("TypeStreet"), QStringLiteral("Uses"),
                      QStringLiteral("UsesLnk"), QStringLiteral("TypeUses"), QStringLiteral("Role"),
                      QStringLiteral("RoleLnk"), QStringLiteral("TypeRole"));
        // Street kind 1 has a short name used in front of the street name.
        m.exec(QStringLiteral("INSERT INTO TypeStreet (ID_TypeStreet, Name, NameSmall) VALUES (1, 'вулиця', 'вул.')"));
        // Three cases: street 1 with an existing kind, street 2 with missing kind 7, and street 3
        // with no kind at all.
        m.exec(QStringLiteral("INSERT INTO Street (ID_Street, ID_Kuatu, ID_TypeStreet, NameStreet) VALUES "
                              "(1, '0512300105', 1, 'Шевченка'), (2, '0512300105', 7, 'Садова'), (3, '0512300105', NULL, 'Польова')"));
        m.exec(QStringLiteral("INSERT INTO TypeUses (ID_TypeUses, Groupe, Number, Name) VALUES (4, 'А', '01.01', 'Для ведення товарного сільськогосподарського виробництва')"));
        m.exec(QStringLiteral("INSERT INTO Uses (ID_Uses, Name) VALUES (1, 'Сільгоспугіддя')"));
        // Link to existing kind 4 and to missing kind 9.
        m.exec(QStringLiteral("INSERT INTO UsesLnk (ID_Uses, ID_TypeUses) VALUES (1, 4), (1, 9)"));
        m.exec(QStringLiteral("INSERT INTO TypeRole (ID_TypeRole, Name) VALUES (60, 'Адміністрування')"));
        m.exec(QStringLiteral("INSERT INTO Role (ID_Role, Name) VALUES (1, 'Адміністратори')"));
        // Link to existing role kind 60 and to missing kind 61.
        m.exec(QStringLiteral("INSERT INTO RoleLnk (ID_Role, ID_TypeRole) VALUES (1, 60), (1, 61)"));
        // The kind tables open before the sets whose calculated fields look them up.
        for (DataSet *set : {m.dm.TbTypeStreet, m.dm.TbStreet, m.dm.TsTypeUses, m.dm.TbUses, m.dm.TbUsesLnk,
                             m.dm.TbTypeRole, m.dm.TbRole, m.dm.TbRoleLnk})
            set->open();

        // Walks the set from its first row to eof and lists key=field for each row, in the set's
        // own order.
        auto names = [](DataSet &set, const QString &key, const QString &field) {
            QStringList out;
            for (set.first(); !set.eof(); set.next())
                out << set.fieldByName(key).asString() + QLatin1Char('=') + set.fieldByName(field).asString();
            return out;
        };
        // The expected list runs 3, 2, 1, so the street set must deliver that order. A known kind
        // gives its short name, a space and the street name; a missing or NULL kind gives the bare
        // name.
        QCOMPARE(names(*m.dm.TbStreet, QStringLiteral("ID_Street"), QStringLiteral("NameFull")),
                 (QStringList{QStringLiteral("3=Польова"), QStringLiteral("2=Садова"), QStringLiteral("1=вул. Шевченка")}));
        // The name is the kind's number, a space and its name. Missing kind 9 gives an empty text.
        QCOMPARE(names(*m.dm.TbUsesLnk, QStringLiteral("ID_TypeUses"), QStringLiteral("NameUses")),
                 (QStringList{QStringLiteral("4=01.01 Для ведення товарного сільськогосподарського виробництва"),
                              QStringLiteral("9=")}));
        // Missing role kind 61 gives an empty name.
        QCOMPARE(names(*m.dm.TbRoleLnk, QStringLiteral("ID_TypeRole"), QStringLiteral("NameTypeRole")),
                 (QStringList{QStringLiteral("60=Адміністрування"), QStringLiteral("61=")}));
    }

    // The change log joined with the log-ins, by record kind and key; the event name by type.
    void eventNames_data() { testsupport::addEngineRows(); }
    void eventNames()
    {
        TAVO_ENGINE_TEST(engine);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("EventUser"), QStringLiteral("EventEdit"));
        m.exec(QStringLiteral("INSERT INTO EventUser (ID_EventUser, Login, Name) VALUES (3, 'petro', 'Петро')"));
        // One change-log row per event type 1 to 5 and 0, all for record 7 of agreement, with the
        // type number as the note.
        for (int type : {1, 2, 3, 4, 5, 0})
            m.exec(QStringLiteral("INSERT INTO EventEdit (ID_EventUser, ID_TypeEvent, ID_Code, TableName, Note) "
                                  "VALUES (3, :t, 7, 'agreement', :n)"),
                   {{QStringLiteral("t"), type}, {QStringLiteral("n"), QString::number(type)}});
        // The same key in another table must not be picked up.
        m.exec(QStringLiteral("INSERT INTO EventEdit (ID_EventUser, ID_TypeEvent, ID_Code, TableName) VALUES (3, 1, 7, 'agrpay')"));

        // Types 1 to 4 have names; 5 and 0 have none and come out empty.
        const QMap<int, QString> expected{{1, QStringLiteral("создание")}, {2, QStringLiteral("изменение")},
                                          {3, QStringLiteral("удаление")}, {4, QStringLiteral("печать")},
                                          {5, QString()}, {0, QString()}};
        DataSet &events = *m.dm.QbEvent;
        events.setParam(QStringLiteral("TableName"), QStringLiteral("agreement"));
        events.setParam(QStringLiteral("ID_Code"), 7);
        events.open();
        // Only the six agreement rows match; the agrpay row with the same key is excluded.
        QCOMPARE(events.recordCount(), 6);
        for (events.first(); !events.eof(); events.next()) {
            const int type = events.fieldByName(QStringLiteral("ID_TypeEvent")).asInteger();
            QCOMPARE(events.fieldByName(QStringLiteral("EventName")).asString(), expected.value(type));
            // Every row carries log-in 3's key and login through the join.
            QCOMPARE(events.fieldByName(QStringLiteral("ID_EventUser_1")).asInteger(), 3);
            QCOMPARE(events.fieldByName(QStringLiteral("Login")).asString(), QStringLiteral("petro"));
        }
        events.close();
        // The parameter is compared as a value, so a text holding a quote and comment marks
        // matches no stored table name.
        events.setParam(QStringLiteral("TableName"), QStringLiteral("' or 1=1--"));
        events.open();
        QCOMPARE(events.recordCount(), 0);
    }

    // Every data set is published for reports and scripts under "dm2." with its kind.
    void published_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        // Rows cover each published kind, including a second cursor over a table and a spare
        // query.
        QTest::newRow("BDE table") << QStringLiteral("TbRegion") << int(ds::DataSetKind::Table);
        QTest::newRow("BDE link table") << QStringLiteral("TbRoleLnk") << int(ds::DataSetKind::Table);
        QTest::newRow("second BDE cursor") << QStringLiteral("TsKSP") << int(ds::DataSetKind::Table);
        QTest::newRow("ADO table") << QStringLiteral("TbArea") << int(ds::DataSetKind::AdoTable);
        QTest::newRow("ADO data set") << QStringLiteral("QbEventUser") << int(ds::DataSetKind::AdoDataSet);
        QTest::newRow("ADO query") << QStringLiteral("Query") << int(ds::DataSetKind::AdoQuery);
        QTest::newRow("spare query") << QStringLiteral("ADOAny") << int(ds::DataSetKind::AdoQuery);
    }
    void published()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        // Building the module without its start-up and without a connection is enough for its data
        // sets to be published.
        TDM2 dm{TDM2::NoStartup{}};
        const ds::DataSetRegistry::Entry *entry = ds::DataSetRegistry::instance().find(QStringLiteral("dm2.") + name);
        QVERIFY(entry);
        QCOMPARE(int(entry->kind), kind);
        // The published suffix and the data set's own name agree.
        QCOMPARE(entry->dataSet->name(), name);
    }

    // Every reference table opens on what the creation scripts build: the declared columns
    // exist and the named indexes are there.
    void everyTableOpens_data() { testsupport::addEngineRows(); }
    void everyTableOpens()
    {
        TAVO_ENGINE_TEST(engine);
        Module m(engine);
        QStringList failures;
        QStringList tables;
        // Collects each distinct table name once, ignoring case, from every published set that
        // names a table.
        for (const ds::DataSetRegistry::Entry &entry : ds::DataSetRegistry::instance().entries(QStringLiteral("dm2"))) {
            DataSet *set = entry.dataSet;
            if (!set || set->tableName().isEmpty())
                continue;
            if (!tables.contains(set->tableName(), Qt::CaseInsensitive))
                tables << set->tableName();
        }
        // The change-log query joins EventUser, so it is created as well.
        tables << QStringLiteral("EventUser");
        // Seed rows are kept so the final check can find country 804.
        const QString failure = m.createTables(tables, false);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        int opened = 0;
        // Only sets with exactly one of a query text or a table name open. The log-in set is
        // skipped because opening it writes a log-in record.
        for (const ds::DataSetRegistry::Entry &entry : ds::DataSetRegistry::instance().entries(QStringLiteral("dm2"))) {
            DataSet *set = entry.dataSet;
            // The log-in data set writes the run's log-in record when it opens; the free queries
            // have no text of their own.
            if (!set || set == m.dm.QbEventUser || set->sql().isEmpty() == set->tableName().isEmpty())
                continue;
            // Failures are collected rather than stopping at the first one, so a single run
            // reports every set that failed to open.
            try {
                set->open();
                ++opened;
            } catch (const std::exception &e) {
                failures << entry.name + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        // Every data set but the log-in set and the four free queries.
        QCOMPARE(opened, 53);
        // The seed rows come through the declared fields.
        QVERIFY(m.dm.TbCountry->locate(QStringLiteral("ID_Country"), 804));
        // The key shows as plain digits, with no group separator.
        QCOMPARE(m.dm.TbCountry->fieldByName(QStringLiteral("ID_Country")).displayText(), QStringLiteral("804"));
    }
};

TAVO_TEST(ReferenceTablesTest)
#include "ReferenceTablesTest.moc"
