#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace testsupport {

// Writes an .xlsx workbook with libxlsxwriter: one worksheet per list of rows. A QString cell is
// text, a number is a number, a QDate a date shown as dd.mm.yyyy, a QDateTime a date and time,
// a bool a boolean; an invalid QVariant leaves the cell empty. `activeSheet` is the sheet on top.
void writeXlsx(const QString &path, const QList<QList<QVariantList>> &sheets, int activeSheet = 0);

}  // namespace testsupport
