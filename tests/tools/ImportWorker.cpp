// Imports an invoice sheet into an embedded catalog file, for the crash test that kills it.
//   import_worker CATALOG_FILE ROWS
// Prints "started" before the first row and "imported N" at the end.
#include <QApplication>

#include <cstdio>

#include "ImportCatalog.h"
#include "journal/ExcelImport.h"
#include "platform/AppLocale.h"

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    if (argc != 3) {
        std::fprintf(stderr, "usage: import_worker CATALOG_FILE ROWS\n");
        return 2;
    }
    try {
        importtools::ImportCatalog catalog(QString::fromLocal8Bit(argv[1]), QStringLiteral(TAVO_SOURCE_DIR));
        const excel::Sheet sheet = importtools::invoiceSheet(QByteArray(argv[2]).toInt());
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
