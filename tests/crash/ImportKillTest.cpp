// The Excel import and the previous-version import killed with SIGKILL at random moments, again
// and again: after every kill the catalog holds only whole invoices, each with its customer,
// numbers, bar code, parcel and subject, and no customer without its invoice; the run after the
// last kill brings the rest, none twice.
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>

#include "TestRegistry.h"
#include "db/Connection.h"

namespace {

constexpr int kKills = 20;

QStringList brokenInvariants(const QString &catalog, int *invoices)
{
    db::Connection c;
    db::ConnectParams params;
    params.catalogFile = catalog;
    c.open(params);
    QStringList broken;
    const auto check = [&](const char *what, const QString &sql) {
        const int n = c.scalar(sql).toInt();
        if (n != 0)
            broken << QStringLiteral("%1: %2").arg(QLatin1String(what)).arg(n);
    };
    if (c.scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok"))
        broken << QStringLiteral("integrity_check failed");
    // A kill while the catalog was being created leaves some tables still to come, but no
    // customer before there is an invoice table.
    *invoices = 0;
    const QStringList tables = c.tables().join(QLatin1Char(' ')).toLower().split(QLatin1Char(' '));
    for (const char *table : {"Agreement", "AgrObject", "AgrUser", "Working"}) {
        if (!tables.contains(QString::fromLatin1(table).toLower())) {
            for (const char *customers : {"People", "Firm"})
                if (tables.contains(QString::fromLatin1(customers).toLower()))
                    check("customers before the invoice tables",
                          QStringLiteral("SELECT count(*) FROM ") + QLatin1String(customers));
            return broken;
        }
    }
    check("partial invoices",
          QStringLiteral(
              "SELECT count(*) FROM Agreement S WHERE coalesce(length(Barcode), 0) <> 13 OR Number IS NULL "
              "OR Score_Num IS NULL OR Agreement_Num <> Score_Num OR Akt_Num <> Score_Num OR Cust_Name IS NULL "
              "OR (SELECT count(*) FROM AgrObject O WHERE O.ID_Agreement = S.ID_Agreement) <> 1 "
              "OR (SELECT count(*) FROM AgrUser U WHERE U.ID_Agreement = S.ID_Agreement) <> 1 "
              "OR NOT EXISTS (SELECT 1 FROM People P WHERE P.ID_People = S.Cust_People) "
              "OR (Cust_TypeUser = 3 AND NOT EXISTS (SELECT 1 FROM Working W WHERE W.ID_Firm = S.Cust_Firm "
              "AND W.ID_People = S.Cust_People))"));
    check("persons without invoice", QStringLiteral("SELECT count(*) FROM People P WHERE NOT EXISTS "
                                                    "(SELECT 1 FROM Agreement S WHERE S.Cust_People = P.ID_People)"));
    check("firms without invoice", QStringLiteral("SELECT count(*) FROM Firm F WHERE NOT EXISTS "
                                                  "(SELECT 1 FROM Agreement S WHERE S.Cust_Firm = F.ID_Firm)"));
    check("parcels without invoice", QStringLiteral("SELECT count(*) FROM AgrObject O WHERE NOT EXISTS "
                                                    "(SELECT 1 FROM Agreement S WHERE S.ID_Agreement = O.ID_Agreement)"));
    check("subjects without invoice", QStringLiteral("SELECT count(*) FROM AgrUser U WHERE NOT EXISTS "
                                                     "(SELECT 1 FROM Agreement S WHERE S.ID_Agreement = U.ID_Agreement)"));
    check("repeated numbers", QStringLiteral("SELECT count(*) - count(DISTINCT Score_Num) FROM Agreement"));
    check("repeated bar codes", QStringLiteral("SELECT count(*) - count(DISTINCT Barcode) FROM Agreement"));
    check("repeated running numbers", QStringLiteral("SELECT count(*) - count(DISTINCT Number) FROM Agreement"));
    *invoices = c.scalar(QStringLiteral("SELECT count(*) FROM Agreement")).toInt();
    return broken;
}

// The last "posted N" the worker printed, 0 before the first.
int postedSoFar(const QByteArray &out)
{
    const qsizetype at = out.lastIndexOf("posted ");
    if (at < 0)
        return 0;
    const qsizetype end = out.indexOf('\n', at);
    return end < 0 ? 0 : out.mid(at + 7, end - at - 7).toInt();
}

}  // namespace

class ImportKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyWholeInvoicesSurvive_data()
    {
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<int>("rows");
        QTest::newRow("excel") << QStringList() << 3000;
        // Fewer: the old tables are slow to write (once per catalog) and quick to import.
        QTest::newRow("previous version") << QStringList{QStringLiteral("tavo1")} << 1500;
    }
    void onlyWholeInvoicesSurvive()
    {
        QFETCH(QStringList, mode);
        QFETCH(int, rows);
        const int sheetRows = rows;
        const auto arguments = [&] { return QStringList{QString::number(rows)} + mode; };
        QTemporaryDir dir;
        const QString catalog = dir.filePath(QStringLiteral("ZOV.sqlite"));
        const quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
        QRandomGenerator random(seed);
        qInfo("seed %u", seed);
        int before = 0;
        int killedMidImport = 0;
        int killedAfterCommits = 0;   // kills that left some of the rows stored, not all
        for (int run = 0; run < kKills; ++run) {
            // An import that got to its end leaves the next run nothing to cut short, which on a
            // fast machine happens early: the sheet then grows by as many rows again (the rows
            // already stored are the same, and are skipped). The old tables are written once.
            if (mode.isEmpty() && before >= rows)
                rows += sheetRows;
            QProcess worker;
            worker.start(QStringLiteral(TAVO_IMPORT_WORKER), QStringList{catalog} + arguments());
            QVERIFY(worker.waitForStarted());
            // Every fifth kill lands while the catalog is being opened or set up; the others
            // once the worker has posted a random number of the first half of the invoices still
            // missing (it counts them aloud), whatever the machine's speed, and a moment later: the
            // other half is room for this test to be slow to react, so that it kills before the
            // import ends (the runs after a finished import would have nothing left to cut short).
            bool started = false;
            int delay = int(random.bounded(0, 300));
            if (run % 5 != 0) {
                QByteArray out;
                // The first run of the previous version writes its old tables before it starts.
                while (!out.contains("started") && worker.waitForReadyRead(240000))
                    out += worker.readAllStandardOutput();
                started = out.contains("started");
                QVERIFY2(started, "the worker did not begin its import");
                const int target = 1 + int(random.bounded(std::max(1, (rows - before) / 2)));
                while (postedSoFar(out) < target && worker.waitForReadyRead(60000))
                    out += worker.readAllStandardOutput();
                delay = int(random.bounded(0, 50));
            }
            QThread::msleep(ulong(delay));
            // A worker that already ended has no process left to kill (and pid 0 would mean the
            // whole process group).
            const qint64 pid = worker.processId();
            if (worker.state() == QProcess::Running && pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            // (Waiting on a process that already ended answers false.)
            QVERIFY(worker.state() == QProcess::NotRunning || worker.waitForFinished(30000));
            int invoices = 0;
            const QStringList broken = brokenInvariants(catalog, &invoices);
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("run %1 (killed after %2 ms): %3")
                                                      .arg(run).arg(delay).arg(broken.join(QStringLiteral("; ")))));
            QVERIFY(invoices >= before);
            if (started && invoices < rows)
                ++killedMidImport;
            if (invoices > before && invoices < rows)
                ++killedAfterCommits;
            before = invoices;
        }
        qInfo("%d of %d kills landed during the import, %d of them after some rows were stored; %d invoices before "
              "the last run",
              killedMidImport, kKills, killedAfterCommits, before);
        QVERIFY(killedMidImport >= kKills / 4);
        QVERIFY(killedAfterCommits >= 1);

        QProcess last;
        last.start(QStringLiteral(TAVO_IMPORT_WORKER), QStringList{catalog} + arguments());
        // The last run brings every invoice still missing, which on a busy machine can take
        // minutes: it is bounded by a stall (the catalog file unchanged for a minute), not by a total.
        QDateTime changed;
        while (!last.waitForFinished(60000)) {
            const QDateTime now = QFileInfo(catalog).lastModified();
            QVERIFY2(now != changed, "the last import left the catalog unchanged for a minute");
            changed = now;
        }
        QCOMPARE(last.exitCode(), 0);
        int invoices = 0;
        const QStringList broken = brokenInvariants(catalog, &invoices);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
        QCOMPARE(invoices, rows);
    }
};

TAVO_TEST(ImportKillTest)
#include "ImportKillTest.moc"
