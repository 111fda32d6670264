#pragma once

#include <QString>

#include "excel/Workbook.h"

namespace excel {

// A BIFF workbook (.xls): Excel 97 to 2003 (BIFF8) through our own record reader, older
// versions through freexl. Throws WorkbookError.
Workbook readXls(const QString &path);
// Any BIFF version through freexl, which leaves formula cells empty (to compare the readers).
Workbook readXlsFreexl(const QString &path);

}  // namespace excel
