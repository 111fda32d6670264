/*
 * Checks the helpers in core/ZovFunctions.h. They spell dates and money amounts in Ukrainian
 * words, read numbers loosely from typed text, round values and convert Roman numerals. They also
 * step document numbers and read and write strings in a registry that platform::Registry keeps in
 * files. init points the registry at a temporary directory before each run, and cleanup deletes
 * both root files and resets the base dir, so no registry row sees a value left by another. Each
 * failing case lives in its own *_data and slot pair and must throw EConvertError.
 */
#include <QDate>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <limits>

#include "TestRegistry.h"
#include "core/ZovFunctions.h"

// m_registryDir lives as long as the test object and lends its path to the registry in every init;
// QTemporaryDir deletes it when the object is destroyed.
class ZovFunctionsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_registryDir;

private Q_SLOTS:
    // QTest calls this before each run of a test function, once per data row for data-driven
    // tests.
    void init()
    {
        // If the temporary directory could not be made the run fails here, before the registry is
        // pointed at it.
        QVERIFY(m_registryDir.isValid());
        platform::Registry::setBaseDir(m_registryDir.path());
    }

    void cleanup()
    {
        // Each root is stored in a file of its own, so both are deleted to start the next run
        // empty.
        QFile::remove(platform::Registry::filePath(HKEY_LOCAL_MACHINE));
        QFile::remove(platform::Registry::filePath(HKEY_CURRENT_USER));
        // Resets the base dir set in init and in regWriteStringFails.
        platform::Registry::setBaseDir(QString());
    }

    // Rows of a date and the exact wording expected from DateWrite.
    void dateWrite_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        // The day has no leading zero, the month is in the genitive, and "року" follows the year.
        QTest::newRow("5 March 2009") << QDate(2009, 3, 5) << QStringLiteral("5 березня 2009 року");
        // January's first letter is the Latin c.
        QTest::newRow("January") << QDate(2010, 1, 15)
                                 << QStringLiteral("15 ") + QChar(0x63) + QStringLiteral("ічня 2010 року");
        // A leap day is spelled like any other date.
        QTest::newRow("February") << QDate(2008, 2, 29) << QStringLiteral("29 лютого 2008 року");
        QTest::newRow("November") << QDate(1999, 11, 1) << QStringLiteral("1 листопада 1999 року");
        QTest::newRow("December") << QDate(2024, 12, 31) << QStringLiteral("31 грудня 2024 року");
        // 1899-12-30 counts as the zero date and, like a null QDate, gives an empty string.
        QTest::newRow("zero date") << QDate(1899, 12, 30) << QString();
        QTest::newRow("null date") << QDate() << QString();
    }

    void dateWrite()
    {
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        QCOMPARE(DateWrite(date), expected);
    }

    // Rows of an amount with the expected text including kopecks and without them; both texts
    // start with a capital and end in a blank.
    void sumWrite_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("withKopecks");
        QTest::addColumn<QString>("withoutKopecks");
        // Zero is spelled out, and the kopecks always take two digits.
        QTest::newRow("0") << 0.0 << QStringLiteral("Нуль гривень 00 копійок ")
                           << QStringLiteral("Нуль гривень ");
        // The hryvnia is feminine, so the number word is "Одна", and the noun is singular.
        QTest::newRow("1") << 1.0 << QStringLiteral("Одна гривня 00 копійок ")
                           << QStringLiteral("Одна гривня ");
        // Two to four take "Дві" and the "гривні" form.
        QTest::newRow("2") << 2.0 << QStringLiteral("Дві гривні 00 копійок ")
                           << QStringLiteral("Дві гривні ");
        QTest::newRow("5") << 5.0 << QStringLiteral("П`ять гривень 00 копійок ")
                           << QStringLiteral("П`ять гривень ");
        QTest::newRow("11") << 11.0 << QStringLiteral("Одиннадцять гривень 00 копійок ")
                            << QStringLiteral("Одиннадцять гривень ");
        // In a compound number only the last word agrees with the noun: 21 ends in "одна гривня".
        QTest::newRow("21") << 21.0 << QStringLiteral("Двадцять одна гривня 00 копійок ")
                            << QStringLiteral("Двадцять одна гривня ");
        // 21.01 keeps "01" and puts the kopeck word in the singular, agreeing with the last digit
        // 1.
        QTest::newRow("21.01") << 21.01 << QStringLiteral("Двадцять одна гривня 01 копійка ")
                               << QStringLiteral("Двадцять одна гривня ");
        QTest::newRow("101") << 101.0 << QStringLiteral("Сто одна гривня 00 копійок ")
                             << QStringLiteral("Сто одна гривня ");
        // The thousand is feminine too: "Одна тисяча", and the hryvnia word then takes the
        // "гривень" form.
        QTest::newRow("1 000") << 1000.0 << QStringLiteral("Одна тисяча гривень 00 копійок ")
                               << QStringLiteral("Одна тисяча гривень ");
        QTest::newRow("2 000") << 2000.0 << QStringLiteral("Дві тисячі гривень 00 копійок ")
                               << QStringLiteral("Дві тисячі гривень ");
        QTest::newRow("5 000") << 5000.0 << QStringLiteral("П`ять тисяч гривень 00 копійок ")
                               << QStringLiteral("П`ять тисяч гривень ");
        QTest::newRow("11 000") << 11000.0 << QStringLiteral("Одиннадцять тисяч гривень 00 копійок ")
                                << QStringLiteral("Одиннадцять тисяч гривень ");
        QTest::newRow("1234.56")
            << 1234.56 << QStringLiteral("Одна тисяча двісті тридцять чотири гривні 56 копійок ")
            << QStringLiteral("Одна тисяча двісті тридцять чотири гривні ");
        // The million is masculine, "Один мільйон", while the trailing 1 is still "одна гривня".
        QTest::newRow("1 000 001") << 1000001.0
                                   << QStringLiteral("Один мільйон одна гривня 00 копійок ")
                                   << QStringLiteral("Один мільйон одна гривня ");
        // Two million uses "мільйона" and the "гривень" form for a round amount.
        QTest::newRow("2 000 000") << 2000000.0 << QStringLiteral("Два мільйона гривень 00 копійок ")
                                   << QStringLiteral("Два мільйона гривень ");
        // 22 302 012 is spelled group by group: 22 millions, 302 thousands with the feminine
        // "дві", then 12.
        QTest::newRow("22 302 012")
            << 22302012.0
            << QStringLiteral("Двадцять два мільйона триста дві тисячі дванадцять гривень 00 копійок ")
            << QStringLiteral("Двадцять два мільйона триста дві тисячі дванадцять гривень ");
        // The largest amount that stays in range; 1e9 and above throw in sumWriteOutOfRange.
        QTest::newRow("999 999 999.99")
            << 999999999.99
            << QStringLiteral("Дев`ятьсот дев`яносто дев`ять мільйонів дев`ятьсот дев`яносто дев`ять "
                              "тисяч дев`ятьсот дев`яносто дев`ять гривень 99 копійок ")
            << QStringLiteral("Дев`ятьсот дев`яносто дев`ять мільйонів дев`ятьсот дев`яносто дев`ять "
                              "тисяч дев`ятьсот дев`яносто дев`ять гривень ");
        // The kopeck word follows the last digit: 2 gives "копійки".
        QTest::newRow("kopecks 2") << 3.02 << QStringLiteral("Три гривні 02 копійки ")
                                   << QStringLiteral("Три гривні ");
        // 11 to 14 take "копійок" whatever their last digit.
        QTest::newRow("kopecks 11") << 3.11 << QStringLiteral("Три гривні 11 копійок ")
                                    << QStringLiteral("Три гривні ");
        // 22 ends in 2, so it takes "копійки" again.
        QTest::newRow("kopecks 22") << 3.22 << QStringLiteral("Три гривні 22 копійки ")
                                    << QStringLiteral("Три гривні ");
        // 51 ends in 1, so it takes the singular "копійка".
        QTest::newRow("kopecks 51") << 3.51 << QStringLiteral("Три гривні 51 копійка ")
                                    << QStringLiteral("Три гривні ");
        // Half a kopeck goes to the even kopeck (both amounts are exact in binary).
        QTest::newRow("half kopeck down") << 0.125 << QStringLiteral("Нуль гривень 12 копійок ")
                                          << QStringLiteral("Нуль гривень ");
        // 37.5 kopecks rounds to the even 38.
        QTest::newRow("half kopeck up") << 0.375 << QStringLiteral("Нуль гривень 38 копійок ")
                                        << QStringLiteral("Нуль гривень ");
        // The kopecks carry into the hryvnias, also when they are not shown.
        QTest::newRow("12.999 carries") << 12.999 << QStringLiteral("Тринадцять гривень 00 копійок ")
                                        << QStringLiteral("Тринадцять гривень ");
        // 999.996 rounds to 1000.00, and the carry reaches the thousands group.
        QTest::newRow("999.996 carries into thousands")
            << 999.996 << QStringLiteral("Одна тисяча гривень 00 копійок ")
            << QStringLiteral("Одна тисяча гривень ");
        // Rounding acts on the kopecks only; 12.50 stays twelve hryvnias.
        QTest::newRow("12.50 is not rounded up") << 12.5 << QStringLiteral("Дванадцять гривень 50 копійок ")
                                                 << QStringLiteral("Дванадцять гривень ");
        // -1e-12 rounds to zero kopecks and is spelled as zero instead of throwing.
        QTest::newRow("tiny negative is zero") << -1e-12 << QStringLiteral("Нуль гривень 00 копійок ")
                                               << QStringLiteral("Нуль гривень ");
    }

    // Each row is checked in both modes with the same amount.
    void sumWrite()
    {
        QFETCH(double, amount);
        QFETCH(QString, withKopecks);
        QFETCH(QString, withoutKopecks);
        QCOMPARE(SumWrite(true, amount), withKopecks);
        QCOMPARE(SumWrite(false, amount), withoutKopecks);
    }

    // Amounts that must throw EConvertError instead of producing text.
    void sumWriteOutOfRange_data()
    {
        QTest::addColumn<double>("amount");
        // One thousand million is the first amount out of range.
        QTest::newRow("one thousand million") << 1e9;
        // The range check sees the rounded amount: 999999999.996 becomes 1e9 and throws.
        QTest::newRow("rounds up to one thousand million") << 999999999.996;
        QTest::newRow("negative") << -1.0;
        // -0.006 rounds to -0.01, which is below zero, unlike the tiny negative that rounds to
        // zero.
        QTest::newRow("half a kopeck below zero") << -0.006;
        // NaN is rejected rather than spelled.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    }

    void sumWriteOutOfRange()
    {
        QFETCH(double, amount);
        // The row passes only if exactly an EConvertError is thrown; no exception, or one of
        // another type, fails it.
        QVERIFY_THROWS_EXCEPTION(EConvertError, SumWrite(true, amount));
    }

    // Rows of typed text and the number TxtToFloat reads from it; any character other than a
    // digit, a minus or a separator is skipped.
    void txtToFloat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        const double def = 7.25;  // the default passed in; rows that expect it say so
        // The group blank and "грн" are skipped, and the comma serves as the decimal separator.
        QTest::newRow("amount with group blank and currency") << QStringLiteral("1 234,50 грн") << 1234.5;
        // The second separator ends the number, so the year is not read.
        QTest::newRow("date-like text stops at second separator") << QStringLiteral("12.5.2009") << 12.5;
        // The two commas after "2" count as one second separator, so reading stops at 1.2.
        QTest::newRow("run of separators is one") << QStringLiteral("1,2,,5") << 1.2;
        // With the blank between them skipped, the two commas form one run and act as a single
        // decimal separator, giving 1.5.
        QTest::newRow("separators split by other text") << QStringLiteral("1, ,5") << 1.5;
        // A lone minus reads as 0, not as the default.
        QTest::newRow("lone minus") << QStringLiteral("-") << 0.0;
        // Text with no digits at all gives the default.
        QTest::newRow("no digits") << QStringLiteral("абв") << def;
        QTest::newRow("empty") << QString() << def;
        QTest::newRow("blank") << QStringLiteral("   ") << def;
        QTest::newRow("negative with point") << QStringLiteral(" -3.25 ") << -3.25;
        // A minus counts only at the start; the inner one is skipped, giving 53.
        QTest::newRow("minus only in front") << QStringLiteral("5-3") << 53.0;
        // Only the first of two leading minus signs is kept.
        QTest::newRow("second minus dropped") << QStringLiteral("--5") << -5.0;
        // A separator with nothing before it reads as "0,5".
        QTest::newRow("leading separator") << QStringLiteral(",5") << 0.5;
        QTest::newRow("trailing separator") << QStringLiteral("5,") << 5.0;
        // Only ASCII digits count; the Arabic-Indic two is skipped, leaving 13.
        QTest::newRow("non-ASCII digits dropped") << QStringLiteral("1٢3") << 13.0;
    }

    void txtToFloat()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // The default passed here is the same 7.25 as def in the data rows.
        QCOMPARE(TxtToFloat(text, 7.25), expected);
    }

    // Texts with a separator but no digits, which throw instead of giving the default.
    void txtToFloatNoNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("lone comma") << QStringLiteral(",");
        QTest::newRow("lone point among letters") << QStringLiteral("грн.");
        // The minus does not count as a digit, so "-," still throws.
        QTest::newRow("minus and separator") << QStringLiteral("-,");
    }

    void txtToFloatNoNumber()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(EConvertError, TxtToFloat(text, 0.0));
    }

    // Rows for TxtToInt, which joins every ASCII digit into one integer and ignores separators.
    void txtToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // The comma is skipped, so 1 234,50 reads as 123450.
        QTest::newRow("amount: separators dropped") << QStringLiteral("1 234,50 грн") << 123450;
        QTest::newRow("date-like") << QStringLiteral("12.5.2009") << 1252009;
        QTest::newRow("12,5") << QStringLiteral("12,5") << 125;
        QTest::newRow("lone minus") << QStringLiteral("-") << 0;
        // No digits gives 0; TxtToInt takes no default.
        QTest::newRow("no digits") << QStringLiteral("абв") << 0;
        // Unlike TxtToFloat, a lone comma gives 0 instead of throwing.
        QTest::newRow("lone comma") << QStringLiteral(",") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("negative") << QStringLiteral(" -42 ") << -42;
        // As in TxtToFloat, an inner minus is skipped.
        QTest::newRow("minus only in front") << QStringLiteral("4-2") << 42;
        QTest::newRow("leading zeros") << QStringLiteral("007") << 7;
        // The full int range is accepted at both ends.
        QTest::newRow("largest") << QStringLiteral("2147483647") << INT_MAX;
        QTest::newRow("smallest") << QStringLiteral("-2147483648") << INT_MIN;
    }

    void txtToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(TxtToInt(text), expected);
    }

    // Texts whose joined digits do not fit in an int.
    void txtToIntOutOfRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one above int") << QStringLiteral("2147483648");
        QTest::newRow("one below int") << QStringLiteral("-2147483649");
        // The blank is skipped, so the fifteen digits become one number far beyond int.
        QTest::newRow("long account number") << QStringLiteral("26001 0123456789");
    }

    void txtToIntOutOfRange()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(EConvertError, TxtToInt(text));
    }

    // Rows for DigitsOnly, which returns text with the digits and a leading minus kept.
    void digitsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The first minus survives the leading blank; the later dashes are dropped.
        QTest::newRow("code with dashes") << QStringLiteral(" -12-34-5 ") << QStringLiteral("-12345");
        QTest::newRow("KOATUU with letters") << QStringLiteral("код 3222 48 4001") << QStringLiteral("3222484001");
        // The result is text, so leading zeros survive.
        QTest::newRow("leading zeros kept") << QStringLiteral("0012") << QStringLiteral("0012");
        // Text with no digits gives "0".
        QTest::newRow("no digits") << QStringLiteral("абв") << QStringLiteral("0");
        QTest::newRow("empty") << QString() << QStringLiteral("0");
        // A lone minus is kept as "-" rather than turned into "0".
        QTest::newRow("lone minus") << QStringLiteral("-") << QStringLiteral("-");
    }

    void digitsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DigitsOnly(text), expected);
    }

    // Rows for EscapeQuotes: each double quote gains a backslash before it.
    void escapeQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quoted name") << QStringLiteral("ТОВ \"Рось\"") << QStringLiteral("ТОВ \\\"Рось\\\"");
        QTest::newRow("lone quote") << QStringLiteral("\"") << QStringLiteral("\\\"");
        // Single quotes are left as they are.
        QTest::newRow("single quotes untouched") << QStringLiteral("O'Brien") << QStringLiteral("O'Brien");
        // Empty or blank input gives "-".
        QTest::newRow("empty") << QString() << QStringLiteral("-");
        QTest::newRow("blank") << QStringLiteral("  ") << QStringLiteral("-");
    }

    void escapeQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(EscapeQuotes(text), expected);
    }

    // Rows of text, a separator and the pieces SplitText gives in its Items list.
    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QStringList>("expected");
        // With a blank as separator, runs of blanks count as one and the ends are trimmed.
        QTest::newRow("blank runs count as one")
            << QStringLiteral("  Іваненко   Петро  Іванович ") << QChar(' ')
            << QStringList{QStringLiteral("Іваненко"), QStringLiteral("Петро"), QStringLiteral("Іванович")};
        // With any other separator, two in a row give an empty piece.
        QTest::newRow("two separators give an empty piece")
            << QStringLiteral("a;;b") << QChar(';')
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
        // Each piece is trimmed, and a trailing separator adds an empty last piece.
        QTest::newRow("pieces are trimmed, trailing separator gives empty last piece")
            << QStringLiteral(" a ; b ;") << QChar(';')
            << QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()};
        QTest::newRow("no separator") << QStringLiteral("abc") << QChar(',')
                                      << QStringList{QStringLiteral("abc")};
        // Empty or blank text gives no pieces at all.
        QTest::newRow("empty") << QString() << QChar(' ') << QStringList();
        QTest::newRow("blank") << QStringLiteral("   ") << QChar(';') << QStringList();
    }

    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        QFETCH(QStringList, expected);
        // Only the Items list of the result is compared.
        QCOMPARE(SplitText(text, separator).Items, expected);
    }

    // Rows of a value, the decimals to keep, the expected number and the expected text; the text
    // uses a comma, fixed decimals and no group separator.
    void roundValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.5 to 2") << QVariant(12.5) << 2 << 12.5 << QStringLiteral("12,50");
        // An integer variant is accepted and padded with zeros.
        QTest::newRow("whole number padded") << QVariant(12) << 2 << 12.0 << QStringLiteral("12,00");
        QTest::newRow("no group separator") << QVariant(1234.5) << 2 << 1234.5 << QStringLiteral("1234,50");
        QTest::newRow("rounds fraction") << QVariant(2.346) << 2 << 2.35 << QStringLiteral("2,35");
        QTest::newRow("negative") << QVariant(-2.346) << 2 << -2.35 << QStringLiteral("-2,35");
        // Half a unit in the last place goes to the even digit: 0.125 gives 0.12.
        QTest::newRow("half to even, down") << QVariant(0.125) << 2 << 0.12 << QStringLiteral("0,12");
        QTest::newRow("half to even, up") << QVariant(0.375) << 2 << 0.38 << QStringLiteral("0,38");
        // The whole part is never rounded: the fraction .5 goes to the even 0.
        QTest::newRow("whole part kept") << QVariant(13.5) << 0 << 13.0 << QStringLiteral("13");
        // A fraction above one half rounds up, so 13.7 gives 14.
        QTest::newRow("fraction above half") << QVariant(13.7) << 0 << 14.0 << QStringLiteral("14");
        QTest::newRow("three decimals") << QVariant(0.1) << 3 << 0.1 << QStringLiteral("0,100");
        // -0.004 rounds to zero and is shown without a minus sign.
        QTest::newRow("no minus zero") << QVariant(-0.004) << 2 << 0.0 << QStringLiteral("0,00");
    }

    void roundValue()
    {
        QFETCH(QVariant, value);
        QFETCH(int, decimals);
        QFETCH(double, number);
        QFETCH(QString, text);
        // With false the result must be a double variant.
        const QVariant asNumber = RoundValue(value, decimals, false);
        // The variant's type is checked as well as its value.
        QCOMPARE(asNumber.typeId(), QMetaType::Double);
        QCOMPARE(asNumber.toDouble(), number);
        // With true the result must be a string variant holding the formatted text.
        const QVariant asText = RoundValue(value, decimals, true);
        QCOMPARE(asText.typeId(), QMetaType::QString);
        QCOMPARE(asText.toString(), text);
    }

    // A null variant and a non-numeric string both throw, in number mode and in text mode.
    void roundValueNoNumber()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, RoundValue(QVariant(), 2, false));
        QVERIFY_THROWS_EXCEPTION(EConvertError, RoundValue(QVariant(QStringLiteral("абв")), 2, true));
    }

    // Rows for TxtAfterColonToInt, which reads the text after the first colon as TxtToInt would.
    void txtAfterColonToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("1:12") << QStringLiteral("1:12") << 12;
        // Without a colon the whole text is read.
        QTest::newRow("no colon") << QStringLiteral("12") << 12;
        // Only the first colon splits; the second is skipped like any other character, so "1:7"
        // gives 17.
        QTest::newRow("only the first colon") << QStringLiteral("a:1:7") << 17;
        // Nothing after the colon gives 0.
        QTest::newRow("nothing after colon") << QStringLiteral("5:") << 0;
        // The caption is dropped and the group blank is skipped.
        QTest::newRow("caption and number") << QStringLiteral("Рахунок: 1 234") << 1234;
    }

    void txtAfterColonToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(TxtAfterColonToInt(text), expected);
    }

    // Rows of a date in words and the date WordsToDate returns; text it cannot read gives today.
    void wordsToDate_data()
    {
        // Taken once while the rows are built and compared with what WordsToDate returns for
        // unreadable text.
        const QDate today = QDate::currentDate();
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("2009") << QStringLiteral("12 березня 2009 року") << QDate(2009, 3, 12);
        QTest::newRow("2010") << QStringLiteral("5 квітня 2010") << QDate(2010, 4, 5);
        QTest::newRow("2024") << QStringLiteral("1 грудня 2024 р.") << QDate(2024, 12, 1);
        // Month names match in any case, and extra blanks are ignored.
        QTest::newRow("upper case, extra blanks") << QStringLiteral("  15  СІЧНЯ   1995 ") << QDate(1995, 1, 15);
        // The abbreviated "лист." is read as November.
        QTest::newRow("abbreviated month") << QStringLiteral("3 лист. 2001") << QDate(2001, 11, 3);
        // Years 1900 to 2099 are accepted; 1899 and 2100 give today.
        QTest::newRow("earliest year") << QStringLiteral("1 лютого 1900") << QDate(1900, 2, 1);
        QTest::newRow("latest year") << QStringLiteral("31 грудня 2099") << QDate(2099, 12, 31);
        QTest::newRow("leap day") << QStringLiteral("29 лютого 2008") << QDate(2008, 2, 29);
        QTest::newRow("two words") << QStringLiteral("12 березня") << today;
        QTest::newRow("unknown month") << QStringLiteral("12 March 2009") << today;
        // A day outside 1 to 31 gives today, while a day in that range that the month lacks
        // throws, as wordsToDateDayNotInMonth shows.
        QTest::newRow("day 0") << QStringLiteral("0 березня 2009") << today;
        QTest::newRow("day 32") << QStringLiteral("32 березня 2009") << today;
        QTest::newRow("year 1899") << QStringLiteral("12 березня 1899") << today;
        QTest::newRow("year 2100") << QStringLiteral("12 березня 2100") << today;
        // A two-digit year is outside the accepted range and gives today.
        QTest::newRow("two-digit year") << QStringLiteral("12 березня 09") << today;
    }

    void wordsToDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        QCOMPARE(WordsToDate(text), expected);
    }

    // Days within 1 to 31 that the month does not have; these throw instead of giving today.
    void wordsToDateDayNotInMonth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("31 лютого 2009") << QStringLiteral("31 лютого 2009");
        // 2009 is not a leap year, so 29 February throws.
        QTest::newRow("29 лютого 2009") << QStringLiteral("29 лютого 2009");
        QTest::newRow("31 квітня 2024") << QStringLiteral("31 квітня 2024");
    }

    void wordsToDateDayNotInMonth()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(EConvertError, WordsToDate(text));
    }

    // Rows for RomanToInt; anything it cannot read gives 0.
    void romanToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("IV") << QStringLiteral("IV") << 4;
        QTest::newRow("IX") << QStringLiteral("IX") << 9;
        QTest::newRow("XIV") << QStringLiteral("XIV") << 14;
        QTest::newRow("XVIII") << QStringLiteral("XVIII") << 18;
        QTest::newRow("XX") << QStringLiteral("XX") << 20;
        // Only upper-case numerals are read.
        QTest::newRow("lower case") << QStringLiteral("viii") << 0;
        // Only the first word is read.
        QTest::newRow("first word counts") << QStringLiteral("XII квартал") << 12;
        QTest::newRow("trimmed") << QStringLiteral("  VI ") << 6;
        // Only values up to 20 are read; "XXI" gives 0.
        QTest::newRow("beyond 20") << QStringLiteral("XXI") << 0;
        // "IIII" is not a valid numeral and gives 0.
        QTest::newRow("not a numeral") << QStringLiteral("IIII") << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void romanToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(RomanToInt(text), expected);
    }

    // IntToRoman covers 1 to 20 and gives an empty string outside that range.
    void intToRoman()
    {
        QCOMPARE(IntToRoman(1), QStringLiteral("I"));
        QCOMPARE(IntToRoman(4), QStringLiteral("IV"));
        QCOMPARE(IntToRoman(19), QStringLiteral("XIX"));
        QCOMPARE(IntToRoman(20), QStringLiteral("XX"));
        QCOMPARE(IntToRoman(0), QString());
        QCOMPARE(IntToRoman(21), QString());
        QCOMPARE(IntToRoman(-3), QString());
        // Each value from 1 to 20 must read back as itself.
        for (int i = 1; i <= 20; ++i)
            QCOMPARE(RomanToInt(IntToRoman(i)), i);
    }

    // Rows for IncNumberString, which adds one to the trailing run of digits and keeps its width.
    void incNumberString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("00123") << QStringLiteral("00123") << QStringLiteral("00124");
        QTest::newRow("5/09/03") << QStringLiteral("5/09/03") << QStringLiteral("5/09/04");
        // A carry widens the run: 99 becomes 100.
        QTest::newRow("99") << QStringLiteral("99") << QStringLiteral("100");
        // Leading zeros absorb the carry, so the width stays four.
        QTest::newRow("0099") << QStringLiteral("0099") << QStringLiteral("0100");
        QTest::newRow("9") << QStringLiteral("9") << QStringLiteral("10");
        // Without trailing digits the last two characters, or the only one, are replaced by "01".
        QTest::newRow("АБ") << QStringLiteral("АБ") << QStringLiteral("01");
        // "БВ" are the last two characters, so "12АБВ" becomes "12А01".
        QTest::newRow("no trailing digits") << QStringLiteral("12АБВ") << QStringLiteral("12А01");
        QTest::newRow("one letter") << QStringLiteral("А") << QStringLiteral("01");
        // Text before the digit run is kept.
        QTest::newRow("prefix kept") << QStringLiteral("Р-0009") << QStringLiteral("Р-0010");
        // The run may hold the largest int, and the result may go one beyond it.
        QTest::newRow("largest run") << QStringLiteral("2147483647") << QStringLiteral("2147483648");
        // Fifteen digits are accepted because the value 1 fits in an int; the limit is on the
        // value, not the width.
        QTest::newRow("long run of zeros") << QStringLiteral("000000000000001") << QStringLiteral("000000000000002");
    }

    void incNumberString()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(IncNumberString(text), expected);
    }

    // Inputs for which IncNumberString throws.
    void incNumberStringError_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        // A run whose value is already beyond int throws.
        QTest::newRow("run beyond int") << QStringLiteral("2147483648");
        QTest::newRow("long run after prefix") << QStringLiteral("Р-99999999999");
    }

    void incNumberStringError()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(EConvertError, IncNumberString(text));
    }

    // Rows of a number split into parts by a separator, a date text, the 1-based part to step, a
    // code, and the result.
    void incFormattedNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        // Part 1 is stepped, the month "03" from "15.03.2009" replaces part 2, and the code "07"
        // replaces part 3.
        QTest::newRow("number, month, department")
            << QStringLiteral("12/00/00") << QChar('/') << QStringLiteral("15.03.2009") << 1
            << QStringLiteral("07") << QStringLiteral("13/03/07");
        // With an empty date and code, parts 2 and 3 are kept.
        QTest::newRow("no date, no code") << QStringLiteral("12/05/07") << QChar('/') << QString() << 1
                                          << QString() << QStringLiteral("13/05/07");
        // The stepped part is rewritten as a plain integer, so "0012" becomes "13".
        QTest::newRow("leading zeros lost") << QStringLiteral("0012-05") << QChar('-') << QString() << 1
                                            << QString() << QStringLiteral("13-05");
        // A date text without a point is used whole as part 2.
        QTest::newRow("date without point") << QStringLiteral("12/00/00") << QChar('/') << QStringLiteral("2009")
                                            << 1 << QString() << QStringLiteral("13/2009/00");
        QTest::newRow("third part incremented") << QStringLiteral("1/2/3") << QChar('/') << QString() << 3
                                                << QString() << QStringLiteral("1/2/4");
        // The empty last part is dropped, so there is nowhere to put the code.
        QTest::newRow("empty last part dropped")
            << QStringLiteral("12/00/") << QChar('/') << QStringLiteral("15.03.2009") << 1
            << QStringLiteral("07") << QStringLiteral("13/03");
        // A single part leaves no room for the month or the code.
        QTest::newRow("one part: no month, no code")
            << QStringLiteral("12") << QChar('/') << QStringLiteral("15.03.2009") << 1
            << QStringLiteral("07") << QStringLiteral("13");
        // A part index beyond the parts leaves the text unchanged.
        QTest::newRow("part index beyond parts") << QStringLiteral("1/2") << QChar('/') << QString() << 5
                                                 << QString() << QStringLiteral("1/2");
        // Empty text gives an empty result even with a date and a code.
        QTest::newRow("empty text") << QString() << QChar('/') << QStringLiteral("15.03.2009") << 1
                                    << QStringLiteral("07") << QString();
    }

    void incFormattedNumber()
    {
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        QFETCH(QString, dateText);
        QFETCH(int, part);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(IncFormattedNumber(text, separator, dateText, part, code), expected);
    }

    // Rows of a root, a key path, a value name and what RegReadString returns with "за
    // замовчуванням" as default.
    void regReadString_data()
    {
        QTest::addColumn<RegistryRoot>("root");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("existing value") << HKEY_LOCAL_MACHINE << QStringLiteral("\\SOFTWARE\\Tavo2")
                                        << QStringLiteral("PathReports") << QStringLiteral("/srv/звіти");
        // Inside an existing key a missing value reads as empty, not as the default.
        QTest::newRow("missing value in existing key: empty, not the default")
            << HKEY_LOCAL_MACHINE << QStringLiteral("\\SOFTWARE\\Tavo2") << QStringLiteral("Version")
            << QString();
        // When the key itself is missing, the default comes back.
        QTest::newRow("missing key: the default")
            << HKEY_LOCAL_MACHINE << QStringLiteral("\\Software\\ODBC\\ODBC.INI\\TAVO")
            << QStringLiteral("Server") << QStringLiteral("за замовчуванням");
        // The lower-case path is a different key, so the default comes back.
        QTest::newRow("key path keeps its case")
            << HKEY_LOCAL_MACHINE << QStringLiteral("\\software\\tavo2") << QStringLiteral("PathReports")
            << QStringLiteral("за замовчуванням");
        // HKEY_CURRENT_USER does not see what was written under HKEY_LOCAL_MACHINE.
        QTest::newRow("other root is another registry")
            << HKEY_CURRENT_USER << QStringLiteral("\\SOFTWARE\\Tavo2") << QStringLiteral("PathReports")
            << QStringLiteral("за замовчуванням");
    }

    void regReadString()
    {
        QFETCH(RegistryRoot, root);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Each row first writes the same value; init has given it a fresh directory, so only this
        // write exists.
        QVERIFY(RegWriteString(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"),
                               QStringLiteral("PathReports"), QStringLiteral("/srv/звіти")));
        QCOMPARE(RegReadString(root, key, name, QStringLiteral("за замовчуванням")), expected);
    }

    // Names and values that must read back exactly as written.
    void regWriteStringRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("Cyrillic, '=' and a newline")
            << QStringLiteral("Підпис") << QStringLiteral("Директор = Іваненко І.І.\nм. Київ");
        // INI syntax in the value must not start a comment, a section or a new entry.
        QTest::newRow("INI syntax inside the value")
            << QStringLiteral("Text") << QStringLiteral("; not a comment\n[Other]\nx=1\r\n#");
        QTest::newRow("quotes, backslashes, percent")
            << QStringLiteral("Path") << QStringLiteral("\"C:\\Звіти\\\" 100% %0A");
        QTest::newRow("surrounding blanks") << QStringLiteral("Blank") << QStringLiteral("  a  ");
        QTest::newRow("empty value") << QStringLiteral("Empty") << QString();
        // A name holding "=" and "[" must still round-trip.
        QTest::newRow("name with '=' and '['") << QStringLiteral("[a=b]") << QStringLiteral("c=d");
    }

    // Writes a value between two neighbours, then checks that all three read back and that no new
    // key appears.
    void regWriteStringRoundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
        // The neighbours written before and after show whether the tested value spilled into
        // nearby entries.
        QVERIFY(RegWriteString(HKEY_CURRENT_USER, key, QStringLiteral("Before"), QStringLiteral("1")));
        QVERIFY(RegWriteString(HKEY_CURRENT_USER, key, name, value));
        QVERIFY(RegWriteString(HKEY_CURRENT_USER, key, QStringLiteral("After"), QStringLiteral("2")));
        QCOMPARE(RegReadString(HKEY_CURRENT_USER, key, name, QStringLiteral("default")), value);
        QCOMPARE(RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("Before"), QString()), QStringLiteral("1"));
        QCOMPARE(RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("After"), QString()), QStringLiteral("2"));
        // The "[Other]" inside a value must not have created a key named "Other".
        QVERIFY(!platform::Registry::keyExists(HKEY_CURRENT_USER, QStringLiteral("Other")));
    }

    // A write that cannot reach its folder must return false and leave nothing readable.
    void regWriteStringFails()
    {
        // The registry folder cannot be created where a file stands.
        const QString blocker = m_registryDir.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The base dir lies below a regular file, so its folder cannot be created.
        platform::Registry::setBaseDir(blocker + QStringLiteral("/tavo2"));
        QVERIFY(!RegWriteString(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"),
                                QStringLiteral("Version"), QStringLiteral("2.0")));
        // After the failed write the read finds nothing and returns the default.
        QCOMPARE(RegReadString(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"),
                               QStringLiteral("Version"), QStringLiteral("none")),
                 QStringLiteral("none"));
    }
};

// TAVO_TEST comes from TestRegistry.h; the moc include after it is needed because this Q_OBJECT
// class is declared in a .cpp file.
TAVO_TEST(ZovFunctionsTest)
#include "ZovFunctionsTest.moc"
