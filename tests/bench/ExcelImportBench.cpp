// The Excel import of 10 000 rows through the business module's record events (numbering, bar
// codes, time stamps, change log, finding or adding customers, one transaction per invoice),
// against the physical limit: the same rows inserted with the sqlite3 C API in one transaction.
//   bench_ExcelImportBench [--rows=N] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

#include <sqlite3.h>

#include "ImportCatalog.h"
#include "journal/ExcelImport.h"
#include "platform/AppLocale.h"

namespace {

int g_rows = 10000;
std::map<std::string, double> g_seconds;

// A catalog file with every table and no invoice, and the sheet both benchmarks write.
struct Fresh {
    Fresh() : file(dir.filePath(QStringLiteral("ZOV.sqlite"))), sheet(importtools::invoiceSheet(g_rows))
    {
        importtools::ImportCatalog create(file, QStringLiteral(TAVO_SOURCE_DIR));
    }
    QTemporaryDir dir;
    QString file;
    excel::Sheet sheet;
};

void BM_ImportThroughEvents(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fresh fresh;
        const excel::Sheet &sheet = fresh.sheet;
        {
            importtools::ImportCatalog catalog(fresh.file, QStringLiteral(TAVO_SOURCE_DIR));
            state.ResumeTiming();
            const QDateTime start = QDateTime::currentDateTime();
            const ExcelImport::Result result = ExcelImport(catalog.dm1()).importSheet(sheet);
            g_seconds["events"] = double(start.msecsTo(QDateTime::currentDateTime())) / 1000.0;
            if (result.imported != g_rows)
                state.SkipWithError("not every row was imported");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
}

struct Statement {
    Statement(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement &text(int i, const QString &v)
    {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &number(int i, double v)
    {
        sqlite3_bind_double(stmt, i, v);
        return *this;
    }
    Statement &integer(int i, qint64 v)
    {
        sqlite3_bind_int64(stmt, i, v);
        return *this;
    }
    qint64 run(sqlite3 *db)
    {
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return sqlite3_last_insert_rowid(db);
    }
    sqlite3_stmt *stmt = nullptr;
};

// The same rows and values, keys and numbers computed in the loop, one transaction.
void BM_RawInserts(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Fresh fresh;
        const excel::Sheet &sheet = fresh.sheet;
        sqlite3 *db = nullptr;
        sqlite3_open(fresh.file.toUtf8().constData(), &db);
        exec(db, "PRAGMA journal_mode=WAL");
        state.ResumeTiming();
        {
            Statement people(db, "INSERT INTO People (Family, Taxcode, Phone, ID_Country, Citizenship, ID_TypeDoc) "
                                 "VALUES (?, ?, ?, 804, 804, 1)");
            Statement firm(db, "INSERT INTO Firm (ID_Code, Name_Who, Name_Small, Address, Phone, ID_Taxpdv, "
                               "Citizenship, ID_TypeFirm, ID_TypeDoc) VALUES (?, ?, ?, ?, ?, ?, 804, 1, 19)");
            Statement working(db, "INSERT INTO Working (ID_Firm, ID_People, ID_TypeWorking) VALUES (?, ?, 1)");
            Statement agreement(db, "INSERT INTO Agreement (Score_Num, Agreement_Num, Akt_Num, Score_Date, "
                                    "Agreement_Date, Cust_TypeUser, Cust_Firm, Cust_People, Cust_Name, Sum_Full, "
                                    "Sum_PDV, Number, Barcode, Created, Edited) "
                                    "VALUES (?1, ?1, ?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)");
            Statement parcel(db, "INSERT INTO AgrObject (ID_Agreement, IKN, Address, Area, Perimeter, PointsCount, "
                                 "Summ, Created, Edited) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            Statement subject(db, "INSERT INTO AgrUser (ID_Agreement, ID_TypeOwner, NameUser, DateFirst, Created) "
                                  "VALUES (?, ?, ?, ?, ?)");
            exec(db, "BEGIN");
            const QString now = QDateTime::currentDateTime().toString(Qt::ISODate);
            for (int r = 1; r < sheet.rowCount(); ++r) {
                const auto t = [&](int c) { return sheet.text(r, c); };
                const auto n = [&](int c) { return sheet.cell(r, c).value.toDouble(); };
                const qint64 person = people.text(1, t(6)).text(2, t(7)).text(3, t(9)).run(db);
                qint64 firmId = 0;
                const bool isFirm = !t(2).isEmpty();
                if (isFirm) {
                    firmId = firm.text(1, t(3)).text(2, t(2)).text(3, t(2)).text(4, t(8)).text(5, t(9)).text(6, t(4)).run(db);
                    working.integer(1, firmId).integer(2, person).run(db);
                }
                const qint64 id = agreement.text(1, t(0))
                                      .text(2, QStringLiteral("2009-03-05T00:00:00"))
                                      .integer(3, isFirm ? 3 : 1)
                                      .integer(4, firmId)
                                      .integer(5, person)
                                      .text(6, isFirm ? t(2) : t(6))
                                      .number(7, n(10))
                                      .number(8, n(11))
                                      .integer(9, r)
                                      .text(10, QString::number(4820000000000LL + r))
                                      .text(11, now)
                                      .run(db);
                parcel.integer(1, id).text(2, t(12)).text(3, t(13)).number(4, n(14)).number(5, n(15))
                    .integer(6, qint64(n(16))).number(7, n(10)).text(8, now).text(9, now).run(db);
                subject.integer(1, id).integer(2, isFirm ? 4 : 1).text(3, isFirm ? t(2) : t(6)).text(4, now)
                    .text(5, now).run(db);
            }
            exec(db, "COMMIT");
        }
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_ImportThroughEvents)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawInserts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            g_seconds[run.run_name.function_name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--rows=", 0) == 0)
            g_rows = std::stoi(argv[i] + 7);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double events = g_seconds["BM_ImportThroughEvents"];
    const double raw = g_seconds["BM_RawInserts"];
    if (raw > 0)
        std::printf("\n%d rows: through the record events %.2f s, raw inserts %.3f s, ratio %.1f (target at most 5)\n",
                    g_rows, events, raw, events / raw);
    return 0;
}
