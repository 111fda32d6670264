/*
 * Tests ds::FilterExpression with Qt's data-driven tests. Each `_data` slot fills a table of
 * filter text, record and expected outcome. The matching slot parses the text and evaluates it
 * through a getter built from that record. The getter resolves names without regard to case, can
 * log every name it is asked for, and throws DataSetError for an unknown name. That lets the tests
 * check which fields are read, in what order, and that lookup errors reach the caller. Further
 * slots cover blank text, field-name order, very deep or very long texts, and parse errors whose
 * message must quote the filter and give a 1-based position.
 */
#include <QDate>
#include <QDateTime>
#include <QTest>

#include "TestRegistry.h"
#include "platform/dataset/DataSetError.h"
#include "platform/dataset/FilterExpression.h"

using ds::FilterExpression;

namespace {

// Resolves names without regard to case, as a data set does, and refuses unknown ones.
FilterExpression::ValueGetter getterFor(const QVariantMap &record, QStringList *asked = nullptr)
{
    // The lambda keeps its own copy of the record and the log pointer. The name is logged before
    // the lookup, so a name that then throws is still in the log.
    return [record, asked](const QString &name) -> QVariant {
        if (asked)
            *asked << name;
        // The scan is linear and the first key that matches without case wins. QVariantMap keeps
        // its keys sorted, so if two keys differ only in case, the one that sorts first is
        // returned.
        for (auto it = record.cbegin(); it != record.cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        }
        // Throwing instead of returning an invalid QVariant keeps an unknown name apart from a
        // null value. evaluationErrorsReachTheCaller looks for this exact message.
        throw ds::DataSetError(QStringLiteral("Поле «%1» не знайдено").arg(name));
    };
}

// Builds the record part of a row name, e.g. "Type=int 1". Rows with the same filter but different
// values then get distinct names in the test output.
QString describe(const QVariantMap &record)
{
    QStringList parts;
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        const QVariant &v = it.value();
        // An invalid variant has no type, while a SQL-style null keeps one ("null QString").
        // Showing them differently keeps the Null rows, which tell these apart, from getting
        // identical names.
        const QString shown = !v.isValid() ? QStringLiteral("invalid")
            : v.isNull() ? QStringLiteral("null %1").arg(QString::fromLatin1(v.typeName()))
                         : QStringLiteral("%1 %2").arg(QString::fromLatin1(v.typeName()),
                                                       v.toString());
        parts << it.key() + QLatin1Char('=') + shown;
    }
    return parts.join(QStringLiteral(", "));
}

// Tabs and line breaks are escaped only in the row name, so the whitespace row prints on one line.
// The filter column still gets the raw characters that the parser must skip.
void addRow(const QString &filter, const QVariantMap &record, bool expected)
{
    QString shown = filter;
    shown.replace(QLatin1Char('\t'), QStringLiteral("\\t"))
        .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    // QTest::addRow takes a printf-style format, so the filter and record texts go through
    // qPrintable as %s arguments.
    QTest::addRow("%s  {%s}", qPrintable(shown), qPrintable(describe(record)))
        << filter << record << expected;
}

// What a SQL backend hands over for a NULL column: a typed, null variant.
const QVariant sqlNullText{QMetaType::fromType<QString>()};
// Both are valid, typed and null: isNull() is true but typeName() is set. A default QVariant() is
// neither.
const QVariant sqlNullInt{QMetaType::fromType<int>()};

}  // namespace

// Each evaluating slot below catches ds::DataSetError itself. A parse or lookup failure therefore
// shows up as a test failure carrying the library's message, not as an uncaught exception.
class FilterExpressionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every group loops over an initializer list of tuples and turns each into a row with a
    // one-field record. The field keeps the QVariant's own type, so int, double, bool and
    // qlonglong values all reach the comparison as they are.
    void evaluatesRecord_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("expected");

        // Every operator on numbers; the comparison must be numeric, not textual ("9" > "10").
        for (const auto &[filter, value, expected] :
             std::initializer_list<std::tuple<const char *, QVariant, bool>>{
                 {"Type = 1", 1, true},       {"Type = 1", 2, false},
                 {"Type <> 1", 1, false},     {"Type <> 1", 2, true},
                 {"Type < 10", 9, true},      {"Type < 10", 10, false},
                 {"Type > 9", 10, true},      {"Type > 9", 9, false},
                 {"Type <= 10", 10, true},    {"Type <= 10", 11, false},
                 {"Type >= 10", 10, true},    {"Type >= 10", 9, false},
                 {"Type = 2.50", 2.5, true},  {"Type > 2.5", 2.75, true},
                 {"Type < 2.5", 2.5, false},  {"Type = 2", 2.0, true},
                 {"Type < -1.5", -2.0, true}, {"Type < -1.5", -1.0, false},
                 {"Type = -3", -3, true},     {"Type = 1", true, true},
                 {"Type = 0", false, true},
                 // A key above 2^53 is compared exactly, not through a double.
                 {"Type = 9007199254740993", qlonglong(9007199254740993LL), true},
                 {"Type = 9007199254740993", qlonglong(9007199254740992LL), false},
                 // A value on the left reads the other way round.
                 {"1 < Type", 2, true},       {"1 < Type", 1, false},
                 {"10 >= Type", 9, true},
                 // A quoted number is a text: compared with the value's text.
                 {"Type = '1'", 1, true},     {"Type < '10'", 9, false},
             }) {
            // Example of a quoted number: "Type < '10'" with 9 expects false. Compared as texts,
            // "9" sorts after "10"; compared as numbers, it would be true.
            addRow(QString::fromUtf8(filter), {{QStringLiteral("Type"), value}}, expected);
        }

        // Texts: exact, case-sensitive, Cyrillic.
        for (const auto &[filter, value, expected] :
             std::initializer_list<std::tuple<const char *, const char *, bool>>{
                 {"Type_Place = 'д'", "д", true},      {"Type_Place = 'д'", "м", false},
                 {"Type_Place = 'д'", "Д", false},     {"Type_Place = 'д'", "д ", false},
                 {"Type_Place <> 'д'", "д", false},    {"Type_Place <> 'д'", "м", true},
                 {"Type_Place < 'м'", "д", true},      {"Type_Place < 'м'", "м", false},
                 {"Type_Place > 'д'", "м", true},      {"Type_Place > 'д'", "д", false},
                 {"Type_Place <= 'м'", "м", true},     {"Type_Place <= 'м'", "п", false},
                 {"Type_Place >= 'м'", "м", true},     {"Type_Place >= 'м'", "д", false},
                 {"'д' = Type_Place", "д", true},      {"'м' > Type_Place", "д", true},
                 {"Type_Place = '0510100000'", "0510100000", true},
                 {"Type_Place = 510100000", "0510100000", false},
                 {"Type_Place = ''", "", true},        {"Type_Place = ''", "д", false},
                 // A doubled quote inside a text is one quote.
                 {"Type_Place = 'Зав''язка'", "Зав'язка", true},
                 {"Type_Place = ''''", "'", true},
                 {"Type_Place = 'a''''b'", "a''b", true},
                 // Partial match: the text before a final * is a prefix, with = and <> only.
                 {"Type_Place = 'Ів*'", "Іванов", true},
                 {"Type_Place = 'Ів*'", "Ів", true},
                 {"Type_Place = 'Ів*'", "Петров", false},
                 {"Type_Place = 'Ів*'", "ів", false},
                 {"Type_Place = 'Ів*'", "І", false},
                 {"Type_Place <> 'Ів*'", "Іванов", false},
                 {"Type_Place <> 'Ів*'", "Петров", true},
                 {"'Ів*' = Type_Place", "Іванов", true},
                 {"Type_Place = '*'", "будь-що", true},
                 {"Type_Place = 'a*b'", "a*b", true},
                 {"Type_Place = 'a*b'", "axb", false},
                 {"Type_Place < 'Ів*'", "Ів", true},
             }) {
            // The Cyrillic rows compare by character: "Type_Place < 'м'" holds for "д" because д
            // comes before м. Both the upper-case "Д" and the trailing-space "д " fail =. The
            // unquoted 510100000 against the text "0510100000" expects false, so the text is not
            // read as a number without its leading zero.
            addRow(QString::fromUtf8(filter),
                   {{QStringLiteral("Type_Place"), QString::fromUtf8(value)}}, expected);
        }

        // Dates: the text is read as a date; a text without a time compares the day only.
        const QVariant day = QDate(2009, 3, 5);
        // Against this moment, "D = '05.03.2009'" holds and "D < '05.03.2009'" fails: a text
        // without a time compares the day only. "D = '05.03.2009 14:30:01'" fails: with a time,
        // the comparison goes to the second.
        const QVariant moment = QDateTime(QDate(2009, 3, 5), QTime(14, 30));
        // The last two rows carry a typed null date and an invalid variant. The first fails < and
        // the second passes <>, as the Null rules below require.
        for (const auto &[filter, value, expected] :
             std::initializer_list<std::tuple<const char *, QVariant, bool>>{
                 {"D = '05.03.2009'", day, true},       {"D = '06.03.2009'", day, false},
                 {"D = '5.3.2009'", day, true},         {"D = '2009-03-05'", day, true},
                 {"D <> '05.03.2009'", day, false},     {"D <> '04.03.2009'", day, true},
                 {"D < '01.01.2010'", day, true},       {"D < '05.03.2009'", day, false},
                 {"D > '28.02.2009'", day, true},       {"D > '01.01.2010'", day, false},
                 {"D <= '05.03.2009'", day, true},      {"D <= '04.03.2009'", day, false},
                 {"D >= '05.03.2009'", day, true},      {"D >= '06.03.2009'", day, false},
                 {"'01.01.2010' > D", day, true},
                 {"D = '05.03.2009'", moment, true},    {"D <= '05.03.2009'", moment, true},
                 {"D < '05.03.2009'", moment, false},
                 {"D > '05.03.2009 14:00'", moment, true},
                 {"D < '05.03.2009 14:00'", moment, false},
                 {"D = '05.03.2009 14:30'", moment, true},
                 {"D = '05.03.2009 14:30:00'", moment, true},
                 {"D = '05.03.2009 14:30:01'", moment, false},
                 {"D = '2009-03-05 14:30'", moment, true},
                 {"D < '01.01.2010'", QVariant(QMetaType::fromType<QDate>()), false},
                 {"D <> '01.01.2010'", QVariant(), true},
             }) {
            // Each date row uses the field name "D", which the quoted dates in the filters refer
            // to.
            addRow(QString::fromUtf8(filter), {{QStringLiteral("D"), value}}, expected);
        }

        // Null: = Null holds for a null value and for an empty text; a null value fails every
        // other comparison except <>.
        for (const auto &[filter, value, expected] :
             std::initializer_list<std::tuple<const char *, QVariant, bool>>{
                 {"X = Null", QVariant(), true},
                 {"X = Null", sqlNullText, true},
                 {"X = Null", sqlNullInt, true},
                 {"X = Null", QString(), true},
                 {"X = Null", QStringLiteral(""), true},
                 {"X = Null", QStringLiteral("д"), false},
                 {"X = Null", 0, false},
                 {"X <> Null", QVariant(), false},
                 {"X <> Null", sqlNullInt, false},
                 {"X <> Null", QStringLiteral(""), false},
                 {"X <> Null", QStringLiteral("д"), true},
                 {"X <> Null", 0, true},
                 {"X = NULL", sqlNullText, true},
                 {"x = null", QStringLiteral("д"), false},
                 {"Null = X", QVariant(), true},
                 {"X = 1", sqlNullInt, false},
                 {"X <> 1", sqlNullInt, true},
                 {"X < 1", sqlNullInt, false},
                 {"X >= 'д'", sqlNullText, false},
                 {"X = ''", sqlNullText, false},
                 {"X = 'д*'", sqlNullText, false},
                 {"X <> 'д*'", sqlNullText, true},
             }) {
            // "X = Null" holds for both a null text and an empty text. "X = ''" fails for a null
            // text: only the Null keyword joins the two. A partial match on a null value fails
            // with = and holds with <>.
            addRow(QString::fromUtf8(filter), {{QStringLiteral("X"), value}}, expected);
        }

        // And binds tighter than Or; Not applies to the one condition after it.
        const auto abc = [](int a, int b, int c) {
            // A and B also serve as operands on both sides of "A < B", which compares two fields
            // with each other.
            return QVariantMap{{QStringLiteral("A"), a}, {QStringLiteral("B"), b},
                               {QStringLiteral("C"), c}};
        };
        // Precedence trace: "A = 1 Or B = 1 And C = 1" with A=1, B=0, C=0 is true Or (false And
        // false), which is true. If Or bound tighter it would be (true Or false) And false, which
        // is false. Likewise "Not A = 1 And B = 1" with A=2, B=2 is (Not false) And false, which
        // is false.
        for (const auto &[filter, record, expected] :
             std::initializer_list<std::tuple<const char *, QVariantMap, bool>>{
                 {"A = 1 Or B = 1 And C = 1", abc(1, 0, 0), true},
                 {"A = 1 And B = 1 Or C = 1", abc(0, 0, 1), true},
                 {"A = 1 And B = 1 Or C = 1", abc(1, 0, 0), false},
                 {"(A = 1 Or B = 1) And C = 1", abc(1, 0, 0), false},
                 {"(A = 1 Or B = 1) And C = 1", abc(0, 1, 1), true},
                 {"A = 1 And (B = 1 Or C = 1)", abc(1, 0, 1), true},
                 {"((A = 1))", abc(1, 0, 0), true},
                 {"A=1 And(B=0)And C<>1", abc(1, 0, 0), true},
                 {"Not A = 1", abc(1, 0, 0), false},
                 {"Not A = 1", abc(2, 0, 0), true},
                 {"Not A = 1 And B = 1", abc(2, 2, 0), false},
                 {"Not (A = 1 And B = 1)", abc(2, 2, 0), true},
                 {"Not (A = 1 Or B = 1)", abc(0, 0, 0), true},
                 {"Not Not A = 1", abc(1, 0, 0), true},
                 {"(A = 1) And Not (B > 2)", abc(1, 3, 0), false},
                 {"a = 1 AND b = 0", abc(1, 0, 0), true},
                 {"a = 1 and b = 1", abc(1, 0, 0), false},
                 {"a = 2 OR c = 0", abc(1, 0, 0), true},
                 {"a = 2 oR c = 1", abc(1, 0, 0), false},
                 {"NOT a = 2", abc(1, 0, 0), true},
                 {"A < B", abc(1, 2, 0), true},
                 {"A < B", abc(2, 2, 0), false},
                 {" \t A\n=\r\n1   ", abc(1, 0, 0), true},
             }) {
            // The record here is the tuple's own map, since these rows vary several fields at
            // once.
            addRow(QString::fromUtf8(filter), record, expected);
        }

        // Names in brackets may hold spaces and words that are keywords elsewhere.
        addRow(QStringLiteral("[Field Name] = 'д'"),
               {{QStringLiteral("Field Name"), QStringLiteral("д")}}, true);
        // A bracketed name matches a key that contains a space, and that key is what the getter
        // receives.
        addRow(QStringLiteral("[Field Name] = 'д'"),
               {{QStringLiteral("Field Name"), QStringLiteral("м")}}, false);
        // In brackets, Not and Type are plain field names. The parser must not read [Not] as the
        // Not operator.
        addRow(QStringLiteral("[Not] = 1 And [Type]<>2"),
               {{QStringLiteral("Not"), 1}, {QStringLiteral("Type"), 3}}, true);
        // An unbracketed name may hold Cyrillic letters, underscores and digits.
        addRow(QStringLiteral("Назва_поля1 >= 'м'"),
               {{QStringLiteral("Назва_поля1"), QStringLiteral("ялина")}}, true);
    }

    // Every row here has a non-blank filter, so isEmpty() must be false before evaluating. QFAIL
    // returns from the slot, so the final QCOMPARE runs only when no exception was thrown.
    void evaluatesRecord()
    {
        QFETCH(QString, filter);
        QFETCH(QVariantMap, record);
        QFETCH(bool, expected);

        bool result = false;
        try {
            const FilterExpression e = FilterExpression::parse(filter);
            // A parsed but empty expression would evaluate true without reading anything. Checking
            // isEmpty() first keeps such a result from passing a row that expects true.
            QVERIFY(!e.isEmpty());
            result = e.evaluate(getterFor(record));
        } catch (const ds::DataSetError &error) {
            QFAIL(qPrintable(error.message()));
        }
        QCOMPARE(result, expected);
    }

    // Both rows hold no condition: one is a null QString and the other only whitespace and line
    // breaks.
    void blankTextIsEmptyExpression_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral(" \t\r\n ");
    }

    // The getter has an empty record and throws for any name. So the true result together with an
    // empty log shows that an empty expression matches every record without reading a field.
    void blankTextIsEmptyExpression()
    {
        QFETCH(QString, filter);
        const FilterExpression e = FilterExpression::parse(filter);
        QVERIFY(e.isEmpty());
        QVERIFY(e.fieldNames().isEmpty());
        QStringList asked;
        QVERIFY(e.evaluate(getterFor({}, &asked)));
        QVERIFY(asked.isEmpty());
    }

    // fieldNames() lists each name once, in order of first use, spelled as first written. "TYPE"
    // is left out as the same name as "type" without regard to case.
    void passesNamesAsWrittenInFirstUseOrder()
    {
        const FilterExpression e = FilterExpression::parse(QStringLiteral(
            "type = 1 Or ([Field Name] <> Null And TYPE < 3) Or 2 < Назва Or Name = Назва"));
        QCOMPARE(e.fieldNames(), (QStringList{QStringLiteral("type"), QStringLiteral("Field Name"),
                                              QStringLiteral("Назва"), QStringLiteral("Name")}));

        // And stops at its first false side (TYPE is never read); the getter sees each name as
        // written.
        QStringList asked;
        // Trace: type=5 gives false for "type = 1". [Field Name] is invalid, so "<> Null" is false
        // and the And stops before TYPE. "2 < Назва" with 1 is false. "Name = Назва" reads Name,
        // then Назва again. Hence the five names asked.
        const QVariantMap record{{QStringLiteral("Type"), 5},
                                 {QStringLiteral("Field Name"), QVariant()},
                                 {QStringLiteral("Назва"), 1},
                                 {QStringLiteral("Name"), 2}};
        QVERIFY(!e.evaluate(getterFor(record, &asked)));
        // Назва appears twice here: fieldNames() removes duplicates, but every read goes to the
        // getter again.
        QCOMPARE(asked, (QStringList{QStringLiteral("type"), QStringLiteral("Field Name"),
                                     QStringLiteral("Назва"), QStringLiteral("Name"),
                                     QStringLiteral("Назва")}));
    }

    // Each row gives a text that parses but fails at evaluation, with a part of the message it
    // must contain.
    void evaluationErrorsReachTheCaller_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<QString>("messagePart");

        const QVariantMap record{{QStringLiteral("Type"), 1},
                                 {QStringLiteral("D"), QDate(2009, 3, 5)}};
        // The unknown name comes first, so the getter's own exception must reach the caller
        // unchanged.
        QTest::newRow("unknown field")
            << QStringLiteral("Missing = 1") << record << QStringLiteral("Поле «Missing» не знайдено");
        // "Type = 1" is true, so the And goes on to Missing. The failure must not be swallowed by
        // the side already decided.
        QTest::newRow("unknown field after a true condition")
            << QStringLiteral("Type = 1 And Missing = 1") << record
            << QStringLiteral("Поле «Missing» не знайдено");
        // "31.02.2009" is no calendar date. The text parses, and the error comes only when it is
        // read as a date against D. Position 5 is where the quoted text starts, counting D as 1.
        QTest::newRow("text that is no date")
            << QStringLiteral("D > '31.02.2009'") << record << QStringLiteral("позиція 5");
    }

    // parse() sits outside the try. A parse error would leave the slot as an uncaught exception,
    // so every row here must be well formed.
    void evaluationErrorsReachTheCaller()
    {
        QFETCH(QString, filter);
        QFETCH(QVariantMap, record);
        QFETCH(QString, messagePart);

        const FilterExpression e = FilterExpression::parse(filter);
        try {
            e.evaluate(getterFor(record));
            QFAIL("no exception");
        } catch (const ds::DataSetError &error) {
            QVERIFY2(error.message().contains(messagePart), qPrintable(error.message()));
        }
    }

    // Texts a script may hand over: nesting past the limit is refused with a message, long
    // chains of terms work (and neither overflows the stack).
    void deepAndLongTexts_data()
    {
        // Rows that must not parse need only throw. Rows that parse are then evaluated with A = 1
        // and B = 2.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<bool>("matches");   // on A = 1, B = 2
        const auto repeat = [](const QString &s, int n) { return s.repeated(n); };
        // Both 20 000 parentheses and 20 000 Not are refused while 100 parentheses parse. The
        // nesting limit lies between these, and Not counts toward it like a parenthesis.
        QTest::newRow("20 000 parentheses")
            << repeat(QStringLiteral("("), 20000) + QStringLiteral("A = 1") + repeat(QStringLiteral(")"), 20000) << false
            << false;
        QTest::newRow("20 000 unclosed parentheses") << repeat(QStringLiteral("("), 20000) << false << false;
        QTest::newRow("20 000 Not") << repeat(QStringLiteral("Not "), 20000) + QStringLiteral("A = 1") << false << false;
        QTest::newRow("100 nested parentheses")
            << repeat(QStringLiteral("("), 100) + QStringLiteral("A = 1") + repeat(QStringLiteral(")"), 100) << true << true;
        // Each "A = 5" is false and the final "B = 2" true, so the 100 000-term Or is true. Each
        // "A = 1" is true and "B = 3" false, so the And chain is false. Both outcomes need every
        // term up to the last.
        QTest::newRow("100 000 Or terms") << repeat(QStringLiteral("A = 5 Or "), 100000) + QStringLiteral("B = 2") << true
                                          << true;
        QTest::newRow("100 000 And terms") << repeat(QStringLiteral("A = 1 And "), 100000) + QStringLiteral("B = 3")
                                           << true << false;
        // The names run from F0 to F49999. Each "Fi = 1" reads null and fails, so only the
        // trailing "A = 1" makes the row true.
        QString names;
        for (int i = 0; i < 50000; ++i)
            names += QStringLiteral("F%1 = 1 Or ").arg(i);
        QTest::newRow("50 000 distinct names") << names + QStringLiteral("A = 1") << true << true;
    }
    void deepAndLongTexts()
    {
        QFETCH(QString, filter);
        QFETCH(bool, parses);
        QFETCH(bool, matches);
        if (!parses) {
            // Refusal must come as DataSetError, not as a crash or another exception type.
            QVERIFY_THROWS_EXCEPTION(ds::DataSetError, FilterExpression::parse(filter));
            return;
        }
        const FilterExpression e = FilterExpression::parse(filter);
        // Every row that parses has at least one field, so an empty name list would mean the text
        // was dropped.
        QVERIFY(!e.fieldNames().isEmpty());
        // Unknown names read as Null, so only the named fields decide.
        const auto get = [](const QString &name) -> QVariant {
            if (name == QLatin1String("A"))
                return 1;
            if (name == QLatin1String("B"))
                return 2;
            return QVariant();
        };
        // evaluate() takes the lambda directly as its ValueGetter.
        QCOMPARE(e.evaluate(get), matches);
    }

    // Positions are 1-based. A text that ends too soon points one past its end: "(" gives 2 and "A
    // =" gives 4. A stray token points to itself: the ")" of "A = 1)" is at 6. Comparisons need
    // exactly one field side: "1 = 1" and "Null = Null" point to 1. Null is refused with < and >=.
    void rejectsMalformedText_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("position");  // 1-based, where the message points

        const std::initializer_list<std::pair<const char *, int>> rows{
            {"(", 2},
            {"(A = 1", 7},
            {"((A = 1) Or B = 2", 18},
            {"A = 1)", 6},
            {"A = (1)", 5},
            {"()", 2},
            {"A =", 4},
            {"A = ", 5},
            {"= 1", 1},
            {"A", 2},
            {"A 1", 3},
            {"A = 1 And", 10},
            {"A = 1 Or Or B = 1", 10},
            {"Not", 4},
            {"A = And", 5},
            {"A == 1", 3},
            {"A != 1", 3},
            {"A => 1", 3},
            {"A =< 1", 3},
            {"A Like 'x*'", 3},
            {"A = 'abc", 5},
            {"A = 'it''s", 5},
            {"[A = 1", 1},
            {"[] = 1", 1},
            {"A = 1 B", 7},
            {"A = 1 2", 7},
            {"A = 1 'x'", 7},
            {"A = 1.2.3", 5},
            {"A = 12abc", 5},
            {"A = - 1", 5},
            {"A = 1 #", 7},
            {"A = \"x\"", 5},
            {"A < Null", 5},
            {"Null >= A", 1},
            {"1 = 1", 1},
            {"'x' = 'x'", 1},
            {"Null = Null", 1},
            {"And = 1", 1},
        };
        // The raw filter is the row name, which gives each row a distinct name.
        for (const auto &[filter, position] : rows)
            QTest::newRow(filter) << QString::fromUtf8(filter) << position;
    }

    // The message must quote the whole filter and the position, so a user can find the fault in
    // the text they typed.
    void rejectsMalformedText()
    {
        QFETCH(QString, filter);
        QFETCH(int, position);
        // Malformed text must fail in parse() itself, before any evaluation.
        try {
            FilterExpression::parse(filter);
            QFAIL("parsed without an error");
        } catch (const ds::DataSetError &error) {
            const QString message = error.message();
            QVERIFY2(message.contains(filter), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("позиція %1").arg(position)),
                     qPrintable(message));
        }
    }
};

TAVO_TEST(FilterExpressionTest)
#include "FilterExpressionTest.moc"
