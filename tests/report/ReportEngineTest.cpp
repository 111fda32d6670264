// The engine on the live fixture data sets: current-record bands and restored positions,
// templates that are missing or wrong, variables, script errors, Evaluate, stretching texts and
// bar codes.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "ReportFixture.h"
#include "TestRegistry.h"
#include "report/Barcode.h"
#include "report/Report.h"
#include "report/ReportError.h"
#include "report/ReportExport.h"

using reporttest::Fixture;

namespace {

// Escapes &, <, > and quotes so that a script or text can sit inside the XML templates built below
// without ending an element or attribute early.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Parses the XML into a template and hands it to the report in one step; the tests then call
// prepare() to get a prepared report.
void setXml(report::Report &report, const QString &xml)
{
    report.setReportTemplate(report::ReportTemplate::fromXml(xml.toUtf8()));
}

// The non-empty lines of the text export, without their indentation.
QStringList printedLines(const report::Report &report)
{
    // Each line is trimmed and blank lines are dropped, so the comparisons do not depend on how
    // the text export lays items out on the page.
    QStringList out;
    for (const QString &line : report::exportToText(report.preparedReport()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}

// A band of one text on the current invoice; the script and the band's event as given.
QString oneTextTemplate(const QString &script, const QString &text, const QString &event = {})
{
    // rows="current" prints only the record the fbAgreement set stands on, so the text appears
    // once. The text is named Memo1 because the error tests expect that name as the error's
    // source. The on-before-print attribute is written only when an event is given.
    return QStringLiteral("<report><script>%1</script><page paper=\"A4\">"
                          "<band type=\"MasterData\" name=\"MasterData1\" dataset=\"fbAgreement\" rows=\"current\" "
                          "height=\"6\"%2><text name=\"Memo1\" left=\"0\" top=\"0\" width=\"180\" height=\"6\">%3</text>"
                          "</band></page></report>")
        .arg(escaped(script), event.isEmpty() ? QString() : QStringLiteral(" on-before-print=\"%1\"").arg(event),
             escaped(text));
}

// A band holding one text of its whole height.
QString textBand(const QString &type, const QString &attributes, const QString &text, double height = 10)
{
    // The text fills the band's whole height, so each band is exactly `height` mm tall (10 by
    // default). With smallPage(..., 60) that makes four bands per page.
    return QStringLiteral("<band type=\"%1\" height=\"%2\" %3><text left=\"0\" top=\"0\" width=\"80\" height=\"%2\">%4</text></band>")
        .arg(type, QString::number(height), attributes, escaped(text));
}

// A page 100 mm wide with margins of 10 mm.
QString smallPage(const QString &bands, double height)
{
    // The flow is the height minus the top and bottom margins. A height of 60 leaves 40 mm (four
    // 10 mm bands), and a height of 70 leaves 50 mm.
    return QStringLiteral("<report><page width=\"100\" height=\"%1\" margin-left=\"10\" margin-top=\"10\" "
                          "margin-right=\"10\" margin-bottom=\"10\">%2</page></report>")
        .arg(QString::number(height), bands);
}

// Each page's lines, top to bottom, joined by " | ".
QStringList pageTexts(const report::Report &report)
{
    // Builds one string per prepared page, so that a page-break test can state which bands landed
    // on which page in a single comparison.
    QStringList out;
    for (const report::PreparedPage &page : report.preparedReport().pages) {
        QList<const report::PreparedItem *> items;
        for (const report::PreparedItem &it : page.items)
            items << &it;
        // Items are ordered by their top edge. stable_sort keeps items with the same top (cells
        // side by side in one band) in the order the engine emitted them.
        std::stable_sort(items.begin(), items.end(),
                         [](const report::PreparedItem *a, const report::PreparedItem *b) { return a->rect.top() < b->rect.top(); });
        QStringList lines;
        for (const report::PreparedItem *it : items)
            for (const QString &line : it->lines)
                if (!line.trimmed().isEmpty())
                    lines << line.trimmed();
        out << lines.join(QStringLiteral(" | "));
    }
    return out;
}

// What the bands say about their data band, child, keeping and repeating, one line per band.
QStringList bandSettings(const QList<report::Band> &bands)
{
    // The first arg() fills four string placeholders. The two booleans are then added one at a
    // time, because QString::arg has no overload that mixes strings and bools in one call.
    QStringList out;
    for (const report::Band &b : bands)
        out << QStringLiteral("%1 %2 data-band=%3 child=%4 keep=%5 reprint=%6")
                   .arg(report::bandTypeName(b.type), b.name, b.dataBand, b.child)
                   .arg(b.keepTogether)
                   .arg(b.reprintOnNewPage);
    return out;
}

// The file the designer writes and the attributes its inspector edits keep every band setting.
void checkBandSettingsRoundTrip(const report::ReportTemplate &t)
{
    // value(0) gives an empty page, and so an empty band list, when the template has no pages,
    // rather than failing.
    const QList<report::Band> &bands = t.pages.value(0).bands;
    // First check: writing the template to XML and reading it back must keep the data band, child,
    // keep-together and reprint settings of every band.
    QCOMPARE(bandSettings(report::ReportTemplate::fromXml(t.toXml()).pages.value(0).bands), bandSettings(bands));
    // Second check: each band is turned into its attribute list and rebuilt from it, the same path
    // the designer's inspector takes when it edits a band.
    QList<report::Band> edited;
    for (const report::Band &b : bands)
        edited << report::bandFromAttributes(report::attributesOf(b));
    QCOMPARE(bandSettings(edited), bandSettings(bands));
}

// Returns the first item on the page whose first line is exactly firstLine, or nullptr. Callers
// must check the result before dereferencing it.
const report::PreparedItem *findItem(const report::PreparedPage &page, const QString &firstLine)
{
    for (const report::PreparedItem &it : page.items)
        if (!it.lines.isEmpty() && it.lines.first() == firstLine)
            return &it;
    return nullptr;
}

}  // namespace

// Qt Test suite for report preparation. Each test builds a Fixture for the data sets a template
// names, loads an inline XML template into a report::Report, calls prepare(), and compares the
// prepared pages, the text export or the exception thrown.
class ReportEngineTest : public QObject {
    Q_OBJECT
    std::unique_ptr<reporttest::TestLibrary> m_library;

private Q_SLOTS:
    // m_library is created once for the whole suite. evaluateRunsInTheReportScript points its
    // report member at a local report, so the library can reach the report while it prepares.
    void initTestCase() { m_library = std::make_unique<reporttest::TestLibrary>(); }
    void cleanupTestCase() { m_library.reset(); }

    // The register stands on its second invoice and the parcels on that invoice's third parcel;
    // the report must not leave them anywhere else, nor tell the windows of its moves.
    void dataSetsAreBackWhereTheyWere_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QString>("error");
        // An event handler that does nothing. It still makes the engine call a script function for
        // every printed master row.
        const QString quiet = QStringLiteral("function onRow(sender) {}");
        // rows="current" prints only the second invoice (record number 1). Its three parcels still
        // print, because the detail band follows the master's current record.
        QTest::newRow("current record only")
            << "current" << quiet
            << QStringList{"16/01/09", "м. Васильків, вул. Шевченка, 3", "м. Васильків, вул. Шевченка, 5",
                           "м. Васильків, пров. Тихий, 1"}
            << QString();
        // All four invoices print, each followed by its parcels. The third and fourth invoices
        // show the detail band printing nothing for an invoice with no parcels.
        QTest::newRow("all records")
            << "all" << quiet
            << QStringList{"15/01/09", "с. Гатне, вул. Садова, 12", "с. Гатне, вул. Садова, 12а", "16/01/09",
                           "м. Васильків, вул. Шевченка, 3", "м. Васильків, вул. Шевченка, 5",
                           "м. Васильків, пров. Тихий, 1", "17/01/09", "18/01/09", "с. Петрівське, ділянка 7"}
            << QString();
        // The counter n is incremented each time a master row is printed, so the third row throws.
        // The prepared report must then be empty, and the data sets must still go back to where
        // they were.
        QTest::newRow("script error on the third record")
            << "all" << QStringLiteral("var n = 0;\nfunction onRow(sender) { if (++n == 3) throw new Error('третій'); }")
            << QStringList() << QStringLiteral("третій");
    }
    void dataSetsAreBackWhereTheyWere()
    {
        QFETCH(QString, rows);
        QFETCH(QString, script);
        QFETCH(QStringList, printed);
        QFETCH(QString, error);
        Fixture fixture;
        ds::DataSet &agr = fixture.agreements();
        ds::DataSet &obj = fixture.objects();
        // Both data sets are moved off their first records before preparing. Resetting to record 0
        // afterwards would then fail the checks at the end.
        agr.setRecNo(1);
        obj.setRecNo(2);
        // A precondition: it confirms that parcel 2 of invoice 1 is the address expected, so the
        // later comparison against it is meaningful.
        QCOMPARE(obj.fieldByName(QStringLiteral("Address")).asString(), QStringLiteral("м. Васильків, пров. Тихий, 1"));
        // These counters record how many currentChanged signals each data set sends while the
        // report walks the records.
        int agrSignals = 0, objSignals = 0;
        connect(&agr, &ds::DataSet::currentChanged, this, [&agrSignals] { ++agrSignals; });
        connect(&obj, &ds::DataSet::currentChanged, this, [&objSignals] { ++objSignals; });

        report::Report report;
        setXml(report, QStringLiteral(
                           "<report><script>%1</script><page paper=\"A4\">"
                           "<band type=\"MasterData\" name=\"MasterData1\" dataset=\"fbAgreement\" rows=\"%2\" height=\"5\" "
                           "on-before-print=\"onRow\"><text left=\"0\" top=\"0\" width=\"40\" height=\"5\">[fbAgreement.\"Score_Num\"]</text></band>"
                           "<band type=\"DetailData\" name=\"DetailData1\" dataset=\"fbAgrObject\" height=\"5\">"
                           "<text left=\"10\" top=\"0\" width=\"120\" height=\"5\">[fbAgrObject.\"Address\"]</text></band>"
                           "</page></report>")
                           .arg(escaped(script), rows));
        if (error.isEmpty()) {
            report.prepare();
            QCOMPARE(printedLines(report), printed);
        } else {
            // prepare() is expected to throw report::ScriptError. If it returns normally, QFAIL
            // ends the test.
            try {
                report.prepare();
                QFAIL("the script error was not reported");
            } catch (const report::ScriptError &e) {
                QVERIFY2(e.scriptMessage().contains(error), qPrintable(e.scriptMessage()));
            }
            QVERIFY(report.preparedReport().isEmpty());
        }
        // The checks below run whether or not prepare() threw: the record positions and the field
        // values at them must equal those set before preparing.
        QCOMPARE(agr.recNo(), 1);
        QCOMPARE(agr.fieldByName(QStringLiteral("Score_Num")).asString(), QStringLiteral("16/01/09"));
        QCOMPARE(obj.recNo(), 2);
        QCOMPARE(obj.fieldByName(QStringLiteral("Address")).asString(), QStringLiteral("м. Васильків, пров. Тихий, 1"));
        // After preparing, the data sets must no longer have their controls disabled, on the
        // success path and the error path alike.
        QVERIFY(!agr.controlsDisabled());
        QVERIFY(!obj.controlsDisabled());
        // Once, when controls come back on; not once per record.
        QCOMPARE(agrSignals, 1);
        QCOMPARE(objSignals, 1);
    }

    void missingOrBrokenTemplateLeavesAnEmptyReport_data()
    {
        // An empty byte array means no file is written at all, so loadFromFile sees a path that
        // does not exist.
        QTest::addColumn<QByteArray>("content");   // empty: no file at all
        QTest::addColumn<QString>("error");
        QTest::newRow("missing file") << QByteArray() << QString();
        // A misspelt element name is valid XML but not a valid template. The error must cite its
        // line ("рядок 1").
        QTest::newRow("not a template") << QByteArray("<report><page><bnad/></page></report>")
                                        << QStringLiteral("рядок 1");
        QTest::newRow("not XML") << QByteArray("Рахунок\n") << QStringLiteral("Шаблон звіту не прочитано");
    }
    void missingOrBrokenTemplateLeavesAnEmptyReport()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        Fixture fixture;
        report::Report report;
        // A valid template is loaded and prepared first, and copies is set to 2. This lets the
        // test see that a failed load clears the template, the prepared pages and the file name,
        // but keeps the copies setting.
        QVERIFY(report.loadFromFile(Fixture::dataFile(QStringLiteral("payments.fr3"))));
        report.prepare();
        QVERIFY(!report.preparedReport().isEmpty());
        report.setCopies(2);

        QTemporaryDir dir;
        // The Cyrillic file name also checks that paths outside ASCII get as far as opening the
        // file.
        const QString path = dir.filePath(QStringLiteral("Счёт.fr3"));
        if (content.isEmpty()) {
            // A missing file makes loadFromFile return false rather than throw.
            QVERIFY(!report.loadFromFile(path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
            f.close();
            // Content that cannot be used as a template makes loadFromFile throw ReportError. The
            // message must contain the expected fragment.
            try {
                report.loadFromFile(path);
                QFAIL("a broken template was taken");
            } catch (const report::ReportError &e) {
                QVERIFY2(e.message().contains(error), qPrintable(e.message()));
            }
        }
        QVERIFY(report.reportTemplate().isEmpty());
        QVERIFY(report.preparedReport().isEmpty());
        QVERIFY(report.fileName().isEmpty());
        QCOMPARE(report.copies(), 2);
        // Preparing an empty template must give zero pages and an empty text export, not throw.
        report.prepare();
        QCOMPARE(report.preparedReport().pageCount(), 0);
        QCOMPARE(report::exportToText(report.preparedReport()), QString());
    }

    void templateErrorsAreReported_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QString>("error");
        // Each row is a template that loads but that prepare() rejects with a ReportError. The
        // second column is a fragment the message must contain.
        QTest::newRow("misspelt attribute")
            << "<report><page><band type=\"PageHeader\" heigth=\"5\"/></page></report>" << "невідомий атрибут \"heigth\"";
        QTest::newRow("unknown band type") << "<report><page><band type=\"Header\"/></page></report>"
                                           << "невідомий тип смуги \"Header\"";
        QTest::newRow("data band without data set")
            << "<report><page><band type=\"MasterData\"/></page></report>" << "смуга даних без набору даних";
        QTest::newRow("data set nobody registered")
            << "<report><page><band type=\"MasterData\" dataset=\"fbNothing\"/></page></report>"
            << "Набір даних \"fbNothing\" не знайдено";
        // Each check here is about the relations between bands: detail to master, headers and
        // footers to their data bands, and children to their parents.
        QTest::newRow("detail without master")
            << "<report><page><band type=\"DetailData\" name=\"D\" dataset=\"fbAgrObject\"/></page></report>"
            << "не має смуги MasterData";
        QTest::newRow("group footer without header")
            << "<report><page><band type=\"MasterData\" dataset=\"fbAgreement\"/>"
               "<band type=\"GroupFooter\" name=\"F\"/></page></report>"
            << "не має свого заголовка групи";
        QTest::newRow("data footer without data band")
            << "<report><page><band type=\"DataFooter\" name=\"F\"/></page></report>" << "не має смуги даних перед собою";
        QTest::newRow("data header without data band")
            << "<report><page><band type=\"DataHeader\" name=\"H\"/></page></report>" << "не має смуги даних після себе";
        QTest::newRow("header of an unknown data band")
            << "<report><page><band type=\"DataHeader\" data-band=\"Nowhere\"/>"
               "<band type=\"MasterData\" dataset=\"fbAgreement\"/></page></report>"
            << "смугу даних \"Nowhere\" не знайдено";
        // The first DataFooter is tied to M by its position after it, and the second names M
        // outright, so M ends up with two footers.
        QTest::newRow("two footers of one data band")
            << "<report><page><band type=\"MasterData\" name=\"M\" dataset=\"fbAgreement\"/><band type=\"DataFooter\"/>"
               "<band type=\"DataFooter\" data-band=\"M\"/></page></report>"
            << "має два підвали даних";
        QTest::newRow("child that does not exist")
            << "<report><page><band type=\"MasterData\" dataset=\"fbAgreement\" child=\"X\"/></page></report>"
            << "дочірню смугу \"X\" не знайдено";
        QTest::newRow("child of two bands")
            << "<report><page><band type=\"PageHeader\" child=\"C\"/><band type=\"ReportTitle\" child=\"C\"/>"
               "<band type=\"Child\" name=\"C\"/></page></report>"
            << "належить двом смугам";
        // A points to B and B points to A. Following the child links would never end, so the
        // engine reports the cycle.
        QTest::newRow("children in a circle")
            << "<report><page><band type=\"Child\" name=\"A\" child=\"B\"/><band type=\"Child\" name=\"B\" child=\"A\"/>"
               "</page></report>"
            << "замкнено в коло";
        QTest::newRow("keep-together on a page header")
            << "<report><page><band type=\"PageHeader\" keep-together=\"true\"/></page></report>"
            << "атрибут \"keep-together\" мають лише";
        QTest::newRow("page footer with a child")
            << "<report><page><band type=\"PageFooter\" child=\"C\"/><band type=\"Child\" name=\"C\"/></page></report>"
            << "нижній колонтитул не може мати дочірньої смуги";
        // A band name used as the second argument of an aggregate must also resolve. The &lt; and
        // &gt; in the XML become the <…> field brackets of the expression.
        QTest::newRow("sum of an unknown band")
            << "<report><page><band type=\"MasterData\" dataset=\"fbAgreement\"/><band type=\"ReportSummary\">"
               "<text>[SUM(&lt;fbAgreement.\"Summ\"&gt;, Nowhere)]</text></band></page></report>"
            << "смугу даних \"Nowhere\" не знайдено";
    }
    void templateErrorsAreReported()
    {
        QFETCH(QString, xml);
        QFETCH(QString, error);
        Fixture fixture;
        // The Report is built inside the try block, so an error thrown from either setXml or
        // prepare is caught by the same handler.
        try {
            report::Report report;
            setXml(report, xml);
            report.prepare();
            QFAIL("the template error was not reported");
        } catch (const report::ReportError &e) {
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
    }

    // Line# numbers the rows of the data band being printed; a detail band starts again at 1 for
    // each master row. The libraries' constants (True, False, nil, Null of older templates) are
    // there, held as their types say, and a script cannot change them.
    void lineNumbersAndScriptConstants()
    {
        Fixture fixture;
        report::Report report;
        // The script assigns to True and to Answer. The Seen line then checks that True is still
        // true and Answer is still 42. Five "true" parts mean no assignment took effect and that
        // nil is 0 and Null is null.
        setXml(report, QStringLiteral(
            "<report><script>True = false; Answer = 1;\n"
            "var Seen = (True === true) + '/' + (False === false) + '/' + (nil === 0) + '/' + (Null === null) + '/' + "
            "(Answer === 42);"
            "</script><page paper=\"A4\">"
            "<band type=\"MasterData\" name=\"Invoices\" dataset=\"fbAgreement\" height=\"6\">"
            "<text left=\"0\" top=\"0\" width=\"180\" height=\"6\">[Line#]. [fbAgreement.\"Score_Num\"]</text></band>"
            "<band type=\"DetailData\" name=\"Parcels\" dataset=\"fbAgrObject\" height=\"6\">"
            "<text left=\"10\" top=\"0\" width=\"170\" height=\"6\">[&lt;Line#&gt;])</text></band>"
            "<band type=\"ReportSummary\" name=\"Summary\" height=\"6\">"
            "<text left=\"0\" top=\"0\" width=\"180\" height=\"6\">[Seen]</text></band>"
            "</page></report>"));
        report.prepare();
        // Line# counts 1 to 4 over the invoices and restarts at 1 for each invoice's parcels (2, 3
        // and 1 parcels). The third invoice has no parcels, so no numbered detail row follows it.
        QCOMPARE(printedLines(report),
                 (QStringList{"1. 15/01/09", "1)", "2)", "2. 16/01/09", "1)", "2)", "3)", "3. 17/01/09", "4. 18/01/09", "1)",
                              "true/true/true/true/true"}));
    }

    // Data headers and footers around the rows of their data band (a detail's once per master
    // row, never around an empty run, its COUNT restarting with each run), and child bands right
    // after their parent (before its detail rows), chained, and not at all under a hidden parent.
    void bandsAroundRows_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("bands");
        QTest::addColumn<QStringList>("printed");
        // Two shared band definitions: the four invoices as master rows, and their parcels as
        // detail rows.
        const QString invoices = textBand(QStringLiteral("MasterData"), QStringLiteral("name=\"Invoices\" dataset=\"fbAgreement\""),
                                          QStringLiteral("[fbAgreement.\"Score_Num\"]"));
        const QString parcels = textBand(QStringLiteral("DetailData"), QStringLiteral("name=\"Parcels\" dataset=\"fbAgrObject\""),
                                         QStringLiteral("[fbAgrObject.\"Address\"]"));
        // The page header's child prints directly under it. The header and footer wrap the four
        // invoices, and COUNT(Invoices) in the footer gives 4.
        QTest::newRow("header and footer of the master rows, page header with a child")
            << QString()
            << textBand(QStringLiteral("PageHeader"), QStringLiteral("child=\"Sub\""), QStringLiteral("Звіт"))
                   + textBand(QStringLiteral("Child"), QStringLiteral("name=\"Sub\""), QStringLiteral("за січень"))
                   + textBand(QStringLiteral("DataHeader"), {}, QStringLiteral("Рахунки"))
                   + invoices + textBand(QStringLiteral("DataFooter"), {}, QStringLiteral("Разом: [COUNT(Invoices)]"))
            << QStringList{"Звіт", "за січень", "Рахунки", "15/01/09", "16/01/09", "17/01/09", "18/01/09", "Разом: 4"};
        // The first DataHeader/DataFooter pair, placed around Parcels, binds to the detail band.
        // It prints once per invoice that has parcels, and COUNT restarts: 2, 3, then 1. The third
        // invoice has no parcels, so it gets no header and no footer. The last footer names
        // Invoices, prints once and gives 4.
        QTest::newRow("detail header and footer per master row, master footer by name")
            << QString()
            << invoices + textBand(QStringLiteral("DataHeader"), {}, QStringLiteral("Ділянки:")) + parcels
                   + textBand(QStringLiteral("DataFooter"), {}, QStringLiteral("ділянок: [COUNT(Parcels)]"))
                   + textBand(QStringLiteral("DataFooter"), QStringLiteral("data-band=\"Invoices\""),
                              QStringLiteral("Рахунків: [COUNT(Invoices)]"))
            << QStringList{"15/01/09", "Ділянки:", "с. Гатне, вул. Садова, 12", "с. Гатне, вул. Садова, 12а", "ділянок: 2",
                           "16/01/09", "Ділянки:", "м. Васильків, вул. Шевченка, 3", "м. Васильків, вул. Шевченка, 5",
                           "м. Васильків, пров. Тихий, 1", "ділянок: 3", "17/01/09", "18/01/09", "Ділянки:",
                           "с. Петрівське, ділянка 7", "ділянок: 1", "Рахунків: 4"};
        // onRow hides the 16/01/09 row. Its chained children Who and Rule are then skipped, but
        // its parcels still print. For every other invoice, the children come before its parcels.
        QTest::newRow("children follow their parent")
            << QStringLiteral("function onRow(sender) { sender.visible = fbAgreement.Score_Num != '16/01/09'; }")
            << textBand(QStringLiteral("MasterData"),
                        QStringLiteral("name=\"Invoices\" dataset=\"fbAgreement\" child=\"Who\" on-before-print=\"onRow\""),
                        QStringLiteral("[fbAgreement.\"Score_Num\"]"))
                   + textBand(QStringLiteral("Child"), QStringLiteral("name=\"Who\" child=\"Rule\""),
                              QStringLiteral("[fbAgreement.\"Cust_Name\"]"))
                   + textBand(QStringLiteral("Child"), QStringLiteral("name=\"Rule\""), QStringLiteral("* * *")) + parcels
            << QStringList{"15/01/09", "Іваненко Петро Степанович", "* * *", "с. Гатне, вул. Садова, 12",
                           "с. Гатне, вул. Садова, 12а", "м. Васильків, вул. Шевченка, 3", "м. Васильків, вул. Шевченка, 5",
                           "м. Васильків, пров. Тихий, 1", "17/01/09", "Ґудзь Олена Іванівна", "* * *", "18/01/09",
                           "Шевченко Тарас Григорович", "* * *", "с. Петрівське, ділянка 7"};
    }
    void bandsAroundRows()
    {
        QFETCH(QString, script);
        QFETCH(QString, bands);
        QFETCH(QStringList, printed);
        Fixture fixture;
        report::Report report;
        setXml(report, QStringLiteral("<report><script>%1</script><page paper=\"A4\">%2</page></report>").arg(escaped(script), bands));
        report.prepare();
        QCOMPARE(printedLines(report), printed);
        // Each set of band relations built in this test must also survive the XML and attribute
        // round trips.
        checkBandSettingsRoundTrip(report.reportTemplate());
    }

    // Page breaks on a small page (40 mm for the flow, every band 10 mm): an invoice kept with its
    // parcels moves to the next page whole, page numbers in it following; a header never stays
    // alone at a page's foot; a header marked so is repeated on each page its rows go on (not
    // above a footer that goes on alone).
    void pageBreaks_data()
    {
        QTest::addColumn<QString>("bands");
        QTest::addColumn<QStringList>("pages");
        const QString parcels = textBand(QStringLiteral("DetailData"), QStringLiteral("name=\"Parcels\" dataset=\"fbAgrObject\""),
                                         QStringLiteral("[fbAgrObject.\"Address\"]"));
        // Every invoice row shows its page number, so the expected strings show which page each
        // row was printed on.
        const auto invoices = [](const QString &attributes) {
            return textBand(QStringLiteral("MasterData"), QStringLiteral("name=\"Invoices\" dataset=\"fbAgreement\" ") + attributes,
                            QStringLiteral("[fbAgreement.\"Score_Num\"] с.[Page#]"));
        };
        // The flow holds four 10 mm bands. Page 1 takes invoice 15 with its two parcels and
        // invoice 16. Invoice 16's three parcels spill onto page 2, and page 3 gets 18/01/09 and
        // its parcel.
        QTest::newRow("rows split from their parcels")
            << invoices({}) + parcels
            << QStringList{"15/01/09 с.1 | с. Гатне, вул. Садова, 12 | с. Гатне, вул. Садова, 12а | 16/01/09 с.1",
                           "м. Васильків, вул. Шевченка, 3 | м. Васильків, вул. Шевченка, 5 | м. Васильків, пров. Тихий, 1 | 17/01/09 с.2",
                           "18/01/09 с.3 | с. Петрівське, ділянка 7"};
        // Invoice 16 with its three parcels needs 40 mm. Only 10 mm is left after invoice 15's 30
        // mm, so the whole group moves to page 2 and fills it. Invoices 17 and 18 follow on page
        // 3.
        QTest::newRow("keep-together moves an invoice with its parcels")
            << invoices(QStringLiteral("keep-together=\"true\"")) + parcels
            << QStringList{"15/01/09 с.1 | с. Гатне, вул. Садова, 12 | с. Гатне, вул. Садова, 12а",
                           "16/01/09 с.2 | м. Васильків, вул. Шевченка, 3 | м. Васильків, вул. Шевченка, 5 | м. Васильків, пров. Тихий, 1",
                           "17/01/09 с.3 | 18/01/09 с.3 | с. Петрівське, ділянка 7"};
        // The 30 mm title leaves 10 mm, enough for the header alone but not with a row. The header
        // therefore moves to page 2 with 15/01/09, and three rows fill that page.
        QTest::newRow("header goes with its first row")
            << textBand(QStringLiteral("ReportTitle"), {}, QStringLiteral("Звіт"), 30)
                   + textBand(QStringLiteral("DataHeader"), {}, QStringLiteral("Рахунки")) + invoices({})
            << QStringList{"Звіт", "Рахунки | 15/01/09 с.2 | 16/01/09 с.2 | 17/01/09 с.2", "18/01/09 с.3"};
        const QString pageHeader = textBand(QStringLiteral("PageHeader"), {}, QStringLiteral("Сторінка [Page#]"));
        const QString footer = textBand(QStringLiteral("DataFooter"), {}, QStringLiteral("Разом: [COUNT(Invoices)]"));
        // Page header plus data header take 20 mm, leaving room for two rows per page. On page 3
        // the footer goes alone, so the reprinted data header is not put above it.
        QTest::newRow("header repeated on a new page")
            << pageHeader + textBand(QStringLiteral("DataHeader"), QStringLiteral("reprint-on-new-page=\"true\""), QStringLiteral("Рахунки"))
                   + invoices({}) + footer
            << QStringList{"Сторінка 1 | Рахунки | 15/01/09 с.1 | 16/01/09 с.1",
                           "Сторінка 2 | Рахунки | 17/01/09 с.2 | 18/01/09 с.2", "Сторінка 3 | Разом: 4"};
        const QString title = textBand(QStringLiteral("ReportTitle"), {}, QStringLiteral("Звіт"), 20);
        const QString current = invoices(QStringLiteral("rows=\"current\""));
        // Title (20) + header (10) + the single current row (10) fill the 40 mm. The footer alone
        // goes to page 2.
        QTest::newRow("table split from its footer")
            << title + textBand(QStringLiteral("DataHeader"), {}, QStringLiteral("Рахунки")) + current + footer
            << QStringList{"Звіт | Рахунки | 15/01/09 с.1", "Разом: 1"};
        // keep-together on the header keeps header, row and footer as one 30 mm block. That does
        // not fit under the 20 mm title, so all of it moves to page 2.
        QTest::newRow("table kept together")
            << title + textBand(QStringLiteral("DataHeader"), QStringLiteral("keep-together=\"true\""), QStringLiteral("Рахунки"))
                   + current + footer
            << QStringList{"Звіт", "Рахунки | 15/01/09 с.2 | Разом: 1"};
        // Without reprint-on-new-page, page 2 carries only the page header above the rows. The
        // footer then fills the last 10 mm.
        QTest::newRow("header printed once")
            << pageHeader + textBand(QStringLiteral("DataHeader"), {}, QStringLiteral("Рахунки")) + invoices({}) + footer
            << QStringList{"Сторінка 1 | Рахунки | 15/01/09 с.1 | 16/01/09 с.1",
                           "Сторінка 2 | 17/01/09 с.2 | 18/01/09 с.2 | Разом: 4"};
    }
    void pageBreaks()
    {
        QFETCH(QString, bands);
        QFETCH(QStringList, pages);
        Fixture fixture;
        report::Report report;
        // A height of 60 gives a 40 mm flow. It also lets checkBandSettingsRoundTrip confirm the
        // keep and reprint flags after preparing.
        setXml(report, smallPage(bands, 60));
        report.prepare();
        QCOMPARE(pageTexts(report), pages);
        checkBandSettingsRoundTrip(report.reportTemplate());
    }

    // Payments over 1000 grouped by payer (3, 2 and 4 rows) on a small page: the group header
    // goes to the next page with its first row, is repeated where its group goes on, and a group
    // kept together moves whole.
    void groupsOnPageBreaks_data()
    {
        // The page height changes with the row: 60 gives a 40 mm flow (four bands), 70 gives 50 mm
        // (five bands).
        QTest::addColumn<double>("pageHeight");
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QStringList>("pages");
        // Коваль's header and two rows use 30 mm of page 2. ТОВ's header would need its first row
        // with it (20 mm), but only 10 mm is left, so it moves to page 3. ПД-309 overflows to page
        // 4.
        QTest::newRow("header with its first row") << 60.0 << QString()
                                                   << QStringList{"Іваненко П. С. | ПД-102 | ПД-105 | ПД-109",
                                                                  "Коваль М. П. | ПД-203 | ПД-206",
                                                                  "ТОВ \"Їжак\" | ПД-301 | ПД-304 | ПД-306", "ПД-309"};
        QTest::newRow("header repeated") << 60.0 << QStringLiteral("reprint-on-new-page=\"true\"")
                                         << QStringList{"Іваненко П. С. | ПД-102 | ПД-105 | ПД-109",
                                                        "Коваль М. П. | ПД-203 | ПД-206",
                                                        "ТОВ \"Їжак\" | ПД-301 | ПД-304 | ПД-306", "ТОВ \"Їжак\" | ПД-309"};
        // With five slots, page 2 holds Коваль's three bands and ТОВ's header with ПД-301. The
        // rest of the group goes to page 3 without a repeated header.
        QTest::newRow("group split") << 70.0 << QString()
                                     << QStringList{"Іваненко П. С. | ПД-102 | ПД-105 | ПД-109",
                                                    "Коваль М. П. | ПД-203 | ПД-206 | ТОВ \"Їжак\" | ПД-301",
                                                    "ПД-304 | ПД-306 | ПД-309"};
        // ТОВ's group is five bands (header plus four rows). It does not fit in page 2's remaining
        // 20 mm, so it moves whole to page 3 and fills it exactly.
        QTest::newRow("group kept together") << 70.0 << QStringLiteral("keep-together=\"true\"")
                                             << QStringList{"Іваненко П. С. | ПД-102 | ПД-105 | ПД-109",
                                                            "Коваль М. П. | ПД-203 | ПД-206",
                                                            "ТОВ \"Їжак\" | ПД-301 | ПД-304 | ПД-306 | ПД-309"};
    }
    void groupsOnPageBreaks()
    {
        QFETCH(double, pageHeight);
        QFETCH(QString, attributes);
        QFETCH(QStringList, pages);
        Fixture fixture;
        // The filter leaves the nine payments over 1000 in three runs of one payer each. The
        // GroupHeader starts a new group whenever Cust_Name changes.
        fixture.payments().setFilterText(QStringLiteral("Summ > 1000"));
        fixture.payments().setFiltered(true);
        report::Report report;
        setXml(report, smallPage(textBand(QStringLiteral("GroupHeader"),
                                          QStringLiteral("condition=\"fbPayment.Cust_Name\" ") + attributes,
                                          QStringLiteral("[fbPayment.\"Cust_Name\"]"))
                                     + textBand(QStringLiteral("MasterData"), QStringLiteral("dataset=\"fbPayment\""),
                                                QStringLiteral("[fbPayment.\"Doc_Num\"]")),
                                 pageHeight));
        report.prepare();
        QCOMPARE(pageTexts(report), pages);
    }

    // A data set a band names is opened when it is closed, and stays open.
    void closedDataSetIsOpened()
    {
        Fixture fixture;
        // The data set is closed before preparing. The report must open it itself and leave it
        // open afterwards.
        fixture.payments().close();
        report::Report report;
        setXml(report, QStringLiteral("<report><page paper=\"A4\">%1%2</page></report>")
                           .arg(textBand(QStringLiteral("MasterData"), QStringLiteral("name=\"Payments\" dataset=\"fbPayment\""),
                                         QStringLiteral("[fbPayment.\"Doc_Num\"]")),
                                textBand(QStringLiteral("ReportSummary"), {}, QStringLiteral("Платежів: [COUNT(Payments)]"))));
        report.prepare();
        const QStringList lines = printedLines(report);
        // 27 payment rows plus the summary line give 28 lines. COUNT(Payments) in the summary
        // agrees with the 27.
        QCOMPARE(lines.size(), 28);
        QCOMPARE(lines.first(), QStringLiteral("ПД-101"));
        QCOMPARE(lines.last(), QStringLiteral("Платежів: 27"));
        QVERIFY(fixture.payments().isActive());
    }

    void variablesAreExpressions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("printed");
        // Each row is a variable's expression. The text prints it twice, as [<V>] and as [V], and
        // both forms must give the same value.
        QTest::newRow("quoted date text") << "'01.01.2009'" << "01.01.2009|01.01.2009";
        QTest::newRow("arithmetic") << "2+3" << "5|5";
        // The test sets fbAgreement to record 1, so the field expression reads the second
        // invoice's number.
        QTest::newRow("field of the current record") << "<fbAgreement.\"Score_Num\">" << "16/01/09|16/01/09";
        // A variable may refer to another variable. Other holds the quoted text '№1', so the
        // result is "Рахунок №1".
        QTest::newRow("another variable") << "'Рахунок ' + <Other>" << "Рахунок №1|Рахунок №1";
        // Two single quotes inside a quoted text stand for one quote character.
        QTest::newRow("doubled quote") << "'п''ять'" << "п'ять|п'ять";
        // An empty expression prints nothing, so only the "|" between the two forms is left.
        QTest::newRow("empty") << "" << "|";
    }
    void variablesAreExpressions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, printed);
        Fixture fixture;
        fixture.agreements().setRecNo(1);
        report::Report report;
        setXml(report, oneTextTemplate({}, QStringLiteral("[<V>]|[V]")));
        report.setVariable(QStringLiteral("Other"), QStringLiteral("'№1'"));
        report.setVariable(QStringLiteral("V"), expression);
        // Looking the variable up as "v" still returns V's expression, so variable names are
        // matched without regard to case here.
        QCOMPARE(report.variable(QStringLiteral("v")), expression);
        report.prepare();
        QCOMPARE(printedLines(report), QStringList(printed == QLatin1String("|") ? QStringList{"|"} : QStringList{printed}));
    }

    void scriptErrorsSayWhatAndWhere_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // A line of -1 skips the line check. A line of 0 is compared, but the message text is then
        // not required to name a line.
        QTest::addColumn<int>("line");        // -1: not checked
        QTest::addColumn<QString>("source");
        QTest::newRow("syntax error in the script")
            << "var a = 1;\nvar b = 2;\nvar c = ;\n" << "" << "x" << "SyntaxError" << 3 << "";
        QTest::newRow("exception in an event")
            << "function onRow(sender) {\n  var x = null;\n  return x.y;\n}" << "onRow" << "x" << "TypeError" << 3 << "";
        QTest::newRow("text thrown in an event")
            << "function onRow(sender) {\n  throw 'Немає даних';\n}" << "onRow" << "x" << "Немає даних" << 0 << "";
        QTest::newRow("event function missing") << "" << "nothere" << "x" << "функцію \"nothere\" не знайдено" << 0 << "";
        // Errors inside a text expression name the text object (Memo1) as their source and leave
        // the line unchecked.
        QTest::newRow("unknown name in a text") << "" << "" << "[undefinedName + 1]" << "ReferenceError" << -1 << "Memo1";
        QTest::newRow("library function failing") << "" << "" << "[Fail('поле порожнє')]" << "поле порожнє" << -1 << "Memo1";
        QTest::newRow("unknown field") << "" << "" << "[fbAgreement.\"Nope\"]" << "поле \"Nope\" не знайдено" << -1 << "Memo1";
        // The same unknown field, read from the script rather than a text, gives the script line
        // (2) and no object name.
        QTest::newRow("unknown field from the script")
            << "function onRow(sender) {\n  return fbAgreement.Nope;\n}" << "onRow" << "x" << "Поле \"Nope\" не знайдено" << 2 << "";
        QTest::newRow("unknown data set") << "" << "" << "[fbNothing.\"X\"]" << "Набір даних \"fbNothing\" не знайдено" << -1
                                          << "Memo1";
        QTest::newRow("unknown variable") << "" << "" << "[<Nope>]" << "змінну \"Nope\" не знайдено" << -1 << "Memo1";
    }
    void scriptErrorsSayWhatAndWhere()
    {
        QFETCH(QString, script);
        QFETCH(QString, event);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(QString, source);
        Fixture fixture;
        report::Report report;
        setXml(report, oneTextTemplate(script, text, event));
        try {
            report.prepare();
            QFAIL("no script error");
        } catch (const report::ScriptError &e) {
            QVERIFY2(e.scriptMessage().contains(message), qPrintable(e.scriptMessage()));
            QCOMPARE(e.source(), source);
            if (line >= 0)
                QCOMPARE(e.line(), line);
            // what() must carry the script's message, and the line number as "рядок N" whenever a
            // positive line is known.
            const QString what = QString::fromUtf8(e.what());
            QVERIFY2(what.contains(e.scriptMessage()), qPrintable(what));
            if (line > 0)
                QVERIFY2(what.contains(QStringLiteral("рядок %1").arg(line)), qPrintable(what));
        }
    }

    void evaluateRunsInTheReportScript()
    {
        Fixture fixture;
        report::Report report;
        // While this test runs, the library's Evaluate function can reach this report through
        // m_library. It is cleared right after prepare, before any comparison can end the test
        // early.
        m_library->report = &report;
        setXml(report, oneTextTemplate(QStringLiteral("function twice(x) { return 2 * x; }"),
                                       QStringLiteral("[Evaluate('V + 1')]|[Evaluate('1+')]")));
        report.setVariable(QStringLiteral("V"), QStringLiteral("41"));
        // outside a preparation: a script of its own from the template
        QCOMPARE(report.evaluate(QStringLiteral("1+2")).toInt(), 3);
        // Outside preparation, evaluate runs a script of its own built from the template, so
        // twice() exists there. <V> expands to 41, giving 82.
        QCOMPARE(report.evaluate(QStringLiteral("twice(<V>)")).toInt(), 82);
        try {
            report.evaluate(QStringLiteral("1+"));
            QFAIL("no syntax error");
        } catch (const report::ScriptError &e) {
            QVERIFY2(e.scriptMessage().startsWith(QStringLiteral("SyntaxError")), qPrintable(e.scriptMessage()));
        }
        // from a library function while the report prepares: the running script
        report.prepare();
        const QStringList lines = printedLines(report);
        m_library->report = nullptr;
        QCOMPARE(lines.size(), 1);
        // Inside preparation, Evaluate('V + 1') sees the variable V as 41 and gives 42.
        // Evaluate('1+') does not throw out of prepare; its SyntaxError message is printed in its
        // place.
        QVERIFY2(lines.first().startsWith(QStringLiteral("42|SyntaxError")), qPrintable(lines.first()));
    }

    // The column footer closes the data of every page (a running count here); the summary that
    // no longer fits after it goes to a page of its own.
    void columnFooterClosesEveryPage()
    {
        Fixture fixture;
        report::Report report;
        // Margins of 5 leave a 50 mm flow on a 60 mm page, room for ten 5 mm bands. Each page
        // holds nine payments plus the column footer.
        setXml(report, QStringLiteral("<report><page width=\"100\" height=\"60\" margin-left=\"5\" margin-top=\"5\" "
                                      "margin-right=\"5\" margin-bottom=\"5\">"
                                      "<band type=\"MasterData\" dataset=\"fbPayment\" height=\"5\">"
                                      "<text left=\"0\" top=\"0\" width=\"40\" height=\"5\">[fbPayment.\"Doc_Num\"]</text></band>"
                                      "<band type=\"ColumnFooter\" height=\"5\">"
                                      "<text left=\"0\" top=\"0\" width=\"40\" height=\"5\">разом [COUNT()]</text></band>"
                                      "<band type=\"ReportSummary\" height=\"5\">"
                                      "<text left=\"0\" top=\"0\" width=\"40\" height=\"5\">кінець</text></band>"
                                      "</page></report>"));
        report.prepare();
        // 27 payments at nine per page fill three pages. The summary no longer fits after the
        // third column footer, so a fourth page holds it.
        QCOMPARE(report.preparedReport().pageCount(), 4);
        const QStringList pages = report::exportToText(report.preparedReport()).split(QStringLiteral("\f\n"));
        QCOMPARE(pages.size(), 4);
        // COUNT() with no band name counts every row printed so far, so the footers read 9, 18 and
        // 27 rather than 9 on each page.
        const QStringList footers = {QStringLiteral("разом 9"), QStringLiteral("разом 18"), QStringLiteral("разом 27")};
        for (int p = 0; p < 3; ++p) {
            // Each of the first three pages is nine payment lines plus the footer, ten lines in
            // all, and the footer is the last.
            const QStringList lines = pages[p].trimmed().split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 10);
            QCOMPARE(lines.last().trimmed(), footers[p]);
        }
        QCOMPARE(pages[0].split(QLatin1Char('\n')).first().trimmed(), QStringLiteral("ПД-101"));
        QCOMPARE(pages[3].trimmed(), QStringLiteral("кінець"));
    }

    // A long text in a narrow stretching object makes its band taller; what lies below it in the
    // band and the next band move down.
    void stretchedTextPushesWhatFollows()
    {
        Fixture fixture;
        // The 30 mm wide stretching text must wrap onto at least four lines, and joining them with
        // spaces must rebuild the text exactly.
        const QString longText = QStringLiteral("Земельна ділянка для будівництва і обслуговування житлового будинку, "
                                                "господарських будівель і споруд");
        report::Report report;
        setXml(report, QStringLiteral("<report><page paper=\"A4\" margin-top=\"10\">"
                                      "<band type=\"ReportTitle\" height=\"12\">"
                                      "<text left=\"0\" top=\"0\" width=\"30\" height=\"5\" stretch=\"true\">%1</text>"
                                      "<text left=\"0\" top=\"6\" width=\"30\" height=\"5\">нижче</text>"
                                      "<text left=\"40\" top=\"0\" width=\"30\" height=\"5\">поруч</text></band>"
                                      "<band type=\"ReportSummary\" height=\"5\">"
                                      "<text left=\"0\" top=\"0\" width=\"30\" height=\"5\">далі</text></band>"
                                      "</page></report>")
                               .arg(longText));
        report.prepare();
        QCOMPARE(report.preparedReport().pageCount(), 1);
        const report::PreparedPage &page = report.preparedReport().pages.first();
        const report::PreparedItem *stretched = nullptr;
        for (const report::PreparedItem &it : page.items)
            if (it.lines.size() > 1)
                stretched = &it;
        QVERIFY(stretched);
        QVERIFY(stretched->lines.size() >= 4);
        QCOMPARE(stretched->lines.join(QLatin1Char(' ')), longText);
        // The expected height is the number of lines times the line height plus padding above and
        // below. The growth is measured against the designed 5 mm.
        const double height = stretched->lines.size() * stretched->lineHeight + 2 * report::kTextPaddingY;
        QVERIFY(qFuzzyCompare(stretched->rect.height(), height));
        const double growth = height - 5;
        const report::PreparedItem *below = findItem(page, QStringLiteral("нижче"));
        const report::PreparedItem *beside = findItem(page, QStringLiteral("поруч"));
        const report::PreparedItem *next = findItem(page, QStringLiteral("далі"));
        QVERIFY(below && beside && next);
        // "нижче" sits 6 mm into a band that starts at the 10 mm margin, and moves down by exactly
        // the growth. "поруч", beside the stretched text, stays at the band's top.
        QVERIFY(qFuzzyCompare(below->rect.top(), 10 + 6 + growth));
        QVERIFY(qFuzzyCompare(beside->rect.top(), 10.0));
        // the band is as tall as its lowest object now
        QVERIFY(qFuzzyCompare(next->rect.top(), below->rect.bottom()));
    }

    // A table row whose middle cell wraps: the cells beside it, the rectangle framing the row and
    // the rule between its cells grow with it, the rule under it and the next band move down,
    // and the picture keeps its size. A row that no longer fits goes to the next page whole; a
    // row whose text fits stays exactly as designed.
    void rowGrowsWithItsWrappingCell_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<double>("titleHeight");
        QTest::addColumn<int>("rowPage");
        // Each row is one work text, a title height and the index of the page the row should land
        // on.
        const QString longWork = QStringLiteral("Виготовлення технічної документації із землеустрою: с. Мачухи, "
                                                "кадастрові № 5324081200:00:001:0012, 5324081200:00:001:0013, "
                                                "5324081200:00:001:0014");
        // A page 100 mm tall with 10 mm margins ends its flow at 90. After a 60 mm title the row
        // starts at 70: an 8 mm row fits (ending at 78), but a wrapped row of four or more lines
        // goes to page 2.
        QTest::newRow("text that fits") << QStringLiteral("Зйомка") << 5.0 << 0;
        QTest::newRow("text that fits at the page's foot") << QStringLiteral("Зйомка") << 60.0 << 0;
        QTest::newRow("wrapping text") << longWork << 5.0 << 0;
        QTest::newRow("wrapping text past the page's foot") << longWork << 60.0 << 1;
    }
    void rowGrowsWithItsWrappingCell()
    {
        QFETCH(QString, work);
        QFETCH(double, titleHeight);
        QFETCH(int, rowPage);
        // A 20×10 picture encoded as PNG and embedded as base64 in the template. It is placed in a
        // 10×5 box, so its proportions already match.
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Fixture fixture;
        report::Report report;
        // A page 100 by 100 mm with margins of 10: the flow ends 90 mm down.
        setXml(report, smallPage(QStringLiteral("<band type=\"ReportTitle\" height=\"%1\"/>"
                                                "<band type=\"MasterData\" dataset=\"fbAgreement\" rows=\"current\" height=\"8\">"
                                                "<text left=\"0\" top=\"0\" width=\"8\" height=\"8\" align=\"center\" frame=\"all\">1</text>"
                                                "<text left=\"8\" top=\"0\" width=\"40\" height=\"8\" frame=\"all\" stretch=\"true\">%2</text>"
                                                "<text left=\"48\" top=\"0\" width=\"22\" height=\"8\" align=\"right\" "
                                                "valign=\"center\" frame=\"all\">12,00</text>"
                                                "<picture left=\"70\" top=\"0\" width=\"10\" height=\"5\">%3</picture>"
                                                "<rect left=\"0\" top=\"0\" width=\"80\" height=\"8\" line-width=\"1\"/>"
                                                "<line left=\"48\" top=\"0\" width=\"0\" height=\"8\"/>"
                                                "<line left=\"0\" top=\"8\" width=\"80\" height=\"0\"/></band>"
                                                "<band type=\"ReportSummary\" height=\"5\">"
                                                "<text left=\"0\" top=\"0\" width=\"30\" height=\"5\">далі</text></band>")
                                     .arg(titleHeight)
                                     .arg(escaped(work), QString::fromLatin1(png.toBase64())),
                                 100));
        report.prepare();
        const QList<report::PreparedPage> &pages = report.preparedReport().pages;
        QCOMPARE(pages.size(), rowPage + 1);
        const report::PreparedPage &page = pages.at(rowPage);
        const report::PreparedItem *number = findItem(page, QStringLiteral("1"));
        const report::PreparedItem *text = nullptr;
        const report::PreparedItem *sum = findItem(page, QStringLiteral("12,00"));
        const report::PreparedItem *next = findItem(page, QStringLiteral("далі"));
        const report::PreparedItem *frame = nullptr, *picture = nullptr, *rule = nullptr, *under = nullptr;
        for (const report::PreparedItem &it : page.items) {
            // The wrapping text is the only text item whose left edge is 18: the 10 mm margin plus
            // the cell's left of 8. It is found by position because its first line changes with
            // the text.
            if (it.type == report::ItemType::Text && std::abs(it.rect.left() - 18) < 1e-6)
                text = &it;
            else if (it.type == report::ItemType::Rect)
                frame = &it;
            else if (it.type == report::ItemType::Image)
                picture = &it;
            else if (it.type == report::ItemType::Line)
                (it.line.dx() == 0 ? rule : under) = &it;
        }
        QVERIFY(number && text && sum && next && frame && picture && rule && under);
        QCOMPARE(text->lines.join(QString()).remove(QLatin1Char(' ')), QString(work).remove(QLatin1Char(' ')));

        // On page 1 the row starts below the margin and the title. On the next page it starts at
        // the 10 mm margin, because no title is printed there.
        const double top = rowPage == 0 ? 10 + titleHeight : 10;
        const double need = text->lines.size() * text->lineHeight + 2 * report::kTextPaddingY;
        // The row is never shorter than its designed 8 mm. A wrapped text makes it as tall as its
        // lines plus padding.
        const double height = std::max(8.0, need);
        const auto same = [](double a, double b) { return std::abs(a - b) < 1e-6; };
        QVERIFY2(same(text->rect.top(), top) && same(text->rect.height(), height),
                 qPrintable(QStringLiteral("%1 %2, %3 lines").arg(text->rect.top()).arg(text->rect.height()).arg(text->lines.size())));
        // Each cell of the row, and the frame around it, spans the row's whole height.
        for (const report::PreparedItem *cell : {number, sum})
            QVERIFY2(same(cell->rect.top(), top) && same(cell->rect.bottom(), top + height),
                     qPrintable(QStringLiteral("\"%1\": %2..%3, the row %4..%5")
                                    .arg(cell->lines.value(0))
                                    .arg(cell->rect.top())
                                    .arg(cell->rect.bottom())
                                    .arg(top)
                                    .arg(top + height)));
        QVERIFY2(frame->rect.contains(text->rect) && same(frame->rect.top(), top) && same(frame->rect.bottom(), top + height),
                 qPrintable(QStringLiteral("frame %1..%2, text %3..%4")
                                .arg(frame->rect.top())
                                .arg(frame->rect.bottom())
                                .arg(text->rect.top())
                                .arg(text->rect.bottom())));
        QCOMPARE(frame->rect.width(), 80.0);
        // The vertical rule must span the row's full grown height, and the horizontal rule must
        // sit at its new bottom.
        QVERIFY(same(rule->line.y1(), top) && same(rule->line.y2(), top + height));
        QVERIFY(same(under->line.y1(), top + height) && same(under->line.y2(), top + height));
        QCOMPARE(picture->rect.size(), QSizeF(10, 5));
        QVERIFY(same(picture->rect.top(), top));
        QVERIFY(same(next->rect.top(), top + height));
        // Only the short text ("Зйомка") is under 10 characters. Its row must keep the exact
        // designed rectangles, shifted by the margins: 10 mm to the left edge and the title height
        // down.
        if (work.size() < 10) {
            QCOMPARE(text->rect, QRectF(18, top, 40, 8));
            QCOMPARE(sum->rect, QRectF(58, top, 22, 8));
            QCOMPARE(frame->rect, QRectF(10, top, 80, 8));
        } else {
            QVERIFY2(text->lines.size() >= 4, qPrintable(text->lines.join(QLatin1Char('|'))));
        }
    }

    // Values go into the HTML as text: a quote or "<" in a name must not become markup.
    void richTextTakesValuesAsText()
    {
        Fixture fixture;
        fixture.agreements().setRecNo(1);
        report::Report report;
        // The CDATA keeps the rich text's HTML tags out of the template's XML. The field and
        // variable brackets inside it are still filled in at prepare time.
        setXml(report, QStringLiteral("<report><page><band type=\"MasterData\" dataset=\"fbAgreement\" rows=\"current\" "
                                      "height=\"10\"><richtext left=\"0\" top=\"0\" width=\"120\" height=\"8\">"
                                      "<![CDATA[<p><b>Замовник:</b> [fbAgreement.\"Cust_Name\"] [Marks]</p>]]></richtext>"
                                      "</band></page></report>"));
        // Marks is an expression for a quoted text that looks like HTML. It must reach the page as
        // literal text, not as italics.
        report.setVariable(QStringLiteral("Marks"), QStringLiteral("'<i>не курсив</i>'"));
        report.prepare();
        const report::PreparedItem &it = report.preparedReport().pages.first().items.first();
        QCOMPARE(it.type, report::ItemType::RichText);
        // In the HTML, the quotes of the customer name and the angle brackets of Marks come out as
        // entities. In the plain lines they appear as typed.
        QVERIFY2(it.html.contains(QStringLiteral("ТОВ &quot;Земельний кадастр&quot; &lt;i&gt;не курсив&lt;/i&gt;")),
                 qPrintable(it.html));
        QCOMPARE(it.lines, QStringList{QStringLiteral("Замовник: ТОВ \"Земельний кадастр\" <i>не курсив</i>")});
    }

    // An embedded picture fills its box without being distorted.
    void pictureKeepsItsProportions()
    {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Fixture fixture;
        report::Report report;
        // The margins of 10 place the band's top-left at (10, 10). The picture box is 40×40 mm,
        // square.
        setXml(report, QStringLiteral("<report><page margin-left=\"10\" margin-top=\"10\"><band type=\"ReportTitle\" height=\"40\">"
                                      "<picture left=\"0\" top=\"0\" width=\"40\" height=\"40\">%1</picture>"
                                      "</band></page></report>")
                           .arg(QString::fromLatin1(png.toBase64())));
        report.prepare();
        const report::PreparedItem &it = report.preparedReport().pages.first().items.first();
        QCOMPARE(it.type, report::ItemType::Image);
        QCOMPARE(it.image.size(), QSize(20, 10));
        // A 2:1 image in a 40×40 box becomes 40×20 and is centred vertically: 10 + (40 − 20) / 2 =
        // 20 for its top.
        QCOMPARE(it.rect, QRectF(10, 20, 40, 20));
    }

    void barcodes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("text");      // or the error's beginning
        QTest::addColumn<int>("bars");          // 0: an error
        // EAN-13 check digit of 482000012345: odd positions 4+2+0+0+2+4 = 12, even positions
        // (8+0+0+1+3+5)×3 = 51, total 63. (10 − 3) mod 10 = 7. 30 bars = 2 per digit for 12
        // encoded digits, plus 2 in each of the three guard patterns.
        QTest::newRow("EAN-13 gets its check digit") << "EAN13" << "482000012345" << "4820000123457" << 30;
        QTest::newRow("EAN-13 with its check digit") << "EAN13" << "4820000123457" << "4820000123457" << 30;
        // The same digits ending in 3 instead of 7 fail the check. The error begins with the code
        // as given.
        QTest::newRow("EAN-13 with a wrong check digit") << "EAN13" << "4820000123453" << "Штрих-код \"4820000123453\"" << 0;
        QTest::newRow("EAN-13 of letters") << "EAN13" << "12ab" << "EAN-13" << 0;
        QTest::newRow("seven digits are no EAN-13") << "EAN13" << "1234567" << "EAN-13" << 0;
        // In code set B: start + 8 characters + check symbol = 10 symbols of 3 bars, plus a stop
        // of 4 bars, gives 34.
        QTest::newRow("Code 128") << "Code128" << "AB-12/07" << "AB-12/07" << 34;
        QTest::newRow("Code 128 has no Cyrillic") << "Code128" << "Рах-1" << "Штрих-код \"Рах-1\"" << 0;
        QTest::newRow("unknown type") << "QR" << "x" << "Невідомий тип штрих-коду" << 0;
    }
    void barcodes()
    {
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, text);
        QFETCH(int, bars);
        // A row with bars > 0 must encode to the given text and bar count, with labels. Any
        // ReportError is accepted only for rows expecting 0 bars, and its message must start with
        // the given text.
        try {
            const auto shape = report::encodeBarcode(type, data, true);
            QCOMPARE(shape->text, text);
            QCOMPARE(int(shape->bars.size()), bars);
            QVERIFY(!shape->labels.isEmpty());
        } catch (const report::ReportError &e) {
            QVERIFY2(bars == 0, qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(text), qPrintable(e.message()));
        }
    }

    // The invoice without a bar code still prints; the page says why the code is missing.
    void barcodeThatCannotBeMadeShowsWhy()
    {
        Fixture fixture;
        // Record 2 is the invoice whose Barcode field cannot be encoded as EAN-13, so the barcode
        // object is replaced on the page.
        fixture.agreements().setRecNo(2);
        report::Report report;
        setXml(report, QStringLiteral("<report><page><band type=\"MasterData\" dataset=\"fbAgreement\" rows=\"current\" "
                                      "height=\"20\"><barcode name=\"Code\" left=\"0\" top=\"0\" width=\"50\" height=\"18\" "
                                      "type=\"EAN13\">[fbAgreement.\"Barcode\"]</barcode></band></page></report>"));
        report.prepare();
        const report::PreparedPage &page = report.preparedReport().pages.first();
        // The page holds only one item: a red text explaining the failure, in place of the bars.
        // Its message starts with "EAN-13", like the encoder errors above.
        QCOMPARE(page.items.size(), 1);
        QCOMPARE(page.items.first().type, report::ItemType::Text);
        QCOMPARE(page.items.first().color, QColor(Qt::red));
        QVERIFY(page.items.first().lines.join(QLatin1Char(' ')).startsWith(QStringLiteral("EAN-13")));
    }
};

TAVO_TEST(ReportEngineTest)
#include "ReportEngineTest.moc"
