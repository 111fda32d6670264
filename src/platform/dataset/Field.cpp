/*
 * Reads and writes one column of its owning DataSet. value asks the owner for either the data slot
 * or the calculated slot, and setValue hands the new value back to the owner. The as* accessors
 * convert the raw value, reading null as empty text, 0, false or an invalid date. formatValue and
 * displayText render a value by the display format. setAsString parses typed text (numbers with a
 * comma or dot, dates, times of day) and throws FieldRefusal naming the field's label when the
 * text does not parse. Dates in "dd.MM.yyyy" take a fast path that builds the text directly.
 */
#include "Field.h"

#include <QLocale>

#include <cmath>

#include "dataset/DataSet.h"
#include "dataset/FieldRefusal.h"
#include "dataset/ValueConvert.h"

namespace ds {

namespace {

// A date-time shown as a time of day ("hh:mm"): typed text reads as a time.
bool showsTimeOnly(const QString &format)
{
    // "hh:mm" counts as time only. "dd.MM.yyyy hh:mm" does not, because it contains d, M and y;
    // note that only the h test ignores case.
    return format.contains(QLatin1Char('h'), Qt::CaseInsensitive) && !format.contains(QLatin1Char('d'))
           && !format.contains(QLatin1Char('M')) && !format.contains(QLatin1Char('y'));
}

// "dd.MM.yyyy" of a date whose year has four digits, without reading a format each time (the
// record events show a date for every invoice they number and log); null for any other date.
QString dottedDate(const QDate &date)
{
    // A year outside 1..9999 gives a null string, which tells the caller to fall back to
    // QDate::toString.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return QString();
    char16_t text[10];
    const auto put = [&text](int at, int value, int width) {
        // Digits are written right to left and padded with zeros: day 5 at width 2 gives "05",
        // year 987 at width 4 gives "0987".
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, date.day(), 2);
    text[2] = u'.';
    put(3, date.month(), 2);
    text[5] = u'.';
    put(6, date.year(), 4);
    // QChar is a 16-bit UTF-16 unit like char16_t, so the buffer can be read as ten QChars.
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QString dottedDate(const QDate &date, const QString &format)
{
    const QString fast = dottedDate(date);
    // isNull, not isEmpty, tells a fast-path miss from a result.
    return fast.isNull() ? date.toString(format) : fast;
}

}  // namespace

Field::Field(DataSet &owner, FieldDef def, int index) : m_owner(owner), m_def(std::move(def)), m_index(index) {}

int Field::size() const
{
    // Only String fields report a size. A String with no declared size gives 20 when m_declared is
    // set, and 0 otherwise.
    if (m_def.type != FieldType::String)
        return 0;
    if (m_def.size > 0)
        return m_def.size;
    return m_declared ? 20 : 0;
}

QVariant Field::value() const
{
    // Data fields read the owner's stored value; every other kind reads its calculated value from
    // the same slot index.
    return m_def.kind == FieldKind::Data ? m_owner.dataValue(m_slot) : m_owner.calcValue(m_slot);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (m_def.type) {
    case FieldType::Float: return QLocale().toString(v.toDouble(), 'g', 15);
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight shows as a date alone.
        return dt.time() == QTime(0, 0) ? dottedDate(dt.date(), QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    }
    case FieldType::Date: return dottedDate(v.toDate(), QStringLiteral("dd.MM.yyyy"));
    // Booleans always give "True" or "False", whatever the locale.
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

qlonglong Field::asLargeInt() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (m_def.type == FieldType::Float)
        return qlonglong(std::llround(v.toDouble()));
    if (m_def.type == FieldType::String || m_def.type == FieldType::Memo) {
        bool ok = false;
        // Text that is not a whole number gives 0 rather than an error.
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return v.toLongLong();
}

int Field::asInteger() const
{
    return int(asLargeInt());
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0.0;
    if (m_def.type == FieldType::String || m_def.type == FieldType::Memo) {
        bool ok = false;
        // A comma is read as a decimal point: "3,5" gives 3.5; unreadable text gives 0.0.
        const double d = QString(v.toString()).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? d : 0.0;
    }
    return v.toDouble();
}

QDateTime Field::asDateTime() const
{
    // A value that does not convert comes back null and gives an invalid QDateTime, and so an
    // invalid date from asDate.
    const QVariant v = toFieldType(FieldType::DateTime, value());
    return v.isNull() ? QDateTime() : v.toDateTime();
}

QDate Field::asDate() const
{
    return asDateTime().date();
}

bool Field::asBoolean() const
{
    const QVariant v = toFieldType(FieldType::Boolean, value());
    return !v.isNull() && v.toBool();
}

QVariant Field::oldValue() const
{
    return m_owner.oldValueOf(*this);
}

QString Field::formatValue(const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    const QString &f = m_def.displayFormat;
    switch (m_def.type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        // A format made only of zeros pads with zeros: format "0000" turns 42 into "0042" and -42
        // into "-0042".
        if (!f.isEmpty() && f.count(QLatin1Char('0')) == f.size()) {
            const qlonglong n = v.toLongLong();
            const QString digits = QString::number(n < 0 ? -n : n).rightJustified(f.size(), QLatin1Char('0'));
            return n < 0 ? QLatin1Char('-') + digits : digits;
        }
        return QString::number(v.toLongLong());
    case FieldType::Float: {
        const double d = v.toDouble();
        if (!f.isEmpty()) {
            const int dot = f.indexOf(QLatin1Char('.'));
            // Decimals are counted after the dot: "0.00" gives 2, a format with no dot gives 0.
            const int decimals = dot < 0 ? 0 : int(f.size() - dot - 1);
            const QString intPart = dot < 0 ? f : f.left(dot);
            QString text = QLocale().toString(d, 'f', decimals);
            // Group separators are removed first. Only when the whole-number part of the format
            // has a comma is the number formatted again with DefaultNumberOptions, which keeps
            // digit grouping.
            text.remove(QLocale().groupSeparator());
            if (intPart.contains(QLatin1Char(','))) {  // "#,##0.00": digit groups
                QLocale grouped;
                grouped.setNumberOptions(QLocale::DefaultNumberOptions);
                text = grouped.toString(d, 'f', decimals);
            }
            return text;
        }
        QString text = QLocale().toString(d, 'g', 15);
        text.remove(QLocale().groupSeparator());
        return text;
    }
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // This exact format takes the fast path and shows the date part only, dropping any time.
        if (f == QLatin1String("dd.MM.yyyy"))
            return dottedDate(dt.date(), f);
        if (!f.isEmpty())
            return dt.toString(f);
        return dt.time() == QTime(0, 0) ? dottedDate(dt.date(), QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    }
    case FieldType::Date:
        if (f.isEmpty() || f == QLatin1String("dd.MM.yyyy"))
            return dottedDate(v.toDate(), QStringLiteral("dd.MM.yyyy"));
        return v.toDate().toString(f);
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

QString Field::displayText() const
{
    return formatValue(value());
}

void Field::setValue(const QVariant &value)
{
    m_owner.setFieldValue(*this, value);
}

QString Field::displayLabel() const
{
    if (!m_def.displayLabel.isEmpty())
        return m_def.displayLabel;
    // The label comes from the field's own definition first, then from the owner, and last from
    // the field name.
    const QString given = m_owner.fieldLabel(m_def.name);
    return given.isEmpty() ? m_def.name : given;
}

void Field::setAsString(const QString &text)
{
    // Parsing uses the trimmed text, but refusal messages quote the text as typed.
    const QString t = text.trimmed();
    switch (m_def.type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Float: {
        if (t.isEmpty()) {
            setValue(QVariant());
            return;
        }
        bool ok = false;
        // Spaces are removed and a comma becomes a dot, so "1 234,5" reads as 1234.5; an Integer
        // field stores llround of it, 1235.
        const double d = QString(t).remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok)
            throw FieldRefusal(QStringLiteral("Поле \"%1\": \"%2\" не є числом. Введіть число.").arg(displayLabel(), text),
                                   &m_owner, name());
        setValue(m_def.type == FieldType::Float ? QVariant(d) : QVariant(qlonglong(std::llround(d))));
        return;
    }
    case FieldType::DateTime:
    case FieldType::Date: {
        if (t.isEmpty()) {
            setValue(QVariant());
            return;
        }
        if (m_def.type == FieldType::DateTime && showsTimeOnly(m_def.displayFormat)) {
            QTime time;
            // Formats are tried in order and the first valid parse wins: "9:05" matches "H:mm",
            // "9.05" matches "H.mm".
            for (const char *f : {"H:mm", "H:mm:ss", "H.mm", "H.mm.ss"}) {
                time = QTime::fromString(t, QLatin1String(f));
                if (time.isValid())
                    break;
            }
            if (!time.isValid())
                throw FieldRefusal(QStringLiteral("Поле \"%1\": \"%2\" не є часом. Введіть час у вигляді ГГ:ХХ.").arg(displayLabel(), text),
                                   &m_owner, name());
            // A time of day alone sits on the zero date, as the program's old files keep it;
            // a value that has a date keeps it.
            const QDate day = isNull() ? QDate(1899, 12, 30) : asDate();
            // The time goes onto the date the field already holds; a null field uses the zero date
            // instead.
            setValue(QDateTime(day, time));
            return;
        }
        // Other date text converts through toFieldType, and a null result is taken as unreadable
        // input.
        const QVariant v = toFieldType(m_def.type, t);
        if (v.isNull())
            throw FieldRefusal(QStringLiteral("Поле \"%1\": \"%2\" не є датою. Введіть дату у вигляді ДД.ММ.РРРР.").arg(displayLabel(), text),
                               &m_owner, name());
        setValue(v);
        return;
    }
    default:
        // String and other types get the text untrimmed, as typed.
        setValue(text);
    }
}

}  // namespace ds
