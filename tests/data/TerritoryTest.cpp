// The territorial directory's data rules on both engines (TAVO_NEEDS_PGSQL): the place text of an
// address from a KOATUU code, deletes refused while a level is in use, the council of a
// settlement, and the street and decision searches with texts that look like SQL.
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>
#include <iterator>
#include <QTest>

#include "ModuleFixture.h"
#include "TerritoryFixture.h"
#include "TestDatabases.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/references/RowReferences.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "db/Connection.h"
#include "db/DbError.h"

using ds::DataSet;

namespace {

QStringList names(DataSet &hits, const QString &column)
{
    QStringList list;
    for (hits.first(); !hits.eof(); hits.next())
        list << hits.fieldByName(column).asString();
    return list;
}

// The columns that name a row of a reference table, as the tables' descriptions give them: the
// expected rule, kept here apart from the program's own list so that a reference dropped from
// that list fails a row instead of losing it. Detail rows deleted with their masters (a firm's
// staff and accounts, the rules of a group, the links of a land-use kind) are not listed.
struct ExpectedReference {
    const char *table, *column, *referencedTable, *referencedColumn;
};
const ExpectedReference kExpectedReferences[] = {
    // kinds and codes of the reference lists
    {"People", "ID_TypeDoc", "TypeDoc", "ID_TypeDoc"},
    {"Firm", "ID_TypeDoc", "TypeDoc", "ID_TypeDoc"},
    {"People", "ID_Country", "Country", "ID_Country"},
    {"Working", "ID_TypeWorking", "TypeWorking", "ID_TypeWorking"},
    {"Working", "ID_TypeActivity", "TypeActivity", "ID_TypeActivity"},
    {"Firm", "ID_TypeFirm", "TypeFirm", "ID_TypeFirm"},
    {"TypeDec", "ID_TypeOrg", "TypeOrg", "ID_TypeOrg"},
    {"Decision", "ID_Typeorgan", "TypeDec", "ID_TypeDec"},
    {"AgrUser", "ID_TypePerson", "TypePerson", "ID_TypePerson"},
    {"AgrUser", "ID_TypeOwner", "TypeOwner", "ID_TypeOwner"},
    {"AgrDoc", "ID_TypeBlank", "TypeBlank", "ID_TypeBlank"},
    {"ListDocLnk", "ID_TypeBlank", "TypeBlank", "ID_TypeBlank"},
    {"Street", "ID_TypeStreet", "TypeStreet", "ID_TypeStreet"},
    {"Advice", "ID_TypePlace", "TypePlace", "NameSmall"},
    {"Place", "ID_TypePlace", "TypePlace", "NameSmall"},
    {"Agreement", "ID_TypeAgrState", "TypeAgrState", "ID_TypeAgrState"},
    {"AgrService", "ID_TypeWork", "TypeWork", "ID_TypeWork"},
    {"ListWorkLnk", "ID_TypeWork", "TypeWork", "ID_TypeWork"},
    {"Agreement", "ID_TypeAgreement", "TypeAgreement", "ID_TypeAgreement"},
    {"ListDoc", "ID_TypeAgreement", "TypeAgreement", "ID_TypeAgreement"},
    {"ListWork", "ID_TypeAgreement", "TypeAgreement", "ID_TypeAgreement"},
    {"AgrVisit", "ID_TypeVisit", "TypeVisit", "ID_TypeVisit"},
    {"AgrUser", "ID_Decision", "Decision", "ID_Decision"},
    {"Region", "ID_Area", "Area", "ID_Area"},
    {"Place", "ID_Advice", "Advice", "ID_Code"},
    {"Ksp", "ID_Advice", "Advice", "ID_Code"},
    {"AgrObject", "ID_Uses", "Uses", "ID_Uses"},
    {"UsesLnk", "ID_TypeUses", "TypeUses", "ID_TypeUses"},
    {"People", "ID_Street", "Street", "ID_Street"},
    {"Firm", "ID_Street", "Street", "ID_Street"},
    {"Access", "ID_Role", "Role", "ID_Role"},
    {"Access", "ID_Status", "TypeStatus", "ID_TypeStatus"},
    // banks
    {"AgrPay", "ID_Bank", "Bank", "ID_Bank"},
    {"BankScore", "ID_Bank", "Bank", "ID_Bank"},
    // persons
    {"Agreement", "Cust_People", "People", "ID_People"},
    {"Agreement", "Reg_People", "People", "ID_People"},
    {"Agreement", "Reg_Writeing", "People", "ID_People"},
    {"AgrUser", "ID_People", "People", "ID_People"},
    {"AgrService", "ID_People", "People", "ID_People"},
    {"AgrVisit", "Reg_People", "People", "ID_People"},
    {"AgrVisit", "Cust_People", "People", "ID_People"},
    {"AgrTax", "Reg_People", "People", "ID_People"},
    {"AgrTax", "Cust_People", "People", "ID_People"},
    {"AgrPay", "ID_People", "People", "ID_People"},
    {"Decision", "ID_People", "People", "ID_People"},
    {"Working", "ID_People", "People", "ID_People"},
    {"Ksp", "People", "People", "ID_People"},
    {"Ksp", "PeopleOut", "People", "ID_People"},
    {"Area", "Rda_People", "People", "ID_People"},
    {"Area", "Lnd_People", "People", "ID_People"},
    {"Region", "Rda_People", "People", "ID_People"},
    {"Region", "Lnd_People", "People", "ID_People"},
    {"Region", "Cad_People", "People", "ID_People"},
    {"Region", "Med_People", "People", "ID_People"},
    {"Region", "Nat_People", "People", "ID_People"},
    {"Region", "Cul_People", "People", "ID_People"},
    {"Region", "Fin_People", "People", "ID_People"},
    {"Advice", "Rda_People", "People", "ID_People"},
    {"Place", "Rda_People", "People", "ID_People"},
    // firms
    {"Agreement", "Reg_Firm", "Firm", "ID_Firm"},
    {"Agreement", "Cust_Firm", "Firm", "ID_Firm"},
    {"AgrUser", "ID_Firm", "Firm", "ID_Firm"},
    {"AgrTax", "Reg_Firm", "Firm", "ID_Firm"},
    {"AgrTax", "Cust_Firm", "Firm", "ID_Firm"},
    {"AgrPay", "ID_Firm", "Firm", "ID_Firm"},
    {"Decision", "ID_Firm", "Firm", "ID_Firm"},
    {"Ksp", "ID_Firm", "Firm", "ID_Firm"},
    {"Area", "Rda_Firm", "Firm", "ID_Firm"},
    {"Area", "Lnd_Firm", "Firm", "ID_Firm"},
    {"Region", "Rda_Firm", "Firm", "ID_Firm"},
    {"Region", "Lnd_Firm", "Firm", "ID_Firm"},
    {"Region", "Cad_Firm", "Firm", "ID_Firm"},
    {"Region", "Med_Firm", "Firm", "ID_Firm"},
    {"Region", "Nat_Firm", "Firm", "ID_Firm"},
    {"Region", "Cul_Firm", "Firm", "ID_Firm"},
    {"Region", "Fin_Firm", "Firm", "ID_Firm"},
    {"Advice", "Rda_Firm", "Firm", "ID_Firm"},
    {"Place", "Rda_Firm", "Firm", "ID_Firm"},
};

// The program's entry for an expected reference, or none when the program no longer has it.
const RowReference *programsReference(const ExpectedReference &e)
{
    const auto same = [](const char *a, const char *b) { return QString::fromLatin1(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0; };
    for (const RowReference &r : RowReferences())
        if (same(r.table, e.table) && same(r.column, e.column) && same(r.referencedTable, e.referencedTable)
            && same(r.referencedColumn, e.referencedColumn))
            return &r;
    return nullptr;
}

// A row of `table` with the given values and whatever its required columns need besides.
void insertRow(db::Connection &c, const QString &table, const QMap<QString, QString> &literals)
{
    QSqlQuery columns = c.exec(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                              "WHERE table_schema = current_schema() AND table_name = :t "
                                              "AND is_nullable = 'NO' AND column_default IS NULL "
                                              "AND is_generated = 'NEVER' AND is_identity = 'NO'"),
                               {{QStringLiteral("t"), table.toLower()}});
    QMap<QString, QString> values;
    for (auto it = literals.cbegin(); it != literals.cend(); ++it)
        values.insert(it.key().toLower(), it.value());
    while (columns.next()) {
        const QString name = columns.value(0).toString(), type = columns.value(1).toString();
        if (values.contains(name))
            continue;
        values.insert(name, type.contains(QLatin1String("time")) || type == QLatin1String("date") ? QStringLiteral("now()")
                            : type == QLatin1String("boolean")                                   ? QStringLiteral("false")
                            : type.contains(QLatin1String("char")) || type == QLatin1String("text") ? QStringLiteral("'1'")
                                                                                                  : QStringLiteral("0"));
    }
    c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, values.keys().join(QStringLiteral(", ")),
                                                                values.values().join(QStringLiteral(", "))));
}

// The fixture's council 10000 current, with its area 05 and district 123.
bool atCouncil(TDM2 &dm)
{
    return dm.TbArea->locate(QStringLiteral("ID_Area"), 5) && dm.TbRegion->locate(QStringLiteral("ID_Region"), 123)
           && dm.TbAdvice->locate(QStringLiteral("ID_Advice"), 10000);
}

}  // namespace

class TerritoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placeText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("one digit") << QStringLiteral("0") << QString();
        QTest::newRow("area, cut at the slash") << QStringLiteral("05") << QStringLiteral("Вінницька");
        QTest::newRow("area and half a district") << QStringLiteral("0512") << QStringLiteral("Вінницька");
        QTest::newRow("district") << QStringLiteral("05123") << QStringLiteral("Барський район");
        QTest::newRow("city district") << QStringLiteral("05101") << QStringLiteral("м. Вінниця");
        QTest::newRow("district missing") << QStringLiteral("0599900000") << QStringLiteral("Вінницька");
        QTest::newRow("village council") << QStringLiteral("0512310000") << QStringLiteral("Балки сільська рада");
        QTest::newRow("town council") << QStringLiteral("0512320000") << QStringLiteral("Бар міська рада");
        QTest::newRow("settlement council") << QStringLiteral("0512330000") << QStringLiteral("Копай селищна рада");
        QTest::newRow("lower-case suffix: the kind") << QStringLiteral("0512340000") << QStringLiteral("с. Мань");
        QTest::newRow("council of kind р") << QStringLiteral("0512350000") << QStringLiteral("Барський район");
        QTest::newRow("quotes escaped twice") << QStringLiteral("0512360000")
                                               << QStringLiteral("Біла \\\\\"Гора\\\\\" сільська рада");
        QTest::newRow("hyphen removed") << QStringLiteral("0512370000") << QStringLiteral("Південь сільська рада");
        QTest::newRow("council missing") << QStringLiteral("0512390000") << QStringLiteral("Барський район");
        QTest::newRow("settlement") << QStringLiteral("0512310005") << QStringLiteral("с. Балки");
        QTest::newRow("settlement with hyphen") << QStringLiteral("05-123-100-06") << QStringLiteral("с. МалаБалка");
        QTest::newRow("settlement kind unknown") << QStringLiteral("0512310007") << QStringLiteral("Хутір");
        QTest::newRow("settlement missing") << QStringLiteral("0512310099") << QStringLiteral("Балки сільська рада");
        QTest::newRow("blank area") << QStringLiteral("09") << QStringLiteral("-");
        QTest::newRow("blank district") << QStringLiteral("09001") << QStringLiteral("м. -");
    }
    void placeText()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        static std::unique_ptr<testsupport::Territory> t;
        if (!t)
            t = std::make_unique<testsupport::Territory>(QStringLiteral("sqlite"));
        QCOMPARE(t->dm2().KuatuPlaceText(code), text);
        if (QTest::currentDataTag() == QLatin1String("blank district"))
            t.reset();
    }

    // A level is deleted only when no lower level and no stored code uses it.
    void deletesOfLevelsInUse_data() { testsupport::addEngineRows(); }
    void deletesOfLevelsInUse()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        TDM2 &dm = t.dm2();
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Шевченка"));
        t.addDecision(QStringLiteral("0512340000"), QStringLiteral("Рішення ради"), QStringLiteral("1"), {});

        QVERIFY(dm.TbArea->locate(QStringLiteral("ID_Area"), 5));
        QVERIFY(testsupport::Territory::removeRefusal(*dm.TbArea).contains(QStringLiteral("райони (2)")));
        QVERIFY(dm.TbRegion->locate(QStringLiteral("ID_Region"), 123));
        const QString region = testsupport::Territory::removeRefusal(*dm.TbRegion);
        QVERIFY2(region.contains(QStringLiteral("ради (7)")) && region.contains(QStringLiteral("вулиці (1)")),
                 qPrintable(region));
        // A council that no settlement and no decision names, only a street's code, stays too.
        t.addStreet(QStringLiteral("0512320003"), QStringLiteral("Садова"));
        QVERIFY(dm.TbAdvice->locate(QStringLiteral("ID_Advice"), 20000));
        QVERIFY(testsupport::Territory::removeRefusal(*dm.TbAdvice).contains(QStringLiteral("вулиці (1)")));
        QVERIFY(dm.TbAdvice->locate(QStringLiteral("ID_Advice"), 10000));
        QVERIFY(testsupport::Territory::removeRefusal(*dm.TbAdvice).contains(QStringLiteral("населені пункти (3)")));
        QVERIFY(dm.TbAdvice->locate(QStringLiteral("ID_Advice"), 40000));
        QVERIFY(testsupport::Territory::removeRefusal(*dm.TbAdvice).contains(QStringLiteral("правовстановлюючі рішення (1)")));
        QVERIFY(dm.TbAdvice->locate(QStringLiteral("ID_Advice"), 10000));
        QVERIFY(dm.TbPlace->locate(QStringLiteral("ID_Place"), 10005));
        QVERIFY(testsupport::Territory::removeRefusal(*dm.TbPlace).contains(QStringLiteral("вулиці (1)")));
        QCOMPARE(t.count(QStringLiteral("Place")), 3);
        QCOMPARE(t.count(QStringLiteral("Advice")), 7);

        // Unused levels go, and only the row itself.
        QVERIFY(dm.TbPlace->locate(QStringLiteral("ID_Place"), 10007));
        QCOMPARE(testsupport::Territory::removeRefusal(*dm.TbPlace), QString());
        QCOMPARE(t.count(QStringLiteral("Place")), 2);
        QVERIFY(dm.TbArea->locate(QStringLiteral("ID_Area"), 7));
        QCOMPARE(testsupport::Territory::removeRefusal(*dm.TbArea), QString());
        QCOMPARE(t.count(QStringLiteral("Area")), 2);
    }

    // A decision a subject of right names, and a target use a land-use kind covers, stay.
    void deletesOfRowsInUse_data() { testsupport::addEngineRows(); }
    void deletesOfRowsInUse()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        t.addDecision(QStringLiteral("0512310005"), QStringLiteral("Акт"), QStringLiteral("7"), {});
        t.dm1.QbDecision->requery();
        const int decision = t.dm1.QbDecision->fieldByName(QStringLiteral("ID_Decision")).asInteger();
        t.connection().insert(QStringLiteral("AgrUser"), {{QStringLiteral("ID_Agreement"), 1},
                                                       {QStringLiteral("DateFirst"), QDateTime::currentDateTime()},
                                                       {QStringLiteral("ID_Decision"), decision}});
        QVERIFY(testsupport::Territory::removeRefusal(*t.dm1.QbDecision).contains(QStringLiteral("суб'єкти права угод (1)")));
        QCOMPARE(t.count(QStringLiteral("Decision")), 1);

        TDM2 &dm = t.dm2();
        dm.TbTypeUses->append();
        dm.TbTypeUses->fieldByName(QStringLiteral("Number")).setValue(QStringLiteral("01.01"));
        dm.TbTypeUses->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Для садівництва"));
        dm.TbTypeUses->post();
        dm.TbUses->append();
        dm.TbUses->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Сад"));
        dm.TbUses->post();
        dm.TbUsesLnk->append();
        dm.TbUsesLnk->fieldByName(QStringLiteral("ID_TypeUses"))
            .setValue(dm.TbTypeUses->fieldByName(QStringLiteral("ID_TypeUses")).value());
        dm.TbUsesLnk->post();
        QVERIFY(testsupport::Territory::removeRefusal(*dm.TbTypeUses).contains(QStringLiteral("види використання земель (1)")));
        // The kind takes its links with it; then the target use is free.
        QCOMPARE(testsupport::Territory::removeRefusal(*dm.TbUses), QString());
        QCOMPARE(t.count(QStringLiteral("UsesLnk")), 0);
        QCOMPARE(testsupport::Territory::removeRefusal(*dm.TbTypeUses), QString());
    }

    // Every expected reference: the program has it, its columns are the catalog's, a row it
    // names cannot be deleted and says what uses it, and the same row with nothing naming it is
    // not refused.
    void declaredReferencesRefuseDelete_data()
    {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < std::size(kExpectedReferences); ++i) {
            const ExpectedReference &r = kExpectedReferences[i];
            QTest::addRow("%s.%s -> %s.%s", r.table, r.column, r.referencedTable, r.referencedColumn) << int(i);
        }
    }
    void declaredReferencesRefuseDelete()
    {
        QFETCH(int, index);
        const ExpectedReference &expected = kExpectedReferences[std::size_t(index)];
        const RowReference *found = programsReference(expected);
        QVERIFY2(found, "the program does not refuse deleting a row this column names");
        const RowReference &r = *found;
        const QString table = QLatin1String(r.table), column = QLatin1String(r.column);
        const QString referenced = QLatin1String(r.referencedTable), key = QLatin1String(r.referencedColumn);
        static std::unique_ptr<testsupport::Territory> catalog;
        if (!catalog)
            catalog = std::make_unique<testsupport::Territory>(QStringLiteral("sqlite"));
        for (const QString &name : {table, referenced})
            if (!catalog->connection().tableExists(name))
                catalog->dm2().ExecSqlFile(catalog->dm2().SqlFolder() + QLatin1Char('/') + name + QStringLiteral(".Sql"));
        QVERIFY2(catalog->connection().columnExists(table, column), r.column);
        QVERIFY2(catalog->connection().columnExists(referenced, key), r.referencedColumn);
        if (index + 1 == int(std::size(kExpectedReferences)))
            catalog.reset();

        // The rule itself, on the declared columns alone (a value of either kind, key or code):
        // the referenced column, and every column declared to name a row of that table.
        testsupport::TestDatabase tdb(QStringLiteral("sqlite"));
        auto c = tdb.open();
        QMap<QString, QStringList> columns{{referenced.toLower(), {key}}};
        for (const RowReference &other : RowReferences())
            if (referenced.compare(QLatin1String(other.referencedTable), Qt::CaseInsensitive) == 0) {
                QStringList &list = columns[QString::fromLatin1(other.table).toLower()];
                if (!list.contains(QLatin1String(other.column), Qt::CaseInsensitive))
                    list << QLatin1String(other.column);
            }
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            c->exec(QStringLiteral("CREATE TABLE %1 (%2 varchar(20))").arg(it.key(), it.value().join(QStringLiteral(" varchar(20), "))));
        c->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('7')").arg(referenced, key));
        DataSet set(QStringLiteral("Referenced"));
        set.setConnection(c.get());
        set.setTable(referenced);
        set.open();
        QVERIFY(set.locate(key, QStringLiteral("7")));
        RefuseDeleteOfUsedRow(*c, set);   // nothing names it yet

        c->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ('7')").arg(table, column));
        try {
            RefuseDeleteOfUsedRow(*c, set);
            QFAIL("a row in use was not refused");
        } catch (const ds::DataSetError &e) {
            QVERIFY2(e.message().contains(QString::fromUtf8(r.usedBy) + QStringLiteral(" (1)")), qPrintable(e.message()));
        }
    }

    // The program refuses no delete that the tables' descriptions do not ask for either.
    void programRefusesOnlyTheExpected()
    {
        for (const RowReference &r : RowReferences()) {
            const bool expected = std::any_of(std::begin(kExpectedReferences), std::end(kExpectedReferences),
                                              [&r](const ExpectedReference &e) { return programsReference(e) == &r; });
            QVERIFY2(expected, qPrintable(QStringLiteral("%1.%2 -> %3").arg(QLatin1String(r.table), QLatin1String(r.column),
                                                                          QLatin1String(r.referencedTable))));
        }
    }

    // A person named in several columns of invoices (the customer of one, the performer's person
    // or the writer of another) is counted once for every row of every column, by the server's
    // refusal and by the program's check alike.
    void serverCountsEveryColumnOfOneTable_data()
    {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("uses");
        QTest::newRow("customer only") << QStringList{QStringLiteral("Cust_People")} << 1;
        QTest::newRow("customer and performer's person")
            << QStringList{QStringLiteral("Cust_People"), QStringLiteral("Reg_People")} << 2;
        QTest::newRow("performer's person and writer")
            << QStringList{QStringLiteral("Reg_People"), QStringLiteral("Reg_Writeing")} << 2;
        QTest::newRow("three columns, two in one invoice")
            << QStringList{QStringLiteral("Cust_People"), QStringLiteral("Reg_People"), QStringLiteral("Reg_Writeing"),
                           QStringLiteral("Cust_People+Reg_People")}
            << 5;
    }
    void serverCountsEveryColumnOfOneTable()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        QFETCH(QStringList, columns);
        QFETCH(int, uses);
        testsupport::BusinessModules m(QStringLiteral("pgsql"));
        db::Connection &c = m.connection();
        const QString person = QStringLiteral("900500");
        insertRow(c, QStringLiteral("People"), {{QStringLiteral("ID_People"), person}});
        // One invoice per entry; "A+B" names the person in both columns of one invoice.
        for (const QString &entry : columns) {
            QMap<QString, QString> values;
            for (const QString &column : entry.split(QLatin1Char('+')))
                values.insert(column, person);
            insertRow(c, QStringLiteral("Agreement"), values);
        }
        const QString expected = QStringLiteral("рахунки та угоди (%1)").arg(uses);
        try {
            c.exec(QStringLiteral("DELETE FROM People WHERE ID_People = %1").arg(person));
            QFAIL("the server let a person in use go");
        } catch (const db::DbError &error) {
            QVERIFY2(error.violation().kind == db::Violation::InUse, qPrintable(error.message()));
            QVERIFY2(error.violation().reason.contains(expected), qPrintable(error.violation().reason));
        }
        DataSet people(QStringLiteral("People"));
        people.setConnection(&c);
        people.setTable(QStringLiteral("People"));
        people.open();
        QVERIFY(people.locate(QStringLiteral("ID_People"), person.toInt()));
        try {
            RefuseDeleteOfUsedRow(c, people);
            QFAIL("the program let a person in use go");
        } catch (const ds::DataSetError &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
    }

    // The server refuses the same deletes, whoever asks and however (here: the engine's full
    // rights, plain SQL), and the same rows with nothing naming them go. A delete of the
    // program's own that meets the server's refusal shows the program's in-use message.
    void serverRefusesDeletesInUse()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        testsupport::BusinessModules m(QStringLiteral("pgsql"));
        db::Connection &c = m.connection();
        int n = 0;
        for (const ExpectedReference &e : kExpectedReferences) {
            const QString row = QStringLiteral("%1.%2 -> %3").arg(QLatin1String(e.table), QLatin1String(e.column),
                                                                 QLatin1String(e.referencedTable));
            const RowReference *r = programsReference(e);
            const QString usedBy = r ? QString::fromUtf8(r->usedBy) : QString();
            const QString table = QLatin1String(e.table), column = QLatin1String(e.column);
            const QString referenced = QLatin1String(e.referencedTable), key = QLatin1String(e.referencedColumn);
            // A key of its kind that no row has: a letter for the one-letter codes.
            const bool text = c.scalar(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_schema = current_schema() "
                                                      "AND table_name = :t AND column_name = :c"),
                                       {{QStringLiteral("t"), referenced.toLower()}, {QStringLiteral("c"), key.toLower()}})
                                  .toString()
                                  .contains(QLatin1String("char"));
            QString value;
            for (const QString &candidate : text ? QStringList{QStringLiteral("'Q'"), QStringLiteral("'W'"), QStringLiteral("'Z'")}
                                                 : QStringList{QString::number(900000 + ++n)})
                if (c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3").arg(referenced, key, candidate)).toInt() == 0) {
                    value = candidate;
                    break;
                }
            QVERIFY2(!value.isEmpty(), qPrintable(row));
            insertRow(c, referenced, {{key, value}});
            insertRow(c, table, {{column, value}});
            const QString remove = QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(referenced, key, value);
            try {
                c.exec(remove);
                QFAIL(qPrintable(row + QStringLiteral(": the server let a row in use go")));
            } catch (const db::DbError &error) {
                QVERIFY2(error.violation().kind == db::Violation::InUse, qPrintable(row + QStringLiteral(": ") + error.message()));
                QVERIFY2(!usedBy.isEmpty() && error.violation().reason.contains(usedBy + QStringLiteral(" (1)")),
                         qPrintable(row + QStringLiteral(": ") + error.violation().reason));
            }
            c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = %3").arg(table, column, value));
            c.exec(remove);
            QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = %3").arg(referenced, key, value)).toInt(), 0);
        }

        // The program's own delete of a bank that only a payment order names, on a data set
        // without the program's check: the server's refusal reads as the check's.
        const int bank = 900999;
        insertRow(c, QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), QString::number(bank)}});
        insertRow(c, QStringLiteral("AgrPay"), {{QStringLiteral("ID_Bank"), QString::number(bank)}});
        DataSet banks(QStringLiteral("Banks"));
        banks.setConnection(&c);
        banks.setTable(QStringLiteral("Bank"));
        banks.open();
        QVERIFY(banks.locate(QStringLiteral("ID_Bank"), bank));
        QString programs;
        try {
            RefuseDeleteOfUsedRow(c, banks);
        } catch (const ds::DataSetError &e) {
            programs = e.message();
        }
        QVERIFY(programs.contains(QStringLiteral("платіжні доручення (1)")));
        try {
            banks.remove();
            QFAIL("the server let a bank in use go");
        } catch (const ds::DataSetError &e) {
            QCOMPARE(e.message(), programs);
        }
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Bank WHERE ID_Bank = %1").arg(bank)).toInt(), 1);
    }

    // The server's refusal runs only for a statement that sets what it looks at: a key, or a
    // column other records name. Every other save of a row in use is stored without it (it
    // counted every reference of the row on each one); a key change or a delete of a row in use
    // is refused as before. Its calls are the session's own count of this transaction.
    void serverRefusalRunsOnlyWhereItCanRefuse_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal");   // empty: stored
        QTest::addColumn<int>("calls");   // of the refusal's function, where it stores
        QTest::addColumn<QString>("afterwards");   // answers 1
        QTest::newRow("a used firm's name") << "UPDATE Firm SET Name_Who = 'Нива' WHERE ID_Firm = 900601" << "" << 0
                                            << "SELECT count(*) FROM Firm WHERE ID_Firm = 900601 AND Name_Who = 'Нива'";
        QTest::newRow("the tax number an import writes")
            << "UPDATE Firm SET ID_Taxpdv = '123' WHERE ID_Firm = 900601 AND ID_Taxpdv IS NULL" << "" << 0
            << "SELECT count(*) FROM Firm WHERE ID_Firm = 900601 AND ID_Taxpdv = '123'";
        QTest::newRow("a used kind's name, not the short name others name")
            << "UPDATE TypePlace SET Name = 'Хутір' WHERE ID_TypePlace = 90" << "" << 0
            << "SELECT count(*) FROM TypePlace WHERE ID_TypePlace = 90 AND Name = 'Хутір'";
        QTest::newRow("the key of a used firm")
            << "UPDATE Firm SET ID_Firm = 900603 WHERE ID_Firm = 900601"
            << "Код запису не можна змінити: запис використовують рахунки та угоди (1)" << 1
            << "SELECT count(*) FROM Firm WHERE ID_Firm = 900601";
        QTest::newRow("the key of a used firm set as it was")
            << "UPDATE Firm SET ID_Firm = ID_Firm, Name_Who = 'Нива' WHERE ID_Firm = 900601" << "" << 1
            << "SELECT count(*) FROM Firm WHERE ID_Firm = 900601 AND Name_Who = 'Нива'";
        QTest::newRow("the key of a free firm") << "UPDATE Firm SET ID_Firm = 900604 WHERE ID_Firm = 900602" << "" << 1
                                                << "SELECT count(*) FROM Firm WHERE ID_Firm = 900604";
        QTest::newRow("the short name of a used kind")
            << "UPDATE TypePlace SET NameSmall = 'W' WHERE ID_TypePlace = 90"
            << "Код запису не можна змінити: запис використовують населені пункти (1)" << 1
            << "SELECT count(*) FROM TypePlace WHERE ID_TypePlace = 90 AND NameSmall = 'Q'";
        QTest::newRow("a used firm deleted") << "DELETE FROM Firm WHERE ID_Firm = 900601"
                                             << "Запис не можна видалити: його використовують рахунки та угоди (1)" << 1
                                             << "SELECT count(*) FROM Firm WHERE ID_Firm = 900601";
        QTest::newRow("a free firm deleted") << "DELETE FROM Firm WHERE ID_Firm = 900602" << "" << 1
                                             << "SELECT 1 - count(*) FROM Firm WHERE ID_Firm = 900602";
    }
    void serverRefusalRunsOnlyWhereItCanRefuse()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        QFETCH(int, calls);
        QFETCH(QString, afterwards);
        testsupport::BusinessModules m(QStringLiteral("pgsql"));
        db::Connection &c = m.connection();
        insertRow(c, QStringLiteral("Firm"), {{QStringLiteral("ID_Firm"), QStringLiteral("900601")}});
        insertRow(c, QStringLiteral("Firm"), {{QStringLiteral("ID_Firm"), QStringLiteral("900602")}});
        insertRow(c, QStringLiteral("Agreement"), {{QStringLiteral("Cust_Firm"), QStringLiteral("900601")}});
        insertRow(c, QStringLiteral("TypePlace"), {{QStringLiteral("ID_TypePlace"), QStringLiteral("90")},
                                                   {QStringLiteral("NameSmall"), QStringLiteral("'Q'")}});
        insertRow(c, QStringLiteral("Place"), {{QStringLiteral("ID_Code"), QStringLiteral("900700")},
                                               {QStringLiteral("ID_TypePlace"), QStringLiteral("'Q'")}});
        c.begin();
        auto end = qScopeGuard([&c] { c.rollback(); });
        c.exec(QStringLiteral("SET LOCAL track_functions = 'pl'"));
        QString refused;
        c.begin();
        try {
            c.exec(statement);
            c.commit();
        } catch (const db::DbError &error) {
            refused = error.violation().kind == db::Violation::InUse ? error.violation().reason : error.message();
            c.rollback();
        }
        QCOMPARE(refused, refusal.isEmpty() ? refusal : refusal + QStringLiteral(".\nСпочатку змініть або видаліть ці записи."));
        // A call that ends in a refusal is not counted: the refusal itself shows that it ran.
        if (refusal.isEmpty())
            QCOMPARE(c.scalar(QStringLiteral("SELECT coalesce(sum(calls), 0) FROM pg_stat_xact_user_functions "
                                             "WHERE funcname = 'zov_refuse_used_row'"))
                         .toInt(),
                     calls);
        QCOMPARE(c.scalar(afterwards).toInt(), 1);
    }

    // Each start of the register by the catalog's owner runs the rights' script: a refusal made
    // by an earlier release (on every update, or on deletes alone) or guarding other columns is
    // made again to fire on the key and the named columns; one already so is left alone, as is
    // every other table's on a second run (making one locks the table others work on).
    void serverRefusalMadeAgainOnlyWhereItDiffers_data()
    {
        QTest::addColumn<QString>("madeAs");   // empty: none
        QTest::newRow("on every update") << "BEFORE DELETE OR UPDATE";
        QTest::newRow("on other columns") << "BEFORE DELETE OR UPDATE OF Name_Who";
        QTest::newRow("on deletes alone") << "BEFORE DELETE";
        QTest::newRow("none") << "";
    }
    void serverRefusalMadeAgainOnlyWhereItDiffers()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        QFETCH(QString, madeAs);
        testsupport::BusinessModules m(QStringLiteral("pgsql"));
        db::Connection &c = m.connection();
        QFile file(m.fixture.dm2().SqlFolder() + QStringLiteral("/Rights.Sql"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        c.exec(QStringLiteral("DROP TRIGGER zov_refuse_used_row ON Firm"));
        if (!madeAs.isEmpty())
            c.exec(QStringLiteral("CREATE TRIGGER zov_refuse_used_row %1 ON Firm FOR EACH ROW "
                                  "EXECUTE FUNCTION zov_refuse_used_row()")
                       .arg(madeAs));
        const QString firms = QStringLiteral(
            "SELECT g.tgtype || ' ' || coalesce((SELECT string_agg(a.attname, ',' ORDER BY a.attnum) FROM pg_attribute a "
            "WHERE a.attrelid = g.tgrelid AND a.attnum = ANY (g.tgattr::int2[])), '') "
            "FROM pg_trigger g WHERE g.tgrelid = 'firm'::regclass AND g.tgname = 'zov_refuse_used_row'");
        const QString every = QStringLiteral(
            "SELECT count(*) || ': ' || string_agg(g.tgrelid::regclass || ' ' || g.oid || ' ' || g.xmin, ', ' "
            "ORDER BY g.oid) FROM pg_trigger g WHERE g.tgname = 'zov_refuse_used_row'");
        c.execScript(script);
        QCOMPARE(c.scalar(firms).toString(), QStringLiteral("27 id_firm"));
        const QString made = c.scalar(every).toString();
        c.execScript(script);
        QCOMPARE(c.scalar(every).toString(), made);
        // A kind whose short name other records name guards it besides its key.
        const QString kinds = c.scalar(QStringLiteral("SELECT pg_get_triggerdef(oid) FROM pg_trigger "
                                                      "WHERE tgrelid = 'typeplace'::regclass AND tgname = 'zov_refuse_used_row'"))
                                  .toString();
        QVERIFY2(kinds.contains(QLatin1String("BEFORE DELETE OR UPDATE OF id_typeplace, namesmall ON")), qPrintable(kinds));
    }

    // A new street takes the settlement of the filter when the list shows one settlement (also
    // one without streets yet), else the code of the street that was current.
    void newStreetTakesItsCode_data() { testsupport::addEngineRows(); }
    void newStreetTakesItsCode()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Шевченка"));
        t.addStreet(QStringLiteral("0512310006"), QStringLiteral("Садова"));
        DataSet &streets = *t.dm2().TbStreet;
        streets.requery();
        const auto newCode = [&streets] {
            streets.append();
            const QString code = streets.fieldByName(QStringLiteral("ID_Kuatu")).asString();
            streets.cancel();
            return code;
        };
        QVERIFY(streets.locate(QStringLiteral("NameStreet"), QStringLiteral("Шевченка")));
        QCOMPARE(newCode(), QStringLiteral("0512310005"));
        QVERIFY(streets.locate(QStringLiteral("NameStreet"), QStringLiteral("Садова")));
        QCOMPARE(newCode(), QStringLiteral("0512310006"));
        streets.setFilterText(QStringLiteral("ID_Kuatu = '0512310007'"));
        streets.setFiltered(true);
        QVERIFY(streets.isEmpty());
        QCOMPARE(newCode(), QStringLiteral("0512310007"));
        streets.setFiltered(false);
    }

    // "Код ради" of a settlement must name a council.
    void settlementNeedsItsCouncil_data() { testsupport::addEngineRows(); }
    void settlementNeedsItsCouncil()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        TDM2 &dm = t.dm2();
        QVERIFY(atCouncil(dm));
        QVERIFY(dm.TbPlace->locate(QStringLiteral("ID_Place"), 10006));
        dm.TbPlace->edit();
        dm.TbPlace->fieldByName(QStringLiteral("ID_Advice")).setValue(77);
        QVERIFY_THROWS_EXCEPTION(ds::DataSetError, dm.TbPlace->post());
        QVERIFY(dm.TbPlace->isEditing());
        dm.TbPlace->fieldByName(QStringLiteral("ID_Advice")).setValue(2);
        dm.TbPlace->post();
        QCOMPARE(t.connection().scalar(QStringLiteral("select ID_Advice from Place where ID_Place = 10006")).toInt(), 2);
    }

    // A new settlement lies in the current council: its area and district codes come with it,
    // and it is saved with nothing more than its own code and name.
    void newSettlementTakesItsCouncilsCodes_data() { testsupport::addEngineRows(); }
    void newSettlementTakesItsCouncilsCodes()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        TDM2 &dm = t.dm2();
        QVERIFY(atCouncil(dm));
        dm.TbPlace->append();
        QCOMPARE(dm.TbPlace->fieldByName(QStringLiteral("ID_Area")).asInteger(), 5);
        QCOMPARE(dm.TbPlace->fieldByName(QStringLiteral("ID_Region")).asInteger(), 123);
        dm.TbPlace->fieldByName(QStringLiteral("ID_Place")).setValue(10009);
        dm.TbPlace->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Нове"));
        dm.TbPlace->post();
        QCOMPARE(t.connection()
                     .scalar(QStringLiteral("select ID_Area * 1000 + ID_Region from Place where ID_Place = 10009"))
                     .toInt(),
                 5123);
    }

    // Typed texts are searched for as texts: a quote, and a ten-character text that would end
    // the statement, find nothing and break nothing; names with a quote are found.
    void searchesBindTypedText_data() { testsupport::addEngineRows(); }
    void searchesBindTypedText()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        TDM2 &dm = t.dm2();
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Мар'янівська"));
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Шевченка"));
        t.addStreet(QStringLiteral("0512310006"), QStringLiteral("Шевченка"));
        t.addDecision(QStringLiteral("0512310005"), QStringLiteral("Рішення \"Мар'янівської\" ради"),
                      QStringLiteral("12"), QStringLiteral("ЯЯ 0001"));
        t.addDecision(QStringLiteral("0512310005"), QStringLiteral("Розпорядження"), QStringLiteral("120/3"),
                      QStringLiteral("ЯЯ 0002"));
        t.addDecision(QStringLiteral("0512310005"), QStringLiteral("Акт"), QStringLiteral("112"), {});
        dm.TbStreet->requery();
        const QString injection = QStringLiteral("' or 1=1--");
        QCOMPARE(injection.size(), 10);

        DataSet hits(QStringLiteral("QbSelect"));
        dm.SeekStreets(hits, injection);
        QVERIFY(hits.isEmpty());
        dm.SeekStreets(hits, QStringLiteral("'"));
        QCOMPARE(names(hits, QStringLiteral("NameStreet")), QStringList{QStringLiteral("Мар'янівська")});
        dm.SeekStreets(hits, QStringLiteral("мар'ян"));
        QCOMPARE(names(hits, QStringLiteral("NameStreet")), QStringList{QStringLiteral("Мар'янівська")});
        // Inside one settlement the search stays there, also when the filter holds a typed text.
        dm.TbStreet->setFilterText(QStringLiteral("ID_Kuatu = '0512310006'"));
        dm.TbStreet->setFiltered(true);
        dm.SeekStreets(hits, QStringLiteral("Шевч"));
        QCOMPARE(hits.recordCount(), 1);
        dm.TbStreet->setFilterText(QStringLiteral("ID_Kuatu = '") + QStringLiteral("'' or 1=1--") + QLatin1Char('\''));
        dm.SeekStreets(hits, QStringLiteral("Шевч"));
        QCOMPARE(hits.recordCount(), 0);
        dm.TbStreet->setFiltered(false);

        using By = TDM1::DecisionSeek;
        for (By by : {By::Number, By::Name, By::Blank}) {
            t.dm1.SeekDecisions(hits, by, injection);
            QVERIFY(hits.isEmpty());
            t.dm1.SeekDecisions(hits, by, QStringLiteral("'"));
            QCOMPARE(hits.recordCount(), by == By::Name ? 1 : 0);
        }
        t.dm1.SeekDecisions(hits, By::Number, QStringLiteral("12"));
        QCOMPARE(names(hits, QStringLiteral("Dec_Num")), (QStringList{QStringLiteral("12"), QStringLiteral("120/3")}));
        t.dm1.SeekDecisions(hits, By::Name, QStringLiteral("\"мар'янівської\""));
        QCOMPARE(hits.recordCount(), 1);
        t.dm1.SeekDecisions(hits, By::Blank, QStringLiteral("0002"));
        QCOMPARE(names(hits, QStringLiteral("Blank_Num")), QStringList{QStringLiteral("ЯЯ 0002")});
    }
};

TAVO_TEST(TerritoryTest)
#include "TerritoryTest.moc"
