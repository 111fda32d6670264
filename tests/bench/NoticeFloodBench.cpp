// A workstation polling for other workstations' changes while any login floods the change
// notices: 10 000 notices of 700 made-up names each, sent in batches of 100, the workstation
// polling after each batch as its windows do. Counters: the slowest poll (ms) and how much the
// workstation's resident memory grew (MB); the mean time of one poll is the benchmark's time.
//   bench_NoticeFloodBench [--notices=N]
// Runs on the PostgreSQL server of TAVO_TEST_PGSQL, as the tests do.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "TestDatabases.h"
#include "db/Connection.h"

namespace {

int g_notices = 10000;
constexpr int kBatch = 100;

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * qint64(sysconf(_SC_PAGESIZE)) : 0;
}

void NoticeFlood(benchmark::State &state)
{
    testsupport::TestDatabase tdb(QStringLiteral("pgsql"));
    auto listener = tdb.open();
    auto sender = tdb.open();
    sender->exec(QStringLiteral("UNLISTEN *"));
    listener->exec(QStringLiteral("CREATE TABLE Visit_A (N integer)"));
    listener->outsideChangeOf(QString());
    const qint64 before = residentBytes();
    double slowest = 0, total = 0;
    int polls = 0;
    for (auto _ : state) {
        for (int from = 1; from <= g_notices; from += kBatch) {
            state.PauseTiming();
            sender->exec(QStringLiteral("SELECT count(pg_notify('tavo_changes', (SELECT string_agg('x' || g || '_' || i, ',') "
                                        "FROM generate_series(1, 700) i))) FROM generate_series(CAST(:from AS integer), CAST(:to AS integer)) g"),
                         {{QStringLiteral("from"), from}, {QStringLiteral("to"), from + kBatch - 1}});
            state.ResumeTiming();
            QElapsedTimer timer;
            timer.start();
            listener->outsideChangeOf(QStringLiteral("Visit_A"));
            const double ms = timer.nsecsElapsed() / 1e6;
            slowest = std::max(slowest, ms);
            total += ms;
            ++polls;
        }
        // What is still on its way is read too.
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer timer;
            timer.start();
            listener->outsideChangeOf(QStringLiteral("Visit_A"));
            slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
            QThread::msleep(10);
        }
    }
    state.counters["slowest_poll_ms"] = slowest;
    state.counters["mean_poll_ms"] = polls > 0 ? total / polls : 0;
    state.counters["memory_growth_mb"] = double(residentBytes() - before) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--notices=", 0) == 0)
            g_notices = std::max(kBatch, std::stoi(argv[i] + 10));
    if (!testsupport::engineAvailable(QStringLiteral("pgsql"))) {
        std::fprintf(stderr, "TAVO_TEST_PGSQL is not set\n");
        return 1;
    }
    benchmark::RegisterBenchmark("NoticeFlood", NoticeFlood)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
