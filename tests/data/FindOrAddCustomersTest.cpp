// Finding or adding persons and firms from imported texts, on both engines (TAVO_NEEDS_PGSQL).
#include <QSqlQuery>
#include <QTest>

#include "ModuleFixture.h"
#include "TestDatabases.h"
#include "TestRegistry.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"

using ds::DataSet;

namespace {

// Expected results besides a seeded row's key.
constexpr int kNothing = 0;   // 0 returned, no row added
// Seeded keys are above 100, so neither 0 nor -1 can be mistaken for a seeded row's key in the
// expected column.
constexpr int kNew = -1;      // a new row appended, its key returned

// Each data function adds every case once per engine, with the engine name leading the row's
// label.
const QList<const char *> kEngines{"sqlite", "pgsql"};

// Ten-character KOATUU codes. Among persons only kKuatu1 and kKuatu2 are seeded, so kKuatu3 names
// a council where no person lives, while firm 206 sits in it.
const QString kKuatu1 = QStringLiteral("5121010100");
const QString kKuatu2 = QStringLiteral("5121010200");
const QString kKuatu3 = QStringLiteral("5121010300");

QVariant orNull(const QString &text)
{
    // Empty text is bound as a null QVariant, so the column stores NULL; for that reason person
    // 108's blank tax number is written by a separate UPDATE.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A 150-character firm name whose first 100 characters end in a blank; `tail` tells two such
// names apart after the cut.
QString longFirmName(const QString &tail)
{
    // Padding the head with 'ф' up to 99 characters puts the blank at position 100, and the tail
    // padded with 'ш' to 50 makes 150 in all; the head must stay within 99 characters for the
    // blank to land there.
    const QString head = QStringLiteral("Сільськогосподарське товариство з обмеженою відповідальністю ");
    QString name = head + QString(99 - head.size(), QChar(u'ф')) + QLatin1Char(' ');
    name += tail.leftJustified(50, QChar(u'ш'));
    return name;
}

// The business module without its start-up, over a fresh catalog, with persons and firms open.
// The seeded rows have keys above 100, set explicitly: on a server the identity then hands out
// smaller keys to new rows, so a seeded row has the greatest key of the table.
class Catalog {
public:
    // modules is declared before dm1, so it is built first, as dm1's initializer needs
    // modules.dm2(). The four person and firm data sets are opened through dm2 before any case
    // seeds rows.
    explicit Catalog(const QString &engine) : modules(engine), dm1(modules.dm2(), TDM1::NoStartup{})
    {
        for (DataSet *set : {dm1.QbPeople, dm1.QsPeople, dm1.QbFirm, dm1.QsFirm})
            modules.dm2().OpenTable(*set, false);
    }

    // Writes straight to the table with an explicit key, past the data sets, so callers run
    // reread() before the data sets can see the row.
    void addPerson(int id, const QString &family, const QString &taxcode = {}, const QString &kuatu = {},
                   const QString &serial = {}, const QString &number = {})
    {
        modules.connection().exec(
            QStringLiteral("INSERT INTO People (ID_People, Family, Taxcode, ID_Kuatu, Pas_Serial, Pas_Number) "
                           "VALUES (:id, :family, :taxcode, :kuatu, :serial, :number)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("family"), family},
             {QStringLiteral("taxcode"), orNull(taxcode)},
             {QStringLiteral("kuatu"), orNull(kuatu)},
             {QStringLiteral("serial"), orNull(serial)},
             {QStringLiteral("number"), orNull(number)}});
    }

    void addFirm(int id, const QString &nameWho, const QString &nameSmall, const QString &code = {},
                 const QString &kuatu = {})
    {
        modules.connection().exec(
            QStringLiteral("INSERT INTO Firm (ID_Firm, Name_Who, Name_Small, ID_Code, ID_Kuatu) "
                           "VALUES (:id, :who, :small, :code, :kuatu)"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("who"), nameWho},
             {QStringLiteral("small"), orNull(nameSmall)},
             {QStringLiteral("code"), orNull(code)},
             {QStringLiteral("kuatu"), orNull(kuatu)}});
    }

    // The data sets read what was written behind their backs.
    void reread()
    {
        for (DataSet *set : {dm1.QbPeople, dm1.QsPeople, dm1.QbFirm, dm1.QsFirm})
            set->requery();
    }

    void seedPeople()
    {
        // 101 and 102 are namesakes told apart by tax number and council; 103 has a 9-digit tax
        // number and a passport.
        addPerson(101, QStringLiteral("Іваненко Петро Олексійович"), QStringLiteral("1234567890"), kKuatu1);
        addPerson(102, QStringLiteral("Іваненко Петро Олексійович"), QStringLiteral("2222222222"), kKuatu2);
        addPerson(103, QStringLiteral("Коваль Ганна Іванівна"), QStringLiteral("123456789"), {},
                  QStringLiteral("ВК"), QStringLiteral("654321"));
        // Namesakes: one with a tax number, then one without (missing, or blank as the imports
        // store it); and one who has only a tax number.
        addPerson(104, QStringLiteral("Шевчук Олена Петрівна"), QStringLiteral("4444444444"));
        addPerson(105, QStringLiteral("Шевчук Олена Петрівна"));
        addPerson(106, QStringLiteral("Бондар Іван Іванович"), QStringLiteral("7777777777"), kKuatu1);
        addPerson(107, QStringLiteral("Лисенко Марія Іванівна"), QStringLiteral("8888888888"));
        addPerson(108, QStringLiteral("Лисенко Марія Іванівна"));
        // orNull would have stored NULL, so the blank tax number is set afterwards.
        modules.connection().exec(QStringLiteral("UPDATE People SET Taxcode = '' WHERE ID_People = 108"));
        reread();
    }

    void seedFirms()
    {
        // 201 and 206 share the full name, and 201 and 202 share the short name. The codes have 8,
        // 10, 7 and 11 digits, and the cases below expect only the 8- and 10-digit ones to be
        // searched.
        addFirm(201, QStringLiteral("ТОВ Земля"), QStringLiteral("Земля"), QStringLiteral("12345678"), kKuatu1);
        addFirm(202, QStringLiteral("ТОВ Земля Плюс"), QStringLiteral("Земля"), QStringLiteral("8765432109"), kKuatu2);
        addFirm(203, QStringLiteral("Приватне підприємство Межа"), QStringLiteral("ПП Межа"), QStringLiteral("1234567"));
        // Its short name is the full name cut to 99 characters, which drops the blank at position
        // 100.
        addFirm(204, longFirmName(QStringLiteral("перша")), longFirmName(QStringLiteral("перша")).left(99));
        addFirm(205, QStringLiteral("ТОВ Кадастр"), QStringLiteral("Кадастр"), QStringLiteral("12345678901"));
        addFirm(206, QStringLiteral("ТОВ Земля"), QStringLiteral("Земля Три"), {}, kKuatu3);
        addFirm(207, QStringLiteral("ПП Межа"), QStringLiteral("Межа"));
        reread();
    }

    int count(const QString &table)
    {
        // The table name is concatenated, not bound, so callers pass only fixed table names.
        return modules.connection().scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }

    QVariant value(const QString &sql, const QVariantMap &params = {})
    {
        return modules.connection().scalar(sql, params);
    }

    testsupport::ModuleFixture modules;
    TDM1 dm1;
};

// Runs one case's expectation: the key returned, the rows added, the data set's current row.
void checkOutcome(Catalog &catalog, DataSet *set, const QString &table, const QString &keyField,
                  const QString &nameField, int rowsBefore, int result, int expected, const QString &name)
{
    // kNothing: the call must return 0 and leave the row count as it was; the data set's position
    // is not checked in this case.
    if (expected == kNothing) {
        QCOMPARE(result, 0);
        QCOMPARE(catalog.count(table), rowsBefore);
        return;
    }
    // kNew: a positive key and one more row, whose name column holds the input trimmed, so "
    // Коваль " would be stored as "Коваль".
    if (expected == kNew) {
        QVERIFY(result > 0);
        QCOMPARE(catalog.count(table), rowsBefore + 1);
        QCOMPARE(catalog.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :key").arg(nameField, table, keyField),
                               {{QStringLiteral("key"), result}})
                     .toString(),
                 name.trimmed());
    } else {
        // Otherwise the expected value is a seeded key, which must come back with no row added.
        QCOMPARE(result, expected);
        QCOMPARE(catalog.count(table), rowsBefore);
    }
    // Whether found or added, the row must be left current in a browsing data set.
    QCOMPARE(set->state(), ds::State::Browse);
    QCOMPARE(set->fieldByName(keyField).asInteger(), result);
}

}  // namespace

class FindOrAddCustomersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findOrAddPeople_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("taxCode");
        QTest::addColumn<QString>("kuatu");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("pasSerial");
        QTest::addColumn<QString>("pasNumber");
        QTest::addColumn<int>("expected");
        const QString ivanenko = QStringLiteral("Іваненко Петро Олексійович");
        const QString stranger = QStringLiteral("Нова Людина");
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            auto row = [&](const char *name, const QString &tax, const QString &kuatu, const QString &family,
                           const QString &serial, const QString &number, int expected) {
                // The label is prefixed with the engine, and e carries the engine name into the
                // engine column.
                QTest::addRow("%s: %s", engine, name) << e << tax << kuatu << family << serial << number << expected;
            };
            row("tax number of 10 wins over the name", QStringLiteral("1234567890"), {}, stranger, {}, {}, 101);
            row("tax number trimmed", QStringLiteral("  1234567890 "), {}, stranger, {}, {}, 101);
            // 2222222222 belongs to 102, while the passport is 103's and the name in kKuatu1 is
            // 101's, so getting 102 shows that the tax number is tried first.
            row("tax number before passport and name", QStringLiteral("2222222222"), kKuatu1, ivanenko,
                QStringLiteral("ВК"), QStringLiteral("654321"), 102);
            row("tax number of 9 is not searched", QStringLiteral("123456789"), {}, stranger, {}, {}, kNew);
            row("tax number of 11 is not searched", QStringLiteral("12345678901"), {}, stranger, {}, {}, kNew);
            row("passport, any case", {}, {}, stranger, QStringLiteral("вк"), QStringLiteral("654321"), 103);
            // The passport leads to 103, although the name in kKuatu1 would give 101.
            row("passport before name and KOATUU", {}, kKuatu1, ivanenko, QStringLiteral("ВК"),
                QStringLiteral("654321"), 103);
            row("passport with a blank is not found", {}, {}, stranger, QStringLiteral("ВК "),
                QStringLiteral("654321"), kNew);
            row("passport needs the series", {}, {}, stranger, {}, QStringLiteral("654321"), kNew);
            // Lower case still matches, and kKuatu2 picks 102 out of the two namesakes.
            row("name in the council given", {}, kKuatu2, QStringLiteral("іваненко петро олексійович"), {}, {}, 102);
            // The 12-character code is cut to its first 10 characters, 5121010200, which is 102's
            // council.
            row("KOATUU cut to 10 characters", {}, kKuatu2 + QStringLiteral("77"), ivanenko, {}, {}, 102);
            row("name in an unknown council falls back to the name", {}, kKuatu3,
                QStringLiteral("  Коваль Ганна Іванівна "), {}, {}, 103);
            // "Коваль" is only the start of 103's name, so a new person is added.
            row("name matches whole, not its start", {}, {}, QStringLiteral("Коваль"), {}, {}, kNew);
            row("no name: found by tax number", QStringLiteral("1234567890"), {}, {}, {}, {}, 101);
            // Without a name nothing can be added, so a search that finds nothing returns 0.
            row("no name and nothing found adds nothing", QStringLiteral("5555555555"), kKuatu1, {},
                QStringLiteral("АА"), QStringLiteral("1"), kNothing);
            row("blank name adds nothing", QStringLiteral("555"), {}, QStringLiteral("   "), {}, {}, kNothing);
            // A name never joins two different tax numbers; a row without one keeps the name.
            const QString shevchuk = QStringLiteral("Шевчук Олена Петрівна");
            const QString bondar = QStringLiteral("Бондар Іван Іванович");
            // 104 shares the name but has 4444444444, so the namesake 105, who has no tax number,
            // is returned.
            row("name of another tax number: the namesake without one", QStringLiteral("3333333333"), {}, shevchuk,
                {}, {}, 105);
            row("name of another tax number: the namesake with a blank one", QStringLiteral("3333333333"), {},
                QStringLiteral("Лисенко Марія Іванівна"), {}, {}, 108);
            row("name of another tax number and no namesake: new person", QStringLiteral("3333333333"), {}, bondar,
                {}, {}, kNew);
            // 101 and 102 both carry other tax numbers, so neither the name nor the council joins
            // them and a new row is made.
            row("name and council of other tax numbers: new person", QStringLiteral("3333333333"), kKuatu1, ivanenko,
                {}, {}, kNew);
            row("row without tax number keeps the name", {}, {}, bondar, {}, {}, 106);
            // A 5-digit tax number is neither searched nor treated as a conflicting one, so the
            // name still finds 106.
            row("row with a short tax number keeps the name", QStringLiteral("33333"), {}, bondar, {}, {}, 106);
            // 103's stored tax number has 9 digits, which does not count as another number, so the
            // name still reaches 103.
            row("stored short tax number is not another one", QStringLiteral("9999999999"), {},
                QStringLiteral("Коваль Ганна Іванівна"), {}, {}, 103);
        }
    }
    void findOrAddPeople()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, taxCode);
        QFETCH(QString, kuatu);
        QFETCH(QString, family);
        QFETCH(QString, pasSerial);
        QFETCH(QString, pasNumber);
        QFETCH(int, expected);

        // Each case builds a fresh catalog, so rows added by one case never reach another; before
        // is taken after seeding.
        Catalog catalog(engine);
        catalog.seedPeople();
        const int before = catalog.count(QStringLiteral("People"));
        const int result = catalog.dm1.FindOrAddPeople(taxCode, kuatu, family, QStringLiteral("вул. Шевченка, 1"),
                                                       pasSerial, pasNumber, QString(), QString());
        checkOutcome(catalog, catalog.dm1.QbPeople, QStringLiteral("People"), QStringLiteral("ID_People"),
                     QStringLiteral("Family"), before, result, expected, family);
    }

    void findOrAddFirm_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kuatu");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        const QString stranger = QStringLiteral("ТОВ Нова фірма");
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            auto row = [&](const char *label, const QString &code, const QString &kuatu, const QString &name,
                           int expected) { QTest::addRow("%s: %s", engine, label) << e << code << kuatu << name << expected; };
            // The code leads to 201, although the full name given is 202's.
            row("code of 8 wins over the name", QStringLiteral("12345678"), kKuatu2, QStringLiteral("ТОВ Земля Плюс"), 201);
            row("code of 10, trimmed", QStringLiteral(" 8765432109 "), {}, stranger, 202);
            row("code of 7 is not searched", QStringLiteral("1234567"), {}, stranger, kNew);
            row("code of 11 is not searched", QStringLiteral("12345678901"), {}, stranger, kNew);
            // Two firms are named ТОВ Земля; kKuatu3 picks 206, and the lower case still matches.
            row("name in the council given", {}, kKuatu3, QStringLiteral("тов земля"), 206);
            row("short name in the council given", {}, kKuatu2, QStringLiteral("ЗЕМЛЯ"), 202);
            row("full name without council", {}, {}, QStringLiteral("приватне підприємство межа"), 203);
            // "ПП Межа" is both 203's short name and 207's full name; 207 comes back, so full
            // names are tried before short ones.
            row("full name before short name", {}, {}, QStringLiteral("пп межа"), 207);
            // 206's short name is found even though 206 lies in kKuatu3 and not in the council
            // given.
            row("short name outside the council given", {}, kKuatu1, QStringLiteral("земля три"), 206);
            // This name differs from 204's only after character 100, so it finds 204.
            row("long name found by its first 100 characters", {}, {}, longFirmName(QStringLiteral("друга")), 204);
            row("name matches whole, not its start", {}, {}, QStringLiteral("ТОВ"), kNew);
            row("no name: found by code", QStringLiteral("12345678"), {}, {}, 201);
            row("no name and nothing found adds nothing", QStringLiteral("99999999"), kKuatu1, {}, kNothing);
            row("blank name adds nothing", QStringLiteral("1234567"), {}, QStringLiteral("  "), kNothing);
            // A name never joins two different registration codes; a firm without one keeps the name.
            const QString zemlia = QStringLiteral("ТОВ Земля");
            row("name of another code: the namesake without one", QStringLiteral("11112222"), {}, zemlia, 206);
            // 201 is in kKuatu1 and named ТОВ Земля, but its code 12345678 differs, so the council
            // gives way and 206 is returned.
            row("name and council of another code: the namesake without one", QStringLiteral("11112222"), kKuatu1,
                zemlia, 206);
            row("name of another code and no namesake: new firm", QStringLiteral("11112222"), {},
                QStringLiteral("ТОВ Земля Плюс"), kNew);
            // 201 and 202 share the short name and both carry other codes, so a new firm is added.
            row("short name of other codes: new firm", QStringLiteral("1111222233"), kKuatu2, QStringLiteral("Земля"),
                kNew);
            // A 7-digit code is neither searched nor conflicting, so the name reaches 201.
            row("code of 7 keeps the name", QStringLiteral("1234567"), {}, zemlia, 201);
        }
    }
    void findOrAddFirm()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, code);
        QFETCH(QString, kuatu);
        QFETCH(QString, name);
        QFETCH(int, expected);

        Catalog catalog(engine);
        catalog.seedFirms();
        const int before = catalog.count(QStringLiteral("Firm"));
        const int result = catalog.dm1.FindOrAddFirm(code, kuatu, name, QString(), QString());
        checkOutcome(catalog, catalog.dm1.QbFirm, QStringLiteral("Firm"), QStringLiteral("ID_Firm"),
                     QStringLiteral("Name_Who"), before, result, expected, name);
    }

    // What a new row holds: the trimmed texts, the cut KOATUU code and short name, the defaults
    // of a new person or firm.
    void newRowsHoldTheTexts_data() { testsupport::addEngineRows(); }
    void newRowsHoldTheTexts()
    {
        TAVO_ENGINE_TEST(engine);
        Catalog catalog(engine);
        // Every text has blanks around it and the KOATUU code has 13 characters, so the stored row
        // shows both the trimming and the cut to 10.
        const int person = catalog.dm1.FindOrAddPeople(
            QStringLiteral(" 123456789 "), QStringLiteral(" 5121010100123"), QStringLiteral(" Бондар Олег "),
            QStringLiteral("вул. Садова, 3"), QStringLiteral(" КМ "), QStringLiteral(" 100200 "),
            QStringLiteral(" Ірпінським МВ "), QStringLiteral(" 067 123 45 67 "));
        QVERIFY(person > 0);
        QSqlQuery p = catalog.modules.connection().exec(
            QStringLiteral("SELECT Taxcode, ID_Kuatu, Family, Pas_Serial, Pas_Number, Pas_Take, Phone, Address, "
                           "ID_Country, Citizenship, ID_TypeDoc FROM People WHERE ID_People = :key"),
            {{QStringLiteral("key"), person}});
        QVERIFY(p.next());
        QCOMPARE(p.value(0).toString(), QStringLiteral("123456789"));
        QCOMPARE(p.value(1).toString(), QStringLiteral("5121010100"));
        QCOMPARE(p.value(2).toString(), QStringLiteral("Бондар Олег"));
        QCOMPARE(p.value(3).toString(), QStringLiteral("КМ"));
        QCOMPARE(p.value(4).toString(), QStringLiteral("100200"));
        QCOMPARE(p.value(5).toString(), QStringLiteral("Ірпінським МВ"));
        QCOMPARE(p.value(6).toString(), QStringLiteral("067 123 45 67"));
        QCOMPARE(p.value(7).toString(), QStringLiteral("вул. Садова, 3"));
        // The last three columns were not passed in, so they hold a new person's defaults.
        QCOMPARE(p.value(8).toInt(), 804);
        QCOMPARE(p.value(9).toInt(), 804);
        QCOMPARE(p.value(10).toInt(), 1);

        const QString name = longFirmName(QStringLiteral("нова"));
        // The name arrives with two leading blanks, so both the stored full name and its
        // 99-character short form are checked after trimming.
        const int firm = catalog.dm1.FindOrAddFirm(QStringLiteral(" 1234567 "), QStringLiteral("5121010100"),
                                                   QStringLiteral("  ") + name, QStringLiteral(" м. Київ "),
                                                   QStringLiteral(" 044 "));
        QVERIFY(firm > 0);
        QSqlQuery f = catalog.modules.connection().exec(
            QStringLiteral("SELECT ID_Code, ID_Kuatu, Name_Who, Name_Small, Address, Phone, Citizenship, "
                           "ID_TypeFirm, ID_TypeDoc FROM Firm WHERE ID_Firm = :key"),
            {{QStringLiteral("key"), firm}});
        QVERIFY(f.next());
        QCOMPARE(f.value(0).toString(), QStringLiteral("1234567"));
        QCOMPARE(f.value(1).toString(), QStringLiteral("5121010100"));
        QCOMPARE(f.value(2).toString(), name);
        QCOMPARE(f.value(3).toString(), name.left(99));   // the 100th character was a blank
        QCOMPARE(f.value(4).toString(), QStringLiteral("м. Київ"));
        QCOMPARE(f.value(5).toString(), QStringLiteral("044"));
        // Citizenship, firm type and document type were not passed in, so they hold a new firm's
        // defaults.
        QCOMPARE(f.value(6).toInt(), 804);
        QCOMPARE(f.value(7).toInt(), 1);
        QCOMPARE(f.value(8).toInt(), 19);
    }

    // The key returned and the current row are the inserted row's, even when another row has a
    // greater key: seeded with a larger explicit key before, or written by someone else between
    // the insert and the reading of the key. The new name sorts first, so the new row is neither
    // the last row of its data set nor the row with the greatest key.
    void keyIsTheInsertedRows_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("firm");
        QTest::addColumn<bool>("rowDuringPost");
        for (const char *engine : kEngines) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s: person, greater key before", engine) << e << false << false;
            QTest::addRow("%s: person, greater key during the post", engine) << e << false << true;
            QTest::addRow("%s: firm, greater key before", engine) << e << true << false;
            QTest::addRow("%s: firm, greater key during the post", engine) << e << true << true;
        }
    }
    void keyIsTheInsertedRows()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, firm);
        QFETCH(bool, rowDuringPost);

        Catalog catalog(engine);
        const QString table = firm ? QStringLiteral("Firm") : QStringLiteral("People");
        const QString keyField = firm ? QStringLiteral("ID_Firm") : QStringLiteral("ID_People");
        const QString nameField = firm ? QStringLiteral("Name_Who") : QStringLiteral("Family");
        DataSet *set = firm ? catalog.dm1.QbFirm : catalog.dm1.QbPeople;
        auto addOther = [&](int id) {
            if (firm)
                catalog.addFirm(id, QStringLiteral("Ящірка ТОВ"), QStringLiteral("Ящірка"));
            else
                catalog.addPerson(id, QStringLiteral("Ярошенко Яків"));
        };
        // A row with key 500 exists before the call, above the keys that new rows are expected to
        // get.
        addOther(500);
        catalog.reread();
        if (rowDuringPost) {
            // Another workstation's row with a greater key lands right after ours.
            DataSet::Event afterPost = set->afterPost;
            // The previous handler was copied by value so the wrapper can still call it; calling
            // set->afterPost from inside would call the wrapper again.
            set->afterPost = [&, afterPost](DataSet &ds) {
                // The other row's key is the new row's plus 1000, so it is greater whatever key
                // the insert got.
                addOther(ds.fieldByName(keyField).asInteger() + 1000);
                if (afterPost)
                    afterPost(ds);
            };
        }

        const QString name = firm ? QStringLiteral("Агрофірма Альфа") : QStringLiteral("Андрієнко Анна");
        const int result = firm ? catalog.dm1.FindOrAddFirm({}, {}, name, {}, {})
                                : catalog.dm1.FindOrAddPeople({}, {}, name, {}, {}, {}, {}, {});

        // The inserted row is found by its unique name, not by its key, so this check does not
        // lean on the code under test.
        const QVariant inserted = catalog.value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :name").arg(keyField, table, nameField),
                                                {{QStringLiteral("name"), name}});
        const int greatest = catalog.value(QStringLiteral("SELECT max(%1) FROM %2").arg(keyField, table)).toInt();
        QVERIFY(inserted.isValid());
        // Seeded keys stay the greatest only where the engine's identity does not jump past them.
        if (rowDuringPost)
            QVERIFY2(greatest > inserted.toInt(), "the case needs a row with a greater key");
        // The returned key, and the row the data set shows, must be the inserted row's, not the
        // greatest or the last.
        QCOMPARE(result, inserted.toInt());
        QCOMPARE(set->state(), ds::State::Browse);
        QCOMPARE(set->fieldByName(keyField).asInteger(), result);
        QCOMPARE(set->fieldByName(nameField).asString(), name);
    }

    // The second import of the same new customer finds the row the first one added.
    void secondCallFindsTheAddedRow_data() { testsupport::addEngineRows(); }
    void secondCallFindsTheAddedRow()
    {
        TAVO_ENGINE_TEST(engine);
        Catalog catalog(engine);
        // The second call differs only in letter case and must find the first row rather than add
        // another.
        const int person = catalog.dm1.FindOrAddPeople({}, {}, QStringLiteral("Гнатюк Іван"), {}, {}, {}, {}, {});
        QVERIFY(person > 0);
        QCOMPARE(catalog.dm1.FindOrAddPeople({}, {}, QStringLiteral("ГНАТЮК ІВАН"), {}, {}, {}, {}, {}), person);
        QCOMPARE(catalog.count(QStringLiteral("People")), 1);

        const int firm = catalog.dm1.FindOrAddFirm({}, {}, QStringLiteral("ПП Обрій"), {}, {});
        QVERIFY(firm > 0);
        QCOMPARE(catalog.dm1.FindOrAddFirm({}, {}, QStringLiteral("пп обрій"), {}, {}), firm);
        QCOMPARE(catalog.count(QStringLiteral("Firm")), 1);
    }

    // A refused post reaches the caller and leaves the new row in insert mode; nothing is stored.
    void refusedPostReachesTheCaller_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("firm");
        for (const char *engine : kEngines) {
            QTest::addRow("%s: person", engine) << QString::fromLatin1(engine) << false;
            QTest::addRow("%s: firm", engine) << QString::fromLatin1(engine) << true;
        }
    }
    void refusedPostReachesTheCaller()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, firm);
        Catalog catalog(engine);
        DataSet *set = firm ? catalog.dm1.QbFirm : catalog.dm1.QbPeople;
        // The existing handler is kept by value and run first; the throw after it refuses every
        // post.
        DataSet::Event beforePost = set->beforePost;
        set->beforePost = [beforePost](DataSet &ds) {
            if (beforePost)
                beforePost(ds);
            throw ds::DataSetError(QStringLiteral("відмовлено"));
        };
        QVERIFY_THROWS_EXCEPTION(ds::DataSetError,
                                 firm ? catalog.dm1.FindOrAddFirm({}, {}, QStringLiteral("ПП Обрій"), {}, {})
                                      : catalog.dm1.FindOrAddPeople({}, {}, QStringLiteral("Гнатюк Іван"), {}, {}, {},
                                                                    {}, {}));
        // The exception passes out of the call unchanged, and the set stays in Insert with no row
        // stored.
        QCOMPARE(set->state(), ds::State::Insert);
        QCOMPARE(catalog.count(firm ? QStringLiteral("Firm") : QStringLiteral("People")), 0);
        // cancel drops the pending row before the catalog goes away.
        set->cancel();
    }
};

TAVO_TEST(FindOrAddCustomersTest)
#include "FindOrAddCustomersTest.moc"
