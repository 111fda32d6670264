/*
 * Translates report expressions into JavaScript text and splits template text into literal parts
 * and bracketed expressions. Translator reads the expression once, left to right, and copies
 * JavaScript as it stands with some exceptions. Single-quoted texts become double-quoted JS
 * strings. Field references in either the <set."field"> or the set."field" form become __h.f(n),
 * and <name> variables become __h.v(n). SUM and COUNT calls become __h.a(n), and Page, TotalPages
 * and Line# become system values. The indexes come from the ExpressionRefs callbacks, and a
 * missing callback makes that kind of reference an error. When the expression is exactly one item,
 * the result also records that item's kind with its index or member chain.
 */
#include "Expression.h"

#include "report/ReportError.h"

namespace report {

namespace {

// "$" may start a name, as in JavaScript.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isIdentChar(QChar c)
{
    return isIdentStart(c) || c.isDigit();
}

// Index just past the quoted text that starts at `i` (the quote character), or -1 when it does
// not end. Inside single quotes '' is one quote; inside double quotes \" is, as in JavaScript.
int skipQuoted(const QString &s, int i)
{
    // The caller guarantees that s[i] is a quote character.
    const QChar q = s[i];
    for (int j = i + 1; j < s.size(); ++j) {
        // A backslash inside double quotes skips the next character, so \" does not close the
        // text.
        if (q == QLatin1Char('"') && s[j] == QLatin1Char('\\')) {
            ++j;
            continue;
        }
        if (s[j] == q) {
            // In single quotes a doubled quote continues the text: 'it''s' ends after the last
            // quote.
            if (q == QLatin1Char('\'') && j + 1 < s.size() && s[j + 1] == q) {
                ++j;
                continue;
            }
            return j + 1;
        }
    }
    return -1;
}

QString jsStringLiteral(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        // U+2028 and U+2029 are line terminators in JavaScript source, so they are escaped like
        // \n. For example, a"b becomes "a\"b".
        case 0x2028: out += QStringLiteral("\\u2028"); break;
        case 0x2029: out += QStringLiteral("\\u2029"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Words after which "<" starts a reference rather than comparing.
bool isOperatorWord(const QString &w)
{
    static const QStringList words = {QStringLiteral("return"), QStringLiteral("typeof"), QStringLiteral("in"),
                                      QStringLiteral("of"), QStringLiteral("new"), QStringLiteral("delete"),
                                      QStringLiteral("void"), QStringLiteral("instanceof"), QStringLiteral("case")};
    // These words end in an operator position, so a following "<" is read as a reference: in
    // "return <x>" it opens a variable.
    return words.contains(w);
}

class Translator {
public:
    Translator(const QString &s, const ExpressionRefs &refs, const QString &source)
        : m_s(s), m_refs(refs), m_source(source) {}

    TranslatedExpression run()
    {
        int i = 0;
        const int n = int(m_s.size());
        while (i < n) {
            const QChar c = m_s[i];
            if (c.isSpace()) {
                m_out += c;
                ++i;
            } else if (c == QLatin1Char('\'')) {
                const int end = skipQuoted(m_s, i);
                if (end < 0)
                    fail(QStringLiteral("незакритий текст у лапках"));
                QString text = m_s.mid(i + 1, end - i - 2);
                // 'it''s' yields the inner text it''s, then it's, and then the JS literal "it's".
                text.replace(QStringLiteral("''"), QStringLiteral("'"));
                emitItem(jsStringLiteral(text), Item::Other, true);
                i = end;
            } else if (c == QLatin1Char('"')) {
                const int end = skipQuoted(m_s, i);
                if (end < 0)
                    fail(QStringLiteral("незакритий текст у лапках"));
                // Double-quoted text is already a JS string and is copied as it stands.
                emitItem(m_s.mid(i, end - i), Item::Other, true);
                i = end;
            } else if (c == QLatin1Char('<') && !m_prevOperand && reference(i)) {
                // handled
            } else if (isIdentStart(c) && !(m_out.size() && m_lastSignificant == QLatin1Char('.'))) {
                i = identifier(i);
            } else if (isIdentStart(c)) {
                // a member of something else: "(x).name"
                int j = i;
                while (j < n && isIdentChar(m_s[j]))
                    ++j;
                emitItem(m_s.mid(i, j - i), Item::Other, true);
                i = j;
            } else if (c.isDigit()) {
                int j = i;
                // One number token takes digits, letters, dots and a sign after e or E, so
                // "1.5e-3" and "0x1F" are each copied whole.
                while (j < n && (m_s[j].isLetterOrNumber() || m_s[j] == QLatin1Char('.') ||
                                 ((m_s[j] == QLatin1Char('+') || m_s[j] == QLatin1Char('-')) &&
                                  (m_s[j - 1] == QLatin1Char('e') || m_s[j - 1] == QLatin1Char('E')))))
                    ++j;
                emitItem(m_s.mid(i, j - i), Item::Other, true);
                i = j;
            } else {
                // ")" and "]" end an operand, so a "<" after them compares; after "(", "+" and
                // other punctuation a "<" may open a reference.
                const bool closes = c == QLatin1Char(')') || c == QLatin1Char(']');
                emitItem(QString(c), Item::Other, closes);
                ++i;
            }
        }
        TranslatedExpression t;
        t.js = m_out;
        t.pageDependent = m_pageDependent;
        // Whitespace emits no item, so "<Amount>" alone yields Variable with its index, while "<a>
        // + 1" is three items and stays Script.
        if (m_items == 1) {
            t.kind = m_single;
            t.index = m_singleIndex;
            t.memberChain = m_singleChain;
        }
        return t;
    }

private:
    enum class Item { Other, Field, Variable, Aggregate, Page, TotalPages, Chain };

    [[noreturn]] void fail(const QString &what) const { throw ScriptError(what + QStringLiteral(": ") + m_s, 0, m_source); }

    // Each call overwrites the single-item fields, so only the last item's kind survives; run uses
    // it only when exactly one item was emitted. Kinds with no match, Chain included, map to
    // Script, but Chain keeps its member list.
    void emitItem(const QString &js, Item kind, bool operand, int index = -1, const QStringList &chain = {})
    {
        m_out += js;
        m_prevOperand = operand;
        if (!js.isEmpty())
            m_lastSignificant = js.back();
        ++m_items;
        switch (kind) {
        case Item::Field: m_single = TranslatedExpression::Kind::Field; break;
        case Item::Variable: m_single = TranslatedExpression::Kind::Variable; break;
        case Item::Aggregate: m_single = TranslatedExpression::Kind::Aggregate; break;
        case Item::Page: m_single = TranslatedExpression::Kind::Page; break;
        case Item::TotalPages: m_single = TranslatedExpression::Kind::TotalPages; break;
        default: m_single = TranslatedExpression::Kind::Script; break;
        }
        m_singleIndex = index;
        m_singleChain = kind == Item::Chain ? chain : QStringList();
    }

    void emitField(const QString &dataSet, const QString &field)
    {
        if (!m_refs.field)
            fail(QStringLiteral("посилання на поле тут не дозволене"));
        // The data set name is trimmed and the field name is passed as written; the callback turns
        // the pair into the index used in __h.f.
        const int n = m_refs.field(dataSet.trimmed(), field);
        emitItem(QStringLiteral("__h.f(%1)").arg(n), Item::Field, true, n);
    }

    bool emitSystem(const QString &name)
    {
        if (name == QLatin1String("Page") || name == QLatin1String("Page#")) {
            m_pageDependent = true;
            // Page and Page# are the same value; both mark the expression as depending on the
            // page.
            emitItem(QStringLiteral("Page"), Item::Page, true);
            return true;
        }
        if (name == QLatin1String("Line#")) {
            // The row number of the data band being printed, counted from 1 for each run of it.
            emitItem(QStringLiteral("__h.line()"), Item::Other, true);
            return true;
        }
        if (name == QLatin1String("TotalPages") || name == QLatin1String("TotalPages#")) {
            m_pageDependent = true;
            emitItem(QStringLiteral("TotalPages"), Item::TotalPages, true);
            return true;
        }
        return false;
    }

    // "<...>" at i: a field, a variable or a page number. False when it is no reference (then "<"
    // is an operator after all).
    bool reference(int &i)
    {
        int end = i + 1;
        // The scan stops at ">", at another "<" or at a line break. Double-quoted parts are
        // skipped, so a ">" inside a field name does not end the reference, but single quotes are
        // not skipped.
        while (end < m_s.size() && m_s[end] != QLatin1Char('>') && m_s[end] != QLatin1Char('<') &&
               m_s[end] != QLatin1Char('\n')) {
            if (m_s[end] == QLatin1Char('"')) {
                const int q = skipQuoted(m_s, end);
                if (q < 0)
                    return false;
                end = q;
            } else {
                ++end;
            }
        }
        if (end >= m_s.size() || m_s[end] != QLatin1Char('>'))
            return false;
        const QString content = m_s.mid(i + 1, end - i - 1).trimmed();
        // The content must start like a name, so in "< 5 > 2" the content "5" is refused and "<"
        // stays a comparison.
        if (content.isEmpty() || !isIdentStart(content[0]))
            return false;
        const int dotQuote = int(content.indexOf(QStringLiteral(".\"")));
        // <Orders."Amount"> gives data set Orders and field Amount. The text before the dot must
        // be non-empty, and the final character, a quote, is cut off.
        if (dotQuote > 0 && content.endsWith(QLatin1Char('"')) && content.size() > dotQuote + 2) {
            emitField(content.left(dotQuote), content.mid(dotQuote + 2, content.size() - dotQuote - 3));
        } else if (!emitSystem(content)) {
            // A variable name may hold letters, digits, "_", "$", spaces, "#" and dots; any other
            // character means this was no reference.
            for (QChar c : content)
                if (!(isIdentChar(c) || c == QLatin1Char(' ') || c == QLatin1Char('#') || c == QLatin1Char('.')))
                    return false;
            if (!m_refs.variable)
                fail(QStringLiteral("посилання на змінну тут не дозволене"));
            const int n = m_refs.variable(content);
            emitItem(QStringLiteral("__h.v(%1)").arg(n), Item::Variable, true, n);
        }
        i = end + 1;
        return true;
    }

    int identifier(int i)
    {
        const int n = int(m_s.size());
        QStringList chain;
        int j = i;
        while (true) {
            int k = j;
            // Collects a dotted chain such as a.b.c, stopping at a "." that is not followed by a
            // name start.
            while (k < n && isIdentChar(m_s[k]))
                ++k;
            chain << m_s.mid(j, k - j);
            j = k;
            if (j + 1 < n && m_s[j] == QLatin1Char('.') && isIdentStart(m_s[j + 1])) {
                ++j;
                continue;
            }
            break;
        }
        // data set."field"
        if (j + 1 < n && m_s[j] == QLatin1Char('.') && m_s[j + 1] == QLatin1Char('"')) {
            const int end = skipQuoted(m_s, j + 1);
            if (end < 0)
                fail(QStringLiteral("незакрита назва поля"));
            emitField(chain.join(QLatin1Char('.')), m_s.mid(j + 2, end - j - 3));
            return end;
        }
        if (chain.size() == 1) {
            const QString &word = chain.first();
            // The "#" forms of system names are recognised only when "#" directly follows the
            // word.
            if (j < n && m_s[j] == QLatin1Char('#') && emitSystem(word + QLatin1Char('#')))
                return j + 1;
            if (emitSystem(word))
                return j;
            // SUM and COUNT match in any case, and only when "(" follows after optional spaces;
            // otherwise they are ordinary names.
            const bool isSum = word.compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0;
            const bool isCount = word.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0;
            int k = j;
            while (k < n && m_s[k].isSpace())
                ++k;
            if ((isSum || isCount) && k < n && m_s[k] == QLatin1Char('('))
                return aggregate(isCount, k);
            // A lone word is an operand unless it is an operator word; a dotted chain below always
            // is.
            emitItem(word, Item::Chain, !isOperatorWord(word), -1, chain);
            return j;
        }
        emitItem(chain.join(QLatin1Char('.')), Item::Chain, true, -1, chain);
        return j;
    }

    // SUM(expression[, band]) or COUNT([band]); `open` is the index of "(".
    int aggregate(bool count, int open)
    {
        // Arguments are split at commas at depth 1. ( and [ nest, and quoted text is skipped:
        // SUM(f(a,b), Band1) gives "f(a,b)" and "Band1".
        QStringList args;
        int depth = 0;
        int start = open + 1;
        int j = open;
        for (; j < m_s.size(); ++j) {
            const QChar c = m_s[j];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const int end = skipQuoted(m_s, j);
                if (end < 0)
                    fail(QStringLiteral("незакритий текст у лапках"));
                j = end - 1;
            } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
                if (--depth == 0) {
                    args << m_s.mid(start, j - start).trimmed();
                    break;
                }
            } else if (c == QLatin1Char(',') && depth == 1) {
                args << m_s.mid(start, j - start).trimmed();
                start = j + 1;
            }
        }
        if (j >= m_s.size())
            fail(QStringLiteral("незакрита дужка"));
        // "COUNT()" produces one empty argument, which means no arguments.
        if (args.size() == 1 && args.first().isEmpty())
            args.clear();
        QString argument, band;
        if (count) {
            if (args.size() > 1)
                fail(QStringLiteral("COUNT має щонайбільше один аргумент, назву смуги даних"));
            band = args.value(0);
        } else {
            if (args.isEmpty() || args.size() > 2 || args.first().isEmpty())
                fail(QStringLiteral("SUM має вираз і, можливо, назву смуги даних"));
            argument = args.first();
            band = args.value(1);
        }
        if (!m_refs.aggregate)
            fail(QStringLiteral("SUM і COUNT тут не дозволені"));
        // The SUM argument goes to the callback as untranslated text, and the band as an empty
        // text when none is given.
        const int index = m_refs.aggregate(count, argument, band);
        emitItem(QStringLiteral("__h.a(%1)").arg(index), Item::Aggregate, true, index);
        // Translation resumes just past the closing bracket.
        return j + 1;
    }

    const QString &m_s;
    const ExpressionRefs &m_refs;
    QString m_source;
    QString m_out;
    bool m_prevOperand = false;
    QChar m_lastSignificant;
    bool m_pageDependent = false;
    int m_items = 0;
    TranslatedExpression::Kind m_single = TranslatedExpression::Kind::Script;
    int m_singleIndex = -1;
    QStringList m_singleChain;
};

}  // namespace

// Splits template text into literal runs and bracketed expressions: "Sum: [SUM(<x>)] uah" gives
// "Sum: ", the expression SUM(<x>), and " uah". Brackets nest, and quoted text is skipped, so a
// "]" inside quotes does not close.
QList<TextPart> splitText(const QString &text)
{
    QList<TextPart> parts;
    QString literal;
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (text[i] != QLatin1Char('[')) {
            literal += text[i++];
            continue;
        }
        int depth = 0;
        int j = i;
        for (; j < n; ++j) {
            const QChar c = text[j];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const int end = skipQuoted(text, j);
                // An unclosed quote inside brackets makes the whole bracket count as unclosed.
                if (end < 0) {
                    j = n;
                    break;
                }
                j = end - 1;
            } else if (c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char(']') && --depth == 0) {
                break;
            }
        }
        const QString inner = j < n ? text.mid(i + 1, j - i - 1) : QString();
        if (j >= n || inner.trimmed().isEmpty()) {
            // no closing bracket, or "[]": plain text
            literal += text[i++];
            continue;
        }
        // Neighbouring literal characters build up in one part, which is flushed before each
        // expression.
        if (!literal.isEmpty())
            parts.append({literal, false});
        literal.clear();
        parts.append({inner, true});
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.append({literal, false});
    return parts;
}

TranslatedExpression translateExpression(const QString &expression, const ExpressionRefs &refs, const QString &source)
{
    // A new Translator per call keeps references to the expression and the callbacks only for the
    // duration of this call.
    Translator t(expression, refs, source);
    return t.run();
}

}  // namespace report
