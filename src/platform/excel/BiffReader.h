#pragma once

#include <QByteArray>
#include <QString>

#include "excel/Workbook.h"

namespace excel {

// The cell values of a BIFF8 (Excel 97 to 2003) or BIFF5 (Excel 5 and 95) workbook stream, read
// record by record: shared and inline strings, numbers, RK numbers, booleans, errors, cached
// formula results, date formats, the sheet on top. Chart and macro sheets are left out. Every
// read is checked against the stream's end. Throws WorkbookError naming `fileName` when the
// stream is of another BIFF version or its records run past its end.
Workbook readBiff(const QByteArray &stream, const QString &fileName);

}  // namespace excel
