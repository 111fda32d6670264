// The price-book export killed with SIGKILL at random moments, again and again: after every kill
// whoever opens the folder next finds the whole price book of the export before or the whole one
// of the export killed, never a table emptied, cut or of another export.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>

#include "ParadoxFiles.h"
#include "TestRegistry.h"
#include "paradox/ParadoxBackend.h"
#include "paradox/ParadoxTable.h"

namespace {

constexpr int kSections = 300;
constexpr int kKills = 20;

// The export the book holds (0: none yet), or -1 with what is wrong in `broken`.
int bookGeneration(const QString &folder, QStringList &broken)
{
    px::ParadoxBackend book(folder);   // puts back what a killed export left half done
    const QHash<QString, int> rowsOf{{"Service", 2},         {"ServiceList", kSections}, {"ServiceCat", kSections},
                                     {"ServiceParam", kSections}, {"ServiceTbl", kSections},  {"ServiceNote", kSections},
                                     {"ListService", 1},     {"ListServiceLnk", 2},      {"TypeParameter", -1}};
    static const QRegularExpression mark(QStringLiteral("\\bg(\\d+)\\b"));
    QSet<int> generations;
    QHash<QString, int> counts;
    for (auto it = rowsOf.begin(); it != rowsOf.end(); ++it) {
        px::ParadoxTable t(book.pathOf(it.key()), px::ParadoxTable::Access::Read);
        counts[it.key()] = t.recordCount();
        for (int r = 0; r < t.recordCount(); ++r) {
            const QVariantList row = t.record(r);
            for (int c = 0; c < row.size(); ++c) {
                if (it.key() == QLatin1String("ServiceTbl") && t.columns().at(c).name == QLatin1String("A"))
                    generations.insert(row.at(c).toInt());
                const QString text = row.at(c).toString();
                for (auto m = mark.globalMatch(text); m.hasNext();)
                    generations.insert(m.next().captured(1).toInt());
                if (text.startsWith(QStringLiteral("Примітка")) && text.size() != 8 * text.indexOf(QStringLiteral("Примітка"), 1))
                    broken << QStringLiteral("%1: a memo cut short").arg(it.key());
            }
        }
    }
    if (generations.isEmpty()) {
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() != 0 && it.key() != QLatin1String("TypeParameter"))
                broken << QStringLiteral("%1: %2 rows of no export").arg(it.key()).arg(it.value());
        return broken.isEmpty() ? 0 : -1;
    }
    if (generations.size() > 1) {
        QStringList list;
        for (int g : generations)
            list << QString::number(g);
        broken << QStringLiteral("rows of several exports: ") + list.join(QLatin1Char(','));
    }
    for (auto it = rowsOf.begin(); it != rowsOf.end(); ++it)
        if (it.value() >= 0 && counts.value(it.key()) != it.value())
            broken << QStringLiteral("%1: %2 rows of %3").arg(it.key()).arg(counts.value(it.key())).arg(it.value());
    return broken.isEmpty() ? *generations.begin() : -1;
}

}  // namespace

class PriceBookKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKillLeavesAWholeBook()
    {
        QTemporaryDir dir;
        const QString catalog = dir.filePath(QStringLiteral("ZOV.sqlite"));
        const QString folder = dir.filePath(QStringLiteral("book"));
        QVERIFY(QDir().mkpath(folder));
        testsupport::createPriceBook(folder);
        const quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
        QRandomGenerator random(seed);
        qInfo("seed %u", seed);
        const auto start = [&](QProcess &worker, int generation) {
            worker.start(QStringLiteral(TAVO_PRICEBOOK_WORKER),
                         {catalog, folder, QString::number(generation), QString::number(kSections)});
            QByteArray out;
            while (!out.contains("started") && worker.waitForReadyRead(120000))
                out += worker.readAllStandardOutput();
            return out.contains("started");
        };

        // The export writes once it has read the whole catalog; its first change to the book
        // makes the undo journal.
        const QString journal = QDir(folder).filePath(QStringLiteral(".tavo-undo"));
        const auto waitForWriting = [&](QProcess &worker) {
            QElapsedTimer bound;
            bound.start();
            while (worker.state() == QProcess::Running && !QFileInfo::exists(journal) && bound.elapsed() < 120000)
                QThread::usleep(200);
            return QFileInfo::exists(journal);
        };

        // The first export runs whole: it sets up the catalog and shows how long reading and
        // writing take on this machine, so that the kills spread over both.
        QProcess first;
        QVERIFY(start(first, 1));
        QElapsedTimer exporting;
        exporting.start();
        QVERIFY(waitForWriting(first));
        const qint64 reading = exporting.elapsed();
        while (QFileInfo::exists(journal) && exporting.elapsed() < 300000)
            QThread::usleep(200);
        int writing = int(std::max<qint64>(20, exporting.elapsed() - reading));
        const int span = int(exporting.elapsed());
        QVERIFY(first.waitForFinished(300000));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        qInfo("reading %lld ms, writing %d ms", reading, writing);
        QStringList broken;
        QCOMPARE(bookGeneration(folder, broken), 1);

        int held = 1;
        int killedWhileWriting = 0;
        for (int run = 0; run < kKills; ++run) {
            const int generation = run + 2;
            QProcess worker;
            QVERIFY2(start(worker, generation), qPrintable(worker.readAllStandardError()));
            // Every other kill lands at any moment of the export, the others while it writes.
            int delay = 0;
            if (run % 2 == 0) {
                delay = int(random.bounded(0, span));
            } else {
                QVERIFY(waitForWriting(worker));
                delay = int(random.bounded(0, writing));
            }
            QThread::msleep(ulong(delay));
            const qint64 pid = worker.processId();
            if (worker.state() == QProcess::Running && pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            QVERIFY(worker.waitForFinished(60000));
            // An unfinished export leaves its undo journal behind.
            const bool unfinished = QFileInfo::exists(journal);
            killedWhileWriting += unfinished;
            broken.clear();
            const int found = bookGeneration(folder, broken);
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("run %1 (killed after %2 ms): %3")
                                                      .arg(run).arg(delay).arg(broken.join(QStringLiteral("; ")))));
            QVERIFY2(found == held || found == generation,
                     qPrintable(QStringLiteral("run %1: the book holds export %2, not %3 or %4").arg(run).arg(found).arg(held).arg(generation)));
            qInfo("run %d: killed after %d ms%s, the book holds export %d", run, delay,
                  unfinished ? " while writing" : "", found);
            // The machine got faster than the first export showed: aim at a shorter write.
            if (run % 2 == 1 && !unfinished)
                writing = std::max(5, writing / 2);
            held = found;
        }
        qInfo("%d of %d kills landed while the book was being written; export %d held before the last run",
              killedWhileWriting, kKills, held);
        QVERIFY(killedWhileWriting >= kKills / 4);

        QProcess last;
        QVERIFY(start(last, 100));
        QVERIFY(last.waitForFinished(300000));
        QVERIFY2(last.exitCode() == 0, last.readAllStandardError().constData());
        broken.clear();
        QCOMPARE(bookGeneration(folder, broken), 100);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
    }
};

TAVO_TEST(PriceBookKillTest)
#include "PriceBookKillTest.moc"
