// Start-up to the shown main window on a catalog of 100 000 invoices (80 000 payment orders,
// 50 000 tax invoices, 30 000 persons, 5 000 firms), against a read of the registers' five
// tables through the engine's own C interface, and the program's peak memory against the
// catalog's size.
//   bench_StartupBench [--engine=sqlite|pgsql] [--repetitions=N] [--scale=F]
// It also starts with the look-ups beside the registers reading their whole tables, as start-up
// did before they read on demand, for comparison in the same run.
// PostgreSQL runs on the server of TAVO_TEST_PGSQL, as the tests do. Each start-up and each
// C-interface read runs in a process of its own, interleaved, so that peak memory is the
// process's own and neither warms the other's heap.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QWindow>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ModuleFixture.h"
#include "TestDatabases.h"
#include "core/FAbout.h"
#include "core/FSetup.h"
#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "journal/FMain.h"
#include "platform/AppLocale.h"
#include "platform/registry/Registry.h"

namespace {

// The registers' tables in the order their queries sort them.
struct RegisterTable {
    // Table name spliced into `SELECT * FROM`.
    const char *table;
    // Text spliced after `ORDER BY`, with its direction where one is given.
    const char *order;
};
// Both paths of `readRegistersRaw` read these five tables in this order.
const RegisterTable kRegisterTables[] = {
    {"Agreement", "Score_Num"}, {"AgrPay", "PaymentDate Desc"}, {"AgrTax", "DatePrint Desc"},
    {"People", "Family"},       {"Firm", "Name_Who"},
};

// Kilobytes of the process's peak and current resident memory.
long statusKb(const char *field)
{
    // Returns the value of the last line starting with `field`, or 0 if the file cannot be opened
    // or no line matches. `atol` skips the spaces and stops at the unit, so `VmHWM:   123456 kB`
    // gives 123456.
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kb = std::atol(line + n);
    std::fclose(f);
    return kb;
}

// ---------------------------------------------------------------------------------------------
// The catalog

QString dateExpr(bool pg, const QString &days)
{
    // The same date in both dialects: `i % 5000` with `i = 5001` gives one day after the base
    // date, at the same hour.
    return pg ? QStringLiteral("(TIMESTAMP '2009-01-01 08:00' + (%1) * INTERVAL '1 day')").arg(days)
              : QStringLiteral("datetime('2009-01-01 08:00:00', '+' || (%1) || ' days')").arg(days);
}

// Rows numbered 1..n as the source of an INSERT ... SELECT.
QString numbered(int n)
{
    // A recursive CTE yielding `i` from 1 to `n`; the caller appends a `SELECT ... FROM g`. With
    // `n = 3` it gives 1, 2, 3, in syntax both engines accept.
    return QStringLiteral("WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < %1) ").arg(n);
}

void fillCatalog(db::Connection &c, bool pg, double scale)
{
    // Each count is scaled, but never below 1: scale 0.01 gives 300 people and 50 firms, and scale
    // 0.00001 still gives one of each.
    const auto count = [scale](int n) { return std::max(1, int(n * scale)); };
    const int people = count(30000), firms = count(5000);
    // A SQL expression picking one of five names by `i % 5`; it is spliced into several inserts,
    // each of which appends `i` to keep the names distinct.
    const QString name = QStringLiteral(
        "(CASE i % 5 WHEN 0 THEN 'Іваненко Петро Степанович' WHEN 1 THEN 'Ґудзь Олена Іванівна' "
        "WHEN 2 THEN 'Шевченко Тарас Григорович' WHEN 3 THEN 'Коваль Марія Петрівна' "
        "ELSE 'Приватне підприємство \"Їжак\"' END)");
    // All five inserts share one transaction, committed at the end.
    c.begin();
    c.exec(QStringLiteral("INSERT INTO People (Family, Family2, Family3, Address, Phone, Pas_Serial, Pas_Number, "
                          "Pas_Date, Taxcode) ")
           + numbered(people)
           + QStringLiteral("SELECT %1 || ' ' || i, 'Родовий ' || i, 'Давальний ' || i, 'м. Київ, вул. Хрещатик, ' || i, "
                            "'044-' || i, 'АБ', '' || (100000 + i), %2, '' || (1000000000 + i) FROM g")
                 .arg(name, dateExpr(pg, QStringLiteral("i % 5000"))));
    c.exec(QStringLiteral("INSERT INTO Firm (Name_Who, Name_Small, Name_Whom, ID_Code, Address, Phone, Date_Reg) ")
           + numbered(firms)
           + QStringLiteral("SELECT 'ТОВ \"Земельний кадастр ' || i || '\"', 'ЗК ' || i, 'ТОВ \"Земельному кадастру ' || i || '\"', "
                            "'' || (30000000 + i), 'м. Львів, пл. Ринок, ' || i, '032-' || i, %1 FROM g")
                 .arg(dateExpr(pg, QStringLiteral("i % 4000"))));
    // Every sixth agreement (`i % 6 = 0`) has a firm customer and the rest a person, so exactly
    // one of the two is set. Ids wrap into `1..count`: `i = 12` with 5000 firms gives firm 13.
    c.exec(QStringLiteral("INSERT INTO Agreement (Barcode, Score_Num, Score_Date, Agreement_Num, Agreement_Date, "
                          "Cust_Firm, Cust_People, Cust_Name, Cust_TypeUser, Termin, Termin_Date, Sum_PDV, Sum_Full, "
                          "Payment_Sum, Payment_Date, Note, fPay, fTake, fComplite, Created, Edited, ListName, Number, "
                          "ID_TypeAgrState, ID_TypeAgreement, Area, CountObjects) ")
           + numbered(count(100000))
           + QStringLiteral("SELECT '2' || (100000000000 + i), '' || (100000 + i) || '/07', %1, 'Д-' || i, %1, "
                            "CASE WHEN i % 6 = 0 THEN i % %3 + 1 END, CASE WHEN i % 6 <> 0 THEN i % %4 + 1 END, "
                            "%2 || ' ' || i, 1 + i % 2, 30, %5, (i % 100000) / 600.0, (i % 100000) / 100.0, "
                            "CASE WHEN i % 3 = 0 THEN (i % 100000) / 100.0 ELSE 0 END, %1, "
                            "CASE WHEN i % 4 = 0 THEN 'Виготовлення технічної документації із землеустрою' END, "
                            "i % 3 = 0, i % 5 = 0, i % 7 = 0, %1, %1, 'Рахунок ' || (100000 + i) || '/07', i, "
                            "1 + i % 4, 1 + i % 3, (i % 5000) / 100.0, 1 + i % 3 FROM g")
                 .arg(dateExpr(pg, QStringLiteral("i % 3000")), name, QString::number(firms), QString::number(people),
                      dateExpr(pg, QStringLiteral("i % 3000 + 30"))));
    // Payments refer to persons and firms with the same wrapping, so every reference falls within
    // the rows inserted above.
    c.exec(QStringLiteral("INSERT INTO AgrPay (ID_TypeUser, ID_People, ID_Firm, ID_Bank, ID_BankScore, PaymentDate, "
                          "Number, Note, Created, Edited, Summ, ID_TypePayment, Firm_Name) ")
           + numbered(count(80000))
           + QStringLiteral("SELECT 1 + i % 2, i % %2 + 1, i % %3 + 1, 300000 + i % 50, '' || (2600000000 + i), %1, "
                            "'' || (i % 10000), 'Оплата за рахунком № ' || (100000 + i) || '/07', %1, %1, "
                            "(i % 100000) / 100.0, 1 + i % 2, 'ТОВ \"Земельний кадастр ' || (i % %3) || '\"' FROM g")
                 .arg(dateExpr(pg, QStringLiteral("i % 3000")), QString::number(people), QString::number(firms)));
    c.exec(QStringLiteral("INSERT INTO AgrTax (Reg_Firm, Cust_TypeUser, Cust_Firm, Cust_People, DatePrint, Number, PDV, "
                          "Original, Created, Edited, Cust_Name, Summ) ")
           + numbered(count(50000))
           + QStringLiteral("SELECT 1, 1 + i % 2, i % %2 + 1, i % %3 + 1, %1, '' || i, (i % 100000) / 600.0, i % 2 = 0, "
                            "%1, %1, %4 || ' ' || i, (i % 100000) / 100.0 FROM g")
                 .arg(dateExpr(pg, QStringLiteral("i % 3000")), QString::number(firms), QString::number(people), name));
    c.commit();
    // After the commit, PostgreSQL gathers statistics on the freshly filled tables, so the
    // start-up queries measured later are planned on them.
    if (pg)
        c.exec(QStringLiteral("ANALYZE"));
}

// For PostgreSQL, the server's size of the whole database; for SQLite, the catalog file's size on
// disk.
double catalogBytes(db::Connection &c, const db::ConnectParams &params, bool pg)
{
    if (pg)
        return c.scalar(QStringLiteral("SELECT pg_database_size(current_database())")).toDouble();
    return double(QFileInfo(params.catalogFile).size());
}

// ---------------------------------------------------------------------------------------------
// One measured run (in its own process)

db::ConnectParams paramsFromEnvironment()
{
    // The child side of the hand-over: the parent puts the fixture's connection values into these
    // variables before starting each child.
    db::ConnectParams p;
    p.server = qEnvironmentVariable("TAVO_BENCH_SERVER");
    p.catalogFile = qEnvironmentVariable("TAVO_BENCH_CATALOG");
    p.database = qEnvironmentVariable("TAVO_BENCH_DATABASE");
    p.user = qEnvironmentVariable("TAVO_BENCH_USER");
    p.password = qEnvironmentVariable("TAVO_BENCH_PASSWORD");
    return p;
}

// Every cell of the registers' tables, in the registers' order, copied out of the engine.
std::size_t readRegistersRaw(const db::ConnectParams &p)
{
    // Every copied cell lands here. Reserving 64 MiB up front spares reallocation while reading,
    // and that reserve is counted in the child's peak memory.
    std::string held;
    held.reserve(64 << 20);
    // `(local)` as the server marks the SQLite catalog; any other value is taken as `host:port`
    // for PostgreSQL.
    if (p.server == QLatin1String("(local)")) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(p.catalogFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        for (const RegisterTable &t : kRegisterTables) {
            const std::string sql = std::string("SELECT * FROM ") + t.table + " ORDER BY " + t.order;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            const int columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int col = 0; col < columns; ++col) {
                    // Integers and floats are appended as their 8 raw bytes, and NULL adds
                    // nothing. Text and blobs add their bytes, so every value is actually read out
                    // of the engine.
                    switch (sqlite3_column_type(st, col)) {
                    case SQLITE_INTEGER: {
                        const sqlite3_int64 v = sqlite3_column_int64(st, col);
                        held.append(reinterpret_cast<const char *>(&v), sizeof v);
                        break;
                    }
                    case SQLITE_FLOAT: {
                        const double v = sqlite3_column_double(st, col);
                        held.append(reinterpret_cast<const char *>(&v), sizeof v);
                        break;
                    }
                    case SQLITE_NULL: break;
                    default:
                        // `sqlite3_column_bytes` is called after `sqlite3_column_text`, so it
                        // gives the length of the text form just returned.
                        held.append(reinterpret_cast<const char *>(sqlite3_column_text(st, col)),
                                    std::size_t(sqlite3_column_bytes(st, col)));
                    }
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        // The bytes copied, which the child prints as `read=`.
        return held.size();
    }
    // The server is split at its last colon: `somehost:5433` gives host `somehost` and port
    // `5433`.
    const int colon = p.server.lastIndexOf(QLatin1Char(':'));
    const std::string info = "host='" + p.server.left(colon).toStdString() + "' port='" + p.server.mid(colon + 1).toStdString()
                             + "' user='" + p.user.toStdString() + "' password='" + p.password.toStdString() + "' dbname='"
                             + p.database.toStdString() + "'";
    PGconn *conn = PQconnectdb(info.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(conn));
        // The child exits without printing `ms=`, which the parent takes as a failed run.
        std::exit(2);
    }
    std::vector<PGresult *> results;
    for (const RegisterTable &t : kRegisterTables) {
        const std::string sql = std::string("SELECT * FROM ") + t.table + " ORDER BY " + t.order;
        PGresult *r = PQexec(conn, sql.c_str());
        const int rows = PQntuples(r), columns = PQnfields(r);
        std::size_t bytes = 0;
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < columns; ++col)
                bytes += std::size_t(PQgetlength(r, row, col)) + (PQgetvalue(r, row, col)[0] != 0);
        // Only the table's byte count goes into `held`; the rows themselves stay in the results.
        held.append(std::to_string(bytes));
        results.push_back(r);   // the rows stay held, as a program holds what it read
    }
    // The results are cleared only after all five tables are read, so the peak includes all of
    // them held at once.
    std::size_t total = 0;
    for (PGresult *r : results) {
        total += std::size_t(PQntuples(r));
        PQclear(r);
    }
    PQfinish(conn);
    // Rows plus the length of the count texts, reported only as the `read=` figure.
    return total + held.size();
}

// `clock` was started first thing in `main`, so `ms` counts everything since the process entered
// `main`. The raw mode returns before any `QApplication` exists, keeping Qt's own set-up out of
// its memory and time.
int runChild(const QString &what, int argc, char **argv, QElapsedTimer &clock)
{
    const db::ConnectParams params = paramsFromEnvironment();
    long baseKb = 0;
    if (what == QLatin1String("raw")) {
        // Resident memory before reading, so the parent can report growth as peak minus this.
        baseKb = statusKb("VmRSS:");
        const std::size_t read = readRegistersRaw(params);
        std::printf("ms=%lld hwm_kb=%ld base_kb=%ld read=%zu\n", clock.elapsed(), statusKb("VmHWM:"), baseKb, read);
        return 0;
    }
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    platform::Registry::setBaseDir(qEnvironmentVariable("TAVO_BENCH_SETTINGS"));
    // Taken after the application object and locale exist, so the growth reported covers only the
    // modules and the window.
    baseKb = statusKb("VmRSS:");
    // As the program starts, without the log-in dialog: about box, main window, the shared
    // module with the reference tables, the business modules, the settings, then the window.
    TAbout about;
    TMain mainWindow(about);
    TDM2 dm2{TDM2::NoStartup{}};
    dm2.WorkDir = qEnvironmentVariable("TAVO_BENCH_WORKDIR");
    dm2.UserName = QStringLiteral("sa");
    dm2.connection().open(params);
    dm2.StoredVersion = QStringLiteral("2.0.1.2");
    // Each module is registered with its setter right after it is created, and the four are
    // cleared in reverse order before the process ends.
    setDM2(&dm2);
    dm2.UpgradeAndOpenTables();
    TDM1 dm1(dm2, TDM1::NoStartup{});
    setDM1(&dm1);
    // As start-up was before the look-ups read on demand: each read its whole table.
    if (what == QLatin1String("startup-whole"))
        for (ds::DataSet *lookUp : {dm1.TsAgreement, dm1.TsPayment, dm1.TtPayment})
            lookUp->setRowsOnDemand(QString());
    dm1.DataModuleCreate();
    auto *dm4 = new TDM4(dm2, &dm1, nullptr, &dm1);
    setDM4(dm4);
    TSetup setup(mainWindow.WorkDir, mainWindow.PathReports);
    setSetup(&setup);
    mainWindow.show();
    // Events are processed, up to 5 ms per call, until the window has a native handle and is
    // exposed; one more round then lets the first paint finish before the clock is read.
    while (!mainWindow.windowHandle() || !mainWindow.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    const qint64 ms = clock.elapsed();
    // Records in the agreement register, plus the rows the three look-ups hold, let the two
    // start-up modes be compared beyond time and memory.
    const int rows = dm1.QbAgreement->recordCount();
    std::size_t lookUpRows = 0;
    for (ds::DataSet *lookUp : {dm1.TsAgreement, dm1.TsPayment, dm1.TtPayment})
        lookUpRows += lookUp->rowsHeld();
    // One line of space-separated `key=value` pairs, which `runParent` parses by prefix, in any
    // order.
    std::printf("ms=%lld hwm_kb=%ld base_kb=%ld read=%d look-up-rows=%zu rss_kb=%ld\n", ms, statusKb("VmHWM:"), baseKb, rows,
                lookUpRows, statusKb("VmRSS:"));
    // Flushed by hand because `std::_Exit` does not flush stdio buffers; without it a piped stdout
    // could lose the line.
    std::fflush(stdout);
    setSetup(nullptr);
    setDM4(nullptr);
    setDM1(nullptr);
    setDM2(nullptr);
    // `_Exit` skips destructors and `atexit` handlers, so teardown of the window and modules is
    // neither timed nor added to memory.
    std::_Exit(0);   // the figures are out; tearing down 100 000 rows is not start-up
}

// One value per child run of a mode, in run order; `runParent` takes the medians at the end.
struct Figures {
    std::vector<double> ms, hwmMb, growthMb;
};

// Upper middle for an even count, e.g. `{5, 1, 3, 2}` gives 3; an empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Fills the catalog once, then, for each repetition, starts one child per mode in the order raw,
// startup, startup-whole. It parses each child's line into figures, and prints medians and ratios
// at the end.
int runParent(const QString &engine, int repetitions, double scale)
{
    const bool pg = engine == QLatin1String("pgsql");
    auto settings = testsupport::TempSettings::withNumberingDefaults();
    testsupport::ModuleFixture fixture(engine, QStringLiteral("sa"), testsupport::Catalog::Business);
    QElapsedTimer fillClock;
    fillClock.start();
    fillCatalog(fixture.connection(), pg, scale);
    const db::ConnectParams params = fixture.database().params();
    // Measured after filling and before any child runs, so every ratio uses the same catalog size.
    const double catalog = catalogBytes(fixture.connection(), params, pg);
    std::printf("engine %s, catalog %.1f MB filled in %.1f s\n", qPrintable(engine), catalog / (1024.0 * 1024.0),
                fillClock.elapsed() / 1e3);

    // Children inherit the parent's environment plus these values; the engine itself is not
    // passed, since the child tells SQLite from PostgreSQL by the server value.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVO_BENCH_SERVER"), params.server);
    env.insert(QStringLiteral("TAVO_BENCH_CATALOG"), params.catalogFile);
    env.insert(QStringLiteral("TAVO_BENCH_DATABASE"), params.database);
    env.insert(QStringLiteral("TAVO_BENCH_USER"), params.user);
    env.insert(QStringLiteral("TAVO_BENCH_PASSWORD"), params.password);
    env.insert(QStringLiteral("TAVO_BENCH_WORKDIR"), fixture.workDir().path());
    env.insert(QStringLiteral("TAVO_BENCH_SETTINGS"), platform::Registry::baseDir());

    Figures raw, startup, whole;
    for (int r = 0; r < repetitions; ++r) {
        for (const char *what : {"raw", "startup", "startup-whole"}) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=") + QLatin1String(what)});
            // Waits for at most 600000 ms; a child still running then is read as it stands, and
            // without an `ms=` the run counts as failed.
            p.waitForFinished(600000);
            const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
            double ms = 0, hwm = 0, base = 0;
            // Example: `ms=850 hwm_kb=204800 base_kb=51200 read=123` gives 850 ms, a 200 MB peak
            // and a 50 MB base, so 150 MB of growth. Unknown keys such as `read=` are ignored.
            for (const QString &part : out.split(QLatin1Char(' '))) {
                if (part.startsWith(QLatin1String("ms=")))
                    ms = part.mid(3).toDouble();
                else if (part.startsWith(QLatin1String("hwm_kb=")))
                    hwm = part.mid(7).toDouble() / 1024;
                else if (part.startsWith(QLatin1String("base_kb=")))
                    base = part.mid(8).toDouble() / 1024;
            }
            // No positive `ms=` means the child crashed, exited early or printed nothing. The
            // whole benchmark then stops with its output and error text.
            if (ms <= 0) {
                std::fprintf(stderr, "%s run failed: %s\n%s\n", what, qPrintable(out),
                             qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
                return 1;
            }
            // Picks the series by mode name; anything other than `raw` or `startup` is
            // `startup-whole`.
            Figures &f = std::strcmp(what, "raw") == 0 ? raw : std::strcmp(what, "startup") == 0 ? startup : whole;
            f.ms.push_back(ms);
            f.hwmMb.push_back(hwm);
            f.growthMb.push_back(hwm - base);
            std::printf("  %-13s run %d: %7.0f ms, peak %6.1f MB (%.1f MB above the process's start)  [%s]\n", what,
                        r + 1, ms, hwm, hwm - base, qPrintable(out));
            std::fflush(stdout);
        }
    }
    const double catalogMb = catalog / (1024.0 * 1024.0);
    // Both targets are ratios of medians: start-up time over the raw read's time, and start-up
    // peak memory over the catalog's size. The raw read's own peak is printed beside them.
    std::printf("%s: start-up %.0f ms / C-API read %.0f ms = %.2fx (target 2x); peak %.1f MB / catalog %.1f MB = %.2fx "
                "(target 2x); C-API read peak %.1f MB\n",
                qPrintable(engine), median(startup.ms), median(raw.ms), median(startup.ms) / median(raw.ms),
                median(startup.hwmMb), catalogMb, median(startup.hwmMb) / catalogMb, median(raw.hwmMb));
    std::printf("%s, look-ups reading their whole tables (as before): start-up %.0f ms = %.2fx; peak %.1f MB = %.2fx\n",
                qPrintable(engine), median(whole.ms), median(whole.ms) / median(raw.ms), median(whole.hwmMb),
                median(whole.hwmMb) / catalogMb);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    // Set before any `QApplication` is built, here or in a child, which inherits it through the
    // environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QString engine = QStringLiteral("sqlite");
    QString child;
    int repetitions = 5;
    double scale = 1.0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--engine=")))
            engine = arg.mid(9);
        else if (arg.startsWith(QLatin1String("--child=")))
            child = arg.mid(8);
        else if (arg.startsWith(QLatin1String("--repetitions=")))
            repetitions = arg.mid(14).toInt();
        else if (arg.startsWith(QLatin1String("--scale=")))
            scale = arg.mid(8).toDouble();
    }
    // A child run returns before the parent's `QApplication` is built. `runChild` builds its own
    // only for the start-up modes, so the raw read runs without Qt's application object.
    if (!child.isEmpty())
        return runChild(child, argc, argv, clock);

    QApplication app(argc, argv);
    // An unavailable engine ends the run with its skip message and status 1, before any catalog is
    // filled.
    if (!testsupport::engineAvailable(engine)) {
        std::fprintf(stderr, "%s\n", qPrintable(testsupport::engineSkipMessage(engine)));
        return 1;
    }
    const int result = runParent(engine, repetitions, scale);
    // The catalogs the fixture copied go while the application still lives.
    testsupport::releaseCatalogTemplates();
    return result;
}
