// Opening, searching and holding a 100 000-row register, against a raw driver read.
//   bench_DataSetBench [--rows=N] [google benchmark flags]
// On the embedded engine by default; with TAVO_BENCH_PGSQL="host=... port=... user=...
// password=... dbname=..." on PostgreSQL instead.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "db/dialect/SqlDialect.h"
#include "platform/AppLocale.h"

namespace {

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

const QStringList kNames = {
    QStringLiteral("Іваненко Петро Степанович"), QStringLiteral("ТОВ \"Земельний кадастр\""),
    QStringLiteral("Ґудзь Олена Іванівна"), QStringLiteral("Приватне підприємство \"Їжак\""),
    QStringLiteral("Шевченко Тарас Григорович"), QStringLiteral("Коваль Марія Петрівна"),
};

int g_rows = 100000;
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<db::Connection> g_connection;
double g_rawBytes = 0;

QVariant valueFor(char kind, int row, int column)
{
    if ((row + column) % 7 == 0 && kind != 's')
        return {};  // some empty cells, as real registers have
    switch (kind) {
    case 's':
        if (column == 1)
            return QStringLiteral("%1/%2/07").arg(row, 6, 10, QLatin1Char('0')).arg(column % 12 + 1, 2, 10, QLatin1Char('0'));
        if (column == 0)
            return QStringLiteral("2%1").arg(row, 12, 10, QLatin1Char('0'));
        if ((row + column) % 3 == 0)
            return {};
        return kNames[(row + column) % kNames.size()];
    case 'i': return (row * 31 + column) % 1000;
    case 'f': return ((row * 17 + column) % 100000) / 100.0;
    case 'd': return QDateTime(QDate(2009, 1, 1).addDays((row + column) % 3000), QTime((row % 8) + 8, 0));
    default: return (row + column) % 2 == 0;
    }
}

void createTable()
{
    db::Connection &c = *g_connection;
    QString ddl = QStringLiteral("CREATE TABLE Agreement (ID_Agreement INTEGER PRIMARY KEY");
    for (const Column &col : kColumns) {
        const char *type = col.kind == 's' ? "VARCHAR(250)" : col.kind == 'i' ? "INTEGER" : col.kind == 'f' ? "FLOAT"
                         : col.kind == 'd' ? (c.dialect().scriptFolder() == QLatin1String("pgsql") ? "TIMESTAMP" : "DATETIME")
                                           : "BOOLEAN";
        ddl += QStringLiteral(", %1 %2").arg(QLatin1String(col.name), QLatin1String(type));
    }
    c.exec(QStringLiteral("DROP TABLE IF EXISTS Agreement"));
    c.exec(ddl + QLatin1Char(')'));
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
        int i = 0;
        for (const Column &col : kColumns) {
            const QVariant v = valueFor(col.kind, r, i++);
            params.insert(QLatin1String(col.name), v);
            if (!v.isNull())
                g_rawBytes += col.kind == 's' ? v.toString().toUtf8().size() : 8;
        }
        g_rawBytes += 8;  // the key
        c.exec(sql, params);
    }
    c.commit();
}

void BM_RawQueryRead(benchmark::State &state)
{
    for (auto _ : state) {
        QSqlQuery q(g_connection->database());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM Agreement"));
        const int n = q.record().count();
        std::vector<QVariant> values;
        values.reserve(std::size_t(g_rows) * std::size_t(n));
        while (q.next())
            for (int i = 0; i < n; ++i)
                values.push_back(q.value(i));
        benchmark::DoNotOptimize(values.data());
    }
}

void BM_DataSetOpen(benchmark::State &state)
{
    for (auto _ : state) {
        ds::DataSet set(QStringLiteral("QbAgreement"));
        set.setConnection(g_connection.get());
        set.setSql(QStringLiteral("SELECT * FROM Agreement"));
        set.setUpdateTable(QStringLiteral("Agreement"), {QStringLiteral("ID_Agreement")});
        set.open();
        benchmark::DoNotOptimize(set.recordCount());
    }
}

void BM_DataSetLocateInsensitive(benchmark::State &state)
{
    ds::DataSet set(QStringLiteral("QbAgreement"));
    set.setConnection(g_connection.get());
    set.setSql(QStringLiteral("SELECT * FROM Agreement"));
    set.open();
    // Absent from every row, so the search runs over all of them.
    const QString wanted = QStringLiteral("іваненко петро степанович (немає)");
    for (auto _ : state) {
        set.first();
        benchmark::DoNotOptimize(set.locate(QStringLiteral("Cust_Name"), wanted, ds::CaseInsensitive));
    }
    state.counters["memory_ratio"] = double(set.memoryUsed()) / g_rawBytes;
}

// Keeps each benchmark's mean real time so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, double> counters;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime() /
                                                      benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto &[name, counter] : run.counters)
                counters[name] = counter.value;
        }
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
        params.server = port.isEmpty() ? host : host + QLatin1Char(':') + port;
    } else {
        g_dir = std::make_unique<QTemporaryDir>();
        params.catalogFile = g_dir->filePath(QStringLiteral("bench.sqlite"));
    }
    g_connection->open(params);
    std::fprintf(stderr, "filling %d rows...\n", g_rows);
    createTable();

    benchmark::RegisterBenchmark("raw_query_read", BM_RawQueryRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dataset_open", BM_DataSetOpen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("dataset_locate_ci", BM_DataSetLocateInsensitive)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double raw = reporter.seconds["raw_query_read"];
    const double open = reporter.seconds["dataset_open"];
    const double locate = reporter.seconds["dataset_locate_ci"];
    std::printf("\nrows: %d, raw data: %.1f MB\n", g_rows, g_rawBytes / 1e6);
    if (raw > 0 && open > 0)
        std::printf("open ratio (data set / raw read): %.2f  (target <= 1.5)\n", open / raw);
    if (locate > 0)
        std::printf("case-insensitive locate over all rows: %.2f ms  (target < 5)\n", locate * 1000);
    if (reporter.counters.count("memory_ratio"))
        std::printf("memory ratio (data set / raw data): %.2f  (target <= 2)\n", reporter.counters["memory_ratio"]);
    g_connection->close();
    return 0;
}
