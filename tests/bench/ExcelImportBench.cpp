// The Excel import through the business module's record events (numbering, bar codes, time
// stamps, change log, finding or adding customers, every invoice whole or not at all), against
// the physical limit: the same rows inserted through the engine's C interface (sqlite3, libpq)
// with prepared statements in one transaction. Each row count is measured on a fresh catalog,
// the counts and both ways interleaved, repeated; medians are reported with the ratios the
// import is held to (at most 5x the raw inserts at 10 000 rows; time per row at the largest
// count within 1.3x of that at the smallest).
//   bench_ExcelImportBench [--rows=1000,10000,30000] [--reps=3] [--engines=sqlite,pgsql]
// PostgreSQL is measured when TAVO_TEST_PGSQL names a server (see scripts/test).
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "ImportBenchRuns.h"
#include "ImportCatalog.h"
#include "ModuleFixture.h"
#include "TestDatabases.h"
#include "journal/ExcelImport.h"
#include "platform/AppLocale.h"

namespace {


// Each call builds a fresh catalog. Only importSheet is timed, not the module setup. A run that
// imports fewer rows than expected throws, with the place the import stopped.
double importThroughEvents(const QString &engine, const excel::Sheet &sheet, int rows)
{
    testsupport::BusinessModules modules(engine);
    QElapsedTimer timer;
    timer.start();
    const ExcelImport::Result result = ExcelImport(modules.dm1).importSheet(sheet);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (result.imported != rows)
        throw std::runtime_error("not every row was imported: " + result.stoppedAt.toStdString());
    return seconds;
}

// The rows as the import stores them: customer person, firm with its staff row for every third
// row, invoice with its numbers and bar code, parcel, subject of right, change-log row.
struct RawRow {
    // Field order matters: rawRows fills these members positionally with aggregate initialisation.
    QString number, firm, firmCode, firmVat, person, taxCode, address, phone, ikn, parcelAddress, name;
    double sumFull, sumPdv, area, perimeter;
    int points;
    bool isFirm;
};

// Row 0 of the sheet is skipped as the header. Columns 0, 2..4 and 6..9 are read as text, 10 and
// 11 as sums, 12 and 13 as parcel text, 14 and 15 as area and perimeter, and 16 as the point
// count.
std::vector<RawRow> rawRows(const excel::Sheet &sheet)
{
    std::vector<RawRow> rows;
    for (int r = 1; r < sheet.rowCount(); ++r) {
        const auto t = [&](int c) { return sheet.text(r, c); };
        const auto n = [&](int c) { return sheet.cell(r, c).value.toDouble(); };
        // name is left empty here and filled on the next line. A row is a firm row when its firm
        // column is not empty.
        RawRow row{t(0), t(2), t(3), t(4), t(6), t(7), t(8), t(9), t(12), t(13), {}, n(10), n(11), n(14), n(15),
                   int(n(16)), !t(2).isEmpty()};
        row.name = row.isFirm ? row.firm : row.person;
        rows.push_back(row);
    }
    return rows;
}

// Statement finalises its handle on destruction. Each bind overload returns the statement so calls
// can be chained, and run executes one insert and returns the new row's key.
struct Sqlite {
    sqlite3 *db = nullptr;
    struct Statement {
        sqlite3_stmt *stmt = nullptr;
        Statement(sqlite3 *db, const char *sql)
        {
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
        }
        ~Statement() { sqlite3_finalize(stmt); }
        Statement &bind(int i, const QString &v)
        {
            const QByteArray utf8 = v.toUtf8();
            // SQLITE_TRANSIENT makes the engine copy the text, because utf8 is destroyed when bind
            // returns.
            sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            return *this;
        }
        Statement &bind(int i, double v)
        {
            sqlite3_bind_double(stmt, i, v);
            return *this;
        }
        // Integer arguments must be cast to qint64 at the call sites; a plain int would be
        // ambiguous between this overload and the double one.
        Statement &bind(int i, qint64 v)
        {
            sqlite3_bind_int64(stmt, i, v);
            return *this;
        }
        qint64 run(sqlite3 *db)
        {
            // Every statement here is an INSERT, so any result other than SQLITE_DONE is treated
            // as an error.
            if (sqlite3_step(stmt) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(stmt);
            // The connection's last insert rowid is the key of the row just written, which later
            // statements use as a foreign key.
            return sqlite3_last_insert_rowid(db);
        }
    };
};

double rawSqlite(const QString &file, const std::vector<RawRow> &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    QElapsedTimer timer;
    // The timer starts after the file is opened, so preparing the statements is included in the
    // measured time.
    timer.start();
    {
        using S = Sqlite::Statement;
        S people(db, "INSERT INTO People (Family, Taxcode, Phone, ID_Country, Citizenship, ID_TypeDoc) "
                     "VALUES (?, ?, ?, 804, 804, 1)");
        S firm(db, "INSERT INTO Firm (ID_Code, Name_Who, Name_Small, Address, Phone, ID_Taxpdv, Citizenship, "
                   "ID_TypeFirm, ID_TypeDoc) VALUES (?, ?, ?, ?, ?, ?, 804, 1, 19)");
        S working(db, "INSERT INTO Working (ID_Firm, ID_People, ID_TypeWorking) VALUES (?, ?, 1)");
        // ?1 fills three number columns, ?2 two date columns and ?11 both time stamps, so 11
        // bindings fill 15 columns.
        S agreement(db, "INSERT INTO Agreement (Score_Num, Agreement_Num, Akt_Num, Score_Date, Agreement_Date, "
                        "Cust_TypeUser, Cust_Firm, Cust_People, Cust_Name, Sum_Full, Sum_PDV, Number, Barcode, "
                        "Created, Edited) VALUES (?1, ?1, ?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)");
        S parcel(db, "INSERT INTO AgrObject (ID_Agreement, IKN, Address, Area, Perimeter, PointsCount, Summ, Created, "
                     "Edited) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        S subject(db, "INSERT INTO AgrUser (ID_Agreement, ID_TypeOwner, NameUser, DateFirst, Created) "
                      "VALUES (?, ?, ?, ?, ?)");
        S event(db, "INSERT INTO EventEdit (ID_TypeEvent, DateEdit, TableName, ID_Code, Note) "
                    "VALUES (1, ?, 'agreement', ?, ?)");
        // BEGIN IMMEDIATE takes the write lock before the first insert, and the whole load is
        // committed once.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // A fixed time stamp makes every run write identical text.
        const QString now = QStringLiteral("2009-03-05 10:00:00");
        // r counts rows from 1. It is stored as Number and offsets the bar code, so row 1 gets
        // 4820000000001.
        qint64 r = 0;
        for (const RawRow &row : rows) {
            ++r;
            const qint64 person = people.bind(1, row.person).bind(2, row.taxCode).bind(3, row.phone).run(db);
            // Rows without a firm store 0 as Cust_Firm.
            qint64 firmId = 0;
            if (row.isFirm) {
                firmId = firm.bind(1, row.firmCode).bind(2, row.firm).bind(3, row.firm).bind(4, row.address)
                             .bind(5, row.phone).bind(6, row.firmVat).run(db);
                working.bind(1, firmId).bind(2, person).run(db);
            }
            const qint64 id = agreement.bind(1, row.number).bind(2, QStringLiteral("2009-03-05 00:00:00"))
                                  .bind(3, qint64(row.isFirm ? 3 : 1)).bind(4, firmId).bind(5, person)
                                  .bind(6, row.name).bind(7, row.sumFull).bind(8, row.sumPdv).bind(9, r)
                                  .bind(10, QString::number(4820000000000LL + r)).bind(11, now).run(db);
            parcel.bind(1, id).bind(2, row.ikn).bind(3, row.parcelAddress).bind(4, row.area).bind(5, row.perimeter)
                .bind(6, qint64(row.points)).bind(7, row.sumFull).bind(8, now).bind(9, now).run(db);
            subject.bind(1, id).bind(2, qint64(row.isFirm ? 4 : 1)).bind(3, row.name).bind(4, now).bind(5, now).run(db);
            event.bind(1, now).bind(2, id).bind(3, row.number).run(db);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // The timer is read after the block, so finalising the statements is timed; they are finalised
    // before sqlite3_close runs.
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    return seconds;
}

// Aggregate-initialised with an already open connection. Statements are prepared on the server by
// name and executed by that name.
struct Pg {
    PGconn *conn;
    void prepare(const char *name, const char *sql, int params)
    {
        PGresult *r = PQprepare(conn, name, sql, params, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(conn));
    }
    // Runs a prepared statement; the first column of its first row (a RETURNING key) or 0.
    qint64 run(const char *name, const std::vector<QByteArray> &values)
    {
        std::vector<const char *> pointers;
        for (const QByteArray &v : values)
            pointers.push_back(v.constData());
        // Parameters are sent as NUL-terminated text (no lengths, no formats), and the result is
        // requested as text.
        PGresult *r = PQexecPrepared(conn, name, int(pointers.size()), pointers.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            PQclear(r);
            throw std::runtime_error(PQerrorMessage(conn));
        }
        // The key is parsed from the first cell's text; statements without RETURNING give 0.
        const qint64 key = PQntuples(r) > 0 ? std::atoll(PQgetvalue(r, 0, 0)) : 0;
        PQclear(r);
        return key;
    }
    void exec(const char *sql)
    {
        // The result of exec is discarded without checking its status.
        PQclear(PQexec(conn, sql));
    }
};

double rawPgsql(const db::ConnectParams &params, const std::vector<RawRow> &rows)
{
    QString host = params.server, port;
    // The server string is split at its last colon; a colon at position 0 is not treated as a port
    // separator.
    if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon > 0) {
        port = host.mid(colon + 1);
        host.truncate(colon);
    }
    // Each value is single-quoted, as libpq connection strings require when a value may contain
    // spaces.
    const QByteArray info = QStringLiteral("host='%1' port='%2' user='%3' password='%4' dbname='%5'")
                                .arg(host, port, params.user, params.password, params.database)
                                .toUtf8();
    Pg pg{PQconnectdb(info.constData())};
    if (PQstatus(pg.conn) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(pg.conn));
    QElapsedTimer timer;
    // As in the sqlite path, the timer covers preparing the statements but not connecting.
    timer.start();
    pg.prepare("people", "INSERT INTO People (Family, Taxcode, Phone, ID_Country, Citizenship, ID_TypeDoc) "
                         "VALUES ($1, $2, $3, 804, 804, 1) RETURNING ID_People", 3);
    pg.prepare("firm", "INSERT INTO Firm (ID_Code, Name_Who, Name_Small, Address, Phone, ID_Taxpdv, Citizenship, "
                       "ID_TypeFirm, ID_TypeDoc) VALUES ($1, $2, $3, $4, $5, $6, 804, 1, 19) RETURNING ID_Firm", 6);
    pg.prepare("working", "INSERT INTO Working (ID_Firm, ID_People, ID_TypeWorking) VALUES ($1, $2, 1)", 2);
    pg.prepare("agreement", "INSERT INTO Agreement (Score_Num, Agreement_Num, Akt_Num, Score_Date, Agreement_Date, "
                            "Cust_TypeUser, Cust_Firm, Cust_People, Cust_Name, Sum_Full, Sum_PDV, Number, Barcode, "
                            "Created, Edited) VALUES ($1, $1, $1, $2, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $11) "
                            "RETURNING ID_Agreement", 11);
    pg.prepare("parcel", "INSERT INTO AgrObject (ID_Agreement, IKN, Address, Area, Perimeter, PointsCount, Summ, "
                         "Created, Edited) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)", 9);
    pg.prepare("subject", "INSERT INTO AgrUser (ID_Agreement, ID_TypeOwner, NameUser, DateFirst, Created) "
                          "VALUES ($1, $2, $3, $4, $5)", 5);
    pg.prepare("event", "INSERT INTO EventEdit (ID_TypeEvent, DateEdit, TableName, ID_Code, Note) "
                        "VALUES (1, $1, 'agreement', $2, $3)", 3);
    pg.exec("BEGIN");
    const QByteArray now = "2009-03-05 10:00:00";
    // Seventeen significant digits make each double's text convert back to the same value.
    const auto num = [](double v) { return QByteArray::number(v, 'g', 17); };
    qint64 r = 0;
    for (const RawRow &row : rows) {
        ++r;
        const qint64 person = pg.run("people", {row.person.toUtf8(), row.taxCode.toUtf8(), row.phone.toUtf8()});
        // Rows without a firm send "0" as the firm key, matching the 0 bound in the sqlite path.
        QByteArray firmId = "0";
        if (row.isFirm) {
            firmId = QByteArray::number(pg.run("firm", {row.firmCode.toUtf8(), row.firm.toUtf8(), row.firm.toUtf8(),
                                                        row.address.toUtf8(), row.phone.toUtf8(), row.firmVat.toUtf8()}));
            pg.run("working", {firmId, QByteArray::number(person)});
        }
        const QByteArray id = QByteArray::number(
            pg.run("agreement", {row.number.toUtf8(), "2009-03-05 00:00:00", row.isFirm ? "3" : "1", firmId,
                                 QByteArray::number(person), row.name.toUtf8(), num(row.sumFull), num(row.sumPdv),
                                 QByteArray::number(r), QByteArray::number(4820000000000LL + r), now}));
        pg.run("parcel", {id, row.ikn.toUtf8(), row.parcelAddress.toUtf8(), num(row.area), num(row.perimeter),
                          QByteArray::number(row.points), num(row.sumFull), now, now});
        pg.run("subject", {id, row.isFirm ? "4" : "1", row.name.toUtf8(), now, now});
        pg.run("event", {now, id, row.number.toUtf8()});
    }
    pg.exec("COMMIT");
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    PQfinish(pg.conn);
    return seconds;
}

// Builds its own fresh catalog, so the raw inserts never start from rows left by the event import.
// rawRows runs outside the timed region.
double rawInserts(const QString &engine, const excel::Sheet &sheet)
{
    testsupport::BusinessModules modules(engine);
    const std::vector<RawRow> rows = rawRows(sheet);
    const db::ConnectParams params = modules.fixture.database().params();
    // Any engine other than "sqlite" goes through libpq with the fixture's connection parameters.
    return engine == QLatin1String("sqlite") ? rawSqlite(params.catalogFile, rows) : rawPgsql(params, rows);
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    // The row counts default to 1000, 10000 and 30000 unless --rows gives others.
    const benchruns::Options options = benchruns::parse(argc, argv, {1000, 10000, 30000});
    // The numbering settings must stay in place for the whole run.
    const auto settings = testsupport::TempSettings::withNumberingDefaults();
    std::map<int, excel::Sheet> sheets;
    // Each sheet is generated once, before any timing, and reused by every repetition and by both
    // ways of loading.
    for (const int rows : options.rows)
        sheets[rows] = importtools::invoiceSheet(rows);
    try {
        for (const QString &engine : options.engines) {
            if (!testsupport::engineAvailable(engine)) {
                std::printf("%s: skipped (%s)\n", qPrintable(engine), qPrintable(testsupport::engineSkipMessage(engine)));
                continue;
            }
            std::map<int, std::vector<double>> events, raw;
            // Within each repetition, every count is run first through the events and then raw, so
            // slow drift over the run affects both ways alike.
            for (int rep = 0; rep < options.reps; ++rep) {
                for (const int rows : options.rows) {
                    events[rows].push_back(importThroughEvents(engine, sheets[rows], rows));
                    raw[rows].push_back(rawInserts(engine, sheets[rows]));
                    std::printf("%s rep %d, %d rows: events %.3f s, raw %.3f s\n", qPrintable(engine), rep + 1, rows,
                                events[rows].back(), raw[rows].back());
                    // Flushing shows progress at once even when output is piped.
                    std::fflush(stdout);
                }
            }
            std::printf("\n%s, medians of %d:\n", qPrintable(engine), options.reps);
            for (const int rows : options.rows) {
                const double e = benchruns::median(events[rows]), r = benchruns::median(raw[rows]);
                std::printf("  %6d rows: through the record events %.3f s (%.3f ms a row), raw inserts %.3f s, "
                            "ratio %.1f%s\n",
                            rows, e, 1000 * e / rows, r, e / r, rows == 10000 ? " (target at most 5)" : "");
            }
            // first and last follow the order given in --rows, not the smallest and largest count.
            // For example, 60 s at 30000 rows (2 ms a row) against 1.8 s at 1000 rows (1.8 ms a
            // row) gives 1.11.
            const int first = options.rows.first(), last = options.rows.last();
            // With a single row count there is nothing to compare, so the line is not printed.
            if (last != first)
                std::printf("  time a row at %d rows / at %d rows: %.2f (target at most 1.3)\n\n", last, first,
                            (benchruns::median(events[last]) / last) / (benchruns::median(events[first]) / first));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // Templates are released on the error path too, before returning 1.
        testsupport::releaseCatalogTemplates();
        return 1;
    }
    // Dropped while the application still runs: a server template is dropped through a connection.
    testsupport::releaseCatalogTemplates();
    return 0;
}
