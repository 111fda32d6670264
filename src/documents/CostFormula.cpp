/*
 * Turns a note's formula text into a number and tests a note's condition. Substitute puts a value
 * in place of each standalone n. Evaluate runs a recursive-descent Parser over the result.
 * NoteApplies compares a value with a note's bounds using SameNumber's tolerance. The parser
 * reports a failure by storing a message in its error field and throwing an internal Failure,
 * which Evaluate catches, so callers only see an empty optional and, if asked for, the message.
 */
#include "documents/CostFormula.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace costformula {

QString Substitute(const QString &formula, double value)
{
    QString text = formula;
    // Only a comma with a digit on each side is turned into a point, so "2,5*n" becomes "2.5*n".
    static const QRegularExpression decimalComma(QStringLiteral("(?<=\\d),(?=\\d)"));
    text.replace(decimalComma, QStringLiteral("."));
    // Fifteen significant digits print 0.1 as "0.1" rather than its full binary expansion; large
    // values come out as "1e+20", which primary reads through its exponent branch.
    QString number = QString::number(value, 'g', 15);
    if (value < 0)
        number = QLatin1Char('(') + number + QLatin1Char(')');
    // The lookarounds reject a letter, digit, underscore or point on either side, so "min", "ln",
    // "n1" and "n.5" keep their n; with Unicode properties on, Cyrillic letters count as word
    // characters too.
    static const QRegularExpression word(QStringLiteral("(?<![\\w.])n(?![\\w.])"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    text.replace(word, number);
    return text;
}

namespace {

// Recursive descent over the text; positions are character offsets.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // The grammar levels, loosest first, are sum (+ -), product (* /), power (^), unary sign and
    // primary; the whole text must be used, so "2 3" fails with the leftover "3".
    double parse()
    {
        const double v = sum();
        skipSpaces();
        if (m_pos < m_text.size())
            fail(QStringLiteral("зайвий текст \"%1\"").arg(m_text.mid(m_pos)));
        return v;
    }

    // Written by fail just before it throws; Evaluate reads it in its catch.
    QString error;

private:
    struct Failure {};

    [[noreturn]] void fail(const QString &why)
    {
        error = why;
        throw Failure{};
    }
    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    // Spaces are skipped before every token, so "2 * ( n + 1 )" parses the same as "2*(n+1)".
    bool take(QChar c)
    {
        skipSpaces();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // The loop makes + and - left-associative: "8-3-2" is (8-3)-2 = 3.
    double sum()
    {
        double v = product();
        for (;;) {
            if (take(QLatin1Char('+')))
                v += product();
            else if (take(QLatin1Char('-')))
                v -= product();
            else
                return v;
        }
    }
    double product()
    {
        double v = power();
        for (;;) {
            if (take(QLatin1Char('*'))) {
                v *= power();
            } else if (take(QLatin1Char('/'))) {
                const double d = power();
                // Only an exact zero divisor is refused; a tiny divisor giving an infinite
                // quotient is caught later by Evaluate's finiteness test.
                if (d == 0)
                    fail(QStringLiteral("ділення на нуль"));
                v /= d;
            } else {
                return v;
            }
        }
    }
    // The exponent recurses into power, so ^ is right-associative ("2^3^2" = 2^9 = 512), and the
    // base comes from unary, so "-2^2" gives 4 and "2^-1" gives 0.5.
    double power()
    {
        const double base = unary();
        if (take(QLatin1Char('^')))
            return std::pow(base, power());
        return base;
    }
    double unary()
    {
        if (take(QLatin1Char('-')))
            return -unary();
        if (take(QLatin1Char('+')))
            return unary();
        return primary();
    }
    double primary()
    {
        skipSpaces();
        if (take(QLatin1Char('('))) {
            const double v = sum();
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("немає \")\""));
            return v;
        }
        if (m_pos >= m_text.size())
            fail(QStringLiteral("вираз обірвано"));
        const QChar c = m_text.at(m_pos);
        if (c.isDigit() || c == QLatin1Char('.')) {
            const int start = m_pos;
            while (m_pos < m_text.size() && (m_text.at(m_pos).isDigit() || m_text.at(m_pos) == QLatin1Char('.')))
                ++m_pos;
            // The exponent is consumed only when a digit follows the e and its optional sign; in
            // "2e" the e is left over and parse reports it as extra text.
            if (m_pos < m_text.size() && (m_text.at(m_pos) == QLatin1Char('e') || m_text.at(m_pos) == QLatin1Char('E'))) {
                int p = m_pos + 1;
                if (p < m_text.size() && (m_text.at(p) == QLatin1Char('+') || m_text.at(p) == QLatin1Char('-')))
                    ++p;
                if (p < m_text.size() && m_text.at(p).isDigit()) {
                    m_pos = p;
                    while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                        ++m_pos;
                }
            }
            bool ok = false;
            const double v = m_text.mid(start, m_pos - start).toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("не число \"%1\"").arg(m_text.mid(start, m_pos - start)));
            return v;
        }
        // A name must be followed by a bracket, so there are no variables: an n that Substitute
        // did not replace ends here as an unknown name. Names are lowercased, so "MAX(" works.
        if (c.isLetter()) {
            const int start = m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isLetterOrNumber())
                ++m_pos;
            const QString name = m_text.mid(start, m_pos - start).toLower();
            if (!take(QLatin1Char('(')))
                fail(QStringLiteral("невідоме ім'я \"%1\"").arg(name));
            std::vector<double> args{sum()};
            // Arguments are split on "," or ";", mixed freely; args always holds at least one
            // value.
            while (take(QLatin1Char(',')) || take(QLatin1Char(';')))
                args.push_back(sum());
            if (!take(QLatin1Char(')')))
                fail(QStringLiteral("немає \")\""));
            return call(name, args);
        }
        fail(QStringLiteral("неочікуваний знак \"%1\"").arg(c));
    }
    double call(const QString &name, const std::vector<double> &a)
    {
        // Checks that a one-argument function got exactly one argument before applying it.
        const auto one = [&](double (*f)(double)) {
            if (a.size() != 1)
                fail(QStringLiteral("%1 має один аргумент").arg(name));
            return f(a[0]);
        };
        // min and max take any number of arguments, starting from the first.
        if (name == QLatin1String("min") || name == QLatin1String("max")) {
            double v = a[0];
            for (double x : a)
                v = name == QLatin1String("min") ? std::min(v, x) : std::max(v, x);
            return v;
        }
        if (name == QLatin1String("ln")) {
            // The domain is checked only for a single argument; a wrong argument count is reported
            // by one.
            if (a.size() == 1 && a[0] <= 0)
                fail(QStringLiteral("ln від числа, що не більше нуля"));
            return one([](double x) { return std::log(x); });
        }
        if (name == QLatin1String("exp"))
            return one([](double x) { return std::exp(x); });
        if (name == QLatin1String("sqrt")) {
            if (a.size() == 1 && a[0] < 0)
                fail(QStringLiteral("корінь з від'ємного числа"));
            return one([](double x) { return std::sqrt(x); });
        }
        if (name == QLatin1String("abs"))
            return one([](double x) { return std::fabs(x); });
        // std::round takes halves away from zero: round(2.5) = 3, round(-2.5) = -3.
        if (name == QLatin1String("round"))
            return one([](double x) { return std::round(x); });
        if (name == QLatin1String("trunc"))
            return one([](double x) { return std::trunc(x); });
        fail(QStringLiteral("невідома функція \"%1\"").arg(name));
    }

    QString m_text;
    int m_pos = 0;
};

}  // namespace

// Each call uses a fresh parser. A parsed but non-finite value, such as that of "exp(1000)" or
// "(-8)^(1/3)", also gives nothing.
std::optional<double> Evaluate(const QString &expression, QString *error)
{
    Parser parser(expression);
    try {
        const double v = parser.parse();
        if (!std::isfinite(v)) {
            if (error)
                *error = QStringLiteral("результат не є числом");
            return std::nullopt;
        }
        return v;
    } catch (...) {
        if (error)
            *error = parser.error;
        return std::nullopt;
    }
}

// The tolerance is 1e-9 times the largest of 1, |a| and |b|. Near zero it is an absolute 1e-9, so
// 0.1+0.2 matches 0.3. At 1e12 it is 1000, so 1e12 and 1e12+500 match.
bool SameNumber(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The ranges are 4 [from, to), 5 [from, to], 6 (from, to] and 7 (from, to). With v = 10, from = 10
// and to = 20, codes 4 and 5 apply and 6 and 7 do not. A value within tolerance of a bound counts
// as on it, never above or below.
bool NoteApplies(int code, double v, double from, double to)
{
    const bool atFrom = SameNumber(v, from), atTo = SameNumber(v, to);
    const bool aboveFrom = v > from && !atFrom, belowTo = v < to && !atTo;
    switch (code) {
    case 0: return atFrom;
    case 1: return !atFrom;
    case 2: return aboveFrom;
    case 3: return v < from && !atFrom;
    case 4: return (atFrom || aboveFrom) && belowTo;
    case 5: return (atFrom || aboveFrom) && (belowTo || atTo);
    case 6: return aboveFrom && (belowTo || atTo);
    case 7: return aboveFrom && belowTo;
    default: return false;
    }
}

}  // namespace costformula
