// Excel 5 to 2003 workbooks (compound file and BIFF records): refused with a message or read,
// never read out of bounds.
#include "FuzzFile.h"
#include "excel/Workbook.h"
#include "excel/WorkbookError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        excel::Workbook::open(fuzz::file(data, size, QStringLiteral("Book.xls")));
    } catch (const excel::WorkbookError &) {
    }
    return 0;
}
