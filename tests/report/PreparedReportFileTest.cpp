// The preview's own file of a prepared report: saved and opened again it shows the same pages;
// a file that is not one is refused by name and the pages shown stay. Page set-up prepares the
// report again on the paper chosen.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "ModalDriver.h"
#include "ReportFixture.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "report/PageSetupDialog.h"
#include "report/PreparedReportFile.h"
#include "report/Report.h"
#include "report/ReportError.h"
#include "report/ReportExport.h"
#include "report/ReportPreview.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

using reporttest::Fixture;
using report::ReportPreview;

namespace {

// Loads a test template, sets DateFrom and DateTo as quoted string expressions, prepares the
// report and returns its prepared pages. The Fixture exists only for the length of this call, so
// the tests use the returned pages after it is gone.
report::PreparedReport prepared(const QString &templateName)
{
    Fixture fixture;
    report::Report report;
    report.loadFromFile(Fixture::dataFile(templateName));
    report.setVariable(QStringLiteral("DateFrom"), QStringLiteral("'01.01.2009'"));
    report.setVariable(QStringLiteral("DateTo"), QStringLiteral("'31.01.2009'"));
    report.prepare();
    return report.preparedReport();
}

// Every field of every item, so a field the file forgets shows up here.
void compareReports(const report::PreparedReport &got, const report::PreparedReport &expected)
{
    // Page counts are compared first, so indexing got.pages by the expected count cannot run past
    // its end. The item counts at each page play the same role for the inner loop.
    QCOMPARE(got.pageCount(), expected.pageCount());
    for (int p = 0; p < expected.pageCount(); ++p) {
        const report::PreparedPage &a = got.pages[p], &b = expected.pages[p];
        QCOMPARE(a.size, b.size);
        QCOMPARE(a.items.size(), b.items.size());
        for (int i = 0; i < b.items.size(); ++i) {
            const report::PreparedItem &x = a.items[i], &y = b.items[i];
            QCOMPARE(x.type, y.type);
            QCOMPARE(x.name, y.name);
            QCOMPARE(x.rect, y.rect);
            QCOMPARE(x.lines, y.lines);
            QCOMPARE(x.font, y.font);
            QCOMPARE(x.alignment, y.alignment);
            QCOMPARE(x.lineHeight, y.lineHeight);
            QCOMPARE(x.color, y.color);
            QCOMPARE(x.fill, y.fill);
            QCOMPARE(x.frame, y.frame);
            QCOMPARE(x.lineWidth, y.lineWidth);
            QCOMPARE(x.line, y.line);
            QCOMPARE(x.image, y.image);
            QCOMPARE(x.html, y.html);
            // Only presence is compared here. When the expected item has a bar code, the check
            // above has already shown that got has one too, so dereferencing x.barcode is covered.
            QCOMPARE(bool(x.barcode), bool(y.barcode));
            if (y.barcode) {
                QCOMPARE(x.barcode->size, y.barcode->size);
                QCOMPARE(x.barcode->bars, y.barcode->bars);
                QCOMPARE(x.barcode->text, y.barcode->text);
                QCOMPARE(x.barcode->labels.size(), y.barcode->labels.size());
                for (int l = 0; l < y.barcode->labels.size(); ++l) {
                    QCOMPARE(x.barcode->labels[l].text, y.barcode->labels[l].text);
                    QCOMPARE(x.barcode->labels[l].position, y.barcode->labels[l].position);
                    QCOMPARE(x.barcode->labels[l].fontSize, y.barcode->labels[l].fontSize);
                    QCOMPARE(x.barcode->labels[l].alignment, y.barcode->labels[l].alignment);
                }
            }
        }
    }
}

// Fails with the action's name when the preview has no such action or the action is disabled. In
// that case nothing is triggered.
void trigger(ReportPreview &preview, const char *name)
{
    QAction *a = preview.action(QString::fromLatin1(name));
    QVERIFY2(a && a->isEnabled(), name);
    a->trigger();
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// content.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Checks that every byte was written, so a short write fails the test here and not later as a
    // puzzling load error.
    QCOMPARE(f.write(bytes), bytes.size());
}

// Runs `answer` on the dialog of type T once it is the modal window.
template <typename T>
void whenShown(std::function<void(T *)> answer)
{
    testsupport::whenModalOf<T>(std::move(answer));
}

}  // namespace

class PreparedReportFileTest : public QObject {
    Q_OBJECT
    std::unique_ptr<reporttest::TestLibrary> m_library;
    report::PreparedReport m_payments;   // three pages of texts, lines and frames
    report::PreparedReport m_invoice;    // with a bar code

private Q_SLOTS:
    // Prepares both reports once. It also checks what later tests rely on: payments has 3 pages,
    // and the invoice's first page has a bar-code item.
    void initTestCase()
    {
        m_library = std::make_unique<reporttest::TestLibrary>();
        m_payments = prepared(QStringLiteral("payments.fr3"));
        m_invoice = prepared(QStringLiteral("invoice.fr3"));
        QCOMPARE(m_payments.pageCount(), 3);
        QVERIFY(std::any_of(m_invoice.pages.first().items.begin(), m_invoice.pages.first().items.end(),
                            [](const report::PreparedItem &it) { return bool(it.barcode); }));
    }
    void cleanupTestCase() { m_library.reset(); }

    void savedReportOpensWithTheSamePages_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::newRow("payments") << "payments.fr3";
        QTest::newRow("invoice with bar code") << "invoice.fr3";
    }
    void savedReportOpensWithTheSamePages()
    {
        QFETCH(QString, templateName);
        // Takes the pre-prepared report that matches the row's template.
        const report::PreparedReport pages = templateName == QLatin1String("invoice.fr3") ? m_invoice : m_payments;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("saved.tvp"));
        {
            // The preview lives in its own scope, so it is gone before the file is checked and
            // opened again. With the scripted dialog given `file`, saving must show no message box
            // and must ask with the tvp suffix.
            ReportPreview preview(pages);
            ui::FileDialogScript dialogs({file});
            ui::MessageBoxScript boxes;
            trigger(preview, "actionSave");
            QCOMPARE(boxes.texts(), QStringList());
            QCOMPARE(dialogs.requests().first().defaultSuffix, QStringLiteral("tvp"));
        }
        QVERIFY(QFile::exists(file));

        // Something else is shown before the file is opened.
        ReportPreview preview(templateName == QLatin1String("invoice.fr3") ? m_payments : m_invoice);
        ui::FileDialogScript dialogs({file});
        ui::MessageBoxScript boxes;
        trigger(preview, "actionOpen");
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(preview.showsFile());
        QCOMPARE(preview.pageCount(), pages.pageCount());
        QCOMPARE(preview.pageNumber(), 1);
        // Checks the file's content field by field. The text export and the rendered image below
        // then check what the preview itself now holds.
        compareReports(report::loadPreparedReport(file), pages);
        // And what the preview shows is those pages: the same text, the same image.
        QTemporaryDir out;
        ui::FileDialogScript exportDialog({out.filePath(QStringLiteral("shown.txt"))});
        trigger(preview, "actionExportText");
        QCOMPARE(QString::fromUtf8(readAll(out.filePath(QStringLiteral("shown.txt")))), report::exportToText(pages));
        QCOMPARE(report::renderPageImage(report::loadPreparedReport(file).pages.first(), 72),
                 report::renderPageImage(pages.pages.first(), 72));
    }

    void badFileIsRefusedByName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("cut short") << "truncated";
        QTest::newRow("one byte changed") << "damaged";
        QTest::newRow("garbage") << "garbage";
        QTest::newRow("empty") << "empty";
        QTest::newRow("a template") << "template";
        QTest::newRow("header only") << "header";
    }
    void badFileIsRefusedByName()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.tvp"));
        // A valid file is saved first, and each row builds its bad bytes from it or instead of it.
        report::savePreparedReport(m_payments, good);
        const QByteArray bytes = readAll(good);
        // The name is non-Latin, so the message check shows that the full path reaches the user as
        // it is.
        const QString bad = dir.filePath(QStringLiteral("поганий.tvp"));
        if (kind == QLatin1String("truncated")) {
            // Keeps the first two thirds, using integer division: 900 bytes become 600.
            writeBytes(bad, bytes.left(bytes.size() * 2 / 3));
        } else if (kind == QLatin1String("damaged")) {
            QByteArray changed = bytes;
            // XOR with a non-zero value always changes the middle byte, so exactly one byte
            // differs from the saved file.
            changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x5A);
            writeBytes(bad, changed);
        } else if (kind == QLatin1String("garbage")) {
            QByteArray noise;
            // A fixed pattern so every run sees the same bytes. Each value lies in 0..250, for
            // example i=0 gives 13 and i=1 gives 151.
            for (int i = 0; i < 4096; ++i)
                noise += char((i * 7919 + 13) % 251);
            writeBytes(bad, noise);
        } else if (kind == QLatin1String("empty")) {
            writeBytes(bad, QByteArray());
        } else if (kind == QLatin1String("template")) {
            // A template file, which is not a prepared report.
            writeBytes(bad, readAll(Fixture::dataFile(QStringLiteral("payments.fr3"))));
        } else {
            // Keeps everything up to and including the first newline. If there is no newline,
            // indexOf gives -1 and left(0) writes an empty file.
            writeBytes(bad, bytes.left(bytes.indexOf('\n') + 1));
        }

        // The preview shows the invoice, so after the refusal its page count and the enabled print
        // action show that nothing of the bad file replaced it.
        ReportPreview preview(m_invoice);
        ui::FileDialogScript dialogs({bad});
        ui::MessageBoxScript boxes;
        trigger(preview, "actionOpen");
        // Exactly one message box, and it must carry the bad file's full path.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(bad), qPrintable(boxes.texts().first()));
        // Nothing of the bad file is shown: the invoice stays, as a prepared report.
        QVERIFY(!preview.showsFile());
        QCOMPARE(preview.pageCount(), m_invoice.pageCount());
        QVERIFY(preview.action(QStringLiteral("actionPrint"))->isEnabled());
        // The loader itself must throw ReportError for every kind, not just the preview's open
        // action.
        QVERIFY_THROWS_EXCEPTION(report::ReportError, report::loadPreparedReport(bad));
    }

    // Counts and sizes a file claims beyond what it holds: refused before anything is reserved
    // for them (the fuzz corpus keeps these files).
    void claimsBeyondTheFileAreRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("lines of a text object") << "lines-count-huge.tvp";
        QTest::newRow("pages") << "pages-count-huge.tvp";
        QTest::newRow("unpacked size") << "size-claim-huge.tvp";
    }
    void claimsBeyondTheFileAreRefused()
    {
        QFETCH(QString, file);
        // The corpus files are read from the source tree, not from the build folder.
        const QString path = testsupport::sourceDir() + QStringLiteral("/tests/fuzz/corpus/Tvp/") + file;
        QVERIFY(QFile::exists(path));
        // A ReportError carrying the damaged-file word passes. Reaching the next line means the
        // file loaded. std::bad_alloc means memory was sought for a claimed count or size. Any
        // other exception escapes to the test runner.
        try {
            report::loadPreparedReport(path);
            QFAIL("the file was read");
        } catch (const report::ReportError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("пошкоджений")), e.what());
        } catch (const std::bad_alloc &) {
            QFAIL("memory was reserved for what the file claims");
        }
    }

    void openedFileIsNoPreparation()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("saved.tvp"));
        report::savePreparedReport(m_payments, file);
        ReportPreview preview(m_invoice);
        // Installing a page-setup handler is what enables the action before the file is opened.
        // The handler itself does nothing.
        preview.setPageSetupHandler(report::PageSetup(), [](const report::PageSetup &) {});
        QVERIFY(preview.action(QStringLiteral("actionPageSetup"))->isEnabled());
        QVERIFY(preview.openFile(file));
        // Page set-up would prepare the report's own pages again: not for a file.
        QVERIFY(!preview.action(QStringLiteral("actionPageSetup"))->isEnabled());
        // Printing the file's pages is not a print of the report (it marks nothing).
        QSignalSpy printed(&preview, &ReportPreview::printed);
        QTemporaryDir out;
        // The scripted print dialog sends output to a PDF in a temporary folder and accepts. The
        // dialog must show once and the PDF must exist, yet printed must not fire.
        report::PrintDialogScript dialog([&](QPrinter &printer) {
            printer.setOutputFileName(out.filePath(QStringLiteral("p.pdf")));
            return true;
        });
        trigger(preview, "actionPrint");
        QCOMPARE(dialog.shown(), 1);
        QVERIFY(QFile::exists(out.filePath(QStringLiteral("p.pdf"))));
        QCOMPARE(printed.count(), 0);
    }

    void saveThatFailsIsNamed()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("немає/saved.tvp"));   // a folder that is not there
        ReportPreview preview(m_payments);
        ui::FileDialogScript dialogs({file});
        ui::MessageBoxScript boxes;
        trigger(preview, "actionSave");
        // Saving into a folder that does not exist must show one message naming the full path and
        // must leave no file.
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(file), qPrintable(boxes.texts().first()));
        QVERIFY(!QFile::exists(file));
    }

    void pageSetupPreparesAgain_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QSizeF>("pageSize");
        // invoice.fr3 is A5 portrait with margins of 10 mm
        QTest::newRow("A4 landscape") << "A4" << true << true << QSizeF(297, 210);
        QTest::newRow("A5 landscape") << "A5" << true << true << QSizeF(210, 148);
        QTest::newRow("A4 portrait") << "A4" << false << true << QSizeF(210, 297);
        // Cancelled: the A4 landscape choice is thrown away, so the page keeps the template's A5
        // portrait size of 148 x 210.
        QTest::newRow("cancelled") << "A4" << true << false << QSizeF(148, 210);
    }
    void pageSetupPreparesAgain()
    {
        QFETCH(QString, paper);
        QFETCH(bool, landscape);
        QFETCH(bool, accept);
        QFETCH(QSizeF, pageSize);
        Fixture fixture;
        report::Report report;
        QVERIFY(report.loadFromFile(Fixture::dataFile(QStringLiteral("invoice.fr3"))));
        QSizeF shownSize;
        QPointF titleAt;
        bool answered = false;
        // The outer hook runs once showPreview below makes the preview modal. The inner hook is
        // registered before page setup is triggered, so it is already waiting when the dialog
        // opens.
        whenShown<ReportPreview>([&](ReportPreview *preview) {
            whenShown<report::PageSetupDialog>([&](report::PageSetupDialog *dialog) {
                // The dialog must open on the report's own paper before the row's choice replaces
                // it.
                QCOMPARE(dialog->findChild<QComboBox *>(QStringLiteral("paperBox"))->currentText(), QStringLiteral("A5"));
                dialog->findChild<QComboBox *>(QStringLiteral("paperBox"))->setCurrentText(paper);
                dialog->findChild<QRadioButton *>(landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"))->setChecked(true);
                // Margins of 25 mm left and 15 mm top move the Title item to (25, 15) when
                // accepted. When cancelled it stays at the template's (10, 10).
                dialog->findChild<QDoubleSpinBox *>(QStringLiteral("marginLeft"))->setValue(25);
                dialog->findChild<QDoubleSpinBox *>(QStringLiteral("marginTop"))->setValue(15);
                answered = true;
                if (accept)
                    dialog->accept();
                else
                    dialog->reject();
            });
            trigger(*preview, "actionPageSetup");
            // After the dialog closes, the preview's page count must match the report as prepared
            // again.
            QCOMPARE(preview->pageCount(), report.preparedReport().pageCount());
            shownSize = report.preparedReport().pages.first().size;
            for (const report::PreparedItem &it : report.preparedReport().pages.first().items)
                if (it.name == QLatin1String("Title"))
                    titleAt = it.rect.topLeft();
            // Closing the preview lets showPreview return, so the checks below can run.
            preview->reject();
        });
        report.showPreview();
        // Shows that the dialog hook ran at all. Otherwise the size checks below could pass on
        // stale values.
        QVERIFY(answered);
        QCOMPARE(shownSize, pageSize);
        QCOMPARE(titleAt, accept ? QPointF(25, 15) : QPointF(10, 10));
        // The template itself turns landscape only when the dialog was accepted with landscape
        // chosen.
        QCOMPARE(report.reportTemplate().pages.first().landscape, accept && landscape);
    }

    void marginsLeavingNoRoomAreRefused()
    {
        report::PageSetupDialog dialog(report::PageSetup{});
        // Side margins of 150 + 50 = 200 mm, which the dialog must refuse for its default page
        // setup.
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("marginLeft"))->setValue(150);
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("marginRight"))->setValue(50);
        ui::MessageBoxScript boxes;
        // Runs once exec makes the dialog modal. The first Ok must show one message and keep the
        // dialog open. With the left margin at 20, the second Ok closes it as Accepted.
        testsupport::whenModal([&](QWidget *) {
            auto *buttons = dialog.findChild<QDialogButtonBox *>();
            buttons->button(QDialogButtonBox::Ok)->click();
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY(dialog.isVisible());
            dialog.findChild<QDoubleSpinBox *>(QStringLiteral("marginLeft"))->setValue(20);
            buttons->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        // The order is left, top, right, bottom. Top and bottom keep the default 10, while left
        // and right are the 20 and 50 entered.
        QCOMPARE(dialog.pageSetup().margins, QMarginsF(20, 10, 50, 10));
    }
};

TAVO_TEST(PreparedReportFileTest)
#include "PreparedReportFileTest.moc"
