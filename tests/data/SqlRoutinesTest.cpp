// The shared SQL routines and KOATUU codes of TDM2 on both engines (TAVO_NEEDS_PGSQL).
#include <QDir>
#include <QFile>
#include <QTest>

#include "TestDatabases.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "data/references/ReferenceModule.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"
#include "ui/MessageBoxes.h"

using KuatuAnswer = TDM2::KuatuAnswer;
using KuatuList = TDM2::KuatuList;

namespace {

// The module without its start-up, on a fresh database of one engine.
class Module {
public:
    // Members start in declaration order, so the database and the working folder exist before dm
    // is built. The connection is opened and WorkDir is set before any test runs SQL, because
    // createTables and the routines under test depend on both.
    explicit Module(const QString &engine) : m_db(engine), dm(TDM2::NoStartup{})
    {
        dm.connection().open(m_db.params());
        dm.WorkDir = m_work.path();
    }

    db::Connection &c() { return dm.connection(); }

    // Creates the tables from the working folder's creation scripts and empties them, so each
    // test sees only its own rows. Answers what went wrong, or an empty text.
    QString createTables(const QStringList &tables)
    {
        for (const QString &table : tables) {
            // The script path is "Sql/<dialect's script folder>/<table>.Sql" under the working
            // folder, so each engine reads its own creation script. For example, "Country" reads
            // Country.Sql from that engine's folder.
            QFile file(QDir(m_work.path()).filePath(QStringLiteral("Sql/%1/%2.Sql").arg(c().dialect().scriptFolder(), table)));
            // The loop stops at the first failure, so tables later in the list are never created.
            if (!file.open(QIODevice::ReadOnly))
                return QStringLiteral("no creation script ") + file.fileName();
            try {
                c().execScript(QString::fromUtf8(file.readAll()));
                // The delete runs after the script, so any rows the script inserts itself are
                // removed.
                c().exec(QStringLiteral("DELETE FROM ") + table);
            } catch (const db::DbError &e) {
                // The DbError becomes text here instead of escaping, so CREATE_TABLES can report
                // it through QVERIFY2 as an ordinary test failure.
                return table + QStringLiteral(": ") + e.message();
            }
        }
        return {};
    }

    // Named parameters in params are handed to the connection together with the statement.
    void exec(const QString &sql, const QVariantMap &params = {}) { c().exec(sql, params); }

private:
    // The per-test database whose parameters the constructor opens.
    testsupport::TestDatabase m_db;
    // The working folder: createTables reads the creation scripts under it, and dm.WorkDir points
    // at it.
    testsupport::WorkDir m_work;

public:
    // dm is declared last, so it is destroyed first, before the folder and the database it uses.
    TDM2 dm;
};

// This is a macro rather than a function because QVERIFY2 returns from the enclosing test on
// failure. The do/while(false) wrapper makes it behave as one statement after an if.
#define CREATE_TABLES(module, ...)                                                             \
    do {                                                                                       \
        const QString failure = (module).createTables({__VA_ARGS__});                          \
        QVERIFY2(failure.isEmpty(), qPrintable(failure));                                      \
    } while (false)

// Runs addCase once for each engine, so every case gets a row per engine.
template <typename AddCase>
void forEachEngine(AddCase addCase)
{
    // These engine names fill the first column, "engine", of every data row built through
    // forEachEngine.
    for (const char *engine : {"sqlite", "pgsql"})
        addCase(QString::fromLatin1(engine));
}

// Two areas, three districts (district 123 in both areas), councils, settlements, KSP rows and
// the firms they belong to. A settlement of kind "Х" has no kind row; settlement 100 of council
// 100 shares the council's number, so a code ending in the council's number names the council.
void fillTerritory(Module &m)
{
    // The rows link by internal codes, not by territorial numbers. Place.ID_Advice and
    // Ksp.ID_Advice hold Advice.ID_Code (10, 11, 12), and a Place's ID_TypePlace holds a kind's
    // NameSmall. Kunka uses a lower-case 'с', yet decodeKuatu expects "село Кунка" for it.
    // TestFirm is created here with plain SQL because it has no creation script.
    for (const char *sql : {
             "INSERT INTO TypePlace (ID_TypePlace, NameSmall, Name) VALUES (1, 'С', 'село'), (2, 'М', 'місто')",
             "INSERT INTO Area (ID_Area, Name, NameSmall) VALUES (5, 'Вінницька область', 'Він.'), "
             "(7, 'Волинська область', 'Вол.')",
             "INSERT INTO Region (ID_Area, ID_Region, Name) VALUES (5, 123, 'Барський район'), "
             "(5, 124, 'Гайсинський район'), (7, 123, 'Ківерцівський район')",
             "INSERT INTO Advice (ID_Code, ID_Area, ID_Region, ID_Advice, Name) VALUES "
             "(10, 5, 123, 100, 'Балківська сільрада'), (11, 5, 123, 200, 'Барська міськрада'), "
             "(12, 5, 124, 100, 'Кунківська сільрада'), (13, 7, 123, 100, 'Ківерцівська міськрада')",
             "INSERT INTO Place (ID_Code, ID_Area, ID_Region, ID_Advice, ID_Place, Name, ID_TypePlace) VALUES "
             "(20, 5, 123, 10, 105, 'Балки', 'С'), (21, 5, 123, 10, 107, 'Хутір Загребельний', 'Х'), "
             "(22, 5, 124, 12, 105, 'Кунка', 'с'), (23, 5, 123, 11, 205, 'Барське', 'М'), "
             "(24, 5, 123, 10, 100, 'Балківка', 'С')",
             "INSERT INTO Ksp (ID_Ksp, ID_Advice, ID_Firm, Name) VALUES (3, 10, 77, 'КСП Балки'), "
             "(4, 11, 78, 'КСП Бар')",
             "CREATE TABLE TestFirm (ID_Firm INTEGER PRIMARY KEY, Name_Who VARCHAR(100))",
             "INSERT INTO TestFirm (ID_Firm, Name_Who) VALUES (77, 'ТОВ \"Колос\"'), (78, 'ПП \"Нива\"')"})
        m.exec(QString::fromUtf8(sql));
}

// TestFirm is absent from this list because fillTerritory creates it directly.
const QStringList kTerritoryTables{QStringLiteral("TypePlace"), QStringLiteral("Area"), QStringLiteral("Region"),
                                   QStringLiteral("Advice"), QStringLiteral("Place"), QStringLiteral("Ksp")};

// The data sets are opened only after fillTerritory, so they hold the inserted rows that
// DecodeKuatu and SelectKuatu move through.
void openTerritory(TDM2 &dm)
{
    for (ds::DataSet *set : {dm.TbTypePlace, dm.TbArea, dm.TbRegion, dm.TbAdvice, dm.TbPlace, dm.TbKsp})
        set->open();
}

}  // namespace

class SqlRoutinesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- numbering ---------------------------------------------------------------------------
    void nextNumber_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("expected");
        forEachEngine([](const QString &e) {
            const QString max = QStringLiteral("Select MAX( ID_Country) From Country");
            // MAX over an empty table gives NULL, and the routine answers 1 for it.
            QTest::addRow("%s empty table", qPrintable(e)) << e << QList<int>{} << max << 1;
            // MAX is 41, so the next number is 41 + 1 = 42.
            QTest::addRow("%s after 41", qPrintable(e)) << e << QList<int>{5, 41, 12} << max << 42;
            // The query returns no row at all, which also gives 1, the same as NULL.
            QTest::addRow("%s no rows at all", qPrintable(e))
                << e << QList<int>{5} << QStringLiteral("Select ID_Country From Country Where ID_Country > 100") << 1;
            // The descending order returns 41, then 5. The answer is 6, so the value read is the
            // first column of the last row, plus one, not the greatest value.
            QTest::addRow("%s last row counts", qPrintable(e))
                << e << QList<int>{41, 5} << QStringLiteral("Select ID_Country From Country Order By ID_Country Desc") << 6;
        });
    }
    void nextNumber()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QList<int>, keys);
        QFETCH(QString, sql);
        QFETCH(int, expected);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("Country"));
        for (int key : keys)
            m.exec(QStringLiteral("INSERT INTO Country (ID_Country, Name) VALUES (:id, 'x')"), {{QStringLiteral("id"), key}});
        // Captures message boxes instead of showing them. The test then requires that none
        // appeared.
        ui::MessageBoxScript boxes;
        QCOMPARE(m.dm.GetNextNumber(sql), expected);
        // The routine leaves the shared Query closed after reading.
        QVERIFY(!m.dm.Query->isActive());
        QVERIFY(boxes.shown().isEmpty());
    }

    void nextInt64_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QList<qint64>>("codes");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("expected");
        forEachEngine([](const QString &e) {
            const QString max = QStringLiteral("Select MAX(Code) From NumTest");
            // The bar-code form: the greatest code inside a range, bounds bound as parameters.
            const QString range = QStringLiteral("Select Code From NumTest Where (Code > :lo) And (Code < :hi) Order By Code");
            QTest::addRow("%s empty table", qPrintable(e)) << e << QList<qint64>{} << max << qint64(1);
            QTest::addRow("%s after 41", qPrintable(e)) << e << QList<qint64>{41, 7} << max << qint64(42);
            QTest::addRow("%s beyond 32 bits", qPrintable(e))
                << e << QList<qint64>{5000000000123LL, 5000000000077LL, 6000000000000LL} << range
                << qint64(5000000000124LL);
            // The only code, 6000000000000, lies above the upper bound 5000001000000, so no row
            // matches and the answer is 1.
            QTest::addRow("%s range empty", qPrintable(e)) << e << QList<qint64>{6000000000000LL} << range << qint64(1);
        });
    }
    void nextInt64()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QList<qint64>, codes);
        QFETCH(QString, sql);
        QFETCH(qint64, expected);
        Module m(engine);
        m.exec(QStringLiteral("CREATE TABLE NumTest (Code BIGINT)"));
        for (qint64 code : codes)
            m.exec(QStringLiteral("INSERT INTO NumTest (Code) VALUES (:c)"), {{QStringLiteral("c"), code}});
        ui::MessageBoxScript boxes;
        const QVariantMap bounds{{QStringLiteral("lo"), qint64(5000000000000LL)}, {QStringLiteral("hi"), qint64(5000001000000LL)}};
        // The bounds are passed only to the query that names :lo; the MAX queries get an empty
        // parameter map.
        QCOMPARE(m.dm.GetNextInt64(sql, sql.contains(QLatin1String(":lo")) ? bounds : QVariantMap{}), expected);
        QVERIFY(!m.dm.Query->isActive());
    }

    // --- lists ---------------------------------------------------------------------------------
    void sqlToStrings_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("ids");
        forEachEngine([](const QString &e) {
            // Row 1's Code ' b1 ' is trimmed to "b1", and row 2's NULL Code adds no line.
            QTest::addRow("%s one text column: trimmed, empty rows skipped", qPrintable(e))
                << e << QStringLiteral("Select Code From ListTest Order By ID") << QStringList{QStringLiteral("b1"), QStringLiteral("a3")}
                << QList<int>{0, 0, 0};
            // Floats come out with two decimals and a comma separator: 12.5 becomes "12,50" and 3
            // becomes "3,00".
            QTest::addRow("%s one float column: two decimals", qPrintable(e))
                << e << QStringLiteral("Select Price From ListTest Order By ID")
                << QStringList{QStringLiteral("12,50"), QStringLiteral("3,00"), QStringLiteral("1,25")} << QList<int>{0, 0, 0};
            // When the first column is an empty text, a line is just the name. Row 2, whose name
            // is NULL, adds no line.
            QTest::addRow("%s empty text and name: plain names", qPrintable(e))
                << e << QStringLiteral("Select '', Name From ListTest Order By ID")
                << QStringList{QStringLiteral("Бета"), QStringLiteral("Альфа")} << QList<int>{0, 0, 0};
            // Two columns are joined with one space. Row 2 has a NULL name and adds no line, even
            // though its ID is present.
            QTest::addRow("%s two columns joined", qPrintable(e))
                << e << QStringLiteral("Select ID, Name From ListTest Order By ID")
                << QStringList{QStringLiteral("1 Бета"), QStringLiteral("3 Альфа")} << QList<int>{0, 0, 0};
            // The ids follow the rows of the query, also a row that added no line.
            QTest::addRow("%s integer third column gives ids", qPrintable(e))
                << e << QStringLiteral("Select '', Name, ID From ListTest Order By ID")
                << QStringList{QStringLiteral("Бета"), QStringLiteral("Альфа")} << QList<int>{1, 2, 3};
            // A text third column gives no ids, but SqlIds still holds one zero per row.
            QTest::addRow("%s text third column gives no ids", qPrintable(e))
                << e << QStringLiteral("Select '', Name, Code From ListTest Order By ID")
                << QStringList{QStringLiteral("Бета"), QStringLiteral("Альфа")} << QList<int>{0, 0, 0};
            // No rows leaves both the lines and SqlIds empty.
            QTest::addRow("%s no rows", qPrintable(e))
                << e << QStringLiteral("Select '', Name, ID From ListTest Where ID > 100") << QStringList{} << QList<int>{};
        });
    }
    void sqlToStrings()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, sql);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, ids);
        Module m(engine);
        m.exec(QStringLiteral("CREATE TABLE ListTest (ID INTEGER, Name VARCHAR(50), Price FLOAT, Code VARCHAR(10))"));
        m.exec(QStringLiteral("INSERT INTO ListTest (ID, Name, Price, Code) VALUES (1, 'Бета', 12.5, ' b1 '), "
                              "(2, NULL, 3, NULL), (3, 'Альфа', 1.25, 'a3')"));
        // The leftover line and the five 9s show that, with both flags true, earlier lines and ids
        // are replaced, not extended.
        QStringList list{QStringLiteral("старий рядок")};
        m.dm.SqlIds = {9, 9, 9, 9, 9};
        m.dm.SqlToStrings(sql, list, true, true);
        QCOMPARE(list, lines);
        QCOMPARE(QList<int>(m.dm.SqlIds.begin(), m.dm.SqlIds.end()), ids);
        QVERIFY(!m.dm.Query->isActive());
    }

    void sqlToStringsFlags_data() { testsupport::addEngineRows(); }
    void sqlToStringsFlags()
    {
        TAVO_ENGINE_TEST(engine);
        Module m(engine);
        m.exec(QStringLiteral("CREATE TABLE ListTest (ID INTEGER, Name VARCHAR(50))"));
        m.exec(QStringLiteral("INSERT INTO ListTest (ID, Name) VALUES (1, 'Бета')"));
        QStringList list{QStringLiteral("перший")};
        // With both flags false, the earlier line stays, the new one is appended after it, and the
        // query remains open.
        m.dm.SqlToStrings(QStringLiteral("Select Name From ListTest"), list, false, false);
        QCOMPARE(list, (QStringList{QStringLiteral("перший"), QStringLiteral("Бета")}));
        QVERIFY(m.dm.Query->isActive());
    }

    // --- one value and failures --------------------------------------------------------------
    void sqlValue_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("expected");
        forEachEngine([](const QString &e) {
            // A query with no row answers 0, not an invalid or null value.
            QTest::addRow("%s no row gives 0", qPrintable(e))
                << e << QStringLiteral("Select Name From Country Where ID_Country = 999") << QVariant(0);
            // Ordered by ID the rows are 616, then 804. The answer is the first column of the last
            // row, 'Україна'.
            QTest::addRow("%s first column of the last row", qPrintable(e))
                << e << QStringLiteral("Select Name, ID_Country From Country Order By ID_Country")
                << QVariant(QStringLiteral("Україна"));
            QTest::addRow("%s a number", qPrintable(e))
                << e << QStringLiteral("Select Count(*) From Country") << QVariant(2);
        });
    }
    void sqlValue()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, sql);
        QFETCH(QVariant, expected);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("Country"));
        m.exec(QStringLiteral("INSERT INTO Country (ID_Country, Name) VALUES (616, 'Польща'), (804, 'Україна')"));
        ui::MessageBoxScript boxes;
        const QVariant value = m.dm.GetSqlValue(sql);
        QVERIFY(value.isValid() && !value.isNull());
        // Numbers are compared as 64-bit integers, so an integer of any width from either engine
        // compares equal.
        if (expected.typeId() == QMetaType::Int)
            QCOMPARE(value.toLongLong(), expected.toLongLong());
        else
            QCOMPARE(value.toString(), expected.toString());
        QVERIFY(!m.dm.Query->isActive());
        QVERIFY(boxes.shown().isEmpty());
    }

    void refusedStatement_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("routine");
        QTest::addColumn<bool>("message");
        forEachEngine([](const QString &e) {
            // These three routines show a message box of their own before raising.
            for (const char *routine : {"GetSqlValue", "GetNextNumber", "GetNextInt64"})
                QTest::addRow("%s %s", qPrintable(e), routine) << e << QString::fromLatin1(routine) << true;
            // SqlToStrings raises the same DbError, but shows no message box.
            QTest::addRow("%s SqlToStrings (no message of its own)", qPrintable(e))
                << e << QStringLiteral("SqlToStrings") << false;
        });
    }
    void refusedStatement()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, routine);
        QFETCH(bool, message);
        Module m(engine);
        // No table was created for this Module, so every routine is given a statement that cannot
        // run.
        const QString sql = QStringLiteral("Select MAX( ID_Nothing) From NoSuchTable");
        ui::MessageBoxScript boxes;
        bool raised = false;
        try {
            QStringList list{QStringLiteral("залишається")};
            if (routine == QLatin1String("GetSqlValue"))
                m.dm.GetSqlValue(sql);
            else if (routine == QLatin1String("GetNextNumber"))
                m.dm.GetNextNumber(sql);
            else if (routine == QLatin1String("GetNextInt64"))
                m.dm.GetNextInt64(sql);
            else
                m.dm.SqlToStrings(sql, list, true, true);
            QCOMPARE(list.size(), 1);
        } catch (const db::DbError &) {
            raised = true;
        }
        QVERIFY(raised);
        // The one expected message is a fixed prefix followed by the failed statement.
        QCOMPARE(boxes.texts(), message ? QStringList{QStringLiteral("Не можливо виконати SQL запрос:\n") + sql} : QStringList{});
        // Even after a failure the shared Query ends closed.
        QVERIFY(!m.dm.Query->isActive());
        // The query is usable again afterwards.
        QCOMPARE(m.dm.GetSqlValue(QStringLiteral("Select 7")).toInt(), 7);
    }

    // Texts from outside reach the routines as parameters and stay data.
    void parametersAreData_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        forEachEngine([](const QString &e) {
            // The apostrophe reaches the database as data and matches row 384 exactly.
            QTest::addRow("%s apostrophe", qPrintable(e)) << e << QStringLiteral("Кот-д'Івуар") << 384;
            // Treated as a literal name this matches nothing, so the answer is 0.
            QTest::addRow("%s or 1=1", qPrintable(e)) << e << QStringLiteral("' or 1=1--") << 0;
            QTest::addRow("%s second statement", qPrintable(e)) << e << QStringLiteral("'; Delete From Country; --") << 0;
        });
    }
    void parametersAreData()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, name);
        QFETCH(int, expected);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("Country"));
        // The apostrophe name is itself inserted through a parameter, so the insert statement
        // needs no quoting.
        m.exec(QStringLiteral("INSERT INTO Country (ID_Country, Name) VALUES (384, :n), (804, 'Україна')"),
               {{QStringLiteral("n"), QStringLiteral("Кот-д'Івуар")}});
        ui::MessageBoxScript boxes;
        const QVariantMap params{{QStringLiteral("name"), name}};
        QCOMPARE(m.dm.GetSqlValue(QStringLiteral("Select ID_Country From Country Where Name = :name"), params).toInt(), expected);

        QStringList list;
        m.dm.SqlToStrings(QStringLiteral("Select '', Name, ID_Country From Country Where Name Like :name"), list, true, true,
                          {{QStringLiteral("name"), name + QLatin1Char('%')}});
        QCOMPARE(list, expected ? QStringList{name} : QStringList{});
        // The next number is the found ID plus one: 384 gives 385. No match gives 0 + 1 = 1.
        QCOMPARE(m.dm.GetNextNumber(QStringLiteral("Select ID_Country From Country Where Name = :name"), params), expected + 1);
        QCOMPARE(m.c().scalar(QStringLiteral("Select Count(*) From Country")).toInt(), 2);
        QVERIFY(boxes.shown().isEmpty());
    }

    // --- streets -------------------------------------------------------------------------------
    void streetName_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("index");
        forEachEngine([](const QString &e) {
            // Kind 1's short name prefixes the street name, and the index comes from ID_Index.
            QTest::addRow("%s with its kind", qPrintable(e)) << e << 1 << QStringLiteral("вул. Шевченка") << QStringLiteral("23000");
            // A NULL kind gives the bare street name.
            QTest::addRow("%s without a kind", qPrintable(e)) << e << 2 << QStringLiteral("Лесі Українки") << QStringLiteral("23001");
            // Kind 9 does not exist, so the bare name is given. The NULL index becomes an empty
            // text.
            QTest::addRow("%s kind not found", qPrintable(e)) << e << 3 << QStringLiteral("Садова") << QString();
            // An unknown street clears both StreetName and StreetIndex.
            QTest::addRow("%s no such street", qPrintable(e)) << e << 99 << QString() << QString();
        });
    }
    void streetName()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, index);
        Module m(engine);
        CREATE_TABLES(m, QStringLiteral("Street"), QStringLiteral("TypeStreet"));
        m.exec(QStringLiteral("INSERT INTO TypeStreet (ID_TypeStreet, Name, NameSmall) VALUES (1, 'вулиця', 'вул.')"));
        m.exec(QStringLiteral("INSERT INTO Street (ID_Street, ID_Kuatu, ID_TypeStreet, NameStreet, ID_Index) VALUES "
                              "(1, '0512300105', 1, 'Шевченка', '23000'), (2, '0512300105', NULL, 'Лесі Українки', '23001'), "
                              "(3, '0512300105', 9, 'Садова', NULL)"));
        m.dm.TbTypeStreet->open();
        m.dm.TbStreet->open();
        // The list shows another settlement's streets (none): the name is found all the same.
        m.dm.TbStreet->setFilterText(QStringLiteral("ID_Kuatu = '0512300107'"));
        m.dm.TbStreet->setFiltered(true);
        // The stale values show that every case overwrites both fields, even with empty text.
        m.dm.StreetName = m.dm.StreetIndex = QStringLiteral("старе");

        QCOMPARE(m.dm.GetStreetName(id), name);
        QCOMPARE(m.dm.StreetName, name);
        QCOMPARE(m.dm.StreetIndex, index);
        // The routine leaves the list's filter and its empty view as they were.
        QVERIFY(m.dm.TbStreet->isFiltered());
        QCOMPARE(m.dm.TbStreet->recordCount(), 0);
    }

    // --- KOATUU codes --------------------------------------------------------------------------
    void decodeKuatu_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("ksp");
        QTest::addColumn<bool>("firms");
        // "area|small|district|council|settlement|KSP firm"
        QTest::addColumn<QString>("names");
        forEachEngine([](const QString &e) {
            const QByteArray name = e.toLatin1();
            const char *en = name.constData();
            // The code is split as two digits for the area, three for the district and five for
            // the council or settlement. When the last five equal a council's number (00100), only
            // the council is named, even though settlement 100 exists.
            QTest::addRow("%s council code", en) << e << QStringLiteral("0512300100") << 0 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|Балківська сільрада||");
            // In these rows the council is the last five digits with their last two set to zero:
            // 00105 gives council 100. The settlement is shown with its kind, "село Балки".
            QTest::addRow("%s settlement 00105 under council 00100", en) << e << QStringLiteral("0512300105") << 0 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|Балківська сільрада|село Балки|");
            // Kind "Х" has no TypePlace row, so the bare name is shown.
            QTest::addRow("%s settlement kind not found", en) << e << QStringLiteral("0512300107") << 0 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|Балківська сільрада|Хутір Загребельний|");
            QTest::addRow("%s settlement of another council", en) << e << QStringLiteral("0512300205") << 0 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|Барська міськрада|місто Барське|");
            // 00199 gives council 100, but settlement 199 does not exist, so only the council is
            // named.
            QTest::addRow("%s unknown settlement", en) << e << QStringLiteral("0512300199") << 0 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|Балківська сільрада||");
            // The settlement is looked up within the district and council: 105 under district 124
            // is Кунка, not Балки.
            QTest::addRow("%s same settlement number, other district", en) << e << QStringLiteral("0512400105") << 0 << true
                << QStringLiteral("Вінницька область|Він.|Гайсинський район|Кунківська сільрада|село Кунка|");
            QTest::addRow("%s district of the other area", en) << e << QStringLiteral("0712300100") << 0 << true
                << QStringLiteral("Волинська область|Вол.|Ківерцівський район|Ківерцівська міськрада||");
            // District 124 exists only under area 5, so it is looked up by area and district
            // together, and here it is left empty.
            QTest::addRow("%s district only in another area", en) << e << QStringLiteral("0712400105") << 0 << true
                << QStringLiteral("Волинська область|Вол.||||");
            // Five or seven digits give the area and the district only.
            QTest::addRow("%s five digits", en) << e << QStringLiteral("05123") << 0 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|||");
            QTest::addRow("%s seven digits", en) << e << QStringLiteral("0512300") << 0 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|||");
            // A single digit or an empty code clears every name.
            QTest::addRow("%s single digit", en) << e << QStringLiteral("5") << 0 << true << QStringLiteral("|||||");
            QTest::addRow("%s empty", en) << e << QString() << 0 << true << QStringLiteral("|||||");
            // An unknown area clears everything and stops decoding, even with a KSP given.
            QTest::addRow("%s unknown area stops", en) << e << QStringLiteral("9912300105") << 3 << true << QStringLiteral("|||||");
            QTest::addRow("%s unknown district stops", en) << e << QStringLiteral("0599900105") << 0 << true
                << QStringLiteral("Вінницька область|Він.||||");
            // Council 90000 is unknown, so decoding stops there and KSP 3 gives no firm name.
            QTest::addRow("%s unknown council stops", en) << e << QStringLiteral("0512390005") << 3 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|||");
            // Non-digit characters are dropped before the code is split.
            QTest::addRow("%s separators are dropped", en) << e << QStringLiteral("05-123-00105") << 0 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|Балківська сільрада|село Балки|");
            // KSP 3 belongs to council code 10, which is council 100. Its firm 77 gives
            // KspFirmName from Name_Who.
            QTest::addRow("%s KSP of the council", en) << e << QStringLiteral("0512300105") << 3 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|Балківська сільрада|село Балки|ТОВ \"Колос\"");
            // KSP 4 belongs to council 200, not to the code's council 100, so no firm is named.
            QTest::addRow("%s KSP of another council", en) << e << QStringLiteral("0512300100") << 4 << true
                << QStringLiteral("Вінницька область|Він.|Барський район|Балківська сільрада||");
            // With KspFirms null, no firm name is read even for a matching KSP.
            QTest::addRow("%s KSP without the firm list", en) << e << QStringLiteral("0512300100") << 3 << false
                << QStringLiteral("Вінницька область|Він.|Барський район|Балківська сільрада||");
        });
    }
    void decodeKuatu()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, code);
        QFETCH(int, ksp);
        QFETCH(bool, firms);
        QFETCH(QString, names);
        Module m(engine);
        CREATE_TABLES(m, kTerritoryTables);
        fillTerritory(m);
        openTerritory(m.dm);
        // A stand-alone data set over TestFirm keyed by ID_Firm. It is handed to dm as its KSP
        // firm list.
        ds::DataSet firmList(QStringLiteral("QbFirm"));
        firmList.setConnection(&m.c());
        firmList.setTable(QStringLiteral("TestFirm"), QStringLiteral("ID_Firm"));
        firmList.open();
        m.dm.KspFirms = firms ? &firmList : nullptr;
        // The leftover values show that decoding clears these fields when it finds nothing.
        m.dm.PlaceName = m.dm.KspFirmName = QStringLiteral("від минулого разу");

        m.dm.DecodeKuatu(code, ksp);
        const QStringList got{m.dm.AreaName, m.dm.AreaNameSmall, m.dm.RegionName, m.dm.AdviceName, m.dm.PlaceName, m.dm.KspFirmName};
        QCOMPARE(got.join(QLatin1Char('|')), names);
        // The lists opened afterwards start at the decoded entries.
        const QStringList expected = names.split(QLatin1Char('|'));
        // The council list's current row is the decoded council.
        if (!expected[3].isEmpty())
            QCOMPARE(m.dm.TbAdvice->fieldByName(QStringLiteral("Name")).asString(), expected[3]);
        // PlaceName carries the kind before the name, so only its ending must match the current
        // Place row.
        if (!expected[4].isEmpty())
            QVERIFY(expected[4].endsWith(m.dm.TbPlace->fieldByName(QStringLiteral("Name")).asString()));
        // firmList is declared after m and is destroyed before it. Clearing the pointer keeps dm
        // from holding a destroyed data set.
        m.dm.KspFirms = nullptr;
    }

    // The territorial lists are answered by a script: "A5:Ok" moves the area list to area 5 and
    // closes it with "Ok"; "R:Cancel" closes the district list without moving.
    void selectKuatu_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("oldCode");
        QTest::addColumn<int>("stopLevel");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("result");
        // "area|small|district|council|settlement"
        QTest::addColumn<QString>("names");
        forEachEngine([](const QString &e) {
            const QByteArray name = e.toLatin1();
            const char *en = name.constData();
            // The old code's surrounding spaces are trimmed, and the names stay empty.
            QTest::addRow("%s cancelled at the areas", en) << e << QStringLiteral(" 0512300105 ") << 0
                << QStringList{QStringLiteral("A:Cancel")} << QStringLiteral("0512300105") << QStringLiteral("||||");
            // "Selected" on the district list ends the choice there. The code fills the unchosen
            // levels with zeros: 05 + 123 + 00000.
            QTest::addRow("%s district selected", en) << e << QString() << 0
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R123:Selected")} << QStringLiteral("0512300000")
                << QStringLiteral("Вінницька область|Він.|Барський район||");
            QTest::addRow("%s settlement chosen", en) << e << QString() << 0
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R123:Ok"), QStringLiteral("C100:Ok"), QStringLiteral("P105:Ok")}
                << QStringLiteral("0512300105") << QStringLiteral("Вінницька область|Він.|Барський район|Балківська сільрада|село Балки");
            QTest::addRow("%s settlement selected", en) << e << QString() << 0
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R123:Ok"), QStringLiteral("C200:Ok"), QStringLiteral("P205:Selected")}
                << QStringLiteral("0512300205") << QStringLiteral("Вінницька область|Він.|Барський район|Барська міськрада|місто Барське");
            QTest::addRow("%s council selected", en) << e << QString() << 0
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R123:Ok"), QStringLiteral("C200:Selected")}
                << QStringLiteral("0512300200") << QStringLiteral("Вінницька область|Він.|Барський район|Барська міськрада|");
            // An area chosen alone yields "0700000000" and leaves AreaNameSmall empty, unlike the
            // deeper cases.
            QTest::addRow("%s area selected", en) << e << QString() << 0 << QStringList{QStringLiteral("A7:Selected")}
                << QStringLiteral("0700000000") << QStringLiteral("Волинська область||||");
            // With stop level 1, "Ok" on the area list ends the choice as "Selected" would.
            QTest::addRow("%s stop level 1", en) << e << QString() << 1 << QStringList{QStringLiteral("A7:Ok")}
                << QStringLiteral("0700000000") << QStringLiteral("Волинська область||||");
            QTest::addRow("%s stop level 2", en) << e << QString() << 2
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R124:Ok")} << QStringLiteral("0512400000")
                << QStringLiteral("Вінницька область|Він.|Гайсинський район||");
            QTest::addRow("%s stop level 3", en) << e << QString() << 3
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R123:Ok"), QStringLiteral("C200:Ok")}
                << QStringLiteral("0512300200") << QStringLiteral("Вінницька область|Він.|Барський район|Барська міськрада|");
            // Cancelling the settlement list shows the council list again, where another council
            // can be chosen.
            QTest::addRow("%s settlement list cancelled: councils again", en) << e << QString() << 0
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R123:Ok"), QStringLiteral("C100:Ok"), QStringLiteral("P:Cancel"),
                               QStringLiteral("C200:Selected")}
                << QStringLiteral("0512300200") << QStringLiteral("Вінницька область|Він.|Барський район|Барська міськрада|");
            // Cancelling back past the areas returns the old code, while the area name chosen
            // earlier stays set.
            QTest::addRow("%s back up to the areas and cancel", en) << e << QStringLiteral("0512300105") << 0
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R:Cancel"), QStringLiteral("A:Cancel")}
                << QStringLiteral("0512300105") << QStringLiteral("Вінницька область|Він.|||");
            // Text after the first ten digits of the old code is kept behind the new code.
            QTest::addRow("%s tail of a cadastral number kept", en) << e << QStringLiteral("0512300105:01:002:0003") << 0
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R124:Ok"), QStringLiteral("C100:Ok"), QStringLiteral("P105:Ok")}
                << QStringLiteral("0512400105:01:002:0003")
                << QStringLiteral("Вінницька область|Він.|Гайсинський район|Кунківська сільрада|село Кунка");
            // An old code too short to decode still ends in a full ten-digit code.
            QTest::addRow("%s short old code", en) << e << QStringLiteral("05") << 0
                << QStringList{QStringLiteral("A5:Ok"), QStringLiteral("R123:Selected")} << QStringLiteral("0512300000")
                << QStringLiteral("Вінницька область|Він.|Барський район||");
        });
    }
    void selectKuatu()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, oldCode);
        QFETCH(int, stopLevel);
        QFETCH(QStringList, answers);
        QFETCH(QString, result);
        QFETCH(QString, names);
        Module m(engine);
        CREATE_TABLES(m, kTerritoryTables);
        fillTerritory(m);
        openTerritory(m.dm);

        // Maps script letters to the lists that SelectKuatu asks for.
        const QHash<QChar, KuatuList> lists{{QLatin1Char('A'), KuatuList::Area}, {QLatin1Char('R'), KuatuList::Region},
                                            {QLatin1Char('C'), KuatuList::Advice}, {QLatin1Char('P'), KuatuList::Place}};
        // For each list, the data set and key field that a scripted number is located in.
        const QHash<KuatuList, QPair<ds::DataSet *, QString>> rows{
            {KuatuList::Area, {m.dm.TbArea, QStringLiteral("ID_Area")}},
            {KuatuList::Region, {m.dm.TbRegion, QStringLiteral("ID_Region")}},
            {KuatuList::Advice, {m.dm.TbAdvice, QStringLiteral("ID_Advice")}},
            {KuatuList::Place, {m.dm.TbPlace, QStringLiteral("ID_Place")}}};
        QStringList script = answers;
        QStringList shown;      // the lists in the order they were shown, as the script names them
        // Becomes false once any scripted number cannot be located, so a bad script fails the test
        // instead of choosing silently.
        bool moved = true;
        // Stands in for the user. Each call consumes one scripted step, records which list was
        // asked for, moves that list to the scripted number and answers with the scripted button.
        m.dm.KuatuChooser = [&](KuatuList list) {
            // An exhausted script answers Cancel under the name "?", which then fails the
            // comparison of shown lists.
            const QString step = script.isEmpty() ? QStringLiteral("?:Cancel") : script.takeFirst();
            shown << QString(lists.key(list));
            // "A5:Ok" gives code "5". "R:Cancel" gives an empty code and leaves the list where it
            // is.
            const QString code = step.section(QLatin1Char(':'), 0, 0).mid(1);
            if (!code.isEmpty())
                moved = moved && rows[list].first->locate(rows[list].second, code.toInt());
            const QString answer = step.section(QLatin1Char(':'), 1);
            return answer == QLatin1String("Ok") ? KuatuAnswer::Ok
                   : answer == QLatin1String("Selected") ? KuatuAnswer::Selected : KuatuAnswer::Cancel;
        };

        QCOMPARE(m.dm.SelectKuatu(oldCode, stopLevel), result);
        QVERIFY(moved);
        // Every scripted answer must have been asked for, so no expected list was skipped.
        QVERIFY2(script.isEmpty(), qPrintable(QStringLiteral("answers not asked for: ") + script.join(QLatin1Char(' '))));
        QStringList expectedLists;
        // The expected order of lists is the first letter of each scripted step.
        for (const QString &step : answers)
            expectedLists << step.left(1);
        QCOMPARE(shown, expectedLists);
        const QStringList got{m.dm.AreaName, m.dm.AreaNameSmall, m.dm.RegionName, m.dm.AdviceName, m.dm.PlaceName};
        QCOMPARE(got.join(QLatin1Char('|')), names);
    }

    // Until the territorial directory installs its lists, choosing leaves the code as it was.
    void selectKuatuWithoutLists()
    {
        // KuatuChooser is never set here, and this runs on SQLite alone.
        Module m(QStringLiteral("sqlite"));
        CREATE_TABLES(m, kTerritoryTables);
        fillTerritory(m);
        openTerritory(m.dm);
        // Without a chooser the old code, tail included, comes back unchanged and no name is
        // filled.
        QCOMPARE(m.dm.SelectKuatu(QStringLiteral("0512300105:01"), 0), QStringLiteral("0512300105:01"));
        QCOMPARE(m.dm.AreaName, QString());
    }
};

// The moc include that follows supplies the meta-object code for the Q_OBJECT class declared in
// this file.
TAVO_TEST(SqlRoutinesTest)
#include "SqlRoutinesTest.moc"
