// Runs one of the imports into an embedded catalog file, for the crash test that kills it.
//   import_worker CATALOG_FILE ROWS          an invoice sheet of ROWS rows (the Excel import)
//   import_worker CATALOG_FILE ROWS tavo1    ROWS old agreements (the previous-version import)
// Prints "started" before the first row and "imported N" at the end.
#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include "ImportCatalog.h"
#include "OldAgreements.h"
#include "data/Data3.h"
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
        if (argc == 4) {
            QTemporaryDir folder;
            testsupport::writeOldAgreements(folder.path(), rows);
            TDM3 dm3;
            TImportTavo1 import(catalog.dm1(), dm3);
            std::printf("started\n");
            std::fflush(stdout);
            const TImportTavo1::Summary summary = import.Run(folder.path(), nullptr);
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
        return result.stoppedAt.isEmpty() ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
