/*
 * Converts between numbers, dates and the word and text forms used on printed documents: sums in
 * hryvnias written in words, dates in words and back, lenient reading of numbers, Roman numerals,
 * and stepping document numbers. Reading starts with TrimText, which cuts blanks and control
 * characters at both ends; TxtToInt keeps only digits and a leading minus and hands them to
 * TxtToFloat. Every failure throws EConvertError through conversionError. SumWrite builds its text
 * triad by triad with writeTriad, whose returned remainder picks the noun form in pluralWord. The
 * registry helpers are thin wrappers over platform::Registry.
 */
#include "core/ZovFunctions.h"

#include <QLocale>

#include <array>
#include <optional>
#include <climits>
#include <cmath>

#include "platform/AppLocale.h"

namespace {

// Only ASCII 0 to 9 count, so digits of other scripts are dropped like any other letter.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// An exact .5 goes to the even neighbour, e.g. 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2; any
// other value rounds to the nearest as std::round does.
double roundHalfEven(double x)
{
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return std::round(x);
}

// Every parse or range failure in this unit leaves through here, so callers get either a full
// result or an EConvertError carrying the message.
[[noreturn]] void conversionError(const QString &message)
{
    throw EConvertError(message.toStdString());
}

// Digits, and a minus only as the first kept character.
QString keepDigitsAndLeadingMinus(const QString &text)
{
    // A minus after anything already kept is dropped, e.g. "-12-3" gives "-123" and "a-5" gives
    // "-5".
    QString kept;
    for (const QChar c : text) {
        if (isDigit(c))
            kept += c;
        else if (c == QLatin1Char('-') && kept.isEmpty())
            kept += c;
    }
    return kept;
}

const QString &hundredsWord(int digit)
{
    // Indexed by the hundreds digit; index 0 is empty so a value below 100 writes nothing here.
    // Each word ends with a blank, so the pieces join without separators.
    static const std::array<QString, 10> words = {
        QString(),
        QStringLiteral("сто "),
        QStringLiteral("двісті "),
        QStringLiteral("триста "),
        QStringLiteral("чотириста "),
        QStringLiteral("п`ятьсот "),
        QStringLiteral("шістьсот "),
        QStringLiteral("сімсот "),
        QStringLiteral("вісімсот "),
        QStringLiteral("дев`ятьсот "),
    };
    return words.at(digit);
}

const QString &tensWord(int digit)
{
    // Indices 0 and 1 are empty: writeTriad calls this only for 20 and above, because 10 to 19 are
    // single words in unitWord.
    static const std::array<QString, 10> words = {
        QString(),
        QString(),
        QStringLiteral("двадцять "),
        QStringLiteral("тридцять "),
        QStringLiteral("сорок "),
        QStringLiteral("п`ятдесят "),
        QStringLiteral("шістдесят "),
        QStringLiteral("сімдесят "),
        QStringLiteral("вісімдесят "),
        QStringLiteral("дев`яносто "),
    };
    return words.at(digit);
}

const QString &unitWord(int value, bool feminine)
{
    // Covers 0 to 19 so the teens come out whole; 0 writes nothing.
    static const std::array<QString, 20> words = {
        QString(),
        QStringLiteral("один "),
        QStringLiteral("два "),
        QStringLiteral("три "),
        QStringLiteral("чотири "),
        QStringLiteral("п`ять "),
        QStringLiteral("шість "),
        QStringLiteral("сім "),
        QStringLiteral("вісім "),
        QStringLiteral("дев`ять "),
        QStringLiteral("десять "),
        QStringLiteral("одиннадцять "),
        QStringLiteral("дванадцять "),
        QStringLiteral("тринадцять "),
        QStringLiteral("чотирнадцять "),
        QStringLiteral("п`ятнадцять "),
        QStringLiteral("шістнадцять "),
        QStringLiteral("сімнадцять "),
        QStringLiteral("вісімнадцять "),
        QStringLiteral("дев`ятнадцять "),
    };
    static const QString one = QStringLiteral("одна ");
    static const QString two = QStringLiteral("дві ");
    // Feminine nouns (тисяча, гривня) take the feminine forms of one and two, e.g. 21 thousand
    // writes "двадцять одна тисяча".
    if (feminine && value == 1)
        return one;
    if (feminine && value == 2)
        return two;
    return words.at(value);
}

// Writes 1 to 999 and returns the value its noun agrees with (0 to 19).
int writeTriad(QString &out, int value, bool feminine)
{
    // E.g. 312 writes "триста ", then the remainder 12 stays below 20, gives "дванадцять " and is
    // returned, so pluralWord picks the "many" form.
    out += hundredsWord(value / 100);
    int rest = value % 100;
    // Below 20 the remainder is kept whole so teens agree as "many": 11 returns 11, not 1.
    if (rest >= 20) {
        out += tensWord(rest / 10);
        rest %= 10;
    }
    out += unitWord(rest, feminine);
    return rest;
}

// Only 1 and 2 to 4 have their own forms; 0 and 5 to 19 take the "many" form, so callers pass the
// last digit for values of 20 and up.
const QString &pluralWord(int value, const QString &one, const QString &few, const QString &many)
{
    if (value == 1)
        return one;
    if (value >= 2 && value <= 4)
        return few;
    return many;
}

// Month names in the genitive, as they follow a day number; index 0 is January.
const std::array<QString, 12> &monthWords()
{
    // January starts with the Latin "c" (U+0063), as the program's printed dates always have.
    static const std::array<QString, 12> words = {
        QStringLiteral("c\u0456чня"),
        QStringLiteral("лютого"),
        QStringLiteral("березня"),
        QStringLiteral("квітня"),
        QStringLiteral("травня"),
        QStringLiteral("червня"),
        QStringLiteral("липня"),
        QStringLiteral("серпня"),
        QStringLiteral("вересня"),
        QStringLiteral("жовтня"),
        QStringLiteral("листопада"),
        QStringLiteral("грудня"),
    };
    return words;
}

const std::array<QString, 20> &romanNumerals()
{
    // Index i holds the numeral of i + 1, so only 1 to 20 can be written or read.
    static const std::array<QString, 20> numerals = {
        QStringLiteral("I"),    QStringLiteral("II"),    QStringLiteral("III"),
        QStringLiteral("IV"),   QStringLiteral("V"),     QStringLiteral("VI"),
        QStringLiteral("VII"),  QStringLiteral("VIII"),  QStringLiteral("IX"),
        QStringLiteral("X"),    QStringLiteral("XI"),    QStringLiteral("XII"),
        QStringLiteral("XIII"), QStringLiteral("XIV"),   QStringLiteral("XV"),
        QStringLiteral("XVI"),  QStringLiteral("XVII"),  QStringLiteral("XVIII"),
        QStringLiteral("XIX"),  QStringLiteral("XX"),
    };
    return numerals;
}

}  // namespace

// The day has no leading zero and the year is padded to four digits, so year 987 prints as 0987.
QString DateWrite(const QDate &date)
{
    // An invalid date, or the one fixed date compared here, prints as empty text.
    if (!date.isValid() || date == QDate(1899, 12, 30))
        return QString();
    return QString::number(date.day()) + QLatin1Char(' ') + monthWords().at(date.month() - 1)
           + QLatin1Char(' ') + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))
           + QStringLiteral(" року");
}

QString SumWrite(bool showKopecks, double amount)
{
    // NaN and infinities are refused before any cast to an integer.
    if (!std::isfinite(amount))
        conversionError(QStringLiteral("Сума не є числом"));
    // Rounded to kopecks before it is split, so that 12.999 carries into the hryvnias instead of
    // giving "100 копійок".
    const double whole = std::trunc(amount);
    // Only the fraction is rounded, e.g. 3.125 gives whole 3 and fraction 12.5 kopecks, which
    // half-even makes 12, so 312 kopecks in all.
    const double totalKopecks = whole * 100.0 + roundHalfEven((amount - whole) * 100.0);
    // 1e11 kopecks is a billion hryvnias, beyond the millions the words reach; negative sums are
    // refused too.
    if (totalKopecks < 0.0 || totalKopecks >= 1e11)
        conversionError(QStringLiteral("Сума %1 поза межами, які можна написати словами")
                            .arg(QLocale().toString(amount, 'f', 2)));
    const auto total = static_cast<qint64>(totalKopecks);
    // Below 1e11 kopecks the hryvnias stay under a billion, so they fit in int and millions stay
    // within 999 for writeTriad.
    const int hryvnias = static_cast<int>(total / 100);
    const int kopecks = static_cast<int>(total % 100);

    QString out;
    // Millions take masculine numerals, thousands and hryvnias feminine ones.
    const int millions = hryvnias / 1000000;
    if (millions != 0) {
        const int last = writeTriad(out, millions, false);
        out += pluralWord(last, QStringLiteral("мільйон "), QStringLiteral("мільйона "),
                          QStringLiteral("мільйонів "));
    }
    const int thousands = hryvnias / 1000 % 1000;
    if (thousands != 0) {
        const int last = writeTriad(out, thousands, true);
        out += pluralWord(last, QStringLiteral("тисяча "), QStringLiteral("тисячі "),
                          QStringLiteral("тисяч "));
    }
    // Zero hryvnias reads "нуль гривень"; a whole number of thousands such as 5000 skips the last
    // triad and ends in "гривень" as well.
    if (hryvnias == 0)
        out += QStringLiteral("нуль ");
    const int rest = hryvnias % 1000;
    if (rest > 0) {
        const int last = writeTriad(out, rest, true);
        out += pluralWord(last, QStringLiteral("гривня "), QStringLiteral("гривні "),
                          QStringLiteral("гривень "));
    } else {
        out += QStringLiteral("гривень ");
    }

    if (showKopecks) {
        // Kopecks are always two digits, e.g. 5 gives "05 копійок".
        out += QStringLiteral("%1 ").arg(kopecks, 2, 10, QLatin1Char('0'));
        // Teens are passed whole and agree as "many"; from 20 only the last digit counts, so 21
        // gives "копійка" and 23 "копійки".
        out += pluralWord(kopecks >= 20 ? kopecks % 10 : kopecks, QStringLiteral("копійка "),
                          QStringLiteral("копійки "), QStringLiteral("копійок "));
    }
    // The text is never empty here because a hryvnia noun was always written; its trailing blank
    // is kept.
    out[0] = out[0].toUpper();
    return out;
}

// Separators are dropped with every other non-digit, so "1 250" gives 1250.
int TxtToInt(const QString &text)
{
    QString trimmed = TrimText(text);
    // An empty or blank text counts as 0.
    if (trimmed.isEmpty())
        trimmed = QStringLiteral("0");
    const QString kept = keepDigitsAndLeadingMinus(trimmed);
    if (kept == QLatin1String("-"))
        return 0;
    // The digits go through TxtToFloat so that texts too long for int still parse and can be
    // range-checked below.
    const double value = roundHalfEven(TxtToFloat(kept, 0.0));
    if (value < double(INT_MIN) || value > double(INT_MAX))
        conversionError(QStringLiteral("'%1' — число поза межами допустимих значень").arg(kept));
    return static_cast<int>(value);
}

// E.g. "1 234,5 грн" keeps "1234.5", "1,,5" gives "1.5" and "1.2.3" stops at "1.2".
double TxtToFloat(const QString &text, double defaultValue)
{
    const QString trimmed = TrimText(text);
    // '.' stands for either separator; runs of separators collapse to one, and the text ends
    // before the second separator.
    QString kept;
    bool hadSeparator = false;
    for (const QChar c : trimmed) {
        if (isDigit(c)) {
            kept += c;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (kept.endsWith(QLatin1Char('.')))
                continue;
            if (hadSeparator)
                break;
            hadSeparator = true;
            kept += QLatin1Char('.');
        } else if (c == QLatin1Char('-') && kept.isEmpty()) {
            kept += c;
        }
    }
    // Text with nothing numeric yields the caller's default, not zero.
    if (kept.isEmpty())
        return defaultValue;
    if (kept == QLatin1String("-"))
        return 0.0;
    bool ok = false;
    // Parsed in the C locale because '.' is the only separator left; a text that kept only "."
    // fails here and throws.
    const double value = QLocale::c().toDouble(kept, &ok);
    if (!ok || !std::isfinite(value))
        conversionError(QStringLiteral("'%1' не є правильним числом")
                            .arg(QString(kept).replace(QLatin1Char('.'), QLocale().decimalPoint())));
    // Adding 0.0 turns a negative zero, as from "-0", into +0.
    return value + 0.0;
}

QString DigitsOnly(const QString &text)
{
    // No value is formed: "-00" stays "-00", and text with no digit or minus gives "0".
    const QString kept = keepDigitsAndLeadingMinus(TrimText(text));
    return kept.isEmpty() ? QStringLiteral("0") : kept;
}

QString EscapeQuotes(const QString &text)
{
    // Display only. Never use this to put a value into SQL: values are always bound parameters.
    QString out = text;
    // Each double quote gets a backslash before it; nothing else changes.
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    // A blank result shows as "-" so an empty value is still visible.
    if (TrimText(out).isEmpty())
        return QStringLiteral("-");
    return out;
}

// Parts are trimmed and empty ones are kept: "a,,b" gives "a", "" and "b", while with a blank
// separator "a  b" gives just "a" and "b". A blank text gives no parts.
TTextArray SplitText(const QString &text, QChar separator)
{
    TTextArray result;
    const QString whole = TrimText(text);
    if (whole.isEmpty())
        return result;
    // One pass: after each separator the blanks (and control characters) that TrimText would
    // drop are skipped, a separator among them included when it is one itself.
    const qsizetype n = whole.size();
    qsizetype start = 0;
    for (;;) {
        const qsizetype pos = whole.indexOf(separator, start);
        if (pos < 0) {
            // The tail needs no trim: whole is trimmed at its end and the loop skipped its leading
            // blanks.
            result.Items.append(whole.mid(start));
            return result;
        }
        result.Items.append(TrimText(QStringView(whole).mid(start, pos - start).toString()));
        start = pos + 1;
        while (start < n && whole[start].unicode() <= 0x20)
            ++start;
    }
}

// Only the fraction is rounded half-even, e.g. 0.125 at 2 decimals gives 12.5, then 12, so 0.12.
QVariant RoundValue(const QVariant &value, int decimals, bool asText)
{
    bool ok = false;
    const double v = value.toDouble(&ok);
    // A null or non-numeric value throws rather than rounding 0.
    if (value.isNull() || !ok)
        conversionError(QStringLiteral("'%1' не є числом").arg(value.toString()));
    const double scale = std::pow(10.0, decimals);
    const double whole = std::trunc(v);
    // The + 0.0 clears a negative zero, e.g. -0.001 at 2 decimals gives 0.
    const double rounded = whole + roundHalfEven((v - whole) * scale) / scale + 0.0;
    if (!asText)
        return rounded;

    QString out = platform::numberText(rounded);
    const QLocale locale;
    if (decimals > 0) {
        const QString point = locale.decimalPoint();
        const qsizetype at = out.indexOf(point);
        // If the number text is "3" and decimals is 2, the point and "00" are appended; a text
        // with more digits than asked is left as it is.
        if (at < 0) {
            out += point + QString(decimals, QLatin1Char('0'));
        } else {
            const qsizetype have = out.size() - at - point.size();
            if (have < decimals)
                out += QString(decimals - have, QLatin1Char('0'));
        }
    }
    return out;
}

int TxtAfterColonToInt(const QString &text)
{
    // Only the text after the first colon is read, e.g. "Рахунок: 15" gives 15; without a colon
    // the whole text is read.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return TxtToInt(colon >= 0 ? text.mid(colon + 1) : text);
}

QDate WordsToDate(const QString &text)
{
    // Text that is not a date in words gives today, but an impossible day such as 31 in a 30-day
    // month still throws from ReadWordsDate.
    const std::optional<QDate> date = ReadWordsDate(text);
    return date ? *date : QDate::currentDate();
}

// Reads day, month word and year from the first three words; further words are ignored and the
// month matches on its first three lower-case letters.
std::optional<QDate> ReadWordsDate(const QString &text)
{
    static const std::array<QString, 12> monthStarts = {
        QStringLiteral("січ"), QStringLiteral("лют"), QStringLiteral("бер"),
        QStringLiteral("кві"), QStringLiteral("тра"), QStringLiteral("чер"),
        QStringLiteral("лип"), QStringLiteral("сер"), QStringLiteral("вер"),
        QStringLiteral("жов"), QStringLiteral("лис"), QStringLiteral("гру"),
    };
    const TTextArray words = SplitText(text, QLatin1Char(' '));
    if (words.Items.size() < 3)
        return std::nullopt;
    // TxtToInt keeps only the digits, so "5-го" reads as day 5.
    const int day = TxtToInt(words.Items.at(0));
    const int year = TxtToInt(words.Items.at(2));
    const QString monthWord = TrimText(words.Items.at(1).toLower());
    int month = 0;
    for (int i = 0; i < 12 && month == 0; ++i)
        if (monthWord.startsWith(monthStarts.at(i)))
            month = i + 1;
    // Out-of-range parts mean no date, but day 31 in a 30-day month passes here and throws below.
    if (day < 1 || day > 31 || month == 0 || year < 1900 || year > 2099)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        conversionError(QStringLiteral("'%1.%2.%3' не є правильною датою")
                            .arg(day, 2, 10, QLatin1Char('0'))
                            .arg(month, 2, 10, QLatin1Char('0'))
                            .arg(year));
    return date;
}

int RomanToInt(const QString &text)
{
    // Only the first word counts and must match exactly in upper case: "XII ст." gives 12, "xii"
    // gives 0.
    QString numeral = TrimText(text);
    const qsizetype blank = numeral.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        numeral.truncate(blank);
    const auto &numerals = romanNumerals();
    for (int i = 0; i < 20; ++i)
        if (numerals.at(i) == numeral)
            return i + 1;
    return 0;
}

QString IntToRoman(int value)
{
    // Outside 1 to 20 the text is empty.
    if (value < 1 || value > 20)
        return QString();
    return romanNumerals().at(value - 1);
}

// The trailing digits grow by one at their old width: "А-009" gives "А-010", and "99" gives "100".
QString IncNumberString(const QString &text)
{
    if (text.isEmpty())
        conversionError(QStringLiteral("'' не є правильним цілим числом"));
    qsizetype start = text.size();
    while (start > 0 && isDigit(text[start - 1]))
        --start;
    // Without trailing digits the last two characters become "01", e.g. "АБВ" gives "А01".
    if (start == text.size())
        return text.left(qMax<qsizetype>(0, text.size() - 2)) + QStringLiteral("01");

    const QString run = text.mid(start);
    qsizetype firstSignificant = 0;
    // Leading zeros are skipped but one digit is always left, so "000" gives "0" and then "001".
    while (firstSignificant < run.size() - 1 && run[firstSignificant] == QLatin1Char('0'))
        ++firstSignificant;
    const QString digits = run.mid(firstSignificant);
    // More than ten digits cannot fit int, so they are pushed past INT_MAX to raise the range
    // error.
    const qint64 value = digits.size() <= 10 ? digits.toLongLong() : qint64(INT_MAX) + 1;
    if (value > INT_MAX)
        conversionError(QStringLiteral("'%1' — число поза межами допустимих значень").arg(run));
    const QString next = QString::number(value + 1);
    const qsizetype zeros = qMax<qsizetype>(0, run.size() - next.size());
    return text.left(start) + QString(zeros, QLatin1Char('0')) + next;
}

// E.g. "15/02/X" with separator '/', partIndex 1, a dateText shaped "dd.mm.yyyy" and a code gives
// "16/mm/code".
QString IncFormattedNumber(const QString &text, QChar separator, const QString &dateText,
                           int partIndex, const QString &code)
{
    QStringList parts = text.split(separator);
    // A trailing separator gives an empty last part, which is dropped and so not written back.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (partIndex >= 1 && parts.size() >= partIndex)
        parts[partIndex - 1] = QString::number(qint64(TxtToInt(parts.at(partIndex - 1))) + 1);
    if (!dateText.isEmpty() && parts.size() >= 2) {
        const qsizetype dot = dateText.indexOf(QLatin1Char('.'));
        // The two characters after the first dot are used; without a dot the whole dateText is.
        parts[1] = dot >= 0 ? dateText.mid(dot + 1, 2) : dateText;
    }
    if (!code.isEmpty() && parts.size() >= 3)
        parts[2] = code;
    return parts.join(separator);
}

QString RegReadString(RegistryRoot root, const QString &keyPath, const QString &valueName,
                      const QString &defaultValue)
{
    QString value;
    // The default comes back only when the read itself fails.
    if (!platform::Registry::readString(root, keyPath, valueName, &value))
        return defaultValue;
    return value;
}

QString ReadSetting(RegistryRoot root, const QString &keyPath, const QString &valueName,
                    const QString &defaultValue)
{
    QString value;
    bool found = false;
    // Unlike RegReadString, a read that succeeds but reports the value as not found also yields
    // the default.
    if (!platform::Registry::readString(root, keyPath, valueName, &value, &found) || !found)
        return defaultValue;
    return value;
}

bool RegWriteString(RegistryRoot root, const QString &keyPath, const QString &valueName,
                    const QString &value)
{
    return platform::Registry::writeString(root, keyPath, valueName, value);
}

// Characters with codes 0x00 to 0x20 are cut from both ends, control characters included; other
// Unicode blanks such as U+00A0 stay.
QString TrimText(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}
