// Importing previous-version agreements (each with its customer person and one parcel) into the
// embedded catalog, against the same rows inserted through the sqlite3 C API, one transaction per
// agreement in both.
//   bench_ImportTavo1Bench [--rows=N] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstring>
#include <string>

#include "ModuleFixture.h"
#include "ParadoxFiles.h"
#include "data/Data1.h"
#include "data/Data3.h"
#include "journal/ImportTavo1.h"
#include "paradox/ParadoxBackend.h"

namespace {

int g_rows = 10000;

void writeOldFolder(TDM3 &dm3, const QString &folder)
{
    testsupport::createTablesOf(dm3.findChildren<ds::DataSet *>(), folder, {dm3.TbLandUses});
    px::ParadoxBackend old(folder);
    QList<QVariantMap> agreements, people, objects;
    for (int i = 1; i <= g_rows; ++i) {
        agreements.append({{"ID_agreements", i}, {"Score_num", 1000 + i}, {"Score_date", QDate(2005, 1, 1).addDays(i % 300)},
                           {"Cust_Type", 0}, {"Cust_Working", i}, {"Sum", 100.0 + i}, {"Sum_Full", 100.0 + i}});
        people.append({{"ID_People", i}, {"Family", QStringLiteral("Особа%1").arg(i)}, {"Name", "Іван"},
                       {"TaxCode", QStringLiteral("%1").arg(1000000000LL + i)}});
        objects.append({{"ID_Objects", i}, {"ID_Agreements", i}, {"LandAddress", QStringLiteral("ділянка %1").arg(i)},
                        {"LandArea", 0.25}});
    }
    old.appendRows("Agreements.DB", agreements);
    old.appendRows("People.DB", people);
    old.appendRows("Objects.Db", objects);
}

void BM_ImportTavo1(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::TempSettings settings;
        settings.writeNumberingDefaults();
        testsupport::BusinessModules modules(QStringLiteral("sqlite"));
        QTemporaryDir folder;
        TDM3 dm3;
        writeOldFolder(dm3, folder.path());
        TImportTavo1 import(modules.dm1, dm3);
        state.ResumeTiming();
        const auto summary = import.Run(folder.path(), nullptr);
        if (summary.imported != g_rows)
            state.SkipWithError("not every agreement was imported");
    }
    state.counters["rows"] = g_rows;
}

// The physical limit: the same rows (person, invoice, parcel, subject) straight into SQLite.
void BM_RawInserts(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(dir.path()).filePath("raw.sqlite").toUtf8().constData(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE People (ID_People INTEGER PRIMARY KEY, Family TEXT, Family2 TEXT, Family3 TEXT, Taxcode TEXT);"
                     "CREATE TABLE Agreement (ID_Agreement INTEGER PRIMARY KEY, Score_Num TEXT, Score_Date TEXT, Cust_People INT,"
                     " Cust_Name TEXT, Cust_TypeUser INT, Sum_Full REAL, Created TEXT, Edited TEXT, Barcode TEXT);"
                     "CREATE TABLE AgrUser (ID_AgrUser INTEGER PRIMARY KEY, ID_Agreement INT, ID_People INT, NameUser TEXT);"
                     "CREATE TABLE AgrObject (ID_AgrObject INTEGER PRIMARY KEY, ID_Agreement INT, Address TEXT, Area REAL);"
                     "CREATE TABLE EventEdit (ID INTEGER PRIMARY KEY, Record INT, Kind TEXT, Type INT, Stamp TEXT);",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *people, *agreement, *user, *object, *event;
        sqlite3_prepare_v2(db, "INSERT INTO People (Family, Family2, Family3, Taxcode) VALUES (?, ?, ?, ?)", -1, &people, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Agreement (Score_Num, Score_Date, Cust_People, Cust_Name, Cust_TypeUser, Sum_Full,"
                               " Created, Edited, Barcode) VALUES (?, '2005-01-01', ?, ?, 1, ?, datetime('now'), datetime('now'), ?)",
                           -1, &agreement, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO AgrUser (ID_Agreement, ID_People, NameUser) VALUES (?, ?, ?)", -1, &user, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO AgrObject (ID_Agreement, Address, Area) VALUES (?, ?, 0.25)", -1, &object, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO EventEdit (Record, Kind, Type, Stamp) VALUES (?, 'agreement', 1, datetime('now'))", -1,
                           &event, nullptr);
        state.ResumeTiming();
        for (int i = 1; i <= g_rows; ++i) {
            const std::string family = "Особа" + std::to_string(i) + " Іван";
            const std::string number = std::to_string(1000 + i);
            const std::string address = "ділянка " + std::to_string(i);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_bind_text(people, 1, family.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(people, 2, family.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(people, 3, family.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(people, 4, 1000000000LL + i);
            sqlite3_step(people);
            sqlite3_reset(people);
            const sqlite3_int64 person = sqlite3_last_insert_rowid(db);
            sqlite3_bind_text(agreement, 1, number.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(agreement, 2, person);
            sqlite3_bind_text(agreement, 3, family.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(agreement, 4, 100.0 + i);
            sqlite3_bind_text(agreement, 5, number.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(agreement);
            sqlite3_reset(agreement);
            const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
            sqlite3_bind_int64(user, 1, id);
            sqlite3_bind_int64(user, 2, person);
            sqlite3_bind_text(user, 3, family.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(user);
            sqlite3_reset(user);
            sqlite3_bind_int64(object, 1, id);
            sqlite3_bind_text(object, 2, address.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(object);
            sqlite3_reset(object);
            sqlite3_bind_int64(event, 1, id);
            sqlite3_step(event);
            sqlite3_reset(event);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        state.PauseTiming();
        for (sqlite3_stmt *s : {people, agreement, user, object, event})
            sqlite3_finalize(s);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["rows"] = g_rows;
}

}  // namespace

BENCHMARK(BM_RawInserts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportTavo1)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            g_rows = std::atoi(argv[i] + 7);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
