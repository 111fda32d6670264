/*
 * Converts field values between the forms a database hands over, the field's own Qt type, and an
 * eight-byte packed form for fixed-size types. toFieldType turns any incoming QVariant into the
 * field's type, or into a typed null when it can't be read. encodeFixed packs integers, doubles,
 * booleans and dates into a uint64, with a date or moment stored as Julian day × 86400000 plus
 * milliseconds of the day, and decodeFixed unpacks it again. encodeFixedText reads the plain UTF-8
 * text forms directly and passes anything else to encodeFixed as a QString. Date text goes through
 * parseIsoParts and a shared table of month starts, and text that is not ISO goes to the dialect's
 * readMoment.
 */
#include "ValueConvert.h"
#include "db/dialect/SqlDialect.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <vector>

namespace ds {

// Gives the enumerator's own name, or an empty text for a value outside the listed enumerators.
QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return QStringLiteral("String");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::AutoInc: return QStringLiteral("AutoInc");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Date: return QStringLiteral("Date");
    case FieldType::Boolean: return QStringLiteral("Boolean");
    case FieldType::Blob: return QStringLiteral("Blob");
    }
    return {};
}

// String and Memo share QString, and Integer and AutoInc share LongLong, so a null made from this
// type matches what toFieldType returns for that field.
QMetaType metaTypeOf(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::Memo: return QMetaType(QMetaType::QString);
    case FieldType::Integer:
    case FieldType::AutoInc: return QMetaType(QMetaType::LongLong);
    case FieldType::Float: return QMetaType(QMetaType::Double);
    case FieldType::DateTime: return QMetaType(QMetaType::QDateTime);
    case FieldType::Date: return QMetaType(QMetaType::QDate);
    case FieldType::Boolean: return QMetaType(QMetaType::Bool);
    case FieldType::Blob: return QMetaType(QMetaType::QByteArray);
    }
    // An invalid QMetaType for a value outside the listed enumerators.
    return {};
}

namespace {

// One character of a text as a UTF-16 unit, for texts read as UTF-16 and as UTF-8 bytes alike
// (the forms parsed here are ASCII).
inline char16_t unitAt(QStringView s, qsizetype i)
{
    return s[i].unicode();
}
inline char16_t unitAt(QByteArrayView s, qsizetype i)
{
    // The cast through unsigned char puts bytes of 0x80 and above at 128–255, so they fail the
    // digit and separator tests like any other non-digit.
    return char16_t(static_cast<unsigned char>(s[i]));
}

// Checked and counted here rather than through QDate/QTime: a register reads a date or two
// per row, and the calendar object behind QDate was a tenth of reading it.
// Day number of the proleptic Gregorian calendar, as QDate::toJulianDay counts it.
qint64 julianDayOf(qint64 y, int mo, int d)
{
    // a is 1 for January and February and 0 otherwise, so the year is counted from March and a
    // leap day falls at its end. Traced for 2000-01-01: a=1, yy=6799, mm=10, giving 1 + 306 +
    // 2481635 + 1699 − 67 + 16 − 32045 = 2451545.
    const int a = (14 - mo) / 12;
    const qint64 yy = y + 4800 - a;
    const int mm = mo + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Hours, minutes and seconds are checked only from above. The parsers hand over digit values, and
// milliseconds from at most three digits.
bool isoDayAndTime(int y, int mo, int d, int h, int mi, int sec, int ms, qint64 &julianDay, int &msecs)
{
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || sec > 59)
        return false;
    // The first day of each month of the years a register holds, worked out once: the calendar
    // sums were half of reading a moment.
    constexpr int kFirstYear = 1900, kYears = 250;
    // 3001 first days, January 1900 through January 2150. The last entry gives December 2149 its
    // length. It is built on first use and shared by every later call.
    static const std::vector<qint64> monthStarts = [] {
        std::vector<qint64> starts;
        starts.reserve(kYears * 12 + 1);
        for (int i = 0; i <= kYears * 12; ++i)
            starts.push_back(julianDayOf(kFirstYear + i / 12, i % 12 + 1, 1));
        return starts;
    }();
    if (y >= kFirstYear && y < kFirstYear + kYears) {
        // Index of the month in the table; for example, 2024-02 gives 124 × 12 + 1 = 1489.
        const std::size_t month = std::size_t(y - kFirstYear) * 12 + std::size_t(mo - 1);
        // The month's length is the gap to the next month's start, so 2024-02-29 passes and
        // 2024-02-30 is refused.
        if (d > monthStarts[month + 1] - monthStarts[month])
            return false;
        julianDay = monthStarts[month] + d - 1;
        // For example, 13:45:30 gives ((13 × 60 + 45) × 60 + 30) × 1000 = 49530000.
        msecs = ((h * 60 + mi) * 60 + sec) * 1000 + ms;
        return true;
    }
    // Years outside the table use the Gregorian leap rule, so 2000 is a leap year and 2100 is not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kMonthDays[mo - 1] + (mo == 2 && leap ? 1 : 0))
        return false;
    julianDay = julianDayOf(y, mo, d);
    msecs = ((h * 60 + mi) * 60 + sec) * 1000 + ms;
    return true;
}

// The embedded engine's own spelling, "yyyy-MM-dd HH:mm:ss" or the date alone, read at its
// fixed places: a register holds a dozen moments a row, and the general reading below, a
// character at a time with its bounds checked, was the largest part of the layer's own work.
bool parseIsoFixed(QByteArrayView s, qint64 &julianDay, int &msecs)
{
    // Only reached with a size of 10 or 19, which is what lets the fixed places be read without
    // bounds checks.
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    unsigned bad = 0;   // gathered without a branch a digit
    // Unsigned subtraction turns a byte below '0' into a huge value, so one "> 9" test catches
    // bytes on both sides of the digits.
    const auto two = [p, &bad](int i) {
        const unsigned hi = p[i] - unsigned('0'), lo = p[i + 1] - unsigned('0');
        bad |= unsigned(hi > 9) | unsigned(lo > 9);
        return int(hi * 10 + lo);
    };
    if (p[4] != '-' || p[7] != '-')
        return false;
    // The year is two two-digit halves: "2024" gives 20 × 100 + 24.
    const int y = two(0) * 100 + two(2), mo = two(5), d = two(8);
    int h = 0, mi = 0, sec = 0;
    // A 10-byte text is a date alone and keeps midnight.
    if (s.size() == 19) {
        if ((p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':')
            return false;
        h = two(11);
        mi = two(14);
        sec = two(17);
    }
    // bad is tested first, so numbers built from non-digits never reach the calendar checks.
    return bad == 0 && isoDayAndTime(y, mo, d, h, mi, sec, 0, julianDay, msecs);
}

// "yyyy-MM-dd[ HH:mm[:ss[.zzz]]]" (also with "T"), the form engines store; false for anything else.
template <class Text>
bool parseIsoParts(Text s, qint64 &julianDay, int &msecs)
{
    // Only UTF-8 byte views of the two fixed lengths take the fixed path. QString text and any
    // other length use the checked reading below.
    if constexpr (std::is_same_v<Text, QByteArrayView>) {
        if (s.size() == 19 || s.size() == 10)
            return parseIsoFixed(s, julianDay, msecs);
    }
    // Bounds-checked here, unlike the fixed path, because the text may be shorter than the form it
    // claims to be.
    auto digits = [&s](int from, int count, int &value) {
        if (from + count > s.size())
            return false;
        value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t ch = unitAt(s, i);
            if (ch < u'0' || ch > u'9')
                return false;
            value = value * 10 + (ch - u'0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (s.size() < 10 || unitAt(s, 4) != u'-' || unitAt(s, 7) != u'-' || !digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d))
        return false;
    if (s.size() > 10) {
        // A time needs at least "HH:mm" (16 units); the seconds and the fraction are optional.
        if ((unitAt(s, 10) != u' ' && unitAt(s, 10) != u'T') || s.size() < 16 || unitAt(s, 13) != u':' || !digits(11, 2, h) || !digits(14, 2, mi))
            return false;
        if (s.size() > 16) {
            if (s.size() < 19 || unitAt(s, 16) != u':' || !digits(17, 2, sec))
                return false;
            if (s.size() > 19) {
                if (unitAt(s, 19) != u'.')
                    return false;
                int frac = 0, n = 0;
                // At most three fraction digits count. Further digits are checked by the next loop
                // but dropped, not rounded, so ".123456" gives 123 ms.
                for (int i = 20; i < s.size() && n < 3; ++i, ++n) {
                    const char16_t ch = unitAt(s, i);
                    if (ch < u'0' || ch > u'9')
                        return false;
                    frac = frac * 10 + (ch - u'0');
                }
                for (int i = 20 + n; i < s.size(); ++i)
                    if (unitAt(s, i) < u'0' || unitAt(s, i) > u'9')
                        return false;
                // A short fraction is scaled up to milliseconds: ".5" has n=1 and becomes 500.
                while (n++ < 3)
                    frac *= 10;
                ms = frac;
            }
        }
    }
    return isoDayAndTime(y, mo, d, h, mi, sec, ms, julianDay, msecs);
}

bool parseIsoFast(QStringView s, QDateTime &out)
{
    qint64 day;
    int ms;
    if (!parseIsoParts(s, day, ms))
        return false;
    // Built as local time from the wall-clock day and time of the text.
    out = QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(ms));
    return true;
}

// The ISO reading is tried first; readMoment handles the spellings it refuses.
QDateTime parseDateTime(const QString &text)
{
    QDateTime fast;
    if (parseIsoFast(text, fast))
        return fast;
    // The embedded engine's comparison of moments reads them the same way.
    return db::SqlDialect::readMoment(text);
}

QDateTime asDateTime(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        QDateTime dt = value.toDateTime();
        // Made again only when it carries a zone: working out the local offset of a date and
        // time was the dearest part of setting a field to the current time.
        if (dt.timeSpec() == Qt::LocalTime)
            return dt;
        // Rebuilt from its date and time as local time, keeping the wall-clock reading and
        // dropping the zone.
        return QDateTime(dt.date(), dt.time());
    }
    // A date alone becomes midnight of that day.
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QString:
    case QMetaType::QByteArray: return parseDateTime(value.toString());
    // Any other type gives an invalid QDateTime, which callers treat as unreadable.
    default: return {};
    }
}

bool asBool(const QVariant &value, bool &ok)
{
    // ok is cleared only by a text outside the listed words or by a value toLongLong can't read.
    ok = true;
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::QString: {
        // Trimmed and lower-cased, so " TRUE " reads as true.
        const QString s = value.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("f") || s == QLatin1String("0"))
            return false;
        ok = false;
        return false;
    }
    // Numbers and anything else toLongLong reads: every nonzero value is true, so 2 gives true.
    default: return value.toLongLong(&ok) != 0;
    }
}

}  // namespace

QVariant toFieldType(FieldType t, const QVariant &value)
{
    // An invalid value and a null value both become a null of the field's own type.
    if (!value.isValid() || value.isNull())
        return QVariant(metaTypeOf(t));
    bool ok = true;
    switch (t) {
    case FieldType::String:
    case FieldType::Memo:
        if (value.metaType().id() == QMetaType::QString)
            return value;
        if (value.metaType().id() == QMetaType::QDateTime || value.metaType().id() == QMetaType::QDate) {
            const QDateTime dt = asDateTime(value);
            // A moment at exactly midnight is written as the date alone, for example "05.03.2024".
            return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                            : dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        }
        return value.toString();
    case FieldType::Integer:
    case FieldType::AutoInc: {
        if (value.metaType().id() == QMetaType::Double) {
            const double d = value.toDouble();
            // llround rounds halves away from zero: 2.5 gives 3 and −2.5 gives −3. NaN and
            // infinities become null.
            return std::isfinite(d) ? QVariant(qlonglong(std::llround(d))) : QVariant(metaTypeOf(t));
        }
        if (value.metaType().id() == QMetaType::Bool)
            return qlonglong(value.toBool() ? 1 : 0);
        qlonglong v = value.toLongLong(&ok);
        if (!ok) {
            // A decimal comma is read as a point: "3,7" fails toLongLong, becomes "3.7", and
            // rounds to 4.
            const double d = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            v = ok ? qlonglong(std::llround(d)) : 0;
        }
        return ok ? QVariant(v) : QVariant(metaTypeOf(t));
    }
    case FieldType::Float: {
        double v = value.toDouble(&ok);
        if (!ok && value.metaType().id() == QMetaType::QString)
            v = value.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? QVariant(v) : QVariant(metaTypeOf(t));
    }
    case FieldType::DateTime: {
        const QDateTime dt = asDateTime(value);
        return dt.isValid() ? QVariant(dt) : QVariant(metaTypeOf(t));
    }
    case FieldType::Date: {
        const QDateTime dt = asDateTime(value);
        // Only the date part is kept; a time of day in the value is dropped.
        return dt.isValid() ? QVariant(dt.date()) : QVariant(metaTypeOf(t));
    }
    case FieldType::Boolean: {
        const bool b = asBool(value, ok);
        return ok ? QVariant(b) : QVariant(metaTypeOf(t));
    }
    case FieldType::Blob:
        return value.toByteArray();
    }
    return value;
}

bool encodeFixed(FieldType t, const QVariant &value, std::uint64_t &raw)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::AutoInc: {
        // Plain integer types skip the full conversion.
        if (value.metaType().id() == QMetaType::LongLong || value.metaType().id() == QMetaType::Int) {
            // A negative number is kept as its two's-complement bits; decodeFixed casts them back
            // to signed.
            raw = std::uint64_t(value.toLongLong());
            return true;
        }
        const QVariant v = toFieldType(t, value);
        if (v.isNull())
            return false;
        raw = std::uint64_t(v.toLongLong());
        return true;
    }
    case FieldType::Float: {
        double d;
        if (value.metaType().id() == QMetaType::Double) {
            d = value.toDouble();
        } else {
            const QVariant v = toFieldType(t, value);
            if (v.isNull())
                return false;
            d = v.toDouble();
        }
        // The double's own eight bytes are copied as they are, so the value comes back exactly.
        std::memcpy(&raw, &d, 8);
        return true;
    }
    case FieldType::DateTime:
    case FieldType::Date: {
        // Texts as the embedded engine stores them go straight to day and time: building a
        // local QDateTime for each cell would cost more than the rest of reading the row.
        if (value.metaType().id() == QMetaType::QString) {
            qint64 day;
            int ms;
            // Text that is not ISO falls through to asDateTime below, which passes it on to
            // readMoment.
            if (parseIsoParts(value.toString(), day, ms)) {
                // For example, 2000-01-01 12:00 packs to 2451545 × 86400000 + 43200000 =
                // 211813531200000.
                raw = std::uint64_t(day * 86400000LL + ms);
                return true;
            }
        } else if (value.metaType().id() == QMetaType::QDateTime) {
            // The wall-clock time as the engine handed it over, whatever zone it is labelled
            // with; no local-time conversion per cell.
            const QDateTime dt = value.toDateTime();
            if (!dt.isValid())
                return false;
            raw = std::uint64_t(dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay());
            return true;
        } else if (value.metaType().id() == QMetaType::QDate) {
            const QDate d = value.toDate();
            if (!d.isValid())
                return false;
            // A date alone packs as midnight of its day.
            raw = std::uint64_t(d.toJulianDay() * 86400000LL);
            return true;
        }
        // Byte arrays and text that is not ISO arrive here.
        const QDateTime dt = asDateTime(value);
        if (!dt.isValid())
            return false;
        // Julian day and time of day: wall-clock, free of time zones and daylight saving.
        const qint64 packed = dt.date().toJulianDay() * 86400000LL + dt.time().msecsSinceStartOfDay();
        raw = std::uint64_t(packed);
        return true;
    }
    case FieldType::Boolean: {
        bool ok;
        const bool b = asBool(value, ok);
        if (!ok)
            return false;
        raw = b ? 1 : 0;
        return true;
    }
    // String, Memo and Blob have no eight-byte form.
    default: return false;
    }
}

bool encodeFixedText(FieldType t, QByteArrayView utf8, std::uint64_t &raw)
{
    switch (t) {
    case FieldType::DateTime:
    case FieldType::Date: {
        qint64 day;
        int ms;
        if (parseIsoParts(utf8, day, ms)) {
            raw = std::uint64_t(day * 86400000LL + ms);
            return true;
        }
        break;
    }
    case FieldType::Integer:
    case FieldType::AutoInc: {
        qlonglong v = 0;
        // from_chars takes a leading '-' but not '+' or spaces, and the whole text must be used.
        // An overflow sets ec, so such text goes to the slower reading.
        const auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), v);
        if (ec == std::errc() && end == utf8.data() + utf8.size() && !utf8.isEmpty()) {
            raw = std::uint64_t(v);
            return true;
        }
        break;
    }
    case FieldType::Float: {
        double d = 0;
        // The double reading uses '.' only and takes exponents such as "1e3"; a comma leaves end
        // short and falls back.
        const auto [end, ec] = std::from_chars(utf8.data(), utf8.data() + utf8.size(), d);
        if (ec == std::errc() && end == utf8.data() + utf8.size() && !utf8.isEmpty()) {
            std::memcpy(&raw, &d, 8);
            return true;
        }
        break;
    }
    case FieldType::Boolean:
        // Only the one-byte forms are read here; "true" and "false" go through asBool.
        if (utf8.size() == 1 && (utf8[0] == 't' || utf8[0] == '1')) {
            raw = 1;
            return true;
        }
        if (utf8.size() == 1 && (utf8[0] == 'f' || utf8[0] == '0')) {
            raw = 0;
            return true;
        }
        break;
    default:
        break;
    }
    // Anything less plain reads as the text it is.
    return encodeFixed(t, QString::fromUtf8(utf8), raw);
}

QVariant decodeFixed(FieldType t, std::uint64_t raw)
{
    switch (t) {
    case FieldType::Integer:
    // The bits are read back as signed, which undoes the cast in encodeFixed.
    case FieldType::AutoInc: return qlonglong(raw);
    case FieldType::Float: {
        double d;
        std::memcpy(&d, &raw, 8);
        return d;
    }
    case FieldType::DateTime:
    case FieldType::Date: {
        const qint64 packed = qint64(raw);
        qint64 day = packed / 86400000LL;
        // C++ division truncates toward zero, so a negative packed value gives a negative
        // remainder. For −1 the result is day 0 and ms −1, which the step below turns into day −1
        // and ms 86399999.
        qint64 ms = packed % 86400000LL;
        if (ms < 0) {
            ms += 86400000LL;
            --day;
        }
        const QDate date = QDate::fromJulianDay(day);
        // A Date field gives only the day; any time part in the packed value is dropped.
        if (t == FieldType::Date)
            return date;
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
    }
    case FieldType::Boolean: return raw != 0;
    // No eight-byte form exists for the other types, so they decode to an invalid QVariant.
    default: return {};
    }
}

FieldType fieldTypeFor(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    // Signed, unsigned and character types all map to Integer.
    case QMetaType::UChar: return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float: return FieldType::Float;
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QByteArray: return FieldType::Blob;
    // Every other Qt type is held as text.
    default: return FieldType::String;
    }
}

// The order of the tests decides overlapping names: "DATETIME" and "TIMESTAMP" give DateTime and
// only exactly "DATE" gives Date. "BIGINT" gives Integer, "VARCHAR(30)" gives String, and
// "DECIMAL(10,2)" gives Float.
FieldType fieldTypeForDeclared(const QString &declaredType)
{
    const QString t = declaredType.trimmed().toUpper();
    // A column declared with no type at all is held as Blob.
    if (t.isEmpty())
        return FieldType::Blob;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return t == QLatin1String("DATE") ? FieldType::Date : FieldType::DateTime;
    if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT"))
        return FieldType::Boolean;
    if (t.contains(QLatin1String("INT")))
        return FieldType::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return FieldType::String;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))
        || t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("DEC")) || t.contains(QLatin1String("MONEY")))
        return FieldType::Float;
    // Reached by names such as "BLOB" that match none of the words above.
    return FieldType::Blob;
}

}  // namespace ds
