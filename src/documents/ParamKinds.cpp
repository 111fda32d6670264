/*
 * Converts a parameter's stored number to and from the text the estimate's editor shows, chosen by
 * kind code. Show formats a value, Read parses typed text back and gives nothing rather than a
 * changed number, and FixedChoices lists preset entries. Read builds on layered helpers:
 * plainNumber normalises the separator, wholeNumber adds an integer check, and afterColon takes
 * the N of a scale.
 */
#include "documents/ParamKinds.h"

#include <cmath>

#include "core/ZovFunctions.h"
#include "platform/AppLocale.h"

namespace paramkinds {

namespace {

QString number(double v)
{
    return platform::numberText(v);
}

// A typed number with "," or "." as the decimal separator; nothing when anything else is typed.
std::optional<double> plainNumber(const QString &text)
{
    // The comma becomes a point and spaces go, so "1 234,5" reads as 1234.5.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t.remove(QLatin1Char(' '));
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that converts to a non-finite number is refused like text that does not convert.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<double> wholeNumber(const QString &text)
{
    const std::optional<double> v = plainNumber(text);
    // "2.5" gives nothing; "3,0" gives 3.
    if (!v || *v != std::trunc(*v))
        return std::nullopt;
    return v;
}

// "1:2000" or "2000": the N of a scale, a positive whole number.
std::optional<double> afterColon(const QString &text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    // With no colon the whole text is read, so "2000" and "1:2000" both give 2000.
    const std::optional<double> v = wholeNumber(colon < 0 ? text : text.mid(colon + 1));
    // Zero and negative scales are refused.
    if (!v || *v <= 0)
        return std::nullopt;
    return v;
}

}  // namespace

double Round4(double x)
{
    return std::nearbyint(x * 10000.0) / 10000.0;   // the default rounding mode: halves to even
}

QString Show(int kind, double value)
{
    switch (kind) {
    case 2:
        // Only exactly 1 shows "так"; every other value shows "ні".
        return value == 1 ? QStringLiteral("так") : QStringLiteral("ні");
    case 4:
        return IntToRoman(int(std::nearbyint(value)));
    case 6: {
        const int r = int(std::nearbyint(value));
        // Values outside 1 to 4, such as 5, fall back to a plain number instead of a numeral.
        if (r >= 1 && r <= 4)
            return IntToRoman(r);
        return number(value);
    }
    case 7:
        // Shows 2000 as "1:2000", which Read for kind 7 turns back into 2000.
        return QStringLiteral("1:") + number(value);
    case 8:
    case 9:
    case 10:
    case 13:
        return number(Round4(value));
    default:
        return number(value);
    }
}

std::optional<double> Read(int kind, const QString &text)
{
    switch (kind) {
    case 0:
    case 3:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        return plainNumber(text);
    case 1:
    case 14:
    case 15:
        return wholeNumber(text);
    case 2: {
        const QString t = text.trimmed().toLower();
        if (t == QStringLiteral("так"))
            return 1.0;
        if (t == QStringLiteral("ні"))
            return 0.0;
        return std::nullopt;
    }
    case 4:
    case 6: {
        const int v = RomanToInt(text.trimmed());
        // A result of 0 from RomanToInt counts as unreadable; kind 6 also refuses "V" and above.
        if (v == 0 || (kind == 6 && v > 4))
            return std::nullopt;
        return double(v);
    }
    case 5:
    case 7:
        return afterColon(text);
    default:
        return std::nullopt;
    }
}

QStringList FixedChoices(int kind)
{
    switch (kind) {
    case 2:
        return {QStringLiteral("так"), QStringLiteral("ні")};
    case 5:
        return {QStringLiteral("1:500"),   QStringLiteral("1:1000"),  QStringLiteral("1:2000"),  QStringLiteral("1:5000"),
                QStringLiteral("1:10000"), QStringLiteral("1:25000"), QStringLiteral("1:50000"), QStringLiteral("1:100000"),
                QStringLiteral("1:200000"), QStringLiteral("1:300000")};
    case 6:
        return {QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV")};
    case 7:
        return {QStringLiteral("1:1000"), QStringLiteral("1:2000"), QStringLiteral("1:3000"), QStringLiteral("1:4000")};
    default:
        return {};
    }
}

}  // namespace paramkinds
