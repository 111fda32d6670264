/*
 * Builds a small fixed territory in the business tables for tests, then makes the modules' data
 * sets show it. The constructor empties seven tables, writes areas, districts, councils,
 * settlements and place kinds straight through the connection, then requeries the data sets, which
 * the base fixture created before these rows existed. The helpers write streets and decisions
 * keyed by a kuatu text, count a table's rows, and turn a refused delete into its error text. Rows
 * they add after construction are not requeried here, so a test that adds them refreshes the data
 * sets it reads.
 */
#include "TerritoryFixture.h"

#include <QDateTime>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"

using ds::DataSet;

namespace testsupport {

Territory::Territory(const QString &engine) : BusinessModules(engine)
{
    db::Connection &c = connection();
    // Rows carrying ID_Area and ID_Region go before the Region and Area rows they name. Street and
    // Decision are emptied but not refilled, so every test starts with no streets and no
    // decisions.
    for (const char *table : {"Place", "Advice", "Region", "Area", "TypePlace", "Street", "Decision"})
        c.exec(QStringLiteral("delete from ") + QLatin1String(table));
    const auto area = [&](int id, const QString &name) {
        c.insert(QStringLiteral("Area"), {{QStringLiteral("ID_Area"), id}, {QStringLiteral("Name"), name}});
    };
    area(5, QStringLiteral("Вінницька/обл."));
    area(7, QStringLiteral("Волинська"));
    // QString() leaves area 9 without name text. District 1 of area 9 below gets the same
    // treatment.
    area(9, QString());
    const auto region = [&](int a, int r, const QString &name) {
        c.insert(QStringLiteral("Region"),
                 {{QStringLiteral("ID_Area"), a}, {QStringLiteral("ID_Region"), r}, {QStringLiteral("Name"), name}});
    };
    region(5, 123, QStringLiteral("Барський район"));
    region(5, 101, QStringLiteral("Вінниця"));
    region(9, 1, QString());
    // Every council sits in area 5, district 123. `number` becomes ID_Advice, and `kind` is the
    // short text that TypePlace.NameSmall is matched against.
    const auto council = [&](int code, int number, const QString &name, const QString &kind) {
        c.insert(QStringLiteral("Advice"), {{QStringLiteral("ID_Code"), code},
                                            {QStringLiteral("ID_Area"), 5},
                                            {QStringLiteral("ID_Region"), 123},
                                            {QStringLiteral("ID_Advice"), number},
                                            {QStringLiteral("Name"), name},
                                            {QStringLiteral("ID_TypePlace"), kind}});
    };
    council(1, 10000, QStringLiteral("Балки/с."), QStringLiteral("с"));
    council(2, 20000, QStringLiteral("Бар/м."), QStringLiteral("м"));
    council(3, 30000, QStringLiteral("Копай/с-Ще"), QStringLiteral("с"));
    council(4, 40000, QStringLiteral("Мань/с-ще"), QStringLiteral("с"));
    // No TypePlace row has the short name "р", so this council's kind resolves to nothing.
    council(5, 50000, QStringLiteral("Районна"), QStringLiteral("р"));
    council(6, 60000, QStringLiteral("Біла \"Гора\"/с."), QStringLiteral("с"));
    council(7, 70000, QStringLiteral("Пів-день/с."), QStringLiteral("с"));
    // Every settlement is stored with area 5, district 123 and ID_Advice 1. Only the code, number,
    // name and kind vary.
    const auto place = [&](int code, int number, const QString &name, const QString &kind) {
        c.insert(QStringLiteral("Place"), {{QStringLiteral("ID_Code"), code},
                                           {QStringLiteral("ID_Area"), 5},
                                           {QStringLiteral("ID_Region"), 123},
                                           {QStringLiteral("ID_Advice"), 1},
                                           {QStringLiteral("ID_Place"), number},
                                           {QStringLiteral("Name"), name},
                                           {QStringLiteral("ID_TypePlace"), kind}});
    };
    place(1, 10005, QStringLiteral("Балки"), QStringLiteral("с"));
    place(2, 10006, QStringLiteral("Мала-Балка"), QStringLiteral("с"));
    // "х" has no TypePlace row either, so this settlement's kind is unknown.
    place(3, 10007, QStringLiteral("Хутір"), QStringLiteral("х"));
    // Only two kinds exist, 1 "с" and 2 "м". The lookups for "р" and "х" above depend on there
    // being no others.
    c.insert(QStringLiteral("TypePlace"), {{QStringLiteral("ID_TypePlace"), 1},
                                           {QStringLiteral("NameSmall"), QStringLiteral("с")},
                                           {QStringLiteral("Name"), QStringLiteral("село")}});
    c.insert(QStringLiteral("TypePlace"), {{QStringLiteral("ID_TypePlace"), 2},
                                           {QStringLiteral("NameSmall"), QStringLiteral("м")},
                                           {QStringLiteral("Name"), QStringLiteral("місто")}});
    // The data sets were built by the base fixture before these rows were written. Without requery
    // they would keep showing the rows that were just deleted.
    TDM2 &dm = fixture.dm2();
    for (DataSet *set : {dm.TbTypePlace, dm.TbArea, dm.TbRegion, dm.TbAdvice, dm.TbPlace, dm.TbStreet})
        set->requery();
    dm1.QbDecision->requery();
}

int Territory::count(const QString &table)
{
    // The table name is concatenated unquoted, so only plain table names work. A null scalar gives
    // 0 through toInt.
    return connection().scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

void Territory::addStreet(const QString &kuatu, const QString &name)
{
    // Every street gets ID_TypeStreet 1. Only the kuatu and the name vary.
    connection().insert(QStringLiteral("Street"), {{QStringLiteral("ID_Kuatu"), kuatu},
                                                   {QStringLiteral("ID_TypeStreet"), 1},
                                                   {QStringLiteral("NameStreet"), name}});
}

void Territory::addDecision(const QString &kuatu, const QString &name, const QString &number, const QString &blank)
{
    connection().insert(QStringLiteral("Decision"), {{QStringLiteral("ID_Kuatu"), kuatu},
                                                     {QStringLiteral("Name"), name},
                                                     {QStringLiteral("Dec_Num"), number},
                                                     {QStringLiteral("Blank_Num"), blank}});
}

// Only ds::DataSetError is turned into text; any other exception reaches the caller. A successful
// delete returns a null QString, which is empty.
QString Territory::removeRefusal(DataSet &set)
{
    try {
        set.remove();
    } catch (const ds::DataSetError &e) {
        return e.message();
    }
    return {};
}

}  // namespace testsupport
