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

#include "ImportBenchRuns.h"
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

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    const benchruns::Options options = benchruns::parse(argc, argv, {10000});
    const auto settings = testsupport::TempSettings::withNumberingDefaults();
    std::map<int, excel::Sheet> sheets;
    for (const int rows : options.rows)
        sheets[rows] = importtools::invoiceSheet(rows);
    try {
        for (const QString &engine : options.engines) {
            if (!testsupport::engineAvailable(engine)) {
                std::printf("%s: skipped (%s)\n", qPrintable(engine), qPrintable(testsupport::engineSkipMessage(engine)));
                continue;
            }
            std::map<int, std::vector<double>> window, plain;
            for (int rep = 0; rep < options.reps; ++rep) {
                for (const int rows : options.rows) {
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
            std::printf("\n%s, medians of %d:\n", qPrintable(engine), options.reps);
            for (const int rows : options.rows) {
                const double w = benchruns::median(window[rows]), d = benchruns::median(plain[rows]);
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
