// The template's expression syntax and display formats, case by case.
#include <QDateTime>
#include <QLocale>
#include <QTest>

#include "TestRegistry.h"
#include "report/DisplayFormat.h"
#include "report/Expression.h"
#include "report/ReportError.h"

using report::TranslatedExpression;

Q_DECLARE_METATYPE(TranslatedExpression::Kind)

namespace {

// References are numbered in the order met; the JavaScript text names them by that number.
struct Recorder {
    // Each reference the translator reports, as one line of text in the order it was met; the
    // tests compare it with the expected list.
    QStringList seen;
    // Each callback appends its description and returns that entry's index, so the first reference
    // gets 0 and the second gets 1, matching __h.f(0) and so on. The callbacks capture this, so
    // they must not outlive the Recorder.
    report::ExpressionRefs refs()
    {
        report::ExpressionRefs r;
        r.field = [this](const QString &set, const QString &field) {
            seen << QStringLiteral("field %1|%2").arg(set, field);
            return int(seen.size()) - 1;
        };
        r.variable = [this](const QString &name) {
            seen << QStringLiteral("variable %1").arg(name);
            return int(seen.size()) - 1;
        };
        // COUNT() has no argument and no band, so it is recorded as "count |". SUM keeps its
        // argument as source text, angle brackets included.
        r.aggregate = [this](bool count, const QString &argument, const QString &band) {
            seen << QStringLiteral("%1 %2|%3").arg(count ? QStringLiteral("count") : QStringLiteral("sum"), argument, band);
            return int(seen.size()) - 1;
        };
        return r;
    }
};

}  // namespace

class ReportFormatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void expressionTranslation_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<TranslatedExpression::Kind>("kind");
        QTest::addColumn<QString>("js");
        QTest::addColumn<QStringList>("refs");
        using K = TranslatedExpression::Kind;
        // A lone quoted field name becomes reference 0. The whole expression is that reference, so
        // the kind is Field rather than Script.
        QTest::newRow("field as the templates write it") << "fbAgreement.\"Score_Num\"" << K::Field << "__h.f(0)"
                                                         << QStringList{"field fbAgreement|Score_Num"};
        QTest::newRow("field in angle brackets") << "<fbAgreement.\"Score Num\">" << K::Field << "__h.f(0)"
                                                 << QStringList{"field fbAgreement|Score Num"};
        // The data set name keeps its inner dot ("dm1.QbAgreement"). The added "* 2" makes the
        // kind Script.
        QTest::newRow("module data set") << "<dm1.QbAgreement.\"Summ\"> * 2" << K::Script << "__h.f(0) * 2"
                                         << QStringList{"field dm1.QbAgreement|Summ"};
        QTest::newRow("variable") << "<DateFrom>" << K::Variable << "__h.v(0)" << QStringList{"variable DateFrom"};
        // A less-than sign between operands is left as an operator: the text passes through
        // unchanged and nothing is recorded.
        QTest::newRow("less-than is no reference") << "a < b && c > d" << K::Script << "a < b && c > d" << QStringList();
        QTest::newRow("reference after an operator") << "x+<Моя змінна>" << K::Script << "x+__h.v(0)"
                                                     << QStringList{"variable Моя змінна"};
        // A single-quoted string with a doubled quote becomes a double-quoted JavaScript string
        // with one quote. A double-quoted string with an escaped quote is kept as written.
        QTest::newRow("doubled quote in single quotes") << "'п''ять' + \"a\\\"b\"" << K::Script << "\"п'ять\" + \"a\\\"b\"" << QStringList();
        QTest::newRow("sum over a band") << "SUM(<fbPayment.\"Summ\">, MasterData1)" << K::Aggregate << "__h.a(0)"
                                         << QStringList{"sum <fbPayment.\"Summ\">|MasterData1"};
        QTest::newRow("count in a text") << "'(' + COUNT() + ')'" << K::Script << "\"(\" + __h.a(0) + \")\""
                                         << QStringList{"count |"};
        QTest::newRow("library call with a field") << "SumWrite(<fbAgreement.\"Summ\">, true)" << K::Script
                                                   << "SumWrite(__h.f(0), true)" << QStringList{"field fbAgreement|Summ"};
        // Page# becomes the bare name Page and records no reference. TotalPages# does the same
        // inside angle brackets.
        QTest::newRow("page number") << "Page#" << K::Page << "Page" << QStringList();
        QTest::newRow("total pages in brackets") << "<TotalPages#>" << K::TotalPages << "TotalPages" << QStringList();
        // Without quotes or angle brackets, a dotted name is not a field reference and stays a
        // plain member chain.
        QTest::newRow("member chain") << "fbAgreement.Score_Num" << K::Script << "fbAgreement.Score_Num" << QStringList();
    }
    void expressionTranslation()
    {
        QFETCH(QString, expression);
        QFETCH(TranslatedExpression::Kind, kind);
        QFETCH(QString, js);
        QFETCH(QStringList, refs);
        Recorder recorder;
        const TranslatedExpression t = report::translateExpression(expression, recorder.refs());
        QCOMPARE(t.js, js);
        QCOMPARE(t.kind, kind);
        QCOMPARE(recorder.seen, refs);
        // Only the Page and TotalPages rows translate to text containing "Page", so only those
        // expect pageDependent.
        QCOMPARE(t.pageDependent, js.contains(QStringLiteral("Page")));
    }

    void expressionErrors_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("unclosed quote") << "'abc";
        QTest::newRow("SUM without expression") << "SUM()";
        QTest::newRow("COUNT with two arguments") << "COUNT(a, b)";
        QTest::newRow("unclosed SUM") << "SUM(<x.\"y\">";
    }
    void expressionErrors()
    {
        QFETCH(QString, expression);
        Recorder recorder;
        // Every row must throw ScriptError; "Memo1" is passed as the third argument.
        QVERIFY_THROWS_EXCEPTION(report::ScriptError, report::translateExpression(expression, recorder.refs(), "Memo1"));
    }

    void textSplitsIntoExpressions_data()
    {
        QTest::addColumn<QString>("text");
        // Text parts appear as written; expression parts are shown wrapped in brackets again by
        // the test below.
        QTest::addColumn<QStringList>("parts");   // expressions in [brackets]
        QTest::newRow("plain") << "Рахунок" << QStringList{"Рахунок"};
        QTest::newRow("two expressions") << "№ [a] від [b]" << QStringList{"№ ", "[a]", " від ", "[b]"};
        // The outer bracket closes only at its matching bracket, so "[x[0]]" is one expression.
        QTest::newRow("nested brackets") << "[x[0]] грн" << QStringList{"[x[0]]", " грн"};
        // A bracket inside a single-quoted string does not end the expression.
        QTest::newRow("bracket in quotes") << "[FormatFloat('0]', 1)]" << QStringList{"[FormatFloat('0]', 1)]"};
        // An apostrophe inside a double-quoted field name does not open a single-quoted string.
        QTest::newRow("apostrophe in a field name") << "[fb.\"Об'єкт\"]" << QStringList{"[fb.\"Об'єкт\"]"};
        // An unclosed or empty pair of brackets stays plain text, whole.
        QTest::newRow("unclosed bracket") << "a [b" << QStringList{"a [b"};
        QTest::newRow("empty brackets") << "a [] b" << QStringList{"a [] b"};
    }
    void textSplitsIntoExpressions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QStringList actual;
        for (const report::TextPart &p : report::splitText(text))
            actual << (p.expression ? QLatin1Char('[') + p.text + QLatin1Char(']') : p.text);
        QCOMPARE(actual, parts);
    }

    void formatFloat_data()
    {
        // Only the group separator is taken from the current locale; every row expects a decimal
        // comma.
        const QString group = QLocale().groupSeparator();
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals") << "0.00" << 1234.5 << "1234,50";
        // 2.675 in binary lies just below 2.675 and would round to 2,67. The added millionth makes
        // 2,68 the only right answer.
        QTest::newRow("rounded") << "0.00" << 2.675001 << "2,68";
        QTest::newRow("groups") << "#,##0.00" << 1234567.891
                                << QStringLiteral("1") + group + QStringLiteral("234") + group + QStringLiteral("567,89");
        QTest::newRow("optional decimals") << "0.##" << 2.5 << "2,5";
        QTest::newRow("optional decimals of a whole number") << "0.##" << 2.0 << "2";
        QTest::newRow("leading zeros") << "000" << 7.0 << "007";
        QTest::newRow("no zero before the point") << "#.##" << 0.5 << ",5";
        QTest::newRow("negative with text") << "0.00 грн" << -3.456 << "-3,46 грн";
        // Sections are split by ';' into positive, negative and zero. The negative section writes
        // no minus of its own, so -2 gives "(2,00)".
        QTest::newRow("negative section") << "0.00;(0.00);нуль" << -2.0 << "(2,00)";
        // 0.001, which this format would show as 0,00, expects the zero section's text.
        QTest::newRow("zero section") << "0.00;(0.00);нуль" << 0.001 << "нуль";
        QTest::newRow("quoted literal") << "\"№ \"000" << 42.0 << "№ 042";
        // In doubles, 0.1 + 0.2 is 0.30000000000000004; with no format the text is still expected
        // to read "0,3".
        QTest::newRow("no format") << "" << 0.1 + 0.2 << "0,3";
    }
    void formatFloat()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(report::formatFloat(format, value), text);
    }

    void formatDateTime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("date") << "dd.mm.yyyy" << "05.03.2009";
        // A '/' in the format is written as a dot, and single letters drop leading zeros: 5.3.09.
        QTest::newRow("short date with separators") << "d/m/yy" << "5.3.09";
        // "mm" right after "hh" means minutes, while in "dd.mm.yyyy" it means the month; "nn"
        // always means minutes.
        QTest::newRow("minutes after hours") << "hh:mm" << "14:07";
        QTest::newRow("time") << "hh:nn:ss" << "14:07:09";
        QTest::newRow("quoted words") << "dd.mm.yyyy 'р.'" << "05.03.2009 р.";
    }
    void formatDateTime()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        // The day (5), month (3), hour (14), minute (7) and second (9) all differ, so a mixed-up
        // field shows in the text.
        QCOMPARE(report::formatDateTime(format, QDateTime(QDate(2009, 3, 5), QTime(14, 7, 9))), text);
    }

    void valuesWithoutFormat_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("whole number") << QVariant(42) << "42";
        QTest::newRow("fraction") << QVariant(1250.5) << "1250,5";
        QTest::newRow("large number keeps its digits") << QVariant(123456789.25) << "123456789,25";
        // A time of exactly midnight is written as a date alone; any other time adds the hour
        // without a leading zero, as "9:05:00".
        QTest::newRow("midnight is a date") << QVariant(QDateTime(QDate(2009, 1, 16), QTime(0, 0))) << "16.01.2009";
        QTest::newRow("date with time") << QVariant(QDateTime(QDate(2009, 1, 16), QTime(9, 5, 0))) << "16.01.2009 9:05:00";
        QTest::newRow("boolean") << QVariant(true) << "True";
    }
    void valuesWithoutFormat()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(report::valueToText(value), text);
    }
};

TAVO_TEST(ReportFormatTest)
#include "ReportFormatTest.moc"
