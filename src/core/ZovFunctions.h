#pragma once

// Free-standing text routines of the register: dates and sums in Ukrainian words, tolerant reading
// of numbers typed by users or imported, Roman numerals, splitting, incrementing invoice and
// document numbers, registry strings. They keep no state.
//
// "Trim" here removes blanks and control characters (code 32 and below) at both ends, as the
// program always has; a non-breaking space is not trimmed. Digits are the ASCII digits 0-9.

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

#include "core/ZovTypes.h"
#include "platform/registry/Registry.h"

// The conversion error of these routines; its message is meant for the user's error box.
// Thrown by:
//  - TxtToFloat when what is left of the text is no number (a lone separator, a minus with a
//    separator and no digit) or is too large for a double;
//  - TxtToInt (and so TxtAfterColonToInt, WordsToDate, IncFormattedNumber) when the number is
//    outside the range of int;
//  - WordsToDate when the text names a day its month does not have (31 лютого 2009);
//  - IncNumberString for an empty text, or a trailing digit run above the range of int;
//  - RoundValue for a value that holds no number (including a null variant);
//  - SumWrite for an amount that, rounded to kopecks, is negative or one thousand million or
//    more, and for an amount that is not a finite number.
struct EConvertError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Day, month word and year, e.g. "5 березня 2009 року". Empty for a null date and for the zero
// date 30.12.1899.
QString DateWrite(const QDate &date);

// The amount in words with hryvnias (and kopecks when showKopecks is set), first letter upper-case,
// ending with a blank. The amount is rounded to whole kopecks (halves to even) before it is
// written, so 12.999 is thirteen hryvnias. Range: 0 to below one thousand million.
QString SumWrite(bool showKopecks, double amount);

// The digits of the text (and a leading minus) as an integer; everything else is dropped, so
// "12,5" gives 125. A text without digits gives 0.
int TxtToInt(const QString &text);

// Blanks and control characters (code 32 and below) off both ends, as the program's texts have
// always been trimmed; a non-breaking space stays.
QString TrimText(const QString &text);

// A number typed loosely: "," and "." both separate the decimals, other characters are dropped,
// anything after a second separator is ignored ("12.5.2009" gives 12.5). A text with nothing of
// that left gives defaultValue; a lone minus gives 0.
double TxtToFloat(const QString &text, double defaultValue);

// The digits of the text and a leading minus; "0" when nothing is left.
QString DigitsOnly(const QString &text);

// Puts a backslash before every double quote; "-" for an empty or blank result. For display
// only: it must never be used to put a value into SQL (values are always bound parameters).
QString EscapeQuotes(const QString &text);

// The trimmed pieces of the trimmed text between separators; with the blank as separator, runs
// of blanks count as one. An empty text gives no pieces.
TTextArray SplitText(const QString &text, QChar separator);

// The whole part of the value plus its fraction rounded to `decimals` places (halves to even).
// With asText the result is a QString in the default locale's general format, without group
// separators, padded with zeros to `decimals` places ("12,50"); otherwise a double.
QVariant RoundValue(const QVariant &value, int decimals, bool asText);

// TxtToInt of what follows the first ":" (of the whole text when there is none).
int TxtAfterColonToInt(const QString &text);

// A date written as day, month word and year ("12 березня 2009 року"). Today's date when the text
// has fewer than three words, the day is not 1 to 31, no month word is recognised or the year is
// not 1900 to 2099. Throws EConvertError when the day does not exist in that month.
QDate WordsToDate(const QString &text);
// As WordsToDate, but nothing (instead of today) for a text that names no date, so that an
// import can tell an unreadable date from today's.
std::optional<QDate> ReadWordsDate(const QString &text);

// Roman numerals I to XX (upper-case only); the first word of the text counts. 0 otherwise.
int RomanToInt(const QString &text);

// 1 to 20 as a Roman numeral; an empty text otherwise.
QString IntToRoman(int value);

// The trailing run of digits plus one, its width kept with leading zeros ("00123" gives "00124",
// "99" gives "100"); a text without trailing digits loses its last two characters and gets "01".
QString IncNumberString(const QString &text);

// Increments part `partIndex` (from 1) of a number made of parts joined by `separator`, puts the
// month of `dateText` (or the whole text when it has no ".") in part 2 and `code` in part 3:
// "12/00/00", '/', "15.03.2009", 1, "07" gives "13/03/07". Empty date text or code leave their
// part alone.
QString IncFormattedNumber(const QString &text, QChar separator, const QString &dateText,
                           int partIndex, const QString &code);

// The value's text; an empty text when the key exists without that value; defaultValue only when
// the key does not exist (or the registry cannot be read).
QString RegReadString(RegistryRoot root, const QString &keyPath, const QString &valueName,
                      const QString &defaultValue);

// A setting of the program: the stored text, an empty one included (a value the user cleared
// stays cleared); defaultValue whenever the value itself is missing, whether or not its key
// exists. Unlike RegReadString, a key created by any other write (the version stored at exit)
// does not blank every setting that was never saved.
QString ReadSetting(RegistryRoot root, const QString &keyPath, const QString &valueName,
                    const QString &defaultValue);

// Writes the value, creating the key when missing; false when nothing could be written.
bool RegWriteString(RegistryRoot root, const QString &keyPath, const QString &valueName,
                    const QString &value);

#include "core/ZovDeclension.h"
