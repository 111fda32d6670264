#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace report {

// Formats as the templates write them (the patterns the program's users know),
// with the program's locale: decimal comma, its group separator, dates with full stops.
//
// Numbers: "0" a digit always shown, "#" a digit shown when significant, "." the decimal
// separator, "," (anywhere before ".") groups of thousands, texts in quotes and other characters
// before and after the digits as they stand; up to three sections "positive;negative;zero".
QString formatFloat(const QString &format, double value);

// Dates: d dd (day), m mm (month; minutes right after an hour), yy yyyy, h hh (hour), n nn
// (minutes), s ss (seconds), "/" the date separator, ":" the time separator, texts in quotes.
QString formatDateTime(const QString &format, const QDateTime &value);

// The text of a value without a format: numbers with a decimal comma and up to 15 significant
// digits, dates as dd.MM.yyyy (with H:mm:ss when the time is not midnight), True/False, an empty
// text for null.
QString valueToText(const QVariant &value);

// A value through a display format: numbers with formatFloat, dates with formatDateTime, other
// values as valueToText gives them; an empty format gives valueToText.
QString formatValue(const QVariant &value, const QString &format);

}  // namespace report
