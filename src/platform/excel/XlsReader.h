#pragma once

#include <QString>

#include "excel/Workbook.h"

namespace excel {

// A BIFF workbook (.xls) through freexl. Throws WorkbookError.
Workbook readXls(const QString &path);

}  // namespace excel
