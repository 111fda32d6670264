// The workbook reader on spreadsheets other programs wrote, and on files it must refuse.
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

#include "SharedFixtures.h"
#include "SpreadsheetWriter.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "excel/NumberFormat.h"
#include "excel/Workbook.h"
#include "excel/WorkbookError.h"
#include "excel/XlsReader.h"

using excel::CellType;

namespace {

// Tests how excel::Workbook::open reads .xls and .xlsx files written by other programs or by
// testsupport::writeXlsx. Each test opens a workbook and checks sheet names, the active sheet,
// cell types, stored values and the texts shown under the Ukrainian default locale. Other tests
// write damaged or foreign bytes to a temporary file and require a WorkbookError whose message
// names the reason. Lower down, excel::numberCell is checked directly, and the record reader is
// compared cell by cell with excel::readXlsFreexl. The macro glues "excel/" to a string literal at
// preprocessing, so it only takes literal names; a name that is only known at run time has to go
// through TAVO_SHARED_FIXTURE with a QString concatenation instead.
#define REQUIRE_FIXTURE(var, name) TAVO_SHARED_FIXTURE(var, QStringLiteral("excel/" name))

}  // namespace

// Qt Test runs each private slot as a test case; each _data slot supplies rows to the slot of the
// same name without the suffix.
class WorkbookTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test. The expected texts below rely on this locale: numbers show a decimal
    // comma ("265,21206"), and dates show as "05.03.2010".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine)); }

    // Rows of different lengths: the missing cells read as empty, the stored ones as text.
    void raggedRows()
    {
        REQUIRE_FIXTURE(path, "ragged.xls");
        const excel::Workbook book = excel::Workbook::open(path);
        QCOMPARE(book.sheets.size(), 3);
        const excel::Sheet &sheet = book.active();
        QCOMPARE(sheet.name, QStringLiteral("Sheet1"));
        QCOMPARE(sheet.rowCount(), 5);
        // Each stored cell is a one-letter text and every gap is the empty string, so the loop can
        // derive the expected type from emptiness alone.
        const QList<QStringList> expected{{"a", "b", "c", ""}, {"d", "e", "", ""}, {"f", "", "", ""},
                                          {"g", "h", "I", "j"}, {"k", "", "", "l"}};
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < 4; ++c) {
                QCOMPARE(sheet.text(r, c), expected[r][c]);
                QCOMPARE(sheet.cell(r, c).type, expected[r][c].isEmpty() ? CellType::Empty : CellType::Text);
            }
        // Column 40 lies far past any stored cell: a read beyond a row's width gives an Empty cell
        // rather than failing.
        QCOMPARE(sheet.cell(1, 40).type, CellType::Empty);
        // The second sheet has no rows at all, while the active one has five.
        QCOMPARE(book.sheets.at(1).rowCount(), 0);
    }

    // Several sheets, the one on top, numbers with and without fractions, texts beyond ASCII.
    void severalSheetsWithNumbers()
    {
        REQUIRE_FIXTURE(path, "profiles.xls");
        const excel::Workbook book = excel::Workbook::open(path);
        QStringList names;
        for (const excel::Sheet &s : book.sheets)
            names << s.name;
        QCOMPARE(names, (QStringList{"PROFILEDEF", "AXISDEF", "TRAVERSALCHAINAGE", "AXISDATUMLEVELS", "PROFILELEVELS"}));
        // The workbook was saved with its fifth sheet on top.
        QCOMPARE(book.activeSheet, 4);
        QCOMPARE(book.active().name, QStringLiteral("PROFILELEVELS"));
        const excel::Sheet &def = book.sheets.at(0);
        QCOMPARE(def.cell(1, 0).type, CellType::Text);
        QCOMPARE(def.text(1, 0), QStringLiteral("P8.2"));
        QCOMPARE(def.cell(1, 1).type, CellType::Number);
        // The value is a double holding 100.0, but the text shows no fraction: "100", not "100,0".
        QCOMPARE(def.cell(1, 1).value.toDouble(), 100.0);
        QCOMPARE(def.text(1, 1), QStringLiteral("100"));
        const excel::Sheet &levels = book.sheets.at(3);
        QCOMPARE(levels.cell(1, 1).value.toDouble(), 265.21206);
        // The same double shown under the Ukrainian locale, so the decimal point becomes a comma.
        QCOMPARE(levels.text(1, 1), QStringLiteral("265,21206"));
        QCOMPARE(book.sheets.at(4).text(0, 1), QStringLiteral("Quergefälle"));
        // The third sheet's top-left cell holds nothing.
        QCOMPARE(book.sheets.at(2).cell(0, 0).type, CellType::Empty);
    }

    // A workbook in the Office Open XML format with one sheet and no rows: any cell asked for
    // reads as a null QString.
    void emptyOfficeOpenXmlWorkbook()
    {
        REQUIRE_FIXTURE(path, "sample.xlsx");
        const excel::Workbook book = excel::Workbook::open(path);
        QCOMPARE(book.sheets.size(), 1);
        QCOMPARE(book.active().name, QStringLiteral("Sheet1"));
        QCOMPARE(book.active().rowCount(), 0);
        QCOMPARE(book.active().text(1, 0), QString());
    }

    // What our own writer puts in: every cell type, the sheet on top, Cyrillic texts.
    void officeOpenXmlTypes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("types.xlsx"));
        const QDateTime stamp(QDate(2011, 2, 3), QTime(14, 30));
        // First argument after the path is a list of sheets, each a list of rows. The trailing 1
        // is checked below as the active sheet index. QVariant() leaves a cell unwritten.
        testsupport::writeXlsx(path,
                               {{{QStringLiteral("перший")}},
                                {{QStringLiteral("Номер"), QStringLiteral("Дата")},
                                 {QStringLiteral("12/03/07"), QDate(2010, 3, 5), 1234567.5, true, stamp},
                                 {QVariant(), QStringLiteral("Житомир, вул. Київська, 5"), 12345678.0, false}}},
                               1);
        const excel::Workbook book = excel::Workbook::open(path);
        QCOMPARE(book.sheets.size(), 2);
        QCOMPARE(book.activeSheet, 1);
        const excel::Sheet &sheet = book.active();
        QCOMPARE(sheet.text(0, 0), QStringLiteral("Номер"));
        // A text that looks like a date stays text; the reader does not parse it.
        QCOMPARE(sheet.text(1, 0), QStringLiteral("12/03/07"));
        QCOMPARE(sheet.cell(1, 1).type, CellType::Date);
        QCOMPARE(sheet.cell(1, 1).value.toDate(), QDate(2010, 3, 5));
        QCOMPARE(sheet.text(1, 1), QStringLiteral("05.03.2010"));
        QCOMPARE(sheet.cell(1, 2).type, CellType::Number);
        QCOMPARE(sheet.text(1, 2), QStringLiteral("1234567,5"));
        QCOMPARE(sheet.cell(1, 3).type, CellType::Boolean);
        // Booleans show as the words "True" and "False", not as 1 and 0.
        QCOMPARE(sheet.text(1, 3), QStringLiteral("True"));
        // A value with a time of day gets DateTime, while a QDate alone gave Date.
        QCOMPARE(sheet.cell(1, 4).type, CellType::DateTime);
        QCOMPARE(sheet.cell(1, 4).value.toDateTime(), stamp);
        QCOMPARE(sheet.cell(2, 0).type, CellType::Empty);
        QCOMPARE(sheet.text(2, 1), QStringLiteral("Житомир, вул. Київська, 5"));
        // A whole double shows without a fraction, even at eight digits.
        QCOMPARE(sheet.text(2, 2), QStringLiteral("12345678"));
        QCOMPARE(sheet.text(2, 3), QStringLiteral("False"));
    }

    // Files that are no workbook, or a damaged one: a clear message, no crash.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("text renamed .xls") << QByteArray("Номер;Дата\n1;5 березня 2009\n") << "не є книгою MS Excel";
        QTest::newRow("empty file") << QByteArray() << "не є книгою MS Excel";
        // The length is given explicitly because the literal holds NUL bytes, which would end a
        // plain C string early.
        QTest::newRow("compound file cut short") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12)
                                                 << "пошкоджений або не є книгою MS Excel (заголовок файлу неповний)";
        // Begins like a zip archive but holds no workbook inside.
        QTest::newRow("zip without workbook") << QByteArray("PK\x03\x04garbage", 11) << "пошкоджений";
    }
    void refused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Every row is written under an .xls name, so the refusal comes from the content and not
        // from the extension.
        const QString path = dir.filePath(QStringLiteral("invoices.xls"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        try {
            excel::Workbook::open(path);
            // Reaching this line means open returned normally, which fails the row.
            QFAIL("the file was read");
        } catch (const excel::WorkbookError &e) {
            // Only a fragment is required; on a mismatch the full message is printed.
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }

    // A number in a date cell is the date it counts to, as long as there is one; a number no
    // date stands for (a damaged or hostile file) stays that number.
    void dateCellsOfAnyNumber_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("expected");
        const auto number = [](const char *tag, double value) {
            // Expects a number that no date stands for to come back as a Number cell holding the
            // same double.
            QTest::newRow(tag) << value << false << int(CellType::Number) << QVariant(value);
        };
        // Serial 40242 on the 1900 date system counts to 5 March 2010.
        QTest::newRow("a day") << 40242.0 << false << int(CellType::Date) << QVariant(QDate(2010, 3, 5));
        // On the 1904 date system, serial 0 is the first day itself.
        QTest::newRow("a day, 1904") << 0.0 << true << int(CellType::Date) << QVariant(QDate(1904, 1, 1));
        // Serial 59 is the last day before the phantom day the row name refers to, and it reads as
        // 28 February 1900.
        QTest::newRow("before the phantom day") << 59.0 << false << int(CellType::Date)
                                                << QVariant(QDate(1900, 2, 28));
        QTest::newRow("the last day") << 2958465.0 << false << int(CellType::Date) << QVariant(QDate(9999, 12, 31));
        // The half day of .5 adds 12:00 and turns the type into DateTime.
        QTest::newRow("the last day at noon")
            << 2958465.5 << false << int(CellType::DateTime) << QVariant(QDateTime(QDate(9999, 12, 31), QTime(12, 0)));
        // One day past 9999-12-31 has no date, so the cell keeps its number.
        number("the day after the last", 2958466.0);
        number("10^300", 1e300);
        number("-10^300", -1e300);
        number("infinity", std::numeric_limits<double>::infinity());
    }
    void dateCellsOfAnyNumber()
    {
        QFETCH(double, value);
        QFETCH(bool, date1904);
        QFETCH(int, type);
        QFETCH(QVariant, expected);
        // The value goes in as a date cell; the row decides whether it comes back as a date, a
        // date and time, or a plain number.
        const excel::Cell cell = excel::numberCell(value, excel::DateKind::Date, date1904);
        QCOMPARE(int(cell.type), type);
        QCOMPARE(cell.value, expected);
        const excel::Cell notANumber =
            excel::numberCell(std::numeric_limits<double>::quiet_NaN(), excel::DateKind::DateTime, date1904);
        QCOMPARE(int(notANumber.type), int(CellType::Number));
    }

    // The header of a compound file names the size of its small pieces: a workbook whose header
    // names another than the one size there is is damaged, not read with pieces of that size.
    void compoundFileOfOddMiniSizeRefused_data()
    {
        QTest::addColumn<int>("shift");
        QTest::newRow("262 (the shift read as 16 bits)") << 262;
        QTest::newRow("7") << 7;
        QTest::newRow("0") << 0;
    }
    void compoundFileOfOddMiniSizeRefused()
    {
        QFETCH(int, shift);
        // A small workbook: it lives in the mini stream.
        const QString fixture = testsupport::sourceDir() + QStringLiteral("/tests/fuzz/corpus/Xls/biff8.xls");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("biff8.xls"));
        QVERIFY(QFile::copy(fixture, path));
        // The copy must be writable for the patch below; otherwise a read-only source would make
        // the ReadWrite open fail.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        // The copy reads before it is patched, so the later refusal can only come from the two
        // bytes written below.
        QCOMPARE(excel::Workbook::open(path).sheets.isEmpty(), false);   // as it came
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(0x20));
        // The shift goes in as 16 bits, low byte first. For 262, that is 6 in the low byte and 1
        // in the high byte, so only a reader that takes both bytes sees the odd value.
        const char bytes[2] = {char(shift & 0xFF), char(shift >> 8)};
        QCOMPARE(file.write(bytes, 2), qint64(2));
        file.close();
        try {
            excel::Workbook::open(path);
            QFAIL("the damaged workbook was read");
        } catch (const excel::WorkbookError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("пошкоджений")), qPrintable(e.message()));
        }
    }

    void missingFileRefused()
    {
        // The directory does not exist, so the file cannot be opened, and that too must surface as
        // a WorkbookError.
        QVERIFY_THROWS_EXCEPTION(excel::WorkbookError, excel::Workbook::open(QStringLiteral("/nonexistent/x.xls")));
    }

    // A workbook freexl gives up on: its values, types and sheet names as the other program
    // wrote them.
    void recordReaderFallback()
    {
        REQUIRE_FIXTURE(path, "Formate.xls");
        const excel::Workbook book = excel::Workbook::open(path);
        QStringList names;
        for (const excel::Sheet &s : book.sheets)
            names << s.name;
        // The sheet names keep their umlauts exactly as stored.
        QCOMPARE(names, (QStringList{"Blätt1", "ÖÄÜ", "Blätt3", "Formate"}));
        QCOMPARE(book.activeSheet, 0);
        const excel::Sheet &first = book.sheets.at(0);
        QCOMPARE(first.text(0, 0), QStringLiteral("Huber"));
        QCOMPARE(first.text(1, 0), QStringLiteral("Äcker"));
        QCOMPARE(first.cell(0, 1).type, CellType::Date);
        QCOMPARE(first.cell(0, 1).value.toDate(), QDate(1907, 7, 3));
        QCOMPARE(first.cell(1, 1).value.toDate(), QDate(2005, 2, 23));
        QCOMPARE(first.cell(2, 1).value.toDate(), QDate(1988, 5, 3));
        // A value with no date part comes back as Time, holding a QTime.
        QCOMPARE(first.cell(3, 1).type, CellType::Time);
        QCOMPARE(first.cell(3, 1).value.toTime(), QTime(6, 34));
        QCOMPARE(first.cell(5, 1).value.toTime(), QTime(17, 47, 13));
        QCOMPARE(first.cell(6, 1).type, CellType::Number);
        QCOMPARE(first.cell(6, 1).value.toDouble(), 0.974);
        QCOMPARE(first.text(8, 1), QStringLiteral("1000,3"));
        const excel::Sheet &second = book.sheets.at(1);
        QCOMPARE(second.cell(0, 0).value.toDouble(), -100.0);
        // The text sits at row 2, column 2 of the second sheet.
        QCOMPARE(second.text(2, 2), QStringLiteral("MERGED CELLS"));
        // The third sheet has twelve rows; its last row holds the number 1200.
        QCOMPARE(book.sheets.at(2).rowCount(), 12);
        QCOMPARE(book.sheets.at(2).text(11, 0), QStringLiteral("1200"));
        QCOMPARE(book.sheets.at(3).text(2, 1), QStringLiteral("BLUE"));
    }

    // Where freexl reads a cell, our record reader gives the very same value; where freexl
    // leaves a formula cell empty, ours gives the result the other program stored.
    void recordReaderAgreesWithFreexl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("formulaCells");
        // profiles.xls has 336 formula cells that only the record reader fills. ragged.xls has
        // none, so there every cell must match exactly.
        QTest::newRow("profiles.xls") << "profiles.xls" << 336;
        QTest::newRow("ragged.xls (in the mini stream)") << "ragged.xls" << 0;
    }
    void recordReaderAgreesWithFreexl()
    {
        QFETCH(QString, name);
        QFETCH(int, formulaCells);
        // The name is a run-time QString, so REQUIRE_FIXTURE, which needs a literal, cannot be
        // used here.
        TAVO_SHARED_FIXTURE(path, QStringLiteral("excel/") + name);
        const excel::Workbook own = excel::Workbook::open(path);
        const excel::Workbook viaFreexl = excel::readXlsFreexl(path);
        QCOMPARE(own.sheets.size(), viaFreexl.sheets.size());
        QCOMPARE(own.activeSheet, viaFreexl.activeSheet);
        int onlyOwn = 0;
        for (int s = 0; s < own.sheets.size(); ++s) {
            const excel::Sheet &a = own.sheets.at(s);
            const excel::Sheet &b = viaFreexl.sheets.at(s);
            QCOMPARE(a.name, b.name);
            // The loop runs over the larger row count of the two, so rows that only one reader has
            // are compared too. Only the first 40 columns are checked.
            for (int r = 0; r < std::max(a.rowCount(), b.rowCount()); ++r)
                for (int c = 0; c < 40; ++c) {
                    // Where freexl left a cell empty, the record reader may fill it. Each such
                    // cell is counted instead of compared.
                    if (b.cell(r, c).type == CellType::Empty) {
                        onlyOwn += a.cell(r, c).type != CellType::Empty;
                        continue;
                    }
                    // On a type mismatch, the message gives the sheet, row, column and both texts.
                    QVERIFY2(a.cell(r, c).type == b.cell(r, c).type,
                             qPrintable(QStringLiteral("%1 %2,%3: %4 / %5").arg(a.name).arg(r).arg(c).arg(a.text(r, c), b.text(r, c))));
                    QCOMPARE(a.cell(r, c).value, b.cell(r, c).value);
                }
        }
        // The count of cells only the record reader filled must match the row exactly, so no extra
        // value goes unnoticed.
        QCOMPARE(onlyOwn, formulaCells);
    }

    // One value far to the right in every row: each row holds that one cell, not the width of
    // the sheet up to it.
    void sparseRowsStaySparse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("sparse.xlsx");
        QList<QVariantList> rows;
        for (int r = 0; r < 50; ++r) {
            // Each row is 16384 entries wide, but only the last entry is set; row 0 also sets the
            // first.
            QVariantList row(16384);
            row[16383] = r + 1;
            if (r == 0)
                row[0] = QStringLiteral("перша");
            rows << row;
        }
        testsupport::writeXlsx(path, {rows});
        const excel::Sheet sheet = excel::Workbook::open(path).active();
        QCOMPARE(sheet.rowCount(), 50);
        for (int r = 0; r < 50; ++r) {
            // Only the stored cells are kept: two in row 0, one in each other row.
            QCOMPARE(sheet.rows.at(r).size(), r == 0 ? 2 : 1);
            // The column count still reaches the far cell (index 16383 plus one), even though the
            // cells before it are not stored.
            QCOMPARE(sheet.columnCount(r), 16384);
            QCOMPARE(sheet.cell(r, 16383).value.toInt(), r + 1);
            // A gap in the middle of a sparse row reads as Empty.
            QCOMPARE(sheet.cell(r, 100).type, CellType::Empty);
        }
        QCOMPARE(sheet.text(0, 0), QStringLiteral("перша"));
    }

    // Excel 5 and 95 workbooks go through the record reader too: texts in the workbook's code
    // page; a text that claims more than its record holds reads what is there.
    void readsExcel95Workbooks()
    {
        const QString corpus = testsupport::sourceDir() + QStringLiteral("/tests/fuzz/corpus/Xls/");
        // The texts in this file are stored in its code page and must come back as Unicode, sheet
        // name included.
        const excel::Workbook book = excel::Workbook::open(corpus + "biff5-cp1251.xls");
        QCOMPARE(book.sheets.size(), 1);
        const excel::Sheet &sheet = book.active();
        QCOMPARE(sheet.name, QStringLiteral("Аркуш"));
        QCOMPARE(sheet.text(0, 0), QStringLiteral("Земельна ділянка"));
        QCOMPARE(sheet.cell(0, 1).value.toDouble(), 1234.5);
        QCOMPARE(sheet.cell(2, 3).value.toDouble(), 25.0);
        // Column 255 tests a cell at the far right of this older format.
        QCOMPARE(sheet.text(3, 255), QStringLiteral("Z"));
        // This file holds a text whose claimed length runs past its record. The cell still reads,
        // and so do the cells around it.
        const excel::Workbook cut = excel::Workbook::open(corpus + "biff5-label-past-end.xls");
        QCOMPARE(cut.active().text(3, 255), QStringLiteral("Z"));
        QCOMPARE(cut.active().text(0, 0), QStringLiteral("Земельна ділянка"));
    }

    // A workbook another program wrote, damaged inside its record stream: the reason reads as
    // written, not as bytes of another encoding.
    void damagedRecordsNameTheirReason_data()
    {
        QTest::addColumn<int>("at");        // offset from the workbook's first record
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("version of no BIFF") << 4 << QByteArray("\x00\x03", 2) << "(не BIFF5 чи BIFF8).";
        QTest::newRow("first record past the end") << 2 << QByteArray("\xFF\xFF", 2) << "(запис виходить за кінець книги).";
        // The two bytes written are the ones already at offset 4 of the BOF pattern, so the file
        // is unchanged and must read.
        QTest::newRow("unchanged reads") << 4 << QByteArray("\x00\x06", 2) << QString();
    }
    void damagedRecordsNameTheirReason()
    {
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        REQUIRE_FIXTURE(source, "profiles.xls");
        QFile in(source);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray content = in.readAll();
        // The workbook's stream opens with the BOF record of a BIFF8 workbook.
        const qsizetype bof = content.indexOf(QByteArray("\x09\x08\x10\x00\x00\x06", 6));
        QVERIFY(bof > 0);
        // The row's bytes overwrite the content at the given offset in place, keeping the file the
        // same size.
        content.replace(bof + at, bytes.size(), bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("profiles.xls"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        out.close();
        try {
            const excel::Workbook book = excel::Workbook::open(path);
            // A row that expects a reason must not reach this line. The unchanged row must also
            // have at least one sheet.
            QVERIFY2(reason.isEmpty(), "the damaged workbook was read");
            QVERIFY(!book.sheets.isEmpty());
        } catch (const excel::WorkbookError &e) {
            QVERIFY2(!reason.isEmpty(), qPrintable(e.message()));
            // The whole message is compared, with the quoted file name and the reason, so any
            // change in the reason's wording or encoding fails.
            QCOMPARE(e.message(), QStringLiteral("Файл \"profiles.xls\" пошкоджений або не є книгою MS Excel ") + reason);
        }
    }

    void damagedFixtureRefused()
    {
        // A fixture that was damaged by another program, not patched here; all the test needs is
        // that it is refused as damaged.
        REQUIRE_FIXTURE(path, "corrupted_error.xls");
        try {
            excel::Workbook::open(path);
            QFAIL("the damaged workbook was read");
        } catch (const excel::WorkbookError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("пошкоджений")), qPrintable(e.message()));
        }
    }
};

TAVO_TEST(WorkbookTest)
#include "WorkbookTest.moc"
