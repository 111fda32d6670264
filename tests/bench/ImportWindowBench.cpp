// The Excel import as a user runs it, through the main window with its registers open and the
// progress window driven row by row, beside the same rows imported directly through the
// business module. Each run starts on a fresh catalog; the two ways are interleaved and
// repeated, medians reported with their ratio (the window's way is held to at most 1.5x).
//   bench_ImportWindowBench [--rows=10000] [--reps=3] [--engines=sqlite,pgsql]
// PostgreSQL is measured when TAVO_TEST_PGSQL names a server (see scripts/test).
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "ImportCatalog.h"
#include "ModuleFixture.h"
#include "TestDatabases.h"
#include "core/FAbout.h"
#include "core/FGreed.h"
#include "data/register/RegisterModule.h"
#include "journal/ExcelImport.h"
#include "journal/FMain.h"
#include "platform/AppLocale.h"

namespace {

QList<int> g_rows{10000};
int g_reps = 3;
QStringList g_engines{QStringLiteral("sqlite"), QStringLiteral("pgsql")};

void check(const ExcelImport::Result &result, int rows)
{
    if (result.imported != rows)
        throw std::runtime_error("not every row was imported: " + result.stoppedAt.toStdString());
}

double direct(const QString &engine, const excel::Sheet &sheet, int rows)
{
    testsupport::BusinessModules modules(engine);
    QElapsedTimer timer;
    timer.start();
    const ExcelImport::Result result = ExcelImport(modules.dm1).importSheet(sheet);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    check(result, rows);
    return seconds;
}

double throughWindow(const QString &engine, const excel::Sheet &sheet, int rows)
{
    testsupport::BusinessModules modules(engine);
    modules.dm1.Rights.fill(true);
    TAbout about;
    TMain main(about);
    main.show();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    TGreed *greed = Greed();
    QElapsedTimer timer;
    timer.start();
    const ExcelImport::Result result = ExcelImport(modules.dm1).importSheet(sheet, greed);
    greed->close();
    // What the user waits for: the window drawn again with the new rows.
    QCoreApplication::processEvents();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    check(result, rows);
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QList<int> intList(const char *text)
{
    QList<int> out;
    for (const QByteArray &part : QByteArray(text).split(','))
        if (part.toInt() > 0)
            out << part.toInt();
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            g_rows = intList(argv[i] + 7);
        else if (std::strncmp(argv[i], "--reps=", 7) == 0)
            g_reps = std::max(1, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--engines=", 10) == 0)
            g_engines = QString::fromLatin1(argv[i] + 10).split(QLatin1Char(','));
    }
    const auto settings = testsupport::TempSettings::withNumberingDefaults();
    std::map<int, excel::Sheet> sheets;
    for (const int rows : g_rows)
        sheets[rows] = importtools::invoiceSheet(rows);
    try {
        for (const QString &engine : g_engines) {
            if (!testsupport::engineAvailable(engine)) {
                std::printf("%s: skipped (%s)\n", qPrintable(engine), qPrintable(testsupport::engineSkipMessage(engine)));
                continue;
            }
            std::map<int, std::vector<double>> window, plain;
            for (int rep = 0; rep < g_reps; ++rep) {
                for (const int rows : g_rows) {
                    // Alternate which way goes first, so that neither always meets a warmer machine.
                    if (rep % 2 == 0) {
                        window[rows].push_back(throughWindow(engine, sheets[rows], rows));
                        plain[rows].push_back(direct(engine, sheets[rows], rows));
                    } else {
                        plain[rows].push_back(direct(engine, sheets[rows], rows));
                        window[rows].push_back(throughWindow(engine, sheets[rows], rows));
                    }
                    std::printf("%s rep %d, %d rows: window %.3f s, direct %.3f s, ratio %.2f\n", qPrintable(engine),
                                rep + 1, rows, window[rows].back(), plain[rows].back(),
                                window[rows].back() / plain[rows].back());
                    std::fflush(stdout);
                }
            }
            std::printf("\n%s, medians of %d:\n", qPrintable(engine), g_reps);
            for (const int rows : g_rows) {
                const double w = median(window[rows]), d = median(plain[rows]);
                std::printf("  %6d rows: through the window %.3f s (%.3f ms a row), direct %.3f s (%.3f ms a row), "
                            "ratio %.2f (target at most 1.5)\n",
                            rows, w, 1000 * w / rows, d, 1000 * d / rows, w / d);
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        testsupport::releaseCatalogTemplates();
        return 1;
    }
    testsupport::releaseCatalogTemplates();
    return 0;
}
