// The preview window over prepared fixture reports: zoom, navigation, find, the exports through
// the file dialog, and printing through the print dialog.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "ModalDriver.h"
#include "ReportFixture.h"
#include "TestRegistry.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "report/ReportPreview.h"
#include "excel/Workbook.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

using reporttest::Fixture;
using report::ReportPreview;

namespace {

// The payments grouped by payer: three small pages; "ПД-301" is on page 2 only, "ПД-310" on page 3 only,
// the payer "Їжак" heads its group on page 2 and has its total on page 3.
report::PreparedReport preparedPayments()
{
    // The fixture stays alive through prepare(), and the prepared pages are returned as a value of
    // their own, so callers keep them after both the fixture and the report are gone.
    Fixture fixture;
    report::Report report;
    report.loadFromFile(Fixture::dataFile(QStringLiteral("payments.fr3")));
    // Both variables are set before prepare(). Each value carries its own single quotes as part of
    // the string.
    report.setVariable(QStringLiteral("DateFrom"), QStringLiteral("'01.01.2009'"));
    report.setVariable(QStringLiteral("DateTo"), QStringLiteral("'31.01.2009'"));
    report.prepare();
    return report.preparedReport();
}

// Gives an empty array when the file cannot be opened, so a missing output reads the same as an
// empty one and fails the callers' non-empty and page-count checks.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts page objects by matching "/Type /Page" in the raw bytes. The negative lookahead keeps
// "/Type /Pages", the page tree node, from counting, so a three-page file with one /Pages node
// gives 3. Latin-1 decoding maps each byte to one character, so binary streams do not stop the
// match.
int countPdfPages(const QByteArray &pdf)
{
    // Static, so the pattern is built once and reused across calls.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    int n = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++n;
    return n;
}

// Converts a page size in millimetres to pixels at 150 dpi, with 25.4 mm to the inch. For example,
// a 210 mm width gives 210 / 25.4 * 150 = 1240.16, rounded to 1240.
QSize pixelsAt150Dpi(const QSizeF &mm)
{
    return QSize(qRound(mm.width() / 25.4 * 150), qRound(mm.height() / 25.4 * 150));
}

// Records a failure naming the action when the preview has none. QVERIFY2 returns from this helper
// only, so the calling test goes on after a failed lookup.
void trigger(ReportPreview &preview, const QString &actionName)
{
    QAction *a = preview.action(actionName);
    QVERIFY2(a, qPrintable(actionName));
    a->trigger();
}

}  // namespace

// The fixture library lives from initTestCase to cleanupTestCase. The payments report is prepared
// once there, and every test that uses it builds a fresh ReportPreview over it.
class ReportPreviewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<reporttest::TestLibrary> m_library;
    // Prepared once in initTestCase and shared by the tests as the source of each new preview.
    report::PreparedReport m_payments;

private Q_SLOTS:
    void initTestCase()
    {
        // Created before preparedPayments(), so the library exists while the report loads and
        // prepares.
        m_library = std::make_unique<reporttest::TestLibrary>();
        m_payments = preparedPayments();
        // Many data rows below depend on exactly three pages, such as "next past the last stays"
        // ending on 3 and the printed page counts. A change in the fixture shows up here first.
        QCOMPARE(m_payments.pageCount(), 3);
    }
    // Releases the library after the last test, instead of leaving it to the test object's
    // destruction.
    void cleanupTestCase() { m_library.reset(); }

    void opensAtFullSizeOnFirstPage()
    {
        ReportPreview preview(m_payments);
        preview.show();
        QCOMPARE(preview.zoom(), 1.0);
        QCOMPARE(preview.pageNumber(), 1);
        QCOMPARE(preview.findChild<QSpinBox *>(QStringLiteral("pageBox"))->value(), 1);
        QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("zoomLabel"))->text(), QStringLiteral("100 %"));
        // 100 % is the paper's real size on the screen.
        QWidget *page = preview.findChild<QScrollArea *>()->widget();
        // Paper sizes are in millimetres. Dividing by 25.4 and multiplying by the widget's logical
        // DPI gives pixels at 100 %: for example, 210 mm at 96 dpi is 793.7, rounded to 794.
        const QSizeF paper = m_payments.pages.first().size;
        QCOMPARE(page->width(), qRound(paper.width() / 25.4 * page->logicalDpiX()));
        QCOMPARE(page->height(), qRound(paper.height() / 25.4 * page->logicalDpiY()));
        // On page 1 of 3, only the backward actions are disabled.
        QVERIFY(!preview.action(QStringLiteral("actionPriorPage"))->isEnabled());
        QVERIFY(preview.action(QStringLiteral("actionNextPage"))->isEnabled());
    }

    // Each row lists action names to trigger in order, and the page expected after them. The
    // "stays" rows check that next on the last page and prior on the first neither move nor wrap
    // around.
    void navigationMovesPages_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("page");
        QTest::newRow("next") << QStringList{"actionNextPage"} << 2;
        // Starting from page 1, the three presses reach 2, then 3, and the third press stays on 3.
        QTest::newRow("next past the last stays") << QStringList{"actionNextPage", "actionNextPage", "actionNextPage"} << 3;
        QTest::newRow("last") << QStringList{"actionLastPage"} << 3;
        QTest::newRow("last, prior") << QStringList{"actionLastPage", "actionPriorPage"} << 2;
        QTest::newRow("last, first") << QStringList{"actionLastPage", "actionFirstPage"} << 1;
        QTest::newRow("prior on the first stays") << QStringList{"actionPriorPage"} << 1;
    }
    void navigationMovesPages()
    {
        QFETCH(QStringList, actions);
        QFETCH(int, page);
        ReportPreview preview(m_payments);
        preview.show();
        for (const QString &a : actions)
            trigger(preview, a);
        QCOMPARE(preview.pageNumber(), page);
        QCOMPARE(preview.findChild<QSpinBox *>(QStringLiteral("pageBox"))->value(), page);
        // Next is enabled only below page 3 and First only above page 1, so rows ending on 1, 2
        // and 3 check both ends.
        QCOMPARE(preview.action(QStringLiteral("actionNextPage"))->isEnabled(), page < 3);
        QCOMPARE(preview.action(QStringLiteral("actionFirstPage"))->isEnabled(), page > 1);
    }

    void pageBoxMovesToItsPage()
    {
        ReportPreview preview(m_payments);
        preview.show();
        // Setting the spin box drives the shown page, the reverse of navigationMovesPages, which
        // checks that moving pages updates the box.
        preview.findChild<QSpinBox *>(QStringLiteral("pageBox"))->setValue(3);
        QCOMPARE(preview.pageNumber(), 3);
        preview.findChild<QSpinBox *>(QStringLiteral("pageBox"))->setValue(1);
        QCOMPARE(preview.pageNumber(), 1);
    }

    void zoomButtons()
    {
        ReportPreview preview(m_payments);
        // A fixed window size gives the whole-page and page-width fits a known viewport to fit
        // into.
        preview.resize(800, 600);
        preview.show();
        QWidget *page = preview.findChild<QScrollArea *>()->widget();
        QWidget *viewport = preview.findChild<QScrollArea *>()->viewport();
        // The opening zoom is 1.0, so this is the width at 100 %.
        const int fullWidth = page->width();

        trigger(preview, QStringLiteral("actionZoomIn"));
        QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("zoomLabel"))->text(), QStringLiteral("125 %"));
        // One zoom-in step from 100 % gives 125 %. For example, a 794 px page becomes
        // qRound(992.5) = 993.
        QCOMPARE(page->width(), qRound(fullWidth * 1.25));
        // Resetting to 100 % first means zoom-out is measured from full size. One step down then
        // gives 80 %, the reverse of the 1.25 step.
        trigger(preview, QStringLiteral("actionZoom100"));
        trigger(preview, QStringLiteral("actionZoomOut"));
        QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("zoomLabel"))->text(), QStringLiteral("80 %"));

        // A fitted whole page lies inside the viewport both ways. The height lands within 30 px of
        // the viewport's, so height is the side that limits the fit here.
        trigger(preview, QStringLiteral("actionWholePage"));
        QVERIFY(page->width() <= viewport->width());
        QVERIFY(page->height() <= viewport->height());
        QVERIFY(page->height() >= viewport->height() - 30);

        // Page width fits the width alone, to within 30 px of the viewport.
        trigger(preview, QStringLiteral("actionPageWidth"));
        QVERIFY(page->width() <= viewport->width());
        QVERIFY(page->width() >= viewport->width() - 30);
        // A fitted page follows the window.
        preview.resize(1000, 600);
        // After the window grows, the fit is recomputed against the wider viewport instead of
        // keeping the old zoom.
        QVERIFY(page->width() >= viewport->width() - 30);
        QVERIFY(page->width() <= viewport->width());
    }

    // Each row gives the search text, how many times Find is pressed, and the expected page.
    // "Їжак" appears on pages 2 and 3, so the third press wraps from page 3 back to 2. The second
    // row shows that letter case is ignored.
    void findMovesToThePageHoldingTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("page");
        QTest::newRow("on the last page") << QStringLiteral("ПД-310") << 1 << 3;
        QTest::newRow("in other letter case") << QStringLiteral("пд-301") << 1 << 2;
        QTest::newRow("first of two") << QStringLiteral("Їжак") << 1 << 2;
        QTest::newRow("second of two") << QStringLiteral("Їжак") << 2 << 3;
        QTest::newRow("round to the first again") << QStringLiteral("Їжак") << 3 << 2;
    }
    void findMovesToThePageHoldingTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, presses);
        QFETCH(int, page);
        ReportPreview preview(m_payments);
        preview.show();
        // actionFind takes its search text from the edit named findEdit.
        preview.findChild<QLineEdit *>(QStringLiteral("findEdit"))->setText(text);
        // Created before any search, so a beep from a failed search would be counted. A successful
        // find must make none.
        ui::MessageBoxScript boxes;
        for (int i = 0; i < presses; ++i)
            trigger(preview, QStringLiteral("actionFind"));
        QCOMPARE(preview.pageNumber(), page);
        // foundPage is zero-based while pageNumber is one-based, so page 3 gives foundPage 2.
        QCOMPARE(preview.foundPage(), page - 1);
        // foundItem indexes the found page's items. That item's lines, joined, must hold the text
        // when letter case is ignored.
        const report::PreparedItem &item = m_payments.pages[page - 1].items[preview.foundItem()];
        QVERIFY(item.lines.join(QLatin1Char(' ')).contains(text, Qt::CaseInsensitive));
        QCOMPARE(boxes.beeps(), 0);
    }

    void findOfAMissingTextStaysAndBeeps()
    {
        ReportPreview preview(m_payments);
        preview.show();
        // Starting on page 2 shows that a failed search leaves the current page where it was,
        // rather than moving to page 1.
        trigger(preview, QStringLiteral("actionNextPage"));
        ui::MessageBoxScript boxes;
        // find() returns false and foundPage is -1 when nothing matches.
        QVERIFY(!preview.find(QStringLiteral("ПД-999")));
        QCOMPARE(preview.pageNumber(), 2);
        QCOMPARE(preview.foundPage(), -1);
        QCOMPARE(boxes.beeps(), 1);
    }

    // Each row gives an export action and the file name answered in the dialog. The name's suffix
    // chooses which checks apply below.
    void exportWritesTheFile_data()
    {
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("PDF") << "actionExportPdf" << "out.pdf";
        QTest::newRow("XLSX") << "actionExportXlsx" << "out.xlsx";
        QTest::newRow("RTF") << "actionExportRtf" << "out.rtf";
        QTest::newRow("text") << "actionExportText" << "out.txt";
        QTest::newRow("JPEG") << "actionExportJpeg" << "out.jpg";
        QTest::newRow("TIFF") << "actionExportTiff" << "out.tif";
    }
    void exportWritesTheFile()
    {
        QFETCH(QString, actionName);
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        ReportPreview preview(m_payments);
        // A document's number may hold what a file name cannot.
        preview.setDocumentName(QStringLiteral("Рахунок № 12/03/26"));
        // The script answers the single file dialog with path. The message box texts must stay
        // empty, meaning the export showed no message.
        ui::FileDialogScript dialogs({path});
        ui::MessageBoxScript boxes;
        trigger(preview, actionName);
        QCOMPARE(dialogs.requests().size(), 1);
        QCOMPARE(boxes.texts(), QStringList());

        const QString suffix = QFileInfo(fileName).suffix();
        QCOMPARE(dialogs.requests().first().defaultSuffix, suffix);
        // The suggested name, passed in the request's dir field, is the document name with each
        // '/' turned into '-', followed by a dot and the suffix.
        QCOMPARE(dialogs.requests().first().dir, QStringLiteral("Рахунок № 12-03-26.") + suffix);
        // Image exports write one file per page and never the chosen path itself. Page p goes to
        // out_p with the suffix, so three pages give out_1 to out_3.
        if (suffix == QLatin1String("jpg") || suffix == QLatin1String("tif")) {
            QVERIFY(!QFile::exists(path));
            // QImageReader reports the format it detects from the content, named "jpeg" or "tiff".
            const QByteArray format = suffix == QLatin1String("jpg") ? "jpeg" : "tiff";
            for (int p = 1; p <= m_payments.pageCount(); ++p) {
                const QString name = dir.filePath(QStringLiteral("out_%1.%2").arg(p).arg(suffix));
                QImageReader reader(name);
                QCOMPARE(reader.format(), format);
                const QImage image = reader.read();
                QVERIFY2(!image.isNull(), qPrintable(name));
                // Each image's size is its own page's size at 150 dpi.
                QCOMPARE(image.size(), pixelsAt150Dpi(m_payments.pages[p - 1].size));
                // The page is painted, not just white.
                QVERIFY(image.convertToFormat(QImage::Format_Grayscale8).scaled(60, 85, Qt::IgnoreAspectRatio,
                                                                               Qt::SmoothTransformation)
                            != QImage(60, 85, QImage::Format_Grayscale8));
            }
            // There is no file for a fourth page, so exactly one file is written per prepared
            // page.
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("out_4.") + suffix)));
            // Image exports end here, since the single-file checks below do not apply to them.
            return;
        }

        // Single-file exports are read back from the chosen path, and an absent file reads as
        // empty.
        const QByteArray bytes = readAll(path);
        QVERIFY(!bytes.isEmpty());
        if (suffix == QLatin1String("pdf")) {
            QVERIFY(bytes.startsWith("%PDF-"));
            // One page object per prepared page.
            QCOMPARE(countPdfPages(bytes), 3);
        } else if (suffix == QLatin1String("txt")) {
            // Decoding as UTF-8 must give exactly the text exportToText makes from the same pages.
            QCOMPARE(QString::fromUtf8(bytes), report::exportToText(m_payments));
        } else if (suffix == QLatin1String("rtf")) {
            QVERIFY(bytes.startsWith("{\\rtf1"));
            QVERIFY(bytes.trimmed().endsWith('}'));
            QVERIFY(bytes.contains("\\u1055?\\u1044?-310"));   // "ПД-310"
            // Two section breaks separate the three pages.
            QCOMPARE(bytes.count("\\sect\\sectd"), 2);   // a section per page
            // Every byte is ASCII: the letters travel as escapes.
            QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }));
        } else if (suffix == QLatin1String("xlsx")) {
            // XLSX is a zip archive, and zip files begin with "PK".
            QVERIFY(bytes.startsWith("PK"));
            // The cells follow the page's objects; "ПД-310" is one cell's text on the sheet,
            // below the row of the page-2 text "ПД-301".
            const excel::Sheet sheet = excel::Workbook::open(path).active();
            // Scans every row using that row's own column count, and returns the first row whose
            // cell equals the text exactly, or -1 if none does.
            const auto rowOf = [&](const QString &text) {
                for (int r = 0; r < sheet.rowCount(); ++r)
                    for (int c = 0; c < sheet.columnCount(r); ++c)
                        if (sheet.text(r, c) == text)
                            return r;
                return -1;
            };
            QVERIFY(rowOf(QStringLiteral("ПД-301")) >= 0);
            // ПД-301 is known to be found, so this fails both when ПД-310 is missing (-1) and when
            // it sits on the same row or above.
            QVERIFY(rowOf(QStringLiteral("ПД-310")) > rowOf(QStringLiteral("ПД-301")));
        }
    }

    void cancelledExportWritesNothing()
    {
        QTemporaryDir dir;
        ReportPreview preview(m_payments);
        // With no answers queued, each file dialog request comes back cancelled.
        ui::FileDialogScript dialogs;   // no answer: cancelled
        trigger(preview, QStringLiteral("actionExportXlsx"));
        trigger(preview, QStringLiteral("actionExportJpeg"));
        // Both exports reached their dialog. The fresh temporary directory is then checked to hold
        // no files.
        QCOMPARE(dialogs.requests().size(), 2);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    void cancelledPrintDialogIsNotAPrint()
    {
        ReportPreview preview(m_payments);
        QSignalSpy printed(&preview, &ReportPreview::printed);
        // The callback returns false, which this test treats as the user cancelling the print
        // dialog.
        report::PrintDialogScript dialog([](QPrinter &) { return false; });
        trigger(preview, QStringLiteral("actionPrint"));
        QCOMPARE(dialog.shown(), 1);
        QCOMPARE(printed.count(), 0);
    }

    // Each row gives the copies, the print range (0 and 0 meaning no range is set, so all pages
    // print), and the PDF pages expected. Two copies of 3 pages give 6, and a range of 3 to 9
    // reaches only the last page, giving 1.
    void printSendsPagesAndSignals_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("fromPage");
        QTest::addColumn<int>("toPage");
        QTest::addColumn<int>("pages");
        QTest::newRow("all pages") << 1 << 0 << 0 << 3;
        QTest::newRow("two copies") << 2 << 0 << 0 << 6;
        QTest::newRow("pages 2 to 3") << 1 << 2 << 3 << 2;
        QTest::newRow("range beyond the last page") << 1 << 3 << 9 << 1;
    }
    void printSendsPagesAndSignals()
    {
        QFETCH(int, copies);
        QFETCH(int, fromPage);
        QFETCH(int, toPage);
        QFETCH(int, pages);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("printer.pdf"));
        ReportPreview preview(m_payments);
        // The copies set on the preview must be what the printer offers in the dialog.
        preview.setCopies(copies);
        QSignalSpy printed(&preview, &ReportPreview::printed);
        int offeredCopies = 0;
        report::PrintDialogScript dialog([&](QPrinter &printer) {
            offeredCopies = printer.copyCount();
            // The printer writes to a PDF file, so the pages sent can be counted afterwards.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // A fromPage of 0 leaves the printer's default print range untouched.
            if (fromPage > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(fromPage, toPage);
            }
            return true;
        });
        trigger(preview, QStringLiteral("actionPrint"));
        QCOMPARE(offeredCopies, copies);
        // One printed signal per print, even when two copies are sent.
        QCOMPARE(printed.count(), 1);
        // The copies appear as repeated pages in the output file.
        QCOMPARE(countPdfPages(readAll(pdf)), pages);
    }

    // The program's way: the report prepares when shown, the preview's print reaches the
    // report's after-print event, and the pages stay prepared after the preview closed.
    void reportShowsItsPreviewAndReportsThePrint()
    {
        Fixture fixture;
        report::Report report;
        QVERIFY(report.loadFromFile(Fixture::dataFile(QStringLiteral("agreements.fr3"))));
        // The copies set on the report must reach the preview it shows.
        report.setCopies(2);
        QSignalSpy afterPrint(&report, &report::Report::afterPrintReport);
        QTemporaryDir dir;
        // Registered before showPreview, because the print happens inside the modal preview.
        report::PrintDialogScript dialog([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(dir.filePath(QStringLiteral("p.pdf")));
            return true;
        });
        int shownPages = -1, shownCopies = -1;
        // showPreview does not return while the preview is up. This handler, registered
        // beforehand, runs inside it: it reads the counts, prints, then closes the preview so
        // showPreview can return.
        testsupport::whenModalOf<ReportPreview>([&](ReportPreview *preview) {
            shownPages = preview->pageCount();
            shownCopies = preview->copies();
            preview->action(QStringLiteral("actionPrint"))->trigger();
            preview->action(QStringLiteral("actionClose"))->trigger();
        });
        report.showPreview();
        // The report was never prepared by the test, so this one page comes from showPreview
        // itself.
        QCOMPARE(shownPages, 1);
        QCOMPARE(shownCopies, 2);
        QCOMPARE(afterPrint.count(), 1);
        // The prepared pages are still there after the preview has closed.
        QCOMPARE(report.preparedReport().pageCount(), 1);
    }

    // The window as the user sees it with the invoices and their parcels; the picture and the
    // PDF export are kept where TAVO_SCREENSHOT_DIR points.
    void previewShowsThePage()
    {
        // Declared outside the block so it outlives the fixture and report created inside it.
        report::PreparedReport prepared;
        {
            Fixture fixture;
            report::Report report;
            QVERIFY(report.loadFromFile(Fixture::dataFile(QStringLiteral("agreements.fr3"))));
            report.prepare();
            // The fixture and report end with the block, and the preview gets only the
            // PreparedReport value taken out before that.
            prepared = report.preparedReport();
        }
        ReportPreview preview(prepared);
        preview.resize(1000, 760);
        preview.show();
        // Waits until the window is exposed, so grab() captures painted content.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        const QImage shot = preview.grab().toImage();
        const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
        // Without the variable nothing is written. With it, the screenshot and a PDF export both
        // go to that directory.
        if (!keep.isEmpty()) {
            shot.save(QDir(keep).filePath(QStringLiteral("preview.png")));
            ui::FileDialogScript dialogs({QDir(keep).filePath(QStringLiteral("agreements.pdf"))});
            trigger(preview, QStringLiteral("actionExportPdf"));
        }
        // Some of the page's text is painted: dark pixels inside the page.
        QWidget *page = preview.findChild<QScrollArea *>()->widget();
        const QImage pageShot = page->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
        int dark = 0;
        // Only the top third of the page is scanned. Pixels with a gray value below 100 count as
        // dark, and more than 500 of them count as painted text.
        for (int y = 0; y < pageShot.height() / 3; ++y)
            for (int x = 0; x < pageShot.width(); ++x)
                dark += qGray(pageShot.pixel(x, y)) < 100;
        QVERIFY(dark > 500);
    }
};

TAVO_TEST(ReportPreviewTest)
#include "ReportPreviewTest.moc"
