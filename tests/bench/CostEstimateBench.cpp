// The estimate's calculation for 200 sections of 20 parameters each (4 200 value rows: a price
// row and 20 notes per section), against the same value rows deleted and inserted through the
// sqlite3 C API in one transaction. The ratio CalcCostValues / direct is the figure to watch.
//   bench_CostEstimateBench [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlDatabase>

#include <sqlite3.h>

#include <memory>
#include <string>

#include "ModuleFixture.h"
#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "documents/CostEstimate.h"

namespace {

// With 200 sections of 20 parameters, each section yields 21 value rows (r = 0..kParams in the
// direct loop), so 200 × 21 = 4 200 rows.
constexpr int kSections = 200;
constexpr int kParams = 20;

// Built once and shared by both benchmarks through world(). Members initialise in declaration
// order, so settings and modules exist before the constructor body uses modules.
struct World {
    testsupport::TempSettings settings;
    testsupport::BusinessModules modules{QStringLiteral("sqlite")};
    std::unique_ptr<TDM4> dm4;
    QString file;

    World()
    {
        db::Connection &c = modules.connection();
        // The catalog's file name is kept so BM_DirectInserts can open the same file through its
        // own sqlite3 handle.
        file = c.database().databaseName();
        dm4 = std::make_unique<TDM4>(modules.fixture.dm2(), &modules.dm1);
        // The instance is registered globally; the destructor clears that registration before dm4
        // itself is destroyed.
        setDM4(dm4.get());
        c.begin();
        // Parameter types get keys 5000..5019; ServiceParam and ServiceNote rows below refer to
        // them as 5000 + k.
        for (int k = 0; k < kParams; ++k)
            c.insert(QStringLiteral("TypeParameter"), {{QStringLiteral("ID_TypeParameter"), 5000 + k},
                                                       {QStringLiteral("Name"), QStringLiteral("Параметр %1").arg(k)},
                                                       {QStringLiteral("ID_TypeValue"), 0}});
        c.insert(QStringLiteral("Service"), {{QStringLiteral("ID_Service"), 1}, {QStringLiteral("Name"), QStringLiteral("З")}});
        // The insert returns the generated ID_Agreement, which every CostLnk row and the later
        // locate use.
        const QVariant agreement = c.insert(QStringLiteral("Agreement"), {{QStringLiteral("Cust_Name"), QStringLiteral("A")}},
                                            QStringLiteral("ID_Agreement"));
        // One counter numbers ServiceParam, ServiceNote and ServiceTbl together. Section 0 gets
        // parameter keys 1..20 (its notes reuse them) and table keys 21..23; section 1 starts at
        // 24.
        int key = 0;
        for (int s = 0; s < kSections; ++s) {
            // Section keys run from 100 to 299.
            const int section = 100 + s;
            c.insert(QStringLiteral("ServiceList"), {{QStringLiteral("ID_ServiceList"), section},
                                                     {QStringLiteral("ID_Service"), 1},
                                                     {QStringLiteral("ID_ServiceLnk"), 99},
                                                     {QStringLiteral("Table"), QStringLiteral("Таблиця")},
                                                     {QStringLiteral("Name"), QStringLiteral("Розділ %1").arg(s)}});
            for (int k = 0; k < kParams; ++k) {
                c.insert(QStringLiteral("ServiceParam"), {{QStringLiteral("ID_ServiceParam"), ++key},
                                                          {QStringLiteral("ID_ServiceList"), section},
                                                          {QStringLiteral("ID_TypeParameter"), 5000 + k},
                                                          {QStringLiteral("ID_TypeValue"), k == 0 ? 0 : 9},
                                                          {QStringLiteral("Number"), k + 1},
                                                          {QStringLiteral("Name"), QStringLiteral("П")}});
                c.insert(QStringLiteral("ServiceNote"), {{QStringLiteral("ID_ServiceNote"), key},
                                                         {QStringLiteral("ID_ServiceList"), section},
                                                         {QStringLiteral("ID_TypeParameter"), 5000 + k},
                                                         {QStringLiteral("Number"), k + 1},
                                                         {QStringLiteral("ID_TypeCalc"), 0},
                                                         {QStringLiteral("ID_TypeValue"), 0},
                                                         {QStringLiteral("Kof"), 1.1},
                                                         {QStringLiteral("Formula"), QStringLiteral("1+0,1*n")}});
            }
            // Three table rows per section, with A equal to 0, 100 and 200.
            for (int r = 0; r < 3; ++r)
                c.insert(QStringLiteral("ServiceTbl"), {{QStringLiteral("ID_ServiceTbl"), ++key},
                                                        {QStringLiteral("ID_ServiceList"), section},
                                                        {QStringLiteral("Number"), r + 1},
                                                        {QStringLiteral("ID_Category"), r},
                                                        {QStringLiteral("Parameter2"), 0.0},
                                                        {QStringLiteral("A"), 100.0 * r}});
            // One CostLnk row per section, numbered 1..200, all under the single agreement.
            c.insert(QStringLiteral("CostLnk"), {{QStringLiteral("ID_Agreement"), agreement},
                                                 {QStringLiteral("Number"), s + 1},
                                                 {QStringLiteral("ID_Service"), 1},
                                                 {QStringLiteral("ID_ServiceList"), section},
                                                 {QStringLiteral("Name"), QStringLiteral("Розділ %1").arg(s)}});
        }
        c.commit();
        // These data sets are re-queried after the commit so they see the rows written straight
        // through the connection.
        for (ds::DataSet *set : {DM2()->TbTypeParameter, dm4->TbService, modules.dm1.QbAgreement})
            set->requery();
        // The agreement is made current before TbCostLnk is re-queried.
        modules.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), agreement);
        dm4->TbCostLnk->requery();
        // Cost parameters are filled once, here, outside any timed region.
        TCostEstimate(*dm4, *DM2()).FillCostParams();
    }
    ~World() { setDM4(nullptr); }
};

World &world()
{
    // This function-local static is created on the first call from either benchmark and destroyed
    // at program exit.
    static World w;
    return w;
}

void BM_CalcCostValues(benchmark::State &state)
{
    World &w = world();
    // The estimate is constructed outside the timed loop, so only CalcCostValues is measured.
    TCostEstimate estimate(*w.dm4, *DM2());
    for (auto _ : state)
        estimate.CalcCostValues();
    // The row count is read after the loop and is not timed. It reports what the last iteration
    // left in CostValue.
    state.counters["rows"] = w.modules.connection().scalar(QStringLiteral("Select Count(*) From CostValue")).toDouble();
}
// Three fixed iterations replace the library's adaptive iteration count.
BENCHMARK(BM_CalcCostValues)->Unit(benchmark::kMillisecond)->Iterations(3);

// The physical limit: the same rows written straight through the engine.
void BM_DirectInserts(benchmark::State &state)
{
    // Calling world() here ensures the fixture exists even when only this benchmark is selected.
    World &w = world();
    sqlite3 *db = nullptr;
    sqlite3_open(w.file.toUtf8().constData(), &db);
    sqlite3_stmt *insert = nullptr;
    // The statement is prepared once and reused for every row through reset.
    sqlite3_prepare_v2(db,
                       "INSERT INTO CostValue (ID_CostLnk, ID_TypeValue, ID_TypeCalc, ID_ServiceTbl, ID_TypeParameter, Name, "
                       "A, B, DaysA, DaysB, Formula, Kof, ParamA, ParamB) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (auto _ : state) {
        // Each iteration empties CostValue and refills it inside one transaction, so every
        // iteration starts from the same state.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "DELETE FROM CostValue", nullptr, nullptr, nullptr);
        for (int s = 0; s < kSections; ++s) {
            // r == 0 is the section's price row and r = 1..kParams are its notes, giving 21 rows
            // per section.
            for (int r = 0; r <= kParams; ++r) {
                // Every column bound, as the calculation binds them.
                const std::string name = r == 0 ? "Таблиця" : "п. № " + std::to_string(r);
                sqlite3_bind_int(insert, 1, s + 1);
                sqlite3_bind_int(insert, 2, r == 0 ? 0 : 1);
                sqlite3_bind_int(insert, 3, 0);
                sqlite3_bind_int(insert, 4, r == 0 ? 1 : 0);
                // Parameter keys 5000 + r - 1 match the types the fixture inserted (5000..5019).
                sqlite3_bind_int(insert, 5, r == 0 ? 0 : 5000 + r - 1);
                // SQLITE_TRANSIENT makes the engine copy the text, because name is destroyed at
                // the end of the loop body.
                sqlite3_bind_text(insert, 6, name.c_str(), -1, SQLITE_TRANSIENT);
                for (int c = 7; c <= 10; ++c)
                    sqlite3_bind_double(insert, c, r == 0 ? 100.0 : 0.0);
                sqlite3_bind_text(insert, 11, r == 0 ? "" : "1+0.1*0", -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(insert, 12, 1.1);
                sqlite3_bind_double(insert, 13, 1.0);
                sqlite3_bind_double(insert, 14, 1.0);
                sqlite3_step(insert);
                // The reset lets the statement step again; its bindings stay until they are
                // overwritten.
                sqlite3_reset(insert);
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_DirectInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Initialize removes the flags it recognises from argv before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
