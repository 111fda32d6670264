// Runs one of the imports into an embedded catalog file, for the crash test that kills it.
//   import_worker CATALOG_FILE ROWS          an invoice sheet of ROWS rows (the Excel import)
//   import_worker CATALOG_FILE ROWS tavo1    ROWS old agreements (the previous-version import),
//                                            kept in CATALOG_FILE.old for the runs after the first
// Prints "started" before the first row, "posted N" after every tenth invoice it posts and
// "imported N" at the end.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include "ImportCatalog.h"
#include "data/register/RegisterModule.h"
#include "OldAgreements.h"
#include "data/legacy/PreviousVersionTables.h"
#include "journal/ExcelImport.h"
#include "journal/ImportTavo1.h"
#include "platform/AppLocale.h"

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "tavo1") == 0)) {
        std::fprintf(stderr, "usage: import_worker CATALOG_FILE ROWS [tavo1]\n");
        return 2;
    }
    const int rows = QByteArray(argv[2]).toInt();
    try {
        importtools::ImportCatalog catalog(QString::fromLocal8Bit(argv[1]), QStringLiteral(TAVO_SOURCE_DIR));
        ds::DataSet &invoices = *catalog.dm1().QbAgreement;
        invoices.afterPost = [posted = 0, next = invoices.afterPost](ds::DataSet &set) mutable {
            if (next)
                next(set);
            if (++posted % 10 == 0) {
                std::printf("posted %d\n", posted);
                std::fflush(stdout);
            }
        };
        if (argc == 4) {
            // Writing the old tables takes far longer than importing them: done once, and put in
            // place whole, so that a kill while writing leaves no half-written folder behind.
            const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral(".old");
            if (!QFileInfo::exists(folder)) {
                QTemporaryDir written(folder + QStringLiteral("-XXXXXX"));
                testsupport::writeOldAgreements(written.path(), rows);
                if (!QDir().rename(written.path(), folder)) {
                    std::fprintf(stderr, "cannot rename %s\n", qPrintable(written.path()));
                    return 1;
                }
                written.setAutoRemove(false);
            }
            TDM3 dm3;
            TImportTavo1 import(catalog.dm1(), dm3);
            std::printf("started\n");
            std::fflush(stdout);
            const TImportTavo1::Summary summary = import.Run(folder, nullptr);
            std::printf("imported %d\n", summary.imported);
            if (!summary.skipped.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(summary.skipped.join(QLatin1Char('\n'))));
            return summary.skipped.isEmpty() ? 0 : 1;
        }
        const excel::Sheet sheet = importtools::invoiceSheet(rows);
        std::printf("started\n");
        std::fflush(stdout);
        const ExcelImport::Result result = ExcelImport(catalog.dm1()).importSheet(sheet);
        std::printf("imported %d\n", result.imported);
        if (!result.stoppedAt.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(result.stoppedAt));
        if (!result.lost.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(result.lostBecause));
        return result.stoppedAt.isEmpty() && result.lost.isEmpty() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
