// Prepared reports of the three templates in data/ against the fixture data, exported to text and
// compared with the expected files there; the PDF export of the same pages.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "ReportFixture.h"
#include "TestRegistry.h"
#include "report/Report.h"
#include "report/ReportExport.h"

using reporttest::Fixture;

namespace {

// Returns an empty string when the file cannot be opened, so a missing expected file fails the
// comparison instead of stopping the test.
QString readUtf8(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The template prepared as the program would: the invoice on the register's second row, the
// period report with its dates set as quoted texts.
QString prepareText(report::Report &report, const QString &templateName, int currentAgreement, Fixture &fixture)
{
    // The current row is set before the template is loaded and prepared, so the report starts on
    // that invoice.
    fixture.agreements().setRecNo(currentAgreement);
    if (!report.loadFromFile(Fixture::dataFile(templateName)))
        return QStringLiteral("(template missing)");
    // Variable values are script text: the quotes make each date a string, not arithmetic on
    // 01.01.2009.
    report.setVariable(QStringLiteral("DateFrom"), QStringLiteral("'01.01.2009'"));
    report.setVariable(QStringLiteral("DateTo"), QStringLiteral("'31.01.2009'"));
    report.prepare();
    return report::exportToText(report.preparedReport());
}

void addTemplateRows()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<int>("currentAgreement");
    QTest::addColumn<int>("pages");
    // Columns are template, expected text, current invoice row and page count. The invoice row
    // uses row 1, the second invoice.
    QTest::newRow("one invoice with bar code and sum in words") << "invoice.fr3" << "invoice.txt" << 1 << 1;
    QTest::newRow("invoices with their parcels") << "agreements.fr3" << "agreements.txt" << 0 << 1;
    QTest::newRow("payments grouped by payer") << "payments.fr3" << "payments.txt" << 0 << 3;
}

int countPdfPages(const QByteArray &pdf)
{
    // Counts page objects: the lookahead keeps "/Type /Pages", the page tree's node, from being
    // counted.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
    int n = 0;
    // Latin-1 maps each byte to one character, so binary streams in the file cannot break the
    // decoding.
    auto it = page.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

}  // namespace

class ReportGoldenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<reporttest::TestLibrary> m_library;

private Q_SLOTS:
    // One library serves every test function, since the templates call its functions, such as
    // SumWrite.
    void initTestCase() { m_library = std::make_unique<reporttest::TestLibrary>(); }
    void cleanupTestCase() { m_library.reset(); }

    void textExportMatchesExpectedFile_data() { addTemplateRows(); }
    void textExportMatchesExpectedFile()
    {
        QFETCH(QString, templateName);
        QFETCH(QString, expectedName);
        QFETCH(int, currentAgreement);
        QFETCH(int, pages);
        Fixture fixture;
        report::Report report;
        const QString actual = prepareText(report, templateName, currentAgreement, fixture);
        QCOMPARE(report.preparedReport().pageCount(), pages);
        const QString expected = readUtf8(Fixture::dataFile(expectedName));
        // On a mismatch, the whole text is written to the temp folder and the message names the
        // first line that differs.
        if (actual != expected) {
            // Leave the text where it can be looked at line by line.
            const QString dump = QDir::temp().filePath(QStringLiteral("tavo-report-") + expectedName);
            QFile out(dump);
            if (out.open(QIODevice::WriteOnly))
                out.write(actual.toUtf8());
            const QStringList a = actual.split(QLatin1Char('\n')), e = expected.split(QLatin1Char('\n'));
            int line = 0;
            // Stops at the first differing line or at the end of the shorter text. value() gives
            // "" past the end, so a missing line shows as an empty string.
            while (line < a.size() && line < e.size() && a[line] == e[line])
                ++line;
            QFAIL(qPrintable(QStringLiteral("%1 differs from line %2:\n  got:      \"%3\"\n  expected: \"%4\"\n(whole text in %5)")
                                 .arg(expectedName)
                                 .arg(line + 1)
                                 .arg(a.value(line), e.value(line), dump)));
        }
    }

    // What the designer saves prepares the same pages again.
    void savedTemplatePreparesTheSame_data() { addTemplateRows(); }
    void savedTemplatePreparesTheSame()
    {
        QFETCH(QString, templateName);
        QFETCH(int, currentAgreement);
        Fixture fixture;
        report::Report report;
        const QString first = prepareText(report, templateName, currentAgreement, fixture);
        QTemporaryDir dir;
        const QString saved = dir.filePath(templateName);
        // Both the prepared text and the template's XML must survive a save and a load unchanged.
        report.saveToFile(saved);
        report::Report again;
        QVERIFY(again.loadFromFile(saved));
        again.prepare();
        QCOMPARE(report::exportToText(again.preparedReport()), first);
        QCOMPARE(again.reportTemplate().toXml(), report.reportTemplate().toXml());
    }

    void pdfHasThePreparedPages_data() { addTemplateRows(); }
    void pdfHasThePreparedPages()
    {
        QFETCH(QString, templateName);
        QFETCH(int, currentAgreement);
        QFETCH(int, pages);
        Fixture fixture;
        report::Report report;
        prepareText(report, templateName, currentAgreement, fixture);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        report::exportToPdf(report.preparedReport(), pdf);
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file must begin with the PDF header, and its page objects must match the prepared
        // page count.
        QVERIFY(bytes.startsWith("%PDF-"));
        QCOMPARE(countPdfPages(bytes), pages);
    }
};

TAVO_TEST(ReportGoldenTest)
#include "ReportGoldenTest.moc"
