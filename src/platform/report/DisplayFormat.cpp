/*
 * Turns report values into display text, with or without a format pattern. formatValue chooses the
 * route: numbers go to formatFloat, dates to formatDateTime, and everything else, including any
 * value with an empty format, to valueToText. formatFloat splits the pattern into positive,
 * negative and zero sections and picks one by the value rounded to the first section's decimals.
 * formatSection then counts the section's digit placeholders and builds the digits with the
 * current QLocale's separators. formatDateTime reads the pattern in runs of one letter and tracks
 * whether the last field was an hour, so that "m" after "h" means minutes.
 */
#include "DisplayFormat.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace report {

namespace {

// Only these integer and floating types count as numbers; a string holding digits does not, and
// bool has its own case in valueToText.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Splits at ";" outside quotes.
QStringList sections(const QString &format)
{
    QStringList out;
    QString current;
    QChar quote;
    // Quote characters stay in the section so that formatSection still sees them as quotes. A ";"
    // inside quotes does not split: "0.00;'a;b'0" gives "0.00" and "'a;b'0". An unclosed quote
    // runs to the end.
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

QString groupDigits(const QString &digits)
{
    const QString sep = QLocale().groupSeparator();
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes before each digit that leaves a multiple of three digits, counting
        // itself: for "1234567" it goes before index 1 (six left) and index 4 (three left), giving
        // 1 234 567 with the locale's separator.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

QString formatSection(const QString &section, double absValue, bool negative)
{
    QString prefix, suffix;
    int intZeros = 0, decZeros = 0, decHashes = 0;
    bool thousands = false, seenDigit = false, afterPoint = false, hasPoint = false;
    QChar quote;
    // Literal text before the first placeholder goes to the prefix and the rest to the suffix;
    // quoted text is copied without its quotes. Only the first "." is the decimal point. A ","
    // before it turns on grouping and is dropped, while a later "," is literal.
    for (QChar c : section) {
        QString &literal = seenDigit ? suffix : prefix;
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                literal += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            if (afterPoint)
                (c == QLatin1Char('0') ? decZeros : decHashes)++;
            else if (c == QLatin1Char('0'))
                ++intZeros;
        } else if (c == QLatin1Char('.') && !afterPoint) {
            afterPoint = hasPoint = true;
            // The point counts as a digit so that text after it, as in "0.'x'", goes to the
            // suffix.
            seenDigit = true;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            thousands = true;
        } else {
            literal += c;
        }
    }
    if (!seenDigit)
        return (negative ? QStringLiteral("-") : QString()) + prefix + suffix;
    const int decimals = hasPoint ? decZeros + decHashes : 0;
    // QString::number rounds to zeros plus hashes decimals with a "." separator, hence the split
    // on "." here and the locale's point added back below.
    QString digits = QString::number(absValue, 'f', decimals);
    QString intPart = digits, fracPart;
    const int dot = int(digits.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        intPart = digits.left(dot);
        fracPart = digits.mid(dot + 1);
    }
    // Trailing zeros are cut down to the count of "0" placeholders: "0.0#" with 2.5 gives "2.50"
    // and then "2.5", and with 2.567 it gives "2.57".
    while (fracPart.size() > decZeros && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // Without integer zeros a lone zero is dropped: "#.##" with 0.5 prints the decimal point
    // followed by 5.
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    // Pads to the number of integer zeros: "000" with 7 gives "007".
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    if (thousands)
        intPart = groupDigits(intPart);
    QString number = intPart;
    if (!fracPart.isEmpty())
        number += QLocale().decimalPoint() + fracPart;
    return (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

// The number of decimals the section shows at most.
int sectionDecimals(const QString &section)
{
    const int dot = int(section.indexOf(QLatin1Char('.')));
    if (dot < 0)
        return 0;
    int n = 0;
    for (int i = dot + 1; i < section.size(); ++i)
        if (section[i] == QLatin1Char('0') || section[i] == QLatin1Char('#'))
            ++n;
    return n;
}

}  // namespace

QString formatFloat(const QString &format, double value)
{
    // An empty format, NaN or infinity is printed as valueToText prints a double.
    if (format.isEmpty() || !std::isfinite(value))
        return valueToText(value);
    const QStringList parts = sections(format);
    // Whether the value counts as zero is decided after rounding to the first section's decimals:
    // "0.00;;'none'" with 0.004 picks the zero section.
    const double rounded = QString::number(std::abs(value), 'f', sectionDecimals(parts.first())).toDouble();
    if (rounded == 0 && parts.size() >= 3 && !parts[2].isEmpty())
        return formatSection(parts[2], 0, false);
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty())
        return formatSection(parts[1], -value, false);
    // No minus sign when the value rounds to zero, so -0.001 with "0.00" prints 0.00.
    return formatSection(parts.first(), std::abs(value), value < 0 && rounded != 0);
}

QString formatDateTime(const QString &format, const QDateTime &value)
{
    // An invalid date gives an empty text.
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool lastWasHour = false;
    const int n = int(format.size());
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        // Quoted text is copied without its quotes; an unclosed quote copies the rest and ends the
        // loop.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && format[j] != c)
                out += format[j++];
            i = j + 1;
            continue;
        }
        const QChar lower = c.toLower();
        // A run is a stretch of the same letter in either case, so "dd" has run 2 and "yyyy" has
        // run 4.
        int run = 1;
        while (i + run < n && format[i + run].toLower() == lower)
            ++run;
        auto num = [&out, run](int v, int width) {
            // Padding applies only to runs of two or more, and it is always to the field's width,
            // so "ddd" pads to two like "dd".
            out += QString::number(v).rightJustified(run >= 2 ? width : 1, QLatin1Char('0'));
        };
        switch (lower.unicode()) {
        case 'd': num(d.day(), 2); lastWasHour = false; break;
        case 'm':
            // The hour flag survives punctuation (see the default case), so "hh:mm" prints minutes
            // while "dd.mm" prints the month.
            if (lastWasHour)
                num(t.minute(), 2);
            else
                num(d.month(), 2);
            lastWasHour = false;
            break;
        case 'y':
            // "y" and "yy" give the last two digits (2009 gives 09); longer runs give four digits.
            if (run <= 2)
                out += QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'));
            else
                out += QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            lastWasHour = false;
            break;
        case 'h': num(t.hour(), 2); lastWasHour = true; break;
        case 'n': num(t.minute(), 2); lastWasHour = false; break;
        case 's': num(t.second(), 2); lastWasHour = false; break;
        case '/': out += QString(QLatin1Char('.')).repeated(run); break;
        default:
            // separators keep "hh:mm" reading minutes
            out += QString(c).repeated(run);
            // A letter or digit outside the known fields ends the hour context; punctuation keeps
            // it.
            if (c.isLetterOrNumber())
                lastWasHour = false;
            break;
        }
        i += run;
    }
    return out;
}

QString valueToText(const QVariant &value)
{
    // Invalid and null values both give an empty text.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        // Up to 15 significant digits with the locale's decimal point; 'g' can switch to exponent
        // form. Group separators are removed, so 1234.5 keeps no thousands mark.
        QString text = QLocale().toString(value.toDouble(), 'g', 15);
        text.remove(QLocale().groupSeparator());
        return text;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Midnight prints the date alone; any other time is appended with an unpadded hour.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QVariantList: {
        QStringList items;
        // List elements are formatted recursively and joined by a comma with no space.
        for (const QVariant &v : value.toList())
            items << valueToText(v);
        return items.join(QLatin1Char(','));
    }
    default:
        // Integer types reach this branch, since Double and Float were handled above, and print as
        // whole numbers.
        if (isNumeric(value))
            return QString::number(value.toLongLong());
        return value.toString();
    }
}

QString formatValue(const QVariant &value, const QString &format)
{
    if (format.isEmpty() || !value.isValid() || value.isNull())
        return valueToText(value);
    if (isNumeric(value))
        return formatFloat(format, value.toDouble());
    // A QDate is turned into a QDateTime at midnight for formatDateTime. Strings, bools and other
    // values ignore the format.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return formatDateTime(format, value.toDateTime());
    return valueToText(value);
}

}  // namespace report
