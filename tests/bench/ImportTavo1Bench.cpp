// Importing previous-version agreements (each with its customer person and one parcel) into the
// embedded catalog, against the same rows inserted through the sqlite3 C API with prepared
// statements in one transaction (the physical limit). Each count runs on
// fresh tables, the counts and both ways interleaved and repeated; the medians give the time per
// old agreement at each count and its growth from the smallest count to the largest (held to at
// most 1.3).
//   bench_ImportTavo1Bench [--rows=1000,10000] [--reps=3]
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "OldAgreements.h"
#include "data/legacy/PreviousVersionTables.h"
#include "data/register/RegisterModule.h"
#include "journal/ImportTavo1.h"
#include "platform/AppLocale.h"

namespace {

// Row count of the run in progress. `main` sets it before each pair of runs, and both
// `importTavo1` and `rawInserts` read it, so the two ways always insert the same number of
// agreements.
int g_rows = 10000;
// Counts measured, kept in the order given on the command line. `main` takes the growth ratio
// between the first and last entries, so their order decides which count is the base. `--rows`
// replaces the list and keeps only parts that parse to a positive number, e.g.
// `--rows=1000,x,-5,20000` gives 1000 and 20000.
QList<int> g_counts{1000, 10000};
// Repetitions of every count; `--reps` below 1, or one that does not parse, becomes 1.
int g_reps = 3;

// Settings, business modules, the temporary folder and the old tables are all built before the
// timer starts, and torn down after `return`. So the figure holds `Run` alone. A short import only
// prints a warning; its time still joins the medians.
double importTavo1()
{
    testsupport::TempSettings settings;
    settings.writeNumberingDefaults();
    testsupport::BusinessModules modules(QStringLiteral("sqlite"));
    QTemporaryDir folder;
    // The old tables are written anew for each call into a new folder, next to a new catalog, so
    // no run imports into rows left by an earlier one.
    testsupport::writeOldAgreements(folder.path(), g_rows);
    TDM3 dm3;
    TImportTavo1 import(modules.dm1, dm3);
    QElapsedTimer timer;
    timer.start();
    const auto summary = import.Run(folder.path(), nullptr);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // The shortfall goes to stderr rather than stopping the benchmark, so one incomplete import
    // cannot hide the other counts' figures.
    if (summary.imported != g_rows)
        std::fprintf(stderr, "not every agreement was imported: %d of %d\n", summary.imported, g_rows);
    return seconds;
}

// The physical limit: the same rows (person, invoice, parcel, subject) straight into SQLite.
double rawInserts()
{
    // Declared outside the inner block so the time survives the block's end, where the database
    // closes and the temporary directory and its file are removed.
    double seconds = 0;
    {
        QTemporaryDir dir;
        sqlite3 *db = nullptr;
        sqlite3_open(QDir(dir.path()).filePath("raw.sqlite").toUtf8().constData(), &db);
        // The schema holds only the columns the inserts below fill. It is created before the
        // timer, as the catalog's tables exist before the import is timed.
        sqlite3_exec(db,
                     "CREATE TABLE People (ID_People INTEGER PRIMARY KEY, Family TEXT, Family2 TEXT, Family3 TEXT, Taxcode TEXT);"
                     "CREATE TABLE Agreement (ID_Agreement INTEGER PRIMARY KEY, Score_Num TEXT, Score_Date TEXT, Cust_People INT,"
                     " Cust_Name TEXT, Cust_TypeUser INT, Sum_Full REAL, Created TEXT, Edited TEXT, Barcode TEXT);"
                     "CREATE TABLE AgrUser (ID_AgrUser INTEGER PRIMARY KEY, ID_Agreement INT, ID_People INT, NameUser TEXT);"
                     "CREATE TABLE AgrObject (ID_AgrObject INTEGER PRIMARY KEY, ID_Agreement INT, Address TEXT, Area REAL);"
                     "CREATE TABLE EventEdit (ID INTEGER PRIMARY KEY, Record INT, Kind TEXT, Type INT, Stamp TEXT);",
                     nullptr, nullptr, nullptr);
        // The five statements are prepared once, before the timer, so the loop measures only
        // binding, stepping and resetting, the least any caller could do per row.
        sqlite3_stmt *people, *agreement, *user, *object, *event;
        sqlite3_prepare_v2(db, "INSERT INTO People (Family, Family2, Family3, Taxcode) VALUES (?, ?, ?, ?)", -1, &people, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO Agreement (Score_Num, Score_Date, Cust_People, Cust_Name, Cust_TypeUser, Sum_Full,"
                               " Created, Edited, Barcode) VALUES (?, '2005-01-01', ?, ?, 1, ?, datetime('now'), datetime('now'), ?)",
                           -1, &agreement, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO AgrUser (ID_Agreement, ID_People, NameUser) VALUES (?, ?, ?)", -1, &user, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO AgrObject (ID_Agreement, Address, Area) VALUES (?, ?, 0.25)", -1, &object, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO EventEdit (Record, Kind, Type, Stamp) VALUES (?, 'agreement', 1, datetime('now'))", -1,
                           &event, nullptr);
        QElapsedTimer timer;
        timer.start();
        // One transaction around all rows; without it each of the five inserts per row would
        // commit, and sync, by itself.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 1; i <= g_rows; ++i) {
            const std::string family = "Особа" + std::to_string(i) + " Іван";
            const std::string number = std::to_string(1000 + i);
            const std::string address = "ділянка " + std::to_string(i);
            // `SQLITE_TRANSIENT` makes SQLite copy the text at bind time, because `family`,
            // `number` and `address` are destroyed at the end of each iteration.
            sqlite3_bind_text(people, 1, family.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(people, 2, family.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(people, 3, family.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(people, 4, 1000000000LL + i);
            sqlite3_step(people);
            // Reset lets the statement be bound and stepped again next row.
            // `sqlite3_last_insert_rowid` still returns the row just inserted, because resetting
            // inserts nothing.
            sqlite3_reset(people);
            // The person's row id links the agreement and its user row. The agreement's id, taken
            // the same way after its insert, links the user, parcel and event rows.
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
        }
        // The timer is read after `COMMIT`, so writing the transaction out is counted. Finalizing,
        // closing and removing the file are not.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        seconds = double(timer.nsecsElapsed()) / 1e9;
        for (sqlite3_stmt *s : {people, agreement, user, object, event})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    return seconds;
}

// Takes its argument by value, so sorting leaves the caller's samples in run order. For an even
// count the upper middle is chosen: `{3, 1, 4, 2}` sorts to `{1, 2, 3, 4}` and gives 3. No samples
// gives 0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) {
            g_counts.clear();
            for (const QByteArray &part : QByteArray(argv[i] + 7).split(','))
                if (part.toInt() > 0)
                    g_counts << part.toInt();
        } else if (std::strncmp(argv[i], "--reps=", 7) == 0) {
            g_reps = std::max(1, std::atoi(argv[i] + 7));
        }
    }
    // Set before `QApplication` is constructed, since the platform plugin is chosen then; the
    // benchmark thus needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    // Samples per row count, one pushed per repetition, so each vector ends with `g_reps` values.
    std::map<int, std::vector<double>> imported, raw;
    for (int rep = 0; rep < g_reps; ++rep) {
        for (const int rows : g_counts) {
            // Set here, before both calls, because the two functions take their row count from
            // this global rather than from an argument.
            g_rows = rows;
            imported[rows].push_back(importTavo1());
            raw[rows].push_back(rawInserts());
            std::printf("rep %d, %d old agreements: import %.3f s, raw %.3f s\n", rep + 1, rows, imported[rows].back(),
                        raw[rows].back());
            std::fflush(stdout);
        }
    }
    std::printf("\nmedians of %d:\n", g_reps);
    for (const int rows : g_counts) {
        // Per agreement and ratio from the medians: an import of 12 s at 10000 rows prints 1.200
        // ms each, and with raw inserts at 0.4 s the ratio is 30.0.
        const double e = median(imported[rows]), r = median(raw[rows]);
        std::printf("  %6d old agreements: import %.3f s (%.3f ms each), raw inserts %.3f s, ratio %.1f\n", rows, e,
                    1000 * e / rows, r, e / r);
    }
    const int first = g_counts.first(), last = g_counts.last();
    // With one count the growth is 1 by definition and is not printed. For 2 s at 1000 rows and 24
    // s at 10000, the figure is (24/10000)/(2/1000) = 2.4 ms / 2 ms = 1.20.
    if (first != last)
        std::printf("  time per old agreement at %d / at %d: %.2f (target at most 1.3)\n", last, first,
                    (median(imported[last]) / last) / (median(imported[first]) / first));
    // Released before `main` returns, so it happens while the `QApplication` still exists.
    testsupport::releaseCatalogTemplates();
    return 0;
}
