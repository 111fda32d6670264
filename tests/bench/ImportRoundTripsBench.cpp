// What the Excel import asks of a PostgreSQL server for each row it imports: the round trips
// (every simple query and every Sync of the extended protocol waits for the server once) and the
// statements behind them, counted from libpq's trace of the import's own connection while the
// import runs. Unlike time, these counts do not depend on the machine's load. For SQLite, the
// statements the embedded engine runs a row, from its own trace.
//   bench_ImportRoundTripsBench [--rows=1000] [--engines=sqlite,pgsql] [--top=25] [--keep=FOLDER (the traces stay there)]
// PostgreSQL needs TAVO_TEST_PGSQL (see scripts/test).
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "ImportBenchRuns.h"
#include "ImportCatalog.h"
#include "ModuleFixture.h"
#include "TestDatabases.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "journal/ExcelImport.h"
#include "platform/AppLocale.h"

namespace {

struct Counts {
    long roundTrips = 0;
    long parses = 0;
    std::map<QString, long> statements;   // statement text -> times run
};

// The quoted strings of a trace line: the first `which` short ones (names), or with `rest` the
// text from the next quote to the line's last one (a statement, whose own quoting the trace
// leaves as it is).
QString quoted(const QByteArray &line, int which, bool rest = false)
{
    int from = 0;
    for (int i = 0; i <= which; ++i) {
        from = line.indexOf('"', from);
        if (from < 0)
            return {};
        const int to = rest && i == which ? line.lastIndexOf('"') : line.indexOf('"', from + 1);
        if (to <= from)
            return {};
        if (i == which)
            return QString::fromUtf8(line.mid(from + 1, to - from - 1));
        from = to + 1;
    }
    return {};
}

// Reads a libpq trace: "F" lines are what the program sent. A Query is one statement and one
// wait; a Bind runs the statement named (parsed earlier or unnamed just now), a Sync ends a
// wait. Statement texts are shortened to their first words and their spacing normalised.
Counts readTrace(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("no trace");
    Counts counts;
    std::map<QString, QString> named;   // prepared statement name -> text
    QString unnamed;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const auto shorten = [](QString text) { return text.replace(space, QStringLiteral(" ")).left(160); };
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || fields[0] != "F")
            continue;
        const QByteArray kind = fields[2];
        if (kind == "Query") {
            ++counts.roundTrips;
            ++counts.statements[shorten(quoted(line, 0, true))];
        } else if (kind == "Sync") {
            ++counts.roundTrips;
        } else if (kind == "Parse") {
            ++counts.parses;
            const QString name = quoted(line, 0), text = shorten(quoted(line, 1, true));
            if (name.isEmpty())
                unnamed = text;
            else
                named[name] = text;
        } else if (kind == "Bind") {
            const QString name = quoted(line, 1);
            ++counts.statements[name.isEmpty() ? unnamed : named.count(name) ? named[name] : name];
        }
    }
    return counts;
}

// Runs `work` with libpq's trace of the connection written to `file`, and reads it.
Counts traced(db::Connection &connection, const QString &file, const std::function<void()> &work)
{
    const QVariant handle = connection.database().driver()->handle();
    if (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0)
        throw std::runtime_error("not a libpq connection");
    PGconn *conn = *static_cast<PGconn *const *>(handle.constData());
    FILE *trace = std::fopen(QFile::encodeName(file).constData(), "w");
    if (!trace)
        throw std::runtime_error("cannot write the trace");
    PQtrace(conn, trace);
    PQsetTraceFlags(conn, PQTRACE_SUPPRESS_TIMESTAMPS);
    try {
        work();
    } catch (...) {
        PQuntrace(conn);
        std::fclose(trace);
        throw;
    }
    PQuntrace(conn);
    std::fclose(trace);
    return readTrace(file);
}

// Runs `work` with the embedded engine's trace on: every statement run (not every row read)
// counts once, by its text.
Counts tracedSqlite(db::Connection &connection, const std::function<void()> &work)
{
    const QVariant handle = connection.database().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("not an SQLite connection");
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    Counts counts;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void *context, void *statement, void *) {
            static const QRegularExpression space(QStringLiteral("\\s+"));
            QString text = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
            ++static_cast<Counts *>(context)->statements[text.replace(space, QStringLiteral(" ")).left(160)];
            return 0;
        },
        &counts);
    try {
        work();
    } catch (...) {
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        throw;
    }
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return counts;
}

void printStatements(const Counts &counts, int rows, int top)
{
    std::vector<std::pair<long, QString>> byCount;
    for (const auto &[text, n] : counts.statements)
        byCount.push_back({n, text});
    std::sort(byCount.begin(), byCount.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (int i = 0; i < int(byCount.size()) && i < top; ++i)
        std::printf("  %7.3f a row  %s\n", double(byCount[std::size_t(i)].first) / rows,
                    qPrintable(byCount[std::size_t(i)].second));
}

long total(const Counts &counts)
{
    long n = 0;
    for (const auto &[text, times] : counts.statements)
        n += times;
    return n;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    const benchruns::Options options = benchruns::parse(argc, argv, {1000});
    int top = 25;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--top=", 6) == 0)
            top = std::max(0, std::atoi(argv[i] + 6));
        else if (std::strncmp(argv[i], "--keep=", 7) == 0)
            keep = QString::fromLocal8Bit(argv[i] + 7);
    }
    const auto settings = testsupport::TempSettings::withNumberingDefaults();
    int status = 0;
    if (options.engines.contains(QStringLiteral("sqlite"))) {
        try {
            for (const int rows : options.rows) {
                const excel::Sheet sheet = importtools::invoiceSheet(rows);
                testsupport::BusinessModules modules(QStringLiteral("sqlite"));
                ExcelImport::Result result;
                const Counts counts =
                    tracedSqlite(modules.connection(), [&] { result = ExcelImport(modules.dm1).importSheet(sheet); });
                if (result.imported != rows)
                    throw std::runtime_error("not every row was imported: " + result.stoppedAt.toStdString());
                std::printf("sqlite, %d rows: %.2f statements a row (%ld)\n", rows, double(total(counts)) / rows,
                            total(counts));
                printStatements(counts, rows, top);
                std::fflush(stdout);
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            status = 1;
        }
    }
    if (!options.engines.contains(QStringLiteral("pgsql"))) {
        testsupport::releaseCatalogTemplates();
        return status;
    }
    if (!testsupport::engineAvailable(QStringLiteral("pgsql"))) {
        std::printf("pgsql: skipped (%s)\n", qPrintable(testsupport::engineSkipMessage(QStringLiteral("pgsql"))));
        return status;
    }
    try {
        QTemporaryDir dir;
        for (const int rows : options.rows) {
            const excel::Sheet sheet = importtools::invoiceSheet(rows);
            testsupport::BusinessModules modules(QStringLiteral("pgsql"));
            const QString traceName = QStringLiteral("trace-%1").arg(rows);
            const QString traceFile = keep.isEmpty() ? dir.filePath(traceName) : keep + QLatin1Char('/') + traceName;
            ExcelImport::Result result;
            const Counts counts = traced(modules.connection(), traceFile,
                                         [&] { result = ExcelImport(modules.dm1).importSheet(sheet); });
            if (result.imported != rows)
                throw std::runtime_error("not every row was imported: " + result.stoppedAt.toStdString());
            const long statements = total(counts);
            std::printf("pgsql, %d rows: %.2f round trips a row (%ld), %.2f statements a row (%ld), %.3f parses a row\n",
                        rows, double(counts.roundTrips) / rows, counts.roundTrips, double(statements) / rows,
                        statements, double(counts.parses) / rows);
            printStatements(counts, rows, top);
            // One new person posted on its own, as an editor stores it: its own transaction.
            ds::DataSet *people = modules.dm1.QbPeople;
            const Counts post = traced(modules.connection(), dir.filePath(QStringLiteral("post-%1").arg(rows)), [&] {
                people->append();
                people->fieldByName(QStringLiteral("Family")).setValue(QStringLiteral("Окремий запис"));
                people->post();
            });
            long postStatements = 0;
            for (const auto &[text, n] : post.statements)
                postStatements += n;
            std::printf("  one person posted alone: %ld round trips, %ld statements\n", post.roundTrips, postStatements);
            for (const auto &[text, n] : post.statements)
                std::printf("    %ld  %s\n", n, qPrintable(text));
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    // Dropped while the application still runs: a server template is dropped through a connection.
    testsupport::releaseCatalogTemplates();
    return status;
}
