#pragma once

#include <QByteArray>
#include <QString>

#include "excel/Workbook.h"

namespace excel {

// The cell values of a BIFF8 workbook stream (Excel 97 to 2003), read record by record: shared
// and inline strings, numbers, RK numbers, booleans, errors, cached formula results, date
// formats, the sheet on top. Chart and macro sheets are left out. Throws WorkbookError naming
// `fileName` when the stream is not BIFF8 or its records run past its end.
Workbook readBiff8(const QByteArray &stream, const QString &fileName);

}  // namespace excel
