// Opening, re-querying, searching and holding a 100 000-row register, against a read of the
// same query through the engine's own C interface.
//   bench_DataSetBench [--rows=N] [google benchmark flags]
// On the embedded engine by default; with TAVO_BENCH_PGSQL="host=... port=... user=...
// password=... dbname=..." on PostgreSQL instead.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <map>
#include <memory>
#include <string>

#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "db/dialect/SqlDialect.h"
#include "platform/AppLocale.h"

namespace {

// Each entry pairs a column name with its kind. createTable derives both the DDL type and the
// generated values from the kind.
struct Column {
    const char *name;
    char kind;  // s text, i integer, f float, d date-time, b boolean
};

// The invoice register's columns.
const Column kColumns[] = {
    {"Barcode", 's'}, {"Score_Num", 's'}, {"Score_Date", 'd'}, {"Agreement_Num", 's'}, {"Agreement_Date", 'd'},
    {"Akt_Num", 's'}, {"Akt_Date", 'd'}, {"Reg_Firm", 'i'}, {"Reg_People", 'i'}, {"Reg_Writeing", 'i'},
    {"Reg_BankScore", 'i'}, {"Reg_Name", 's'}, {"Cust_Firm", 'i'}, {"Cust_People", 'i'}, {"Cust_BankScore", 'i'},
    {"Cust_Name", 's'}, {"Cust_TypeUser", 'i'}, {"Termin", 'i'}, {"Termin_Date", 'd'}, {"Sum_PDV", 'f'},
    {"Sum_Full", 'f'}, {"Sum_Real", 'f'}, {"Payment_Sum", 'f'}, {"Payment_Date", 'd'}, {"Note", 's'},
    {"Flag", 's'}, {"fPay", 'b'}, {"fTake", 'b'}, {"fComplite", 'b'}, {"Created", 'd'},
    {"Edited", 'd'}, {"ListName", 's'}, {"Number", 'i'}, {"ID_TypeAgrState", 'i'}, {"ID_TypeAgreement", 'i'},
    {"Color", 'i'}, {"Area", 'f'}, {"CountObjects", 'i'}, {"Perimeter", 'f'}, {"Area_Show", 'i'},
    {"Application_Num", 's'}, {"Application_Date", 'd'}, {"Date_Expert", 'd'}, {"Date_Registr", 'd'},
    {"Date_Finish", 'd'}, {"Sum_Other", 'f'}, {"Date_Start", 'd'}, {"fAutoCalc", 'b'},
};

// Text values rotate through these names. They contain Cyrillic capitals and quotes, so
// case-insensitive search must fold non-ASCII letters.
const QStringList kNames = {
    QStringLiteral("Іваненко Петро Степанович"), QStringLiteral("ТОВ \"Земельний кадастр\""),
    QStringLiteral("Ґудзь Олена Іванівна"), QStringLiteral("Приватне підприємство \"Їжак\""),
    QStringLiteral("Шевченко Тарас Григорович"), QStringLiteral("Коваль Марія Петрівна"),
};

// The default row count, overridden by --rows=N.
int g_rows = 100000;
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<db::Connection> g_connection;
// Sum of the stored payload: the UTF-8 length of each non-null text, plus 8 bytes for each
// non-null non-text cell and for each key. It is the denominator of the memory ratio printed at
// the end.
double g_rawBytes = 0;

// Values are deterministic, so the same row and column always give the same cell. For example, row
// 5, column 2 (a date) gives null, because (5 + 2) % 7 == 0.
QVariant valueFor(char kind, int row, int column)
{
    // Text cells are never nulled by this rule; they can still come back empty at the later check.
    if ((row + column) % 7 == 0 && kind != 's')
        return {};  // some empty cells, as real registers have
    switch (kind) {
    case 's':
        // Score_Num is the row padded to six digits, then column % 12 + 1 padded to two. Row 42
        // gives "000042/02/07".
        if (column == 1)
            return QStringLiteral("%1/%2/07").arg(row, 6, 10, QLatin1Char('0')).arg(column % 12 + 1, 2, 10, QLatin1Char('0'));
        // Barcode is "2" followed by the row padded to 12 digits, so row 0 gives "2000000000000".
        if (column == 0)
            return QStringLiteral("2%1").arg(row, 12, 10, QLatin1Char('0'));
        // About a third of the remaining text cells are left null.
        if ((row + column) % 3 == 0)
            return {};
        return kNames[(row + column) % kNames.size()];
    // Integers fall in 0..999 and floats in 0.00..999.99.
    case 'i': return (row * 31 + column) % 1000;
    case 'f': return ((row * 17 + column) % 100000) / 100.0;
    // Dates step one day per row + column over a 3000-day span. Hours run from 8 to 15 by row.
    case 'd': return QDateTime(QDate(2009, 1, 1).addDays((row + column) % 3000), QTime((row % 8) + 8, 0));
    default: return (row + column) % 2 == 0;
    }
}

// Drops and recreates Agreement, then fills g_rows rows in one transaction through named
// parameters.
void createTable()
{
    db::Connection &c = *g_connection;
    QString ddl = QStringLiteral("CREATE TABLE Agreement (ID_Agreement INTEGER PRIMARY KEY");
    for (const Column &col : kColumns) {
        // Each column kind maps to a SQL type. Only date-time differs by engine: TIMESTAMP when
        // the dialect's script folder is "pgsql", DATETIME otherwise.
        const char *type = col.kind == 's' ? "VARCHAR(250)" : col.kind == 'i' ? "INTEGER" : col.kind == 'f' ? "FLOAT"
                         : col.kind == 'd' ? (c.dialect().scriptFolder() == QLatin1String("pgsql") ? "TIMESTAMP" : "DATETIME")
                                           : "BOOLEAN";
        ddl += QStringLiteral(", %1 %2").arg(QLatin1String(col.name), QLatin1String(type));
    }
    c.exec(QStringLiteral("DROP TABLE IF EXISTS Agreement"));
    c.exec(ddl + QLatin1Char(')'));
    // Placeholders are ":id" followed by ":" plus each column name, in the same order as the
    // column list.
    QString insert = QStringLiteral("INSERT INTO Agreement (ID_Agreement");
    QString values = QStringLiteral(") VALUES (:id");
    for (const Column &col : kColumns) {
        insert += QStringLiteral(", ") + QLatin1String(col.name);
        values += QStringLiteral(", :") + QLatin1String(col.name);
    }
    const QString sql = insert + values + QLatin1Char(')');
    c.begin();
    for (int r = 0; r < g_rows; ++r) {
        QVariantMap params{{QStringLiteral("id"), r + 1}};
        // i is the column's index in kColumns, so column 0 is Barcode and column 1 is Score_Num,
        // as valueFor expects.
        int i = 0;
        for (const Column &col : kColumns) {
            const QVariant v = valueFor(col.kind, r, i++);
            params.insert(QLatin1String(col.name), v);
            if (!v.isNull())
                g_rawBytes += col.kind == 's' ? v.toString().toUtf8().size() : 8;
        }
        // The key adds 8 bytes per row, whatever its value.
        g_rawBytes += 8;  // the key
        c.exec(sql, params);
    }
    c.commit();
}

// The queries measured: the register as the main window opens it, and as a filter re-query.
const char *const kOpenSql = "SELECT * FROM Agreement ORDER BY Cust_Name, ID_Agreement";
const char *const kFilterSql = "SELECT * FROM Agreement WHERE Sum_Full > 100 ORDER BY Score_Num";

// The physical limit: the same query read through the engine's own C interface, every cell
// touched once (numbers read as numbers, texts as their bytes), nothing kept.
std::uint64_t capiRead(const char *sql)
{
    // Every value read is folded into this sum and returned, so the reads cannot be optimised
    // away.
    std::uint64_t touched = 0;
    // The driver's native handle is wrapped in a QVariant; its type name tells which engine's
    // pointer it holds.
    const QVariant handle = g_connection->database().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        // The variant stores the sqlite3 pointer by value, so the pointer is read out of its data.
        sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        const int n = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                // Integers are added as they are; floats are truncated first.
                case SQLITE_INTEGER: touched += std::uint64_t(sqlite3_column_int64(stmt, i)); break;
                case SQLITE_FLOAT: touched += std::uint64_t(sqlite3_column_double(stmt, i)); break;
                case SQLITE_NULL: break;
                // For text and blobs, the byte count plus the first byte are added, so the content
                // itself is touched.
                default: touched += std::uint64_t(sqlite3_column_bytes(stmt, i)) + *sqlite3_column_text(stmt, i); break;
                }
            }
        }
        sqlite3_finalize(stmt);
    } else {
        // Any handle that is not sqlite3* is taken to be a libpq connection.
        PGconn *conn = *static_cast<PGconn *const *>(handle.constData());
        // The whole result arrives in text format. Each non-null cell, numbers included,
        // contributes its length and its first byte.
        PGresult *res = PQexec(conn, sql);
        const int rows = PQntuples(res), n = PQnfields(res);
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < n; ++i)
                if (!PQgetisnull(res, r, i))
                    touched += std::uint64_t(PQgetlength(res, r, i)) + std::uint8_t(*PQgetvalue(res, r, i));
        PQclear(res);
    }
    return touched;
}

void BM_CapiOpen(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(capiRead(kOpenSql));
}

void BM_CapiFilter(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(capiRead(kFilterSql));
}

// Builds a new register data set on the shared connection, with the same update table and key an
// editable register would have, and opens it.
std::unique_ptr<ds::DataSet> openRegister(const char *sql)
{
    auto set = std::make_unique<ds::DataSet>(QStringLiteral("QbAgreement"));
    set->setConnection(g_connection.get());
    set->setSql(QString::fromLatin1(sql));
    set->setUpdateTable(QStringLiteral("Agreement"), {QStringLiteral("ID_Agreement")});
    set->open();
    return set;
}

void BM_DataSetOpen(benchmark::State &state)
{
    // The returned pointer is a temporary destroyed at the end of the statement, so each iteration
    // also times tearing the data set down.
    for (auto _ : state)
        benchmark::DoNotOptimize(openRegister(kOpenSql)->recordCount());
}

// A filter or sort of the register: its text replaced and the data set opened again.
void BM_DataSetRequery(benchmark::State &state)
{
    // The set is opened once before the loop; each iteration swaps to the filter text, so every
    // iteration after the first re-runs the same filter.
    auto set = openRegister(kOpenSql);
    for (auto _ : state) {
        set->close();
        set->setSql(QString::fromLatin1(kFilterSql));
        set->open();
        benchmark::DoNotOptimize(set->recordCount());
    }
}

// Absent from every row, so the search runs over all of them.
const QString &absentName()
{
    // Lower case, with a suffix that no generated name carries, so the search compares against
    // every row and finds nothing.
    static const QString wanted = QStringLiteral("іваненко петро степанович (немає)");
    return wanted;
}

// The first search of a freshly opened register (it folds the column first)...
void BM_LocateFirst(benchmark::State &state)
{
    for (auto _ : state) {
        // Opening and destroying the set are excluded from timing, so only the first locate on a
        // fresh set is measured.
        state.PauseTiming();
        auto set = openRegister(kOpenSql);
        state.ResumeTiming();
        benchmark::DoNotOptimize(set->locate(QStringLiteral("Cust_Name"), absentName(), ds::CaseInsensitive));
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}

// ...and every later one.
void BM_LocateLater(benchmark::State &state)
{
    auto set = openRegister(kOpenSql);
    // A warm-up locate outside the loop does the one-time work, so iterations measure only later
    // searches.
    set->locate(QStringLiteral("Cust_Name"), absentName(), ds::CaseInsensitive);
    for (auto _ : state) {
        // Returning to the first row makes each search start from the top.
        set->first();
        benchmark::DoNotOptimize(set->locate(QStringLiteral("Cust_Name"), absentName(), ds::CaseInsensitive));
    }
}

// Resident memory of the process, in bytes.
double residentBytes()
{
    // The second field of /proc/self/statm is resident pages, multiplied by the page size. The
    // result is 0 when the file cannot be read or is short.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

// Keeps each benchmark's mean real time so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the name each benchmark was registered under, such as "capi_open".
    std::map<std::string, double> seconds;
    std::map<std::string, double> counters;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Per-repetition times are stored as they arrive. The mean aggregate, when reported,
            // overwrites them with the average.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime() /
                                                      benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto &[name, counter] : run.counters)
                counters[name] = counter.value;
        }
        // The console output is left as the base reporter prints it.
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::applyUkrainianLocale();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--rows=", 0) == 0)
            g_rows = std::stoi(argv[i] + 7);

    g_connection = std::make_unique<db::Connection>();
    db::ConnectParams params;
    // The variable is split on single spaces into key=value parts. Only host, port, user, password
    // and dbname are used; other keys are ignored.
    const QByteArray pg = qgetenv("TAVO_BENCH_PGSQL");
    if (!pg.isEmpty()) {
        QString host, port;
        for (const QByteArray &part : pg.split(' ')) {
            const int eq = part.indexOf('=');
            const QString key = QString::fromUtf8(part.left(eq));
            const QString value = QString::fromUtf8(part.mid(eq + 1));
            if (key == QLatin1String("host"))
                host = value;
            else if (key == QLatin1String("port"))
                port = value;
            else if (key == QLatin1String("user"))
                params.user = value;
            else if (key == QLatin1String("password"))
                params.password = value;
            else if (key == QLatin1String("dbname"))
                params.database = value;
        }
        // The server is written as host, or as host:port when a port was given.
        params.server = port.isEmpty() ? host : host + QLatin1Char(':') + port;
    } else {
        // The temporary directory, with the catalog file in it, lives as long as g_dir does.
        g_dir = std::make_unique<QTemporaryDir>();
        params.catalogFile = g_dir->filePath(QStringLiteral("bench.sqlite"));
    }
    g_connection->open(params);
    std::fprintf(stderr, "filling %d rows...\n", g_rows);
    createTable();

    // What holding the register costs, measured once as the growth of resident memory.
    malloc_trim(0);
    const double before = residentBytes();
    double held = 0;
    {
        auto set = openRegister(kOpenSql);
        // What the reading left behind but no longer uses goes back first.
        malloc_trim(0);
        held = residentBytes() - before;
        // The set is still alive here, so the reading above includes it; it is destroyed when the
        // block ends.
        benchmark::DoNotOptimize(set->recordCount());
    }

    benchmark::RegisterBenchmark("capi_open", BM_CapiOpen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dataset_open", BM_DataSetOpen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("capi_filter", BM_CapiFilter)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dataset_requery", BM_DataSetRequery)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("locate_ci_first", BM_LocateFirst)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("locate_ci_later", BM_LocateLater)->Unit(benchmark::kMillisecond);
    // Several repetitions, interleaved, unless the caller says otherwise.
    std::vector<char *> args(argv, argv + argc);
    // args stores pointers into these strings, so the strings must outlive the Initialize call.
    std::string reps = "--benchmark_repetitions=5", interleave = "--benchmark_enable_random_interleaving=true";
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    // Five interleaved repetitions are added only when the caller passed no
    // --benchmark_repetitions flag of their own.
    if (!repetitionsGiven) {
        args.push_back(reps.data());
        args.push_back(interleave.data());
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // operator[] yields 0 for a benchmark that did not run, for example one excluded by a filter.
    // The ratio lines check their denominator for that.
    const auto secs = [&](const char *name) { return reporter.seconds[name]; };
    std::printf("\nrows: %d, raw data: %.1f MB, engine: %s\n", g_rows, g_rawBytes / 1e6,
                qPrintable(g_connection->dialect().scriptFolder()));
    if (secs("capi_open") > 0)
        std::printf("open ratio (data set / C API, ORDER BY): %.2f  (target <= 1.3)\n",
                    secs("dataset_open") / secs("capi_open"));
    if (secs("capi_filter") > 0)
        std::printf("filter re-query ratio (data set / C API): %.2f  (target <= 1.5)\n",
                    secs("dataset_requery") / secs("capi_filter"));
    // Seconds are multiplied by 1000 to print milliseconds.
    std::printf("case-insensitive locate over all rows: first %.2f ms, later %.2f ms\n", secs("locate_ci_first") * 1000,
                secs("locate_ci_later") * 1000);
    // The growth in resident memory is divided by the raw payload; 2.0 would mean the open
    // register costs twice the data it holds.
    std::printf("memory held by the open register: %.1f MB, %.2f x the raw data  (target <= 2)\n", held / 1e6,
                held / g_rawBytes);
    g_connection->close();
    return 0;
}
