// Office Open XML workbooks (zip, XML parts, sparse rows): refused with a message or read,
// never read out of bounds.
#include "FuzzFile.h"
#include "excel/Workbook.h"
#include "excel/WorkbookError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        excel::Workbook::open(fuzz::file(data, size, QStringLiteral("Book.xlsx")));
    } catch (const excel::WorkbookError &) {
    }
    return 0;
}
