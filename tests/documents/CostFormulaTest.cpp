// The estimate's text helpers: a note's formula with the parameter's value put in and evaluated,
// the comparisons of a note's condition, and how each parameter kind is shown and read back.
#include <QTest>

#include <cmath>

#include "TestRegistry.h"
#include "documents/CostFormula.h"
#include "documents/ParamKinds.h"

// Checks, through Qt data-driven tests, three things: that costformula puts a value in for n and
// evaluates the text; that NoteApplies decides a note's condition from a code and bounds; and that
// paramkinds shows a stored value and reads typed text back for each kind. Each *_data slot builds
// named rows, and its paired slot runs once per row, so column names and types must match the
// QFETCH calls. A failure is expected as an empty optional, and Evaluate must also fill its reason
// text.
class CostFormulaTest : public QObject {
    Q_OBJECT
private slots:
    void formulas_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("substituted");
        QTest::addColumn<bool>("evaluates");
        QTest::addColumn<double>("result");
        // Substitution turns the decimal comma into a dot, and 7.5 goes in as written: 1+0.1*2.5
        // gives 1.25.
        QTest::newRow("decimal comma, one n") << "1+0,1*(n-5)" << 7.5 << "1+0.1*(7.5-5)" << true << 1.25;
        // Only the standalone n is replaced; the n inside function names such as min and ln stays,
        // and both ; and , separate arguments.
        QTest::newRow("min keeps its n") << "min(n;2)" << 3.0 << "min(3;2)" << true << 2.0;
        QTest::newRow("min with a comma") << "min(n, 4)" << 7.0 << "min(7, 4)" << true << 4.0;
        QTest::newRow("ln keeps its n") << "1+ln(n)" << 1.0 << "1+ln(1)" << true << 1.0;
        QTest::newRow("every n") << "n*n-n" << 3.0 << "3*3-3" << true << 6.0;
        // A negative value is bracketed, giving 5-(-2) = 7 rather than the malformed 5--2.
        QTest::newRow("negative value bracketed") << "5-n" << -2.0 << "5-(-2)" << true << 7.0;
        QTest::newRow("no n") << "1,15" << 9.0 << "1.15" << true << 1.15;
        QTest::newRow("power") << "2^n" << 3.0 << "2^3" << true << 8.0;
        // Power must group from the right: 3^2 = 9, then 2^9 = 512, where left grouping would give
        // 64.
        QTest::newRow("chained power, from the right") << "2^n^2" << 3.0 << "2^3^2" << true << 512.0;
        // For failing rows the result column is ignored, but the substituted text is still
        // checked.
        QTest::newRow("broken expression") << "1+*n" << 2.0 << "1+*2" << false << 0.0;
        QTest::newRow("ln of zero") << "ln(n-5)" << 5.0 << "ln(5-5)" << false << 0.0;
        QTest::newRow("division by zero") << "1/(n-2)" << 2.0 << "1/(2-2)" << false << 0.0;
        // A word that is not a known function name, here k, makes evaluation fail.
        QTest::newRow("unknown word") << "k*n" << 2.0 << "k*2" << false << 0.0;
        QTest::newRow("unclosed bracket") << "(n+1" << 2.0 << "(2+1" << false << 0.0;
    }
    void formulas()
    {
        QFETCH(QString, formula);
        QFETCH(double, value);
        QFETCH(QString, substituted);
        QFETCH(bool, evaluates);
        QFETCH(double, result);
        // Substitution is checked on its own before evaluating, so a mismatch shows which stage
        // went wrong.
        const QString text = costformula::Substitute(formula, value);
        QCOMPARE(text, substituted);
        QString why;
        const std::optional<double> v = costformula::Evaluate(text, &why);
        QCOMPARE(v.has_value(), evaluates);
        if (evaluates)
            QVERIFY2(std::fabs(*v - result) < 1e-12, qPrintable(QString::number(*v)));
        else
            QVERIFY(!why.isEmpty());
    }

    void comparisons_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("applies");
        // Codes 4 to 7 are ranges over [from, to]; code 4 is half-open, so 1 is inside and 5 is
        // outside.
        QTest::newRow("range [1,5) at 1") << 4 << 1.0 << 1.0 << 5.0 << true;
        QTest::newRow("range [1,5) at 4.99") << 4 << 4.99 << 1.0 << 5.0 << true;
        QTest::newRow("range [1,5) at 5") << 4 << 5.0 << 1.0 << 5.0 << false;
        QTest::newRow("range [1,5] at 5") << 5 << 5.0 << 1.0 << 5.0 << true;
        QTest::newRow("range (1,5] at 1") << 6 << 1.0 << 1.0 << 5.0 << false;
        QTest::newRow("range (1,5) at 3") << 7 << 3.0 << 1.0 << 5.0 << true;
        // In binary, 0.1+0.2 lands just above 0.3. So codes 0 and 1 must compare with a tolerance,
        // and code 2 counts that value as at the bound, not above it.
        QTest::newRow("equal despite binary rounding") << 0 << 0.1 + 0.2 << 0.3 << 0.0 << true;
        QTest::newRow("not equal despite binary rounding") << 1 << 0.1 + 0.2 << 0.3 << 0.0 << false;
        QTest::newRow("greater, at the bound") << 2 << 0.1 + 0.2 << 0.3 << 0.0 << false;
        QTest::newRow("less") << 3 << 2.0 << 3.0 << 0.0 << true;
        // A code outside those tested gives false instead of an error.
        QTest::newRow("unknown code") << 9 << 2.0 << 2.0 << 2.0 << false;
    }
    void comparisons()
    {
        QFETCH(int, code);
        QFETCH(double, v);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, applies);
        QCOMPARE(costformula::NoteApplies(code, v, from, to), applies);
    }

    // How the parameter editor shows a stored value, and what the shown or typed text reads back
    // as; "-" for a text that must not be stored.
    void kinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        // Values are shown with a decimal comma, while the read column is QString::number output
        // with a dot. Typed text may use either.
        QTest::newRow("fraction") << 0 << 2.5 << "2,5" << "3,75" << "3.75";
        QTest::newRow("thousands unseparated") << 0 << 12345.25 << "12345,25" << "12345.25" << "12345.25";
        QTest::newRow("integer refuses 2.5") << 1 << 2.0 << "2" << "2.5" << "-";
        QTest::newRow("integer") << 1 << 2.0 << "2" << "7" << "7";
        // 0.5 is not a yes, so it shows "ні", and "так" reads back as 1.
        QTest::newRow("yes/no 0.5 shows no") << 2 << 0.5 << "ні" << "так" << "1";
        QTest::newRow("yes/no refuses other words") << 2 << 1.0 << "так" << "можливо" << "-";
        QTest::newRow("category 3") << 4 << 3.0 << "III" << "XII" << "12";
        QTest::newRow("category 25 shows nothing") << 4 << 25.0 << "" << "" << "-";
        QTest::newRow("scale from its list") << 5 << 2000.0 << "2000" << "1:500" << "500";
        QTest::newRow("scale refuses a fraction") << 5 << 2000.0 << "2000" << "1:2,5" << "-";
        QTest::newRow("class II") << 6 << 2.0 << "II" << "IV" << "4";
        // Class 5 has no numeral form; it shows as plain digits, and that text is refused on
        // reading.
        QTest::newRow("class 5 shows 5, never re-read") << 6 << 5.0 << "5" << "5" << "-";
        QTest::newRow("traverse accuracy") << 7 << 2000.0 << "1:2000" << "1:3000" << "3000";
        QTest::newRow("area in ha to 4 decimals") << 9 << 12.34567 << "12,3457" << "12,3457" << "12.3457";
        // 0.00005 is expected to round to 0 at four decimals, as the row's name says, half to
        // even.
        QTest::newRow("area, half to even") << 8 << 0.00005 << "0" << "0" << "0";
        QTest::newRow("perimeter in km") << 12 << 1.5 << "1,5" << "2" << "2";
        QTest::newRow("parcel count") << 14 << 3.0 << "3" << "4" << "4";
        QTest::newRow("point count refuses fraction") << 15 << 4.0 << "4" << "4.5" << "-";
    }
    void kinds()
    {
        QFETCH(int, kind);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QCOMPARE(paramkinds::Show(kind, stored), shown);
        const std::optional<double> v = paramkinds::Read(kind, typed);
        if (read == QLatin1String("-"))
            QVERIFY2(!v, qPrintable(QString::number(v.value_or(0))));
        else
            QCOMPARE(QString::number(v.value_or(-1), 'g', 15), read);
    }

    // At four decimals, 123456 m² gives 12.3456 for kind 9, 0.0123 for kind 10 and 0 for kind 13.
    // 0.00025 going to 0.0002 matches half-to-even rounding.
    void roundingOfAreas()
    {
        // 123 456 m²: kind 9 12.3456, kind 10 0.0123, kind 13 0.
        QCOMPARE(123456.0 / 10000, 12.3456);
        QCOMPARE(paramkinds::Round4(123456.0 / 10000 / 1000), 0.0123);
        QCOMPARE(paramkinds::Round4(123456.0 / 10000 / 1000 / 1000), 0.0);
        QCOMPARE(paramkinds::Round4(0.00025), 0.0002);
    }
};

TAVO_TEST(CostFormulaTest)
#include "CostFormulaTest.moc"
