#pragma once

#include <QString>

#include "excel/Workbook.h"

namespace excel {

// An Office Open XML workbook (.xlsx): a zip of XML parts, read with libzip and
// QXmlStreamReader. Throws WorkbookError.
Workbook readXlsx(const QString &path);

}  // namespace excel
