#pragma once

#include <QString>

#include "ModuleFixture.h"

namespace ds {
class DataSet;
}

namespace testsupport {

// A small territory on the business modules: area 05 "Вінницька/обл." with the district 123
// "Барський район" and its councils 10000 to 70000 of every kind (village, town, settlement,
// lower-case suffix, kind "р", quotes, hyphen), the city district 101 "Вінниця", the unused area
// 07 and the area 09 with a blank name and a blank district 001; the settlements 10005 "Балки",
// 10006 "Мала-Балка" and 10007 "Хутір" (unknown kind) of council 10000; the kinds "с" and "м".
struct Territory : BusinessModules {
    explicit Territory(const QString &engine);

    TDM2 &dm2() { return fixture.dm2(); }
    int count(const QString &table);
    void addStreet(const QString &kuatu, const QString &name);
    void addDecision(const QString &kuatu, const QString &name, const QString &number, const QString &blank);
    // The error text of deleting the current row of `set`, empty when it was deleted.
    static QString removeRefusal(ds::DataSet &set);
};

}  // namespace testsupport
