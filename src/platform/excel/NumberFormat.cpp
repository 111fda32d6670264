#include "excel/NumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace excel {

DateKind classifyFormat(const QString &code)
{
    QString plain;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;   // the next character is shown as it is
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            const QString inner = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            // [h], [mm], [ss]: elapsed time; colours, locales and conditions show nothing.
            if (!inner.isEmpty() && (inner.at(0) == QLatin1Char('h') || inner.at(0) == QLatin1Char('m')
                                     || inner.at(0) == QLatin1Char('s')))
                plain += inner;
            i = end < 0 ? code.size() : end;
        } else if (c == QLatin1Char(';')) {
            break;   // the first section decides
        } else {
            plain += c.toLower();
        }
    }
    const bool date = plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d'));
    const bool time = plain.contains(QLatin1Char('h')) || plain.contains(QLatin1Char('s'));
    if (date)
        return time ? DateKind::DateTime : DateKind::Date;
    if (time)
        return DateKind::Time;
    return plain.contains(QLatin1Char('m')) ? DateKind::Date : DateKind::None;
}

DateKind builtInFormat(int id)
{
    if ((id >= 14 && id <= 17) || id == 27 || id == 30 || id == 31 || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    if (id == 22)
        return DateKind::DateTime;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
        return DateKind::Time;
    return DateKind::None;
}

Cell numberCell(double value, DateKind kind, bool date1904)
{
    // A day number no date stands for (before 1 January 0001, after 31 December 9999, or no
    // number at all) stays the number it is.
    if (kind == DateKind::None || !(value >= -693594.0 && value < 2958466.0))
        return {CellType::Number, value};
    // The 1900 system counts a 29 February 1900 that never was; day numbers before it are one
    // day off.
    const QDate base = date1904 ? QDate(1904, 1, 1) : (value < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const double days = std::floor(value);
    const int seconds = int(std::llround((value - days) * 86400.0));
    const QDateTime dt = QDateTime(base.addDays(qint64(days)), QTime(0, 0)).addSecs(seconds);
    if (kind == DateKind::Time)
        return {CellType::Time, dt.time()};
    if (kind == DateKind::DateTime || seconds != 0)
        return {CellType::DateTime, dt};
    return {CellType::Date, dt.date()};
}

}  // namespace excel
