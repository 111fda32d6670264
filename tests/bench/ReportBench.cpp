// Preparing a 1 000-row grouped list (about 30 A4 pages) and exporting it to PDF, against writing
// the same texts at the same places with QPdfWriter and QPainter directly.
//   bench_ReportBench [--rows=N] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "dataset/DataSet.h"
#include "dataset/DataSetRegistry.h"
#include "db/Connection.h"
#include "platform/AppLocale.h"
#include "report/Report.h"
#include "report/ReportExport.h"

namespace {

// Rows inserted by `fill`; `--rows` is parsed before `fill` runs, so it sets the size of the table
// both benchmarks print.
int g_rows = 1000;
// Holds the SQLite catalog file and both PDFs. Declared before the connection, so at exit the
// connection is destroyed before the directory holding its file.
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<db::Connection> g_connection;
// The data set the template reaches as `fbPayment`. `main` resets it after clearing the registry
// that points to it, and before closing the connection it reads through.
std::unique_ptr<ds::DataSet> g_payments;

// The period report of payments as a user would design it: a page header with the period, a
// column header, a group per payer with its count and sum, a script marking large payments,
// the total and page numbers.
const char kTemplate[] = R"XML(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <variables>
    <variable name="DateFrom" expression="'01.01.2009'"/>
    <variable name="DateTo" expression="'31.12.2009'"/>
  </variables>
  <script><![CDATA[
var limit = 1000;
function MasterData1OnBeforePrint(sender) {
  Mark.text = fbPayment.Summ > limit ? '*' : '';
}
]]></script>
  <page name="Page1" paper="A4">
    <band type="PageHeader" name="PageHeader1" height="14">
      <text left="0" top="0" width="190" height="7" font-size="12" font-style="bold" align="center">Надходження коштів</text>
      <text left="0" top="7" width="190" height="6" align="center">за період з [&lt;DateFrom&gt;] по [&lt;DateTo&gt;]</text>
    </band>
    <band type="ColumnHeader" name="ColumnHeader1" height="7">
      <text left="0" top="0" width="30" height="6" font-style="bold" frame="bottom">Дата</text>
      <text left="30" top="0" width="40" height="6" font-style="bold" frame="bottom">Документ</text>
      <text left="70" top="0" width="80" height="6" font-style="bold" frame="bottom">Призначення</text>
      <text left="150" top="0" width="35" height="6" font-style="bold" frame="bottom" align="right">Сума, грн</text>
    </band>
    <band type="GroupHeader" name="GroupHeader1" height="7" condition='fbPayment."Cust_Name"'>
      <text left="0" top="0" width="190" height="7" font-style="bold">[fbPayment."Cust_Name"]</text>
    </band>
    <band type="MasterData" name="MasterData1" dataset="fbPayment" height="7" on-before-print="MasterData1OnBeforePrint">
      <text left="0" top="0" width="30" height="7">[fbPayment."Pay_Date"]</text>
      <text left="30" top="0" width="40" height="7">[fbPayment."Doc_Num"]</text>
      <text left="70" top="0" width="80" height="7">[fbPayment."Note"]</text>
      <text left="150" top="0" width="35" height="7" align="right">[fbPayment."Summ"]</text>
      <text name="Mark" left="185" top="0" width="5" height="7"/>
    </band>
    <band type="GroupFooter" name="GroupFooter1" group="GroupHeader1" height="8">
      <text left="0" top="0" width="150" height="7" font-style="italic">Разом [fbPayment."Cust_Name"]: [COUNT()]</text>
      <text left="150" top="0" width="35" height="7" font-style="italic" align="right" format="0.00">[SUM(&lt;fbPayment."Summ"&gt;)]</text>
    </band>
    <band type="ReportSummary" name="ReportSummary1" height="9">
      <text left="0" top="1" width="150" height="7" font-style="bold">Усього за період:</text>
      <text left="150" top="1" width="35" height="7" font-style="bold" align="right" format="0.00">[SUM(&lt;fbPayment."Summ"&gt;)]</text>
    </band>
    <band type="PageFooter" name="PageFooter1" height="6">
      <text left="0" top="0" width="190" height="6" font-size="8" align="right">Сторінка [Page#] з [TotalPages#]</text>
    </band>
  </page>
</report>
)XML";

// Eight names shared by the 25 payers. The number appended in `fill` keeps each payer a group of
// its own: payer index 9 takes the second name with the suffix 10.
const char *const kPayers[] = {
    "Іваненко Петро Степанович", "ТОВ \"Земельний кадастр\"", "Ґудзь Олена Іванівна", "ПП \"Їжак\"",
    "Шевченко Тарас Григорович", "Коваль Марія Петрівна", "ФГ \"Колос\"", "Бондаренко Ігор Васильович",
};

// Must run after `g_connection` is open and before the benchmarks. It fills `Pay` in one
// transaction, then describes its columns to a data set, opens it, and registers it under the name
// the template uses.
void fill()
{
    db::Connection &c = *g_connection;
    c.exec(QStringLiteral("CREATE TABLE Pay (ID_Pay INTEGER PRIMARY KEY AUTOINCREMENT, Cust_Name VARCHAR(100), "
                          "Pay_Date DATETIME, Doc_Num VARCHAR(20), Note VARCHAR(100), Summ FLOAT)"));
    c.exec(QStringLiteral("BEGIN"));
    // Per row: payer `i % 25`, date `i % 365` days into the year, document number zero-padded to
    // five digits, and sum `((i * 7919) % 250000) / 100`. For example, row 1 gives 7919 / 100 =
    // 79.19, and row 0 gives 0.
    for (int i = 0; i < g_rows; ++i) {
        // 25 payers of about 40 payments each
        const int payer = i % 25;
        const QString name = QString::fromUtf8(kPayers[payer % 8]) + QStringLiteral(" %1").arg(payer + 1);
        c.exec(QStringLiteral("INSERT INTO Pay (Cust_Name, Pay_Date, Doc_Num, Note, Summ) VALUES (:c, :d, :n, :t, :s)"),
               {{QStringLiteral("c"), name},
                {QStringLiteral("d"), QDateTime(QDate(2009, 1, 1).addDays(i % 365), QTime(0, 0))},
                {QStringLiteral("n"), QStringLiteral("ПД-%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                {QStringLiteral("t"), QStringLiteral("Оплата за рахунком %1/%2/09").arg(i % 97 + 1).arg(i % 12 + 1)},
                {QStringLiteral("s"), ((i * 7919) % 250000) / 100.0}});
    }
    c.exec(QStringLiteral("COMMIT"));
    g_payments = std::make_unique<ds::DataSet>(QStringLiteral("QbPayment"));
    g_payments->setConnection(&c);
    // `Cust_Name` is listed first, the field the template's group header compares, and `ID_Pay`
    // last, after the date.
    g_payments->setTable(QStringLiteral("Pay"), QStringLiteral("Cust_Name;Pay_Date;ID_Pay"));
    g_payments->setIdentityField(QStringLiteral("ID_Pay"));
    g_payments->addField(ds::FieldDef::autoInc(QStringLiteral("ID_Pay")));
    g_payments->addField(ds::FieldDef::string(QStringLiteral("Cust_Name"), 100));
    g_payments->addField(ds::FieldDef::dateTime(QStringLiteral("Pay_Date")));
    g_payments->addField(ds::FieldDef::string(QStringLiteral("Doc_Num"), 20));
    g_payments->addField(ds::FieldDef::string(QStringLiteral("Note"), 100));
    // The format here is how the data set presents `Summ`. The group and summary totals in the
    // template carry their own `0.00` format.
    g_payments->addField(ds::FieldDef::floating(QStringLiteral("Summ")).withFormat(QStringLiteral("0.00")));
    g_payments->open();
    // The template names its data set `fbPayment` while the object itself is called `QbPayment`;
    // this registration is the only link between the two.
    ds::DataSetRegistry::instance().addReportName(QStringLiteral("fbPayment"), g_payments.get());
}

// Function-local statics: the XML is parsed once, on the first call, outside any timed loop. Both
// benchmarks then share this same report, so `BM_DirectPdf` writes exactly the layout
// `BM_ReportToPdf` prints.
report::Report &loadedReport()
{
    static report::Report report;
    static bool loaded = false;
    if (!loaded) {
        report.setReportTemplate(report::ReportTemplate::fromXml(QByteArray(kTemplate)));
        loaded = true;
    }
    return report;
}

// Each iteration times both steps, preparing the pages (grouping, script, totals, page numbers)
// and exporting them. The page counter is read after the loop from the last preparation.
void BM_ReportToPdf(benchmark::State &state)
{
    report::Report &report = loadedReport();
    const QString file = g_dir->filePath(QStringLiteral("report.pdf"));
    for (auto _ : state) {
        report.prepare();
        report::exportToPdf(report.preparedReport(), file);
    }
    state.counters["pages"] = report.preparedReport().pageCount();
}

// The texts the report printed, with their fonts and places, written straight away.
struct DirectText {
    QRectF rect;   // mm
    QFont font;
    // Qt alignment flags: the item's horizontal alignment, always combined with vertical centring
    // within the line's rectangle.
    int flags;
    QString text;
};

// Prepares once, outside the loop, and flattens every item into one entry per line of text. Only
// opening the writer, drawing and finishing the file are timed.
void BM_DirectPdf(benchmark::State &state)
{
    report::Report &report = loadedReport();
    report.prepare();
    std::vector<std::vector<DirectText>> pages;
    for (const report::PreparedPage &page : report.preparedReport().pages) {
        pages.emplace_back();
        // Line `i` of an item lies `i` line heights below the item's top plus the vertical
        // padding. It is inset by the horizontal padding on the left, and narrowed by twice that
        // padding, one on each side.
        for (const report::PreparedItem &it : page.items)
            for (int i = 0; i < it.lines.size(); ++i)
                pages.back().push_back({QRectF(it.rect.left() + report::kTextPaddingX,
                                               it.rect.top() + report::kTextPaddingY + i * it.lineHeight,
                                               it.rect.width() - 2 * report::kTextPaddingX, it.lineHeight),
                                        it.font, int((it.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                                        it.lines[i]});
    }
    const QString file = g_dir->filePath(QStringLiteral("direct.pdf"));
    for (auto _ : state) {
        // A new writer for each iteration overwrites the same file, as the report export produces
        // a complete file each time.
        QPdfWriter writer(file);
        // Zero margins, so millimetre positions count from the page edge, as the prepared report's
        // do.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        // Device dots per millimetre: at 1200 dpi k is about 47.24, so a 7 mm line height becomes
        // about 331 dots.
        const double k = writer.resolution() / 25.4;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            // The writer starts with one page, so a new page is opened only before the second page
            // and those after it.
            if (p > 0)
                writer.newPage();
            for (const DirectText &t : pages[p]) {
                painter.setFont(t.font);
                painter.drawText(QRectF(t.rect.x() * k, t.rect.y() * k, t.rect.width() * k, t.rect.height() * k), t.flags,
                                 t.text);
            }
        }
        // Ending the painter finishes the PDF inside the timed iteration, before the writer goes
        // out of scope.
        painter.end();
    }
    state.counters["pages"] = double(pages.size());
}

// Prints as the console reporter does, and also keeps each benchmark's real time per iteration, in
// seconds, plus the counters. `main` reads both after the run to print the pages and the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, double> counters;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Keeps single runs and the `mean` aggregate. Other aggregates, such as the standard
            // deviation, would otherwise overwrite the time stored under the same function name.
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "mean")
                continue;
            // The adjusted real time is per iteration, in the benchmark's unit. Dividing by the
            // unit's multiplier gives seconds: 250 in milliseconds becomes 0.25 s.
            seconds[run.run_name.function_name] = run.GetAdjustedRealTime() /
                                                  benchmark::GetTimeUnitMultiplier(run.time_unit);
            // Counters are stored by name only, so the `pages` both benchmarks set holds whichever
            // was reported last.
            for (const auto &[name, counter] : run.counters)
                counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char **argv)
{
    // An explicitly chosen platform is kept; only when none is set does the run fall back to
    // offscreen, before `QApplication` reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--rows=", 0) == 0)
            g_rows = std::stoi(argv[i] + 7);

    g_dir = std::make_unique<QTemporaryDir>();
    g_connection = std::make_unique<db::Connection>();
    db::ConnectParams params;
    params.catalogFile = g_dir->filePath(QStringLiteral("bench.sqlite"));
    g_connection->open(params);
    // The table and data set are built before the benchmarks are registered and run, so neither
    // benchmark times the inserts.
    fill();

    benchmark::RegisterBenchmark("report_prepare_and_pdf", BM_ReportToPdf)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("direct_pdf_same_texts", BM_DirectPdf)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The custom reporter is passed here so the times and counters are captured while still
    // printing the usual table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double engine = reporter.seconds["report_prepare_and_pdf"];
    const double direct = reporter.seconds["direct_pdf_same_texts"];
    std::printf("\nrows: %d, pages: %.0f\n", g_rows, reporter.counters["pages"]);
    // A benchmark excluded by a filter flag leaves 0 in the map, since `operator[]`
    // default-inserts a missing name; the ratio is then skipped rather than divided by zero.
    if (engine > 0 && direct > 0)
        std::printf("ratio (prepare + PDF export / direct QPdfWriter of the same texts): %.2f  (target <= 2)\n",
                    engine / direct);
    // The registry is cleared first because it points to `g_payments`, then the data set goes,
    // then the connection it reads through.
    ds::DataSetRegistry::instance().clear();
    g_payments.reset();
    g_connection->close();
    return 0;
}
