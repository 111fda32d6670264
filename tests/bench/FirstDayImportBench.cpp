// The office's first day: from an empty folder, the program's own start creates the embedded
// catalog, and in that same session "Імпорт" → "Рахунків та угод з MS Excel" brings a workbook
// in through the main window (file dialog, performer question, progress window, closing message).
// Beside it a later session: the catalog made by a first start that imported nothing, started
// again, importing the same workbook. Each run starts from its own empty folder; the two are
// interleaved and repeated, medians reported. Targets: the first session's rows per second within
// 1.5x of the later session's, and the cost of a row at the largest sheet within 1.3x of that at
// the smallest.
//   bench_FirstDayImportBench [--rows=1000,20000] [--reps=3]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ImportBenchRuns.h"
#include "ImportCatalog.h"
#include "SpreadsheetWriter.h"
#include "WorkDirs.h"
#include "core/FAbout.h"
#include "core/FPassword.h"
#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "journal/FMain.h"
#include "platform/AppLocale.h"
#include "platform/registry/Registry.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

namespace {

// The workbook of `rows` invoices, written once per size.
QString writeWorkbook(const QString &folder, int rows)
{
    const excel::Sheet sheet = importtools::invoiceSheet(rows);
    QList<QVariantList> out;
    for (int r = 0; r < sheet.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < 17; ++c)
            row << sheet.cell(r, c).value;
        out << row;
    }
    const QString path = folder + QStringLiteral("/invoices-%1.xlsx").arg(rows);
    testsupport::writeXlsx(path, {out});
    return path;
}

// One run of the program in a folder of its own: its settings, its data folder (where the
// embedded catalog lives) and its working folder with the scripts. Starts as the program's main
// does; the login dialog is answered with what it offers.
class Office {
public:
    Office()
    {
        if (!m_home.isValid())
            throw std::runtime_error("no temporary folder");
        QDir(m_home.path()).mkpath(QStringLiteral("settings"));
        QDir(m_home.path()).mkpath(QStringLiteral("data"));
    }

    // Starts, imports `workbook` when given (seconds), quits; the catalog stays in the folder.
    double session(const QString &workbook, int rows)
    {
        platform::Registry::setBaseDir(m_home.filePath(QStringLiteral("settings")));
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        const QString previousDir = QDir::currentPath();
        QDir::setCurrent(m_work.path());
        TPasswordDlg::TestAnswer = [this](TPasswordDlg &dialog) {
            // The first start offers the initial password; a later one the same again.
            if (m_password.isEmpty())
                m_password = dialog.edPassword->text();
            else
                dialog.edPassword->setText(m_password);
            return true;
        };
        double seconds = 0;
        {
            auto about = std::make_unique<TAbout>();
            auto mainWindow = std::make_unique<TMain>(*about);
            auto dm2 = std::make_unique<TDM2>(about.get());
            setDM2(dm2.get());
            if (!dm2->Database.Connected())
                throw std::runtime_error("the start did not log in");
            auto dm1 = std::make_unique<TDM1>(*dm2, about.get());
            setDM1(dm1.get());
            setDM4(new TDM4(*dm2, dm1.get(), about.get(), dm1.get()));
            about.reset();
            mainWindow->show();
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            if (!workbook.isEmpty()) {
                ui::FileDialogScript dialogs({workbook});
                // A new catalog has no performer to take: go on without one.
                ui::MessageBoxScript boxes({ui::Answer::No});
                QElapsedTimer timer;
                timer.start();
                mainWindow->MSExcel1->trigger();
                QCoreApplication::processEvents();
                seconds = double(timer.nsecsElapsed()) / 1e9;
                if (boxes.texts().isEmpty()
                    || !boxes.texts().last().contains(QStringLiteral("імпортовано рахунків: %1.").arg(rows)))
                    throw std::runtime_error("not every row was imported: "
                                             + boxes.texts().join(QLatin1Char('\n')).toStdString());
            }
            mainWindow.reset();
            setDM4(nullptr);
            setDM1(nullptr);
            dm1.reset();
            setDM2(nullptr);
            dm2.reset();
        }
        TPasswordDlg::TestAnswer = {};
        QDir::setCurrent(previousDir);
        platform::Registry::setBaseDir(QString());
        return seconds;
    }

private:
    QTemporaryDir m_home;
    testsupport::WorkDir m_work;
    QString m_password;
};

double firstSession(const QString &workbook, int rows)
{
    Office office;
    return office.session(workbook, rows);
}

double laterSession(const QString &workbook, int rows)
{
    Office office;
    office.session(QString(), 0);
    return office.session(workbook, rows);
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavo2"));
    QApplication::setApplicationName(QStringLiteral("tavo2"));
    platform::applyUkrainianLocale();
    const benchruns::Options options = benchruns::parse(argc, argv, {1000, 20000});
    QTemporaryDir files;
    std::map<int, QString> workbooks;
    for (const int rows : options.rows)
        workbooks[rows] = writeWorkbook(files.path(), rows);
    try {
        std::map<int, std::vector<double>> first, later;
        for (int rep = 0; rep < options.reps; ++rep) {
            for (const int rows : options.rows) {
                // Alternate which goes first, so that neither always meets a warmer machine.
                if (rep % 2 == 0) {
                    first[rows].push_back(firstSession(workbooks[rows], rows));
                    later[rows].push_back(laterSession(workbooks[rows], rows));
                } else {
                    later[rows].push_back(laterSession(workbooks[rows], rows));
                    first[rows].push_back(firstSession(workbooks[rows], rows));
                }
                std::printf("rep %d, %d rows: first session %.2f s (%.0f rows/s), later session %.2f s (%.0f rows/s)\n",
                            rep + 1, rows, first[rows].back(), rows / first[rows].back(), later[rows].back(),
                            rows / later[rows].back());
                std::fflush(stdout);
            }
        }
        std::printf("\nmedians of %d:\n", options.reps);
        for (const int rows : options.rows) {
            const double f = benchruns::median(first[rows]), l = benchruns::median(later[rows]);
            std::printf("  %6d rows: first session %.2f s (%.0f rows/s, %.3f ms a row), later session %.2f s "
                        "(%.0f rows/s, %.3f ms a row), later/first rows per second %.2f (target at most 1.5)\n",
                        rows, f, rows / f, 1000 * f / rows, l, rows / l, 1000 * l / rows, f / l);
        }
        if (options.rows.size() > 1) {
            const int small = options.rows.front(), large = options.rows.back();
            const double perRowSmall = benchruns::median(first[small]) / small;
            const double perRowLarge = benchruns::median(first[large]) / large;
            std::printf("  first session, cost of a row at %d against %d: %.2f (target at most 1.3)\n", large, small,
                        perRowLarge / perRowSmall);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
