#pragma once

#include <QString>

#include <memory>

#include "TestDatabases.h"
#include "dataset/DataSet.h"
#include "report/ScriptFunctionLibrary.h"

namespace report {
class Report;
}

namespace reporttest {

// Invoices with their parcels and a list of payments on a temporary SQLite database, registered
// as the report data sets "fbAgreement" (also "dm1.QbAgreement"), "fbAgrObject" (a detail of the
// invoices, also "dm1.TbAgrObject") and "fbPayment".
//
// Invoices (ordered by number): 15/01/09 Іваненко (2 parcels), 16/01/09 ТОВ "Земельний кадастр"
// (3 parcels), 17/01/09 Ґудзь (none, no bar code), 18/01/09 Шевченко (1 parcel).
// Payments: 27 rows of three payers, ordered by payer and date.
class Fixture {
public:
    Fixture();
    ~Fixture();

    ds::DataSet &agreements() { return *m_agreements; }
    ds::DataSet &objects() { return *m_objects; }
    ds::DataSet &payments() { return *m_payments; }

    // tests/report/data in the source tree.
    static QString dataDir();
    static QString dataFile(const QString &name);

private:
    testsupport::TestDatabase m_db;
    std::unique_ptr<db::Connection> m_connection;
    std::unique_ptr<ds::DataSet> m_agreements;
    std::unique_ptr<ds::DataSet> m_objects;
    std::unique_ptr<ds::DataSet> m_payments;
};

// A small function library standing in for the program's own: SumWrite(Summ, ShowCent) as the
// program writes sums in words, Fail(text) that throws, and Evaluate(text) through a report; the
// constants True, False (Boolean), nil (Variant 0), Null (Variant null) and Answer (Integer, given
// as the text "42", so its type decides what the script holds).
class TestLibrary : public report::ScriptFunctionLibrary {
public:
    TestLibrary() { report::registerScriptLibrary(this); }
    ~TestLibrary() override { report::unregisterScriptLibrary(this); }

    QList<report::ScriptFunctionInfo> functions() const override;
    QVariant call(const QString &name, const QVariantList &arguments) override;
    QList<report::ScriptTypeInfo> types() const override;
    QList<report::ScriptConstantInfo> constants() const override;

    report::Report *report = nullptr;
};

}  // namespace reporttest
