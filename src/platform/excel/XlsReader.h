#pragma once

#include <QString>

#include "excel/Workbook.h"

namespace excel {

// A BIFF workbook (.xls) of Excel 5 to 2003 through our own record reader. Throws WorkbookError.
Workbook readXls(const QString &path);
// The same through freexl, which leaves formula cells empty, only for the tests that compare the
// readers on known files: freexl reads out of bounds on damaged workbooks, so no file from
// outside may reach it.
Workbook readXlsFreexl(const QString &path);

}  // namespace excel
