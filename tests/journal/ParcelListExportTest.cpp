// The parcel-list export on both engines (TAVO_NEEDS_PGSQL): every parcel with every subject of
// right of its invoice, in three orders, as code-page-1251 text with tabs and CR LF.
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "Cp1251.h"
#include "FileSizeLimit.h"
#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "core/FAbout.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "journal/FMain.h"
#include "journal/ParcelListExport.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

namespace {

// Seeds a catalog through the business modules, runs ParcelListExport::write with a sort column
// and reads the file back as code-page-1251 text split on CR LF, checking the header, every field,
// the line count and the row order. Catalog inserts invoices, parcels and subjects straight
// through the connection, and readLines and columnOf turn the written bytes into lines and into
// one column of the data lines. Further cases cover a full disk, a failing query, an empty catalog
// and the three export menu items of the main window, whose enablement follows one entry of
// dm1.Rights. kHeader is the first line of every written file, even when there are no rows.
const QString kHeader = QStringLiteral("Score_Num\tScore_Date\tPayment_Date\tIKN\tAddress\tNameUser\tArea\tSumm");

struct Catalog : testsupport::BusinessModules {
    // Every entry of dm1.Rights is set so the export and its menu items are allowed; menuItems
    // later clears one entry to see the items disabled.
    explicit Catalog(const QString &engine) : BusinessModules(engine) { dm1.Rights.fill(true); }

    // Inserts an Agreement row and returns its new ID_Agreement, the key that parcel and subject
    // take; paid defaults to a null QVariant, so Payment_Date stays empty unless given, while
    // Score_Date is a fixed midnight value shown in the expected lines as a date alone.
    qint64 invoice(const QString &number, const QVariant &paid = {})
    {
        return connection()
            .insert(QStringLiteral("Agreement"),
                    {{QStringLiteral("Score_Num"), number},
                     {QStringLiteral("Score_Date"), QDateTime(QDate(2009, 3, 5), QTime(0, 0))},
                     {QStringLiteral("Payment_Date"), paid},
                     {QStringLiteral("Sum_Full"), 999.0}},
                    QStringLiteral("ID_Agreement"))
            .toLongLong();
    }
    // One AgrObject row under the invoice key; the export pairs each parcel with every subject of
    // the same invoice.
    void parcel(qint64 invoice, const QString &ikn, const QString &address, double area, double summ)
    {
        connection().insert(QStringLiteral("AgrObject"),
                            {{QStringLiteral("ID_Agreement"), invoice}, {QStringLiteral("IKN"), ikn},
                             {QStringLiteral("Address"), address}, {QStringLiteral("Area"), area},
                             {QStringLiteral("Summ"), summ}},
                            QStringLiteral("ID_AgrObject"));
    }
    // One AgrUser row under the invoice key; it yields one line per parcel of that invoice.
    void subject(qint64 invoice, const QString &name)
    {
        connection().insert(QStringLiteral("AgrUser"),
                            {{QStringLiteral("ID_Agreement"), invoice}, {QStringLiteral("NameUser"), name},
                             {QStringLiteral("DateFirst"), QDateTime(QDate(2009, 3, 5), QTime(0, 0))}},
                            QStringLiteral("ID_AgrUser"));
    }

    // Two parcels and three subjects of one invoice (six lines); an invoice without parcels and
    // one without subjects (no line).
    void seed()
    {
        // Invoice a is the only one with both parcels and subjects: 2 parcels × 3 subjects give
        // the 6 lines that write returns.
        const qint64 a = invoice(QStringLiteral("12/03/00"), QDateTime(QDate(2009, 3, 6), QTime(10, 30)));
        parcel(a, QStringLiteral("1822080000:01:001:0002"), QStringLiteral("с. Вереси"), 1.5, 100.25);
        // The tab inside this address must become a blank, or the line would carry nine fields
        // instead of eight.
        parcel(a, QStringLiteral("1822080000:01:001:0001"), QStringLiteral("м. Житомир,\tвул. Київська"), 2, 50);
        subject(a, QStringLiteral("Ярема Іван"));
        // The CR LF inside this name must become two blanks ("Андрієнко  Ольга"); left as it is,
        // it would split the line on the file's own line break.
        subject(a, QStringLiteral("Андрієнко\r\nОльга"));
        subject(a, QStringLiteral("Єрмак Борис"));
        // A subject with no parcel yields no line.
        subject(invoice(QStringLiteral("13/03/00")), QStringLiteral("Без ділянок"));
        // A parcel with no subject yields no line either.
        parcel(invoice(QStringLiteral("14/03/00")), QStringLiteral("9"), QStringLiteral("Без суб'єктів"), 1, 1);
    }
};

// Returns an empty list when the file cannot be opened; otherwise decodes all bytes from code page
// 1251 and splits on CR LF only, so a bare CR or LF would stay inside a line. A file ending in CR
// LF leaves a trailing empty string, which is dropped; raw, when given, receives the undecoded
// bytes.
QStringList readLines(const QString &path, QByteArray *raw = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (raw)
        *raw = bytes;
    QStringList lines = platform::fromCp1251(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Skips the header and takes field column of each data line; value() gives an empty string when a
// line has fewer fields.
QStringList columnOf(const QStringList &lines, int column)
{
    QStringList values;
    for (const QString &line : lines.mid(1))
        values << line.split(QLatin1Char('\t')).value(column);
    return values;
}

}  // namespace

// m_dir is one temporary directory for the whole run, and each test writes its own file name into
// it.
class ParcelListExportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = std::make_unique<testsupport::TempSettings>();
        QVERIFY(m_settings->isValid());
    }
    void cleanupTestCase() { m_settings.reset(); }

    // One row per engine; TAVO_ENGINE_TEST reads the engine name for that row.
    void threeOrders_data() { testsupport::addEngineRows(); }
    void threeOrders()
    {
        TAVO_ENGINE_TEST(engine);
        Catalog c(engine);
        c.seed();
        const QString path = m_dir.filePath(engine + QStringLiteral("-list.txt"));
        // An earlier, longer file leaves no trace.
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // 20000 bytes written first, so the later check raw.size() < 2000 shows the export cut
            // the file down rather than writing over its start.
            old.write(QByteArray(20000, 'x'));
        }
        // Sorted by IKN, the lines come in two groups of three, the ...0001 parcel before ...0002,
        // as column 3 shows.
        QCOMPARE(ParcelListExport(c.dm1).write(path, QStringLiteral("IKN")), 6);
        QByteArray raw;
        QStringList lines = readLines(path, &raw);
        QVERIFY(raw.size() < 2000);
        QVERIFY(raw.endsWith("\r\n"));
        // Seven lines (header and six rows) mean exactly seven CR and seven LF with no empty line,
        // so nothing of the name's own CR LF survives.
        QVERIFY(!raw.contains("\n\n") && raw.count('\n') == 7 && raw.count('\r') == 7);
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.at(0), kHeader);
        // Text in code page 1251: "Є" is one byte, 0xAA.
        QVERIFY(raw.contains("\xAA\xF0\xEC\xE0\xEA"));
        QCOMPARE(columnOf(lines, 3), (QStringList{"1822080000:01:001:0001", "1822080000:01:001:0001", "1822080000:01:001:0001",
                                                  "1822080000:01:001:0002", "1822080000:01:001:0002", "1822080000:01:001:0002"}));
        // Every line has its eight fields: a tab or line break inside a value became a blank.
        for (const QString &line : lines)
            QCOMPARE(line.count(QLatin1Char('\t')), 7);
        // Numbers use a decimal comma and drop a zero fraction: 1.5 gives "1,5", 100.25 gives
        // "100,25" and 2 gives "2"; Payment_Date keeps its time while Score_Date shows the date
        // alone.
        QVERIFY(lines.contains(QStringLiteral("12/03/00\t05.03.2009\t06.03.2009 10:30:00\t1822080000:01:001:0002\t"
                                              "с. Вереси\tАндрієнко  Ольга\t1,5\t100,25")));
        QVERIFY(lines.contains(QStringLiteral("12/03/00\t05.03.2009\t06.03.2009 10:30:00\t1822080000:01:001:0001\t"
                                              "м. Житомир, вул. Київська\tЄрмак Борис\t2\t50")));

        // Sorted by NameUser, each subject appears twice, once per parcel, in alphabetical order.
        QCOMPARE(ParcelListExport(c.dm1).write(path, QStringLiteral("NameUser")), 6);
        lines = readLines(path);
        QCOMPARE(columnOf(lines, 5), (QStringList{"Андрієнко  Ольга", "Андрієнко  Ольга", "Єрмак Борис", "Єрмак Борис",
                                                  "Ярема Іван", "Ярема Іван"}));
        // Sorted by Address, the Житомир address comes first and the Вереси one last.
        QCOMPARE(ParcelListExport(c.dm1).write(path, QStringLiteral("Address")), 6);
        lines = readLines(path);
        QCOMPARE(columnOf(lines, 4).first(), QStringLiteral("м. Житомир, вул. Київська"));
        QCOMPARE(columnOf(lines, 4).last(), QStringLiteral("с. Вереси"));
        // The export leaves QbSelect closed once it returns.
        QVERIFY(!c.dm1.QbSelect->isActive());
    }

    // A disk that fills up while the list is written leaves the file that was there, and says so.
    // A query that fails reaches the caller; the file then holds the header alone, not the list
    // that was there before (which would pass for this one).
    void failureLeavesOldListOrHeader_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("disk full: the old list stays") << true;
        QTest::newRow("query error: the header alone") << false;
    }
    void failureLeavesOldListOrHeader()
    {
        QFETCH(bool, diskFull);
        Catalog c(QStringLiteral("sqlite"));
        c.seed();
        const QString path = m_dir.filePath(QStringLiteral("kept.txt"));
        const QByteArray old = "the list of last week\r\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        // Dropping AgrUser makes the export query fail while the file itself can still be opened.
        if (!diskFull)
            c.connection().exec(QStringLiteral("DROP TABLE AgrUser"));
        bool fileRefused = false, failed = false;
        {
            // The size limit lives only inside this block, so the later reads of the file are not
            // bound by it.
            std::optional<testsupport::FileSizeLimit> limit;
            if (diskFull)
                limit.emplace(300);
            // FileError is caught ahead of std::exception, so a refused file is told apart from
            // any other failure.
            try {
                ParcelListExport(c.dm1).write(path, QStringLiteral("IKN"));
            } catch (const ParcelListExport::FileError &) {
                fileRefused = true;
            } catch (const std::exception &) {
                failed = true;
            }
        }
        QCOMPARE(fileRefused, diskFull);
        QCOMPARE(failed, !diskFull);
        QByteArray kept;
        const QStringList lines = readLines(path, &kept);
        // A full disk must leave the old bytes exactly; a failed query must leave the header line
        // alone.
        if (diskFull)
            QCOMPARE(kept, old);
        else
            QCOMPARE(lines, QStringList{kHeader});
        QVERIFY(!c.dm1.QbSelect->isActive());
    }

    void noParcelsGivesTheHeaderAlone()
    {
        Catalog c(QStringLiteral("sqlite"));
        const QString path = m_dir.filePath(QStringLiteral("empty.txt"));
        // An unseeded catalog gives 0 rows, and the file still holds the header.
        QCOMPARE(ParcelListExport(c.dm1).write(path, QStringLiteral("IKN")), 0);
        QCOMPARE(readLines(path), QStringList{kHeader});
    }

    // Through the menu: the dialog as the user sees it, the file written; a file that cannot be
    // written is said so; the items follow the export right.
    void menuItems()
    {
        Catalog c(QStringLiteral("sqlite"));
        c.seed();
        TAbout about;
        TMain main(about);
        main.show();
        QMenu *exportMenu = nullptr;
        // Finds the "Експорт" menu among the top-level actions of the menu bar.
        for (QAction *a : main.menuBar()->actions())
            if (a->text() == QStringLiteral("Експорт"))
                exportMenu = a->menu();
        QVERIFY(exportMenu);
        QVERIFY(main.N54->isEnabled() && main.N55->isEnabled() && main.N56->isEnabled());

        const QString path = m_dir.filePath(QStringLiteral("menu.txt"));
        // The dialogs are answered in order: first with path, then with a file in a folder that
        // does not exist, so the second export cannot be written.
        ui::FileDialogScript dialogs({path, m_dir.filePath(QStringLiteral("no/such/folder/list.txt"))});
        ui::MessageBoxScript boxes;
        // N55 gets the first answer: the caption and filter it asked with are checked, the file
        // has the header and six rows, and no message box appears.
        main.N55->trigger();
        QCOMPARE(dialogs.requests().at(0).caption, QStringLiteral("Експорт загального переліку об'єктів"));
        QCOMPARE(dialogs.requests().at(0).filter, QStringLiteral("Текстовые файлы (*.txt)|*.txt"));
        QCOMPARE(readLines(path).size(), 7);
        QVERIFY(boxes.shown().isEmpty());
        // N54 gets the unwritable path, and exactly one box reports the failure.
        main.N54->trigger();
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("Не вдалося записати файл")), qPrintable(boxes.texts().at(0)));

        // Clearing this single entry of Rights, followed by a hide and show of the window, is
        // expected to leave all three export items disabled.
        c.dm1.Rights[77 - 70] = false;
        main.hide();
        main.show();
        QVERIFY(!main.N54->isEnabled() && !main.N55->isEnabled() && !main.N56->isEnabled());
    }
};

TAVO_TEST(ParcelListExportTest)
#include "ParcelListExportTest.moc"
