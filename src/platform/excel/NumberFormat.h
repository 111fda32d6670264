#pragma once

#include <QString>

#include "excel/Workbook.h"

namespace excel {

// What a cell's number format shows: a date, a time, both, or a plain number. Spreadsheets store
// dates and times as day numbers; only the format tells them apart.
enum class DateKind { None, Date, DateTime, Time };

// A format code such as "dd.mm.yyyy" or "#,##0.00" (its first section decides).
DateKind classifyFormat(const QString &code);
// The formats every workbook has without declaring them (14 to 22, 45 to 47, ...).
DateKind builtInFormat(int id);
// A stored number as the cell it shows: a number, or a date, date-time or time counted from the
// workbook's epoch (1900, with its phantom 29 February, or 1904).
Cell numberCell(double value, DateKind kind, bool date1904);

}  // namespace excel
