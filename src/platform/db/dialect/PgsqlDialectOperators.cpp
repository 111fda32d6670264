// Operators of the program's statements named as the server's own. A bare operator is looked up
// along the search path, and one whose argument types match exactly wins over the server's own
// that needs a cast: a login that may create in a schema of the path (every login in "public"
// before version 15) could plant "=(varchar, varchar)" and have it run as whoever sends a
// statement comparing two varchar values. "OPERATOR(pg_catalog.=)" is looked up in the server's
// own schema alone.
//
// The spelled-out form always parses at the precedence of "any other operator", so each operation
// turned into it gets its operands in parentheses where they are more than one term: the
// statement keeps the order of evaluation it had.
#include "db/dialect/PgsqlDialect.h"

#include <QHash>
#include <QSet>

#include <optional>
#include <unordered_map>
#include <vector>

namespace db {
namespace {

// Space also stands for both kinds of comment, String for every quoted or dollar-quoted text, and
// Param for "?", "$1" and ":name" placeholders, so the parser only ever has to skip Space tokens
// to reach the next meaningful one.
enum class Kind { Space, Word, QuotedName, String, Number, Param, Op, Open, Close, OpenBracket, CloseBracket,
                  Comma, Semicolon, Dot, Cast, Other };

// `pos` and `len` point into the statement's own text, so an unchanged token is copied from it
// exactly as written; `upper` is filled only for words and operators, which lets keywords be
// compared however they were typed.
struct Token {
    Kind kind;
    qsizetype pos;
    qsizetype len;
    QString upper;   // words and operators
};

// Thrown where the statement uses a construct whose operators this cannot spell out without
// changing what the statement means.
struct CannotName {};

// Binding strength of the server's grammar, weakest first.
enum Prec { kIs = 1, kCompare = 2, kLikeIn = 3, kOther = 4, kAdd = 5, kMultiply = 6, kPower = 7 };

bool isOperatorChar(QChar c)
{
    // "?" is absent from the set: the tokenizer takes it as a placeholder before it looks for
    // operators, so a run of operator characters never holds one.
    return QStringView(u"+-*/<>=~!@#%^&|`").contains(c);
}

bool isWordStart(QChar c)
{
    // A "$" cannot start a word, so "$1" and "$tag$" reach the placeholder and dollar-quote
    // branches instead.
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordChar(QChar c)
{
    // "$" may continue a word once it has started, so "a$1" stays one name.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Words that end an expression and never start one.
const QSet<QString> &clauseWords()
{
    // Built once on first use. Apart from the words that `expression` and `postfix` take up as
    // operations (IS, NOT, LIKE, IN, BETWEEN, COLLATE and the like), a word of this set ends the
    // expression being parsed. Met where a term is expected, it makes the statement unnameable,
    // and `level` steps over it as the start of a new item.
    static const QSet<QString> words{
        QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("AND"),
        QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("ON"), QStringLiteral("WHEN"),
        QStringLiteral("THEN"), QStringLiteral("ELSE"), QStringLiteral("END"), QStringLiteral("AS"),
        QStringLiteral("SET"), QStringLiteral("ORDER"), QStringLiteral("GROUP"), QStringLiteral("BY"),
        QStringLiteral("HAVING"), QStringLiteral("RETURNING"), QStringLiteral("VALUES"), QStringLiteral("INTO"),
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"), QStringLiteral("JOIN"),
        QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("INNER"), QStringLiteral("OUTER"),
        QStringLiteral("FULL"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"), QStringLiteral("LIMIT"),
        QStringLiteral("OFFSET"), QStringLiteral("UNION"), QStringLiteral("ALL"), QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("DISTINCT"), QStringLiteral("ASC"), QStringLiteral("DESC"),
        QStringLiteral("NULLS"), QStringLiteral("FOR"), QStringLiteral("USING"), QStringLiteral("WITH"),
        QStringLiteral("CONFLICT"), QStringLiteral("DO"), QStringLiteral("NOTHING"), QStringLiteral("LATERAL"),
        QStringLiteral("ONLY"), QStringLiteral("RECURSIVE"), QStringLiteral("WINDOW"), QStringLiteral("OVER"),
        QStringLiteral("PARTITION"), QStringLiteral("FETCH"), QStringLiteral("ESCAPE"), QStringLiteral("IS"),
        QStringLiteral("IN"), QStringLiteral("LIKE"), QStringLiteral("ILIKE"), QStringLiteral("BETWEEN"),
        QStringLiteral("SIMILAR"), QStringLiteral("COLLATE"), QStringLiteral("ISNULL"), QStringLiteral("NOTNULL"),
        QStringLiteral("OPERATOR")};
    return words;
}

// The statement is tokenized once. `level`, `expression` and `primary` then walk it by recursive
// descent with precedence climbing, and every change is recorded against token indices in
// `m_prefix`, `m_suffix` and `m_replacement`. `render` stitches the text back together from those
// records.
class OperatorNamer {
public:
    // `qualifyCalls`: every call of a function not named with its schema is named as the
    // server's own as well.
    explicit OperatorNamer(const QString &sql, bool qualifyCalls = false) : m_sql(sql), m_qualifyCalls(qualifyCalls) {}

    // The statement spelled with the server's own operators; nothing when it cannot be.
    std::optional<QString> run()
    {
        // `firstWord` may already have tokenized the text.
        if (m_tokens.empty())
            tokenize();
        // Every later step follows `m_match` across groups, so an unbalanced or crossed bracket
        // gives up before any parsing.
        if (!matchBrackets())
            return std::nullopt;
        // The edit vectors are reset to one empty entry per token, so a second run starts again
        // from the text as written.
        const std::size_t n = m_tokens.size();
        m_prefix.assign(n, QString());
        m_suffix.assign(n, QString());
        m_replacement.assign(n, std::nullopt);
        m_notCall.assign(n, false);
        try {
            // A CannotName from any depth abandons the whole statement, and the edits made so far
            // are never rendered.
            level(0, int(n));
        } catch (const CannotName &) {
            return std::nullopt;
        }
        return render(0, int(n));
    }

    // The first word of the statement, past parentheses; empty when there is none.
    QString firstWord()
    {
        if (m_tokens.empty())
            tokenize();
        for (const Token &t : m_tokens) {
            if (t.kind == Kind::Space || t.kind == Kind::Open)
                continue;
            return t.kind == Kind::Word ? t.upper : QString();
        }
        return QString();
    }

private:
    void add(Kind kind, qsizetype pos, qsizetype end)
    {
        // Only words and operators are compared by their spelling, so only they get the upper-case
        // copy.
        Token t{kind, pos, end - pos, QString()};
        if (kind == Kind::Word || kind == Kind::Op)
            t.upper = m_sql.mid(pos, end - pos).toUpper();
        m_tokens.push_back(std::move(t));
    }

    // Returns the index just past the closing quote, or the text's end when there is none, so an
    // unterminated text swallows the rest. A doubled quote is an escaped one ('it''s' stays one
    // token), and with `backslashes` a backslash hides the character after it, as in E'a\'b'.
    qsizetype quotedEnd(qsizetype i, QChar quote, bool backslashes) const
    {
        const qsizetype n = m_sql.size();
        qsizetype j = i + 1;
        while (j < n) {
            if (backslashes && m_sql[j] == QLatin1Char('\\')) {
                j += 2;
            } else if (m_sql[j] == quote) {
                if (j + 1 < n && m_sql[j + 1] == quote)
                    j += 2;
                else
                    return j + 1;
            } else {
                ++j;
            }
        }
        return n;
    }

    void tokenize()
    {
        m_tokens.clear();
        const QString &s = m_sql;
        const qsizetype n = s.size();
        for (qsizetype i = 0; i < n;) {
            const QChar c = s[i];
            const QChar next = i + 1 < n ? s[i + 1] : QChar();
            qsizetype j = i + 1;
            if (c.isSpace()) {
                while (j < n && s[j].isSpace())
                    ++j;
                add(Kind::Space, i, j);
            } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                // The newline itself is left to the next space token; a comment on the last line
                // runs to the end of the text.
                j = s.indexOf(QLatin1Char('\n'), i);
                j = j < 0 ? n : j;
                add(Kind::Space, i, j);
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                // Block comments nest on this server.
                int depth = 1;
                j = i + 2;
                while (j < n && depth > 0) {
                    if (s[j] == QLatin1Char('/') && j + 1 < n && s[j + 1] == QLatin1Char('*')) {
                        ++depth;
                        j += 2;
                    } else if (s[j] == QLatin1Char('*') && j + 1 < n && s[j + 1] == QLatin1Char('/')) {
                        --depth;
                        j += 2;
                    } else {
                        ++j;
                    }
                }
                add(Kind::Space, i, j);
            } else if (c == QLatin1Char('\'')) {
                j = quotedEnd(i, c, false);
                add(Kind::String, i, j);
            } else if (c == QLatin1Char('"')) {
                j = quotedEnd(i, c, false);
                add(Kind::QuotedName, i, j);
            } else if (c == QLatin1Char('?')) {
                add(Kind::Param, i, j);   // a positional placeholder of the Qt driver
            } else if (c == QLatin1Char('$') && next.isDigit()) {
                // A numbered placeholder such as "$12", not a dollar quote.
                while (j < n && s[j].isDigit())
                    ++j;
                add(Kind::Param, i, j);
            } else if (c == QLatin1Char('$') && (next == QLatin1Char('$') || isWordStart(next))) {
                // The tag runs from this "$" to the next one ("$$" or "$body$"), and the text runs
                // to the tag's next occurrence. With no closing tag the text runs to the end, and
                // a "$" with no second "$" after it is left as Other.
                const qsizetype close = s.indexOf(QLatin1Char('$'), i + 1);
                if (close < 0) {
                    add(Kind::Other, i, j);
                } else {
                    const QString tag = s.mid(i, close + 1 - i);
                    j = s.indexOf(tag, close + 1);
                    j = j < 0 ? n : j + tag.size();
                    add(Kind::String, i, j);
                }
            } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
                // Taken as one token so that `postfix` can recognise the cast and `typeName` can
                // read the type after it.
                j = i + 2;
                add(Kind::Cast, i, j);
            } else if (c == QLatin1Char(':') && isWordStart(next)) {
                // A named placeholder as the Qt driver writes it; unlike a word, it cannot contain
                // "$".
                while (j < n && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                    ++j;
                add(Kind::Param, i, j);
            } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
                // Digits and dots together, so "1.5" is one number. An exponent is taken only when
                // a digit follows, as in "2E-3", while "2e" leaves the "e" as a word of its own.
                while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                    ++j;
                if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                    qsizetype k = j + 1;
                    if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                        ++k;
                    if (k < n && s[k].isDigit()) {
                        j = k;
                        while (j < n && s[j].isDigit())
                            ++j;
                    }
                }
                add(Kind::Number, i, j);
            } else if (isWordStart(c)) {
                while (j < n && isWordChar(s[j]))
                    ++j;
                // A one-letter prefix of a quoted text: E'..' (with backslash escapes), B'..', X'..', N'..'.
                if (j == i + 1 && j < n && s[j] == QLatin1Char('\'')) {
                    const bool escapes = c == QLatin1Char('e') || c == QLatin1Char('E');
                    j = quotedEnd(j, QLatin1Char('\''), escapes);
                    add(Kind::String, i, j);
                } else {
                    add(Kind::Word, i, j);
                }
            } else if (isOperatorChar(c)) {
                while (j < n && isOperatorChar(s[j])
                       && !(s[j] == QLatin1Char('-') && j + 1 < n && s[j + 1] == QLatin1Char('-'))
                       && !(s[j] == QLatin1Char('/') && j + 1 < n && s[j + 1] == QLatin1Char('*')))
                    ++j;
                // The server's lexer: a name of several characters ends in + or - only when it
                // holds one of ~ ! @ # % ^ & | ` ?, so "=-1" is "=" and "-1".
                const QStringView run = QStringView(s).mid(i, j - i);
                bool special = false;
                for (QChar ch : run)
                    special = special || QStringView(u"~!@#%^&|`?").contains(ch);
                // Example: "<>-1" runs as "<>-", which holds none of the special characters, so it
                // is cut back to "<>" and the "-" is read again as a sign on the next pass; "@-"
                // keeps its "-". A one-character run is never cut.
                if (!special)
                    while (j - i > 1 && (s[j - 1] == QLatin1Char('+') || s[j - 1] == QLatin1Char('-')))
                        --j;
                add(Kind::Op, i, j);
            } else if (c == QLatin1Char('(')) {
                add(Kind::Open, i, j);
            } else if (c == QLatin1Char(')')) {
                add(Kind::Close, i, j);
            } else if (c == QLatin1Char('[')) {
                add(Kind::OpenBracket, i, j);
            } else if (c == QLatin1Char(']')) {
                add(Kind::CloseBracket, i, j);
            } else if (c == QLatin1Char(',')) {
                add(Kind::Comma, i, j);
            } else if (c == QLatin1Char(';')) {
                add(Kind::Semicolon, i, j);
            } else if (c == QLatin1Char('.')) {
                add(Kind::Dot, i, j);
            } else {
                add(Kind::Other, i, j);
            }
            i = j;
        }
    }

    // Pairs each "(" with its ")" and each "[" with its "]", storing the partner's index both
    // ways; every other token keeps -1. "(]" or a bracket left open fails.
    bool matchBrackets()
    {
        m_match.assign(m_tokens.size(), -1);
        std::vector<int> open;
        for (int i = 0; i < int(m_tokens.size()); ++i) {
            const Kind k = m_tokens[i].kind;
            if (k == Kind::Open || k == Kind::OpenBracket) {
                open.push_back(i);
            } else if (k == Kind::Close || k == Kind::CloseBracket) {
                if (open.empty() || m_tokens[open.back()].kind != (k == Kind::Close ? Kind::Open : Kind::OpenBracket))
                    return false;
                m_match[open.back()] = i;
                m_match[i] = open.back();
                open.pop_back();
            }
        }
        return open.empty();
    }

    // The first token from `i` on that is neither space nor comment, or `end` when there is none;
    // nearly every look-ahead goes through it.
    int next(int i, int end) const
    {
        while (i < end && m_tokens[i].kind == Kind::Space)
            ++i;
        return i;
    }

    // Also false at or past `end`, so callers may test a position that `next` returned as `end`.
    bool isWord(int i, int end, const char *word) const
    {
        return i < end && m_tokens[i].kind == Kind::Word && m_tokens[i].upper == QLatin1String(word);
    }

    // A word of the clauses; "left(...)" and "right(...)" are calls.
    bool clause(int i, int end) const
    {
        const Token &t = m_tokens[i];
        if (t.kind != Kind::Word || !clauseWords().contains(t.upper))
            return false;
        if (t.upper != QLatin1String("LEFT") && t.upper != QLatin1String("RIGHT"))
            return true;
        const int open = next(i + 1, end);
        return open >= end || m_tokens[open].kind != Kind::Open;
    }

    // A quoted name, or a word that does not begin a clause.
    bool startsName(int i, int end) const
    {
        return i < end && (m_tokens[i].kind == Kind::QuotedName
                           || (m_tokens[i].kind == Kind::Word && !clauseWords().contains(m_tokens[i].upper)));
    }

    // `first` and `last` are inclusive token indices; `single` says the span needs no parentheses
    // when an operation is spelled around it.
    struct Span {
        int first;
        int last;
        bool single;   // one term: no parentheses needed around it
    };

    void replace(int token, const QString &text) { m_replacement[token] = text; }

    // A word dropped with the space after it.
    void drop(int token)
    {
        replace(token, QString());
        if (token + 1 < int(m_tokens.size()) && m_tokens[token + 1].kind == Kind::Space)
            replace(token + 1, QString());
    }

    // The nearest non-space token before `i`, or -1 when there is none.
    int previous(int i) const
    {
        --i;
        while (i >= 0 && m_tokens[i].kind == Kind::Space)
            --i;
        return i;
    }

    // An operand written out again in a longer form: as rewritten so far, grouped unless it is
    // one term. A positional placeholder cannot be written twice (it would take the next value),
    // nor a row of values be compared as one value.
    QString operand(const Span &side) const
    {
        // A named or numbered placeholder may be repeated, but every "?" takes the next bound
        // value, so copying one would shift all the values after it.
        for (int k = side.first; k <= side.last; ++k)
            if (m_tokens[k].kind == Kind::Param && m_sql[m_tokens[k].pos] == QLatin1Char('?'))
                throw CannotName();
        const int open = side.first;
        // A group that is the whole operand and holds a top-level comma is a row such as (a, b);
        // nested groups are jumped over through `m_match`, so their commas do not count.
        if (side.single && m_tokens[open].kind == Kind::Open && m_match[open] == side.last) {
            for (int k = open + 1; k < side.last; ++k) {
                if (m_tokens[k].kind == Kind::Open || m_tokens[k].kind == Kind::OpenBracket)
                    k = m_match[k];
                else if (m_tokens[k].kind == Kind::Comma)
                    throw CannotName();
            }
        }
        if (isWord(open, side.last + 1, "ROW"))
            throw CannotName();
        // Rendered with the edits already made inside it, so an operand copied into a CASE or a
        // list of comparisons already has its own operators spelled out.
        const QString text = render(side.first, side.last + 1).trimmed();
        return side.single ? text : QLatin1Char('(') + text + QLatin1Char(')');
    }

    // Tokens `first` to `last` stand for `text` alone.
    void replaceRange(int first, int last, const QString &text)
    {
        for (int k = first; k <= last; ++k) {
            replace(k, QString());
            m_prefix[k].clear();
            m_suffix[k].clear();
        }
        replace(first, text);
    }

    // The text of tokens `from` to `to` (exclusive) as rewritten so far.
    QString render(int from, int to) const
    {
        // Each token contributes its prefix, then its replacement or its original text, then its
        // suffix; an empty replacement removes the token.
        QString out;
        out.reserve(m_sql.size() + 64);
        for (int i = from; i < to; ++i) {
            out += m_prefix[i];
            if (const std::optional<QString> &r = m_replacement[i]) {
                // A spelled-out operator stands apart from its operands.
                const bool spelled = r->startsWith(QLatin1String("OPERATOR("));
                // For example "a=b" with "=" replaced renders as "a OPERATOR(pg_catalog.=) b": a
                // space is added on each side that lacks one.
                if (spelled && !out.isEmpty() && !out.back().isSpace())
                    out += QLatin1Char(' ');
                out += *r;
                if (spelled && i + 1 < to && m_tokens[i + 1].kind != Kind::Space)
                    out += QLatin1Char(' ');
            } else {
                out += QStringView(m_sql).mid(m_tokens[i].pos, m_tokens[i].len);
            }
            out += m_suffix[i];
        }
        return out;
    }

    // The operation at `token` becomes the server's own `name`; its operands keep their grouping.
    void spellOut(int token, const QString &name, const Span &left, const Span &right, const char *after = "")
    {
        // An empty name keeps the token as written; this is how an OPERATOR(...) already in the
        // text gets only its operands grouped. `after` appends " ANY" or " ALL" for a subquery
        // comparison.
        if (!name.isEmpty())
            replace(token, QStringLiteral("OPERATOR(pg_catalog.%1)%2").arg(name, QLatin1String(after)));
        // Example: "a + b * c = d" ends as "(a OPERATOR(pg_catalog.+) (b OPERATOR(pg_catalog.*)
        // c)) OPERATOR(pg_catalog.=) d", each compound operand wrapped once by the operation that
        // consumes it.
        for (const Span &side : {left, right}) {
            if (side.single)
                continue;
            m_prefix[side.first].prepend(QLatin1Char('('));
            m_suffix[side.last].append(QLatin1Char(')'));
        }
    }

    // The tokens between `begin` and `end` (exclusive): clauses, lists and expressions.
    void level(int begin, int end)
    {
        // Splits the range into items at commas, semicolons and clause words and parses each item
        // as an expression. The two flags follow the statement's clauses, because an UPDATE's "col
        // = value" and a WITH list's "name (cols) AS" look like a comparison and a call but are
        // neither.
        bool assigning = false;   // in the SET list of an UPDATE
        bool naming = false;      // in a WITH list, where "name (columns) AS (...)" calls nothing
        bool itemStart = true;
        for (int i = next(begin, end); i < end; i = next(i, end)) {
            const Token &t = m_tokens[i];
            if (t.kind == Kind::Comma || t.kind == Kind::Semicolon) {
                itemStart = true;
                ++i;
                continue;
            }
            if (clause(i, end)) {
                if (t.upper == QLatin1String("SET"))
                    assigning = true;
                else if (t.upper == QLatin1String("WHERE") || t.upper == QLatin1String("FROM")
                         || t.upper == QLatin1String("RETURNING"))
                    assigning = false;
                if (t.upper == QLatin1String("WITH"))
                    naming = true;
                else if (t.upper == QLatin1String("SELECT") || t.upper == QLatin1String("VALUES")
                         || t.upper == QLatin1String("INSERT") || t.upper == QLatin1String("UPDATE")
                         || t.upper == QLatin1String("DELETE"))
                    naming = false;
                itemStart = true;
                ++i;
                continue;
            }
            // The named-argument arrow "=>" passes a value to a parameter and is not an operator
            // to spell out.
            if (t.kind == Kind::Op && (t.upper == QLatin1String("=>") || t.upper == QLatin1String(":="))) {
                ++i;
                continue;
            }
            // Tokens that cannot begin a term are stepped over one at a time.
            if (t.kind == Kind::Other || t.kind == Kind::Close || t.kind == Kind::CloseBracket || t.kind == Kind::Cast
                || t.kind == Kind::Dot) {
                ++i;
                continue;
            }
            if (assigning && itemStart) {
                // "column = value" or "(a, b) = (...)": the "=" assigns, it compares nothing.
                int j = i;
                if (m_tokens[j].kind == Kind::Open) {
                    j = m_match[j] + 1;
                } else {
                    while (startsName(j, end)) {
                        j = next(j + 1, end);
                        if (j < end && m_tokens[j].kind == Kind::Dot)
                            j = next(j + 1, end);
                        else
                            break;
                    }
                }
                j = next(j, end);
                if (j >= end || m_tokens[j].kind != Kind::Op || m_tokens[j].upper != QLatin1String("="))
                    throw CannotName();
                i = j + 1;
                itemStart = false;
                continue;
            }
            // Marks the query's name so that, with `m_qualifyCalls`, "w (a, b) AS (...)" does not
            // become pg_catalog.w.
            if (naming && itemStart && startsName(i, end))
                m_notCall[i] = true;
            itemStart = false;
            // A minimum precedence of 0 accepts every operation, so the item is consumed up to the
            // next comma, clause word or word that no operation takes.
            expression(i, end, 0);
        }
    }

    // Precedence climbing: an operator weaker than `minPrec` is left to the caller, and the right
    // operand is parsed one level above the operator's own. Operators of equal strength therefore
    // group to the left: "a - b - c" becomes "(a - b) - c" with both minuses spelled out.
    Span expression(int &i, int end, int minPrec)
    {
        Span left = primary(i, end);
        for (;;) {
            const int j = next(i, end);
            if (j >= end)
                break;
            const Token &t = m_tokens[j];
            if (t.kind == Kind::Op) {
                // The arrow ends the value being parsed for a named argument.
                if (t.upper == QLatin1String("=>") || t.upper == QLatin1String(":="))
                    break;
                QString name = t.upper;
                // `binaryPrec` may rename the operator ("!=" to "<>") before it is spelled out.
                const int prec = binaryPrec(name);
                if (prec < minPrec)
                    break;
                i = j + 1;
                const Span right = expression(i, end, prec + 1);
                spellOut(j, name, left, right);
                left = {left.first, right.last, false};
                continue;
            }
            if (t.kind != Kind::Word)
                break;
            const QString &w = t.upper;
            if (w == QLatin1String("OPERATOR")) {
                // Already named: kept, but its operands grouped like the others'.
                if (kOther < minPrec)
                    break;
                const int open = next(j + 1, end);
                if (open >= end || m_tokens[open].kind != Kind::Open)
                    throw CannotName();
                i = m_match[open] + 1;
                const Span right = expression(i, end, kOther + 1);
                spellOut(j, QString(), left, right);
                left = {left.first, right.last, false};
                continue;
            }
            // IS [NOT] NULL/TRUE/FALSE/UNKNOWN and the postfix ISNULL/NOTNULL compare nothing and
            // stay as written; they only extend the left span. Any other IS form, such as IS
            // DOCUMENT, is refused.
            if (w == QLatin1String("IS") || w == QLatin1String("ISNULL") || w == QLatin1String("NOTNULL")) {
                if (kIs < minPrec)
                    break;
                int last = j;
                if (w == QLatin1String("IS")) {
                    int k = next(j + 1, end);
                    const bool negated = isWord(k, end, "NOT");
                    if (negated)
                        k = next(k + 1, end);
                    if (isWord(k, end, "DISTINCT")) {
                        // Compares with "=" of the types: spelled as what it means, a null equal
                        // only to a null.
                        const int from = next(k + 1, end);
                        if (!isWord(from, end, "FROM"))
                            throw CannotName();
                        i = from + 1;
                        const Span right = expression(i, end, kCompare);
                        const QString a = operand(left);
                        const QString b = operand(right);
                        replaceRange(left.first, right.last,
                                     negated ? QStringLiteral("(CASE WHEN %1 IS NULL THEN %2 IS NULL WHEN %2 IS NULL THEN false "
                                                              "ELSE %1 OPERATOR(pg_catalog.=) %2 END)")
                                                   .arg(a, b)
                                             : QStringLiteral("(CASE WHEN %1 IS NULL THEN %2 IS NOT NULL WHEN %2 IS NULL THEN true "
                                                              "ELSE NOT (%1 OPERATOR(pg_catalog.=) %2) END)")
                                                   .arg(a, b));
                        left = {left.first, right.last, true};
                        continue;
                    }
                    if (!(isWord(k, end, "NULL") || isWord(k, end, "TRUE") || isWord(k, end, "FALSE")
                          || isWord(k, end, "UNKNOWN")))
                        throw CannotName();
                    last = k;
                }
                i = last + 1;
                left = {left.first, last, false};
                continue;
            }
            // NOT here can only introduce a negated LIKE, ILIKE, IN, BETWEEN or SIMILAR; any other
            // NOT ends the expression, and `level` treats it as a clause word.
            int keyword = j;
            int negation = -1;
            if (w == QLatin1String("NOT")) {
                const int k = next(j + 1, end);
                if (!(isWord(k, end, "LIKE") || isWord(k, end, "ILIKE") || isWord(k, end, "IN")
                      || isWord(k, end, "BETWEEN") || isWord(k, end, "SIMILAR")))
                    break;
                negation = j;
                keyword = k;
            }
            const QString &v = m_tokens[keyword].upper;
            if (v == QLatin1String("LIKE") || v == QLatin1String("ILIKE")) {
                if (kLikeIn < minPrec)
                    break;
                i = keyword + 1;
                // The pattern is parsed at kOther, so "x LIKE a || b" matches against the whole
                // concatenation, while AND or a comparison ends it.
                Span right = expression(i, end, kOther);
                const int escape = next(i, end);
                if (isWord(escape, end, "ESCAPE")) {
                    // What the server makes of "x LIKE p ESCAPE e" itself.
                    i = escape + 1;
                    const Span with = expression(i, end, kOther);
                    // Example: "x LIKE p ESCAPE '!'" becomes "x OPERATOR(pg_catalog.~~)
                    // pg_catalog.like_escape(p , '!')"; the ESCAPE word itself turns into the
                    // comma.
                    m_prefix[right.first].prepend(QStringLiteral("pg_catalog.like_escape("));
                    replace(escape, QStringLiteral(","));
                    m_suffix[with.last].append(QLatin1Char(')'));
                    // The call is one term, so the pattern gets no further parentheses.
                    right = {right.first, with.last, true};
                }
                QString name = v == QLatin1String("LIKE") ? QStringLiteral("~~") : QStringLiteral("~~*");
                // "NOT LIKE" is the single operator !~~ (or !~~* for ILIKE), so the NOT word is
                // dropped.
                if (negation >= 0) {
                    name.prepend(QLatin1Char('!'));
                    drop(negation);
                }
                spellOut(keyword, name, left, right);
                left = {left.first, right.last, false};
                continue;
            }
            if (v == QLatin1String("IN")) {
                if (kLikeIn < minPrec)
                    break;
                // "IN (SELECT ...)" is "= ANY (SELECT ...)" and "NOT IN" is "<> ALL".
                const int open = next(keyword + 1, end);
                if (open >= end || m_tokens[open].kind != Kind::Open)
                    throw CannotName();
                // The subquery test looks at the first word inside the parentheses: SELECT, WITH
                // or VALUES.
                const int inner = next(open + 1, m_match[open]);
                if (!(isWord(inner, end, "SELECT") || isWord(inner, end, "WITH") || isWord(inner, end, "VALUES"))) {
                    // A list is the comparisons with each of its values, as the server defines
                    // it: each value meets the tested one with its own type, as in the list
                    // (an array would take untyped texts as text, not as the tested column's type).
                    const int close = m_match[open];
                    // Each value is parsed up to the next top-level comma; anything else between
                    // values is refused, and so is an empty list.
                    QStringList values;
                    for (int k = open + 1; k < close;) {
                        int item = k;
                        const Span value = expression(item, close, 0);
                        values << operand(value);
                        item = next(item, close);
                        if (item < close && m_tokens[item].kind != Kind::Comma)
                            throw CannotName();
                        k = item + 1;
                    }
                    if (values.isEmpty())
                        throw CannotName();
                    const QString tested = operand(left);
                    QStringList comparisons;
                    for (const QString &value : std::as_const(values))
                        comparisons << QStringLiteral("%1 OPERATOR(pg_catalog.%2) %3")
                                           .arg(tested, negation >= 0 ? QStringLiteral("<>") : QStringLiteral("="), value);
                    // Example: "a NOT IN (1, 2)" becomes "(a OPERATOR(pg_catalog.<>) 1 AND a
                    // OPERATOR(pg_catalog.<>) 2)", and "a IN (1, 2)" the same with "=" and OR. The
                    // replaced range starts at `left.first`, so the NOT is cleared with it.
                    replaceRange(left.first, close,
                                 QLatin1Char('(') + comparisons.join(negation >= 0 ? QLatin1String(" AND ") : QLatin1String(" OR "))
                                     + QLatin1Char(')'));
                    i = close + 1;
                    left = {left.first, close, true};
                    continue;
                }
                // The subquery is named first, then "a IN (SELECT ...)" becomes "a
                // OPERATOR(pg_catalog.=) ANY (SELECT ...)"; the group is one term, so it gets no
                // extra parentheses.
                level(open + 1, m_match[open]);
                i = m_match[open] + 1;
                const Span right{open, m_match[open], true};
                if (negation >= 0) {
                    drop(negation);
                    spellOut(keyword, QStringLiteral("<>"), left, right, " ALL");
                } else {
                    spellOut(keyword, QStringLiteral("="), left, right, " ANY");
                }
                left = {left.first, right.last, false};
                continue;
            }
            if (v == QLatin1String("BETWEEN")) {
                if (kLikeIn < minPrec)
                    break;
                int k = next(keyword + 1, end);
                // SYMMETRIC is refused. ASYMMETRIC, the ordinary meaning, is passed over and
                // vanishes with the replaced range.
                if (isWord(k, end, "SYMMETRIC"))
                    throw CannotName();
                if (isWord(k, end, "ASYMMETRIC"))
                    k = next(k + 1, end);
                i = k;
                // A bare ROWS, RANGE or GROUPS before BETWEEN is a window frame such as "ROWS
                // BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW". Each bound is parsed and named
                // inside, and it must end in PRECEDING, FOLLOWING or ROW.
                if (negation < 0 && left.single && left.first == left.last
                    && (isWord(left.first, end, "ROWS") || isWord(left.first, end, "RANGE") || isWord(left.first, end, "GROUPS"))) {
                    // A window's frame: its bounds compare nothing.
                    for (int bound = 0; bound < 2; ++bound) {
                        expression(i, end, kOther);
                        const int side = next(i, end);
                        if (!(isWord(side, end, "PRECEDING") || isWord(side, end, "FOLLOWING") || isWord(side, end, "ROW")))
                            throw CannotName();
                        i = side + 1;
                        if (bound == 0) {
                            if (!isWord(next(i, end), end, "AND"))
                                throw CannotName();
                            i = next(i, end) + 1;
                        }
                    }
                    left = {left.first, i - 1, false};
                    continue;
                }
                // What the server makes of it: two comparisons with the tested value.
                const Span low = expression(i, end, kOther);
                const int joint = next(i, end);
                if (!isWord(joint, end, "AND"))
                    throw CannotName();
                i = joint + 1;
                const Span high = expression(i, end, kOther);
                const QString tested = operand(left);
                // Example: "a BETWEEN 1 AND 5" becomes "(a OPERATOR(pg_catalog.>=) 1 AND a
                // OPERATOR(pg_catalog.<=) 5)"; NOT BETWEEN becomes the OR of "<" and ">". The
                // tested value is copied twice.
                replaceRange(left.first, high.last,
                             negation >= 0 ? QStringLiteral("(%1 OPERATOR(pg_catalog.<) %2 OR %1 OPERATOR(pg_catalog.>) %3)")
                                                 .arg(tested, operand(low), operand(high))
                                           : QStringLiteral("(%1 OPERATOR(pg_catalog.>=) %2 AND %1 OPERATOR(pg_catalog.<=) %3)")
                                                 .arg(tested, operand(low), operand(high)));
                left = {left.first, high.last, true};
                continue;
            }
            // SIMILAR TO, AT TIME ZONE and OVERLAPS are refused; any other word (an alias, ASC,
            // AND) ends the expression.
            if (v == QLatin1String("SIMILAR") || w == QLatin1String("AT") || w == QLatin1String("OVERLAPS"))
                throw CannotName();
            break;
        }
        return left;
    }

    static int binaryPrec(QString &name)
    {
        // The server reads "!=" as "<>", so that is the name spelled out.
        if (name == QLatin1String("!="))
            name = QStringLiteral("<>");
        // Example: in "a || b = c" the "||" (kOther) binds first, and "=" (kCompare) compares its
        // result with c.
        if (name == QLatin1String("=") || name == QLatin1String("<>") || name == QLatin1String("<")
            || name == QLatin1String(">") || name == QLatin1String("<=") || name == QLatin1String(">="))
            return kCompare;
        if (name == QLatin1String("+") || name == QLatin1String("-"))
            return kAdd;
        if (name == QLatin1String("*") || name == QLatin1String("/") || name == QLatin1String("%"))
            return kMultiply;
        if (name == QLatin1String("^"))
            return kPower;
        static const QSet<QString> other{QStringLiteral("||"), QStringLiteral("~~"), QStringLiteral("~~*"),
                                         QStringLiteral("!~~"), QStringLiteral("!~~*"), QStringLiteral("~"),
                                         QStringLiteral("~*"), QStringLiteral("!~"), QStringLiteral("!~*")};
        if (other.contains(name))
            return kOther;
        // Every other operator binds as "any other operator" does (the server's grammar gives
        // them one precedence), and the server's own are all in its schema.
        return kOther;
    }

    // One term: a name, a call, a value, a group, CASE ... END, with its casts and subscripts.
    Span primary(int &i, int end)
    {
        // A term missing at the end of the range is refused.
        const int j = next(i, end);
        if (j >= end)
            throw CannotName();
        const Token &t = m_tokens[j];
        int last = j;
        switch (t.kind) {
        case Kind::Op:
            // A sign is left as written. Its span is marked compound, so "-a * b" renders as "(-a)
            // OPERATOR(pg_catalog.*) b".
            if (t.upper == QLatin1String("-") || t.upper == QLatin1String("+")) {
                // A sign binds tighter than any operation, and the server's own takes every
                // numeric type exactly.
                i = j + 1;
                const Span operand = primary(i, end);
                return {j, operand.last, false};
            }
            // A lone "*", as in "SELECT *" or "count(*)".
            if (t.upper == QLatin1String("*")) {
                i = j + 1;
                return {j, j, true};
            }
            // Any other operator in front of a term is a prefix operator, which is not spelled
            // out.
            throw CannotName();
        case Kind::Word:
            if (t.upper == QLatin1String("CASE")) {
                // A searched CASE's conditions are parsed as an ordinary list; a simple CASE holds
                // hidden "=" comparisons and is rewritten.
                last = caseEnd(j, end);
                const int first = next(j + 1, last);
                if (isWord(first, end, "WHEN"))
                    level(j + 1, last);
                else
                    simpleCase(j, last);   // "CASE x WHEN v" compares with "=" of the types
                break;
            }
            // ANY, ALL or SOME with a parenthesized array or subquery; this is checked before
            // `clause` because ALL is also a clause word.
            if ((t.upper == QLatin1String("ANY") || t.upper == QLatin1String("ALL") || t.upper == QLatin1String("SOME"))) {
                const int open = next(j + 1, end);
                if (open >= end || m_tokens[open].kind != Kind::Open)
                    throw CannotName();
                level(open + 1, m_match[open]);
                last = m_match[open];
                break;
            }
            // A clause word where a term should be means a statement shape that this parser does
            // not follow.
            if (clause(j, end))
                throw CannotName();
            last = name(j, end);
            break;
        case Kind::QuotedName:
            last = name(j, end);
            break;
        case Kind::String:
        case Kind::Number:
        case Kind::Param:
            break;
        case Kind::Open:
            // A group or subquery is named inside on its own, and the group as a whole is one
            // term.
            level(j + 1, m_match[j]);
            last = m_match[j];
            break;
        default:
            throw CannotName();
        }
        // Casts, subscripts, COLLATE and field selections bind tighter than any operation and stay
        // part of the term.
        last = postfix(last, end);
        i = last + 1;
        return {j, last, true};
    }

    // A name, qualified or not, and its argument list or the quoted text of a typed value.
    int name(int j, int end)
    {
        // Follows "schema.table.column" and "t.*"; a dot followed by anything else is refused.
        // Returns the index of the term's last token.
        int last = j;
        for (;;) {
            const int dot = next(last + 1, end);
            if (dot >= end || m_tokens[dot].kind != Kind::Dot)
                break;
            const int part = next(dot + 1, end);
            if (part < end && (m_tokens[part].kind == Kind::Word || m_tokens[part].kind == Kind::QuotedName
                               || (m_tokens[part].kind == Kind::Op && m_tokens[part].upper == QLatin1String("*"))))
                last = part;
            else
                throw CannotName();
        }
        const int after = next(last + 1, end);
        if (after < end && m_tokens[after].kind == Kind::Open) {
            // Without this, the IN inside "position(a IN b)" would be taken for a list test. The
            // scan jumps over nested groups, and when no top-level IN is found the call is handled
            // like any other.
            if (last == j && m_tokens[j].upper == QLatin1String("POSITION")) {
                // "position(a IN b)": the IN belongs to the call.
                const int close = m_match[after];
                int in = after + 1;
                while (in < close && !isWord(in, close, "IN")) {
                    if (m_tokens[in].kind == Kind::Open || m_tokens[in].kind == Kind::OpenBracket)
                        in = m_match[in];
                    ++in;
                }
                if (in < close) {
                    level(after + 1, in);
                    level(in + 1, close);
                    return close;
                }
            }
            // Arguments are named first, so NULLIF's copies and a qualified call carry operators
            // that are already spelled out.
            level(after + 1, m_match[after]);
            if (last == j && m_tokens[j].upper == QLatin1String("NULLIF"))
                nullIf(j, after);
            else if (m_qualifyCalls && last == j && callsFunction(j))
                m_prefix[j].prepend(QStringLiteral("pg_catalog."));
            return m_match[after];
        }
        // ARRAY[...] is one term whose elements are named inside.
        if (after < end && m_tokens[after].kind == Kind::OpenBracket && m_tokens[last].upper == QLatin1String("ARRAY")) {
            level(after + 1, m_match[after]);
            return m_match[after];
        }
        // A word directly before a quoted text is a typed value such as "numeric '1.5'", and the
        // text ends the term.
        if (after < end && m_tokens[after].kind == Kind::String && last == j && m_tokens[j].kind == Kind::Word)
            return after;
        return last;
    }

    // NULLIF(a, b) compares with "=" of the types: spelled as the CASE the server defines it by.
    void nullIf(int word, int open)
    {
        const int close = m_match[open];
        int comma = -1;
        for (int k = open + 1; k < close; ++k) {
            if (m_tokens[k].kind == Kind::Open || m_tokens[k].kind == Kind::OpenBracket)
                k = m_match[k];
            else if (m_tokens[k].kind == Kind::Comma) {
                if (comma >= 0)
                    throw CannotName();
                comma = k;
            }
        }
        if (comma < 0)
            throw CannotName();
        const QString value = render(open + 1, comma).trimmed();
        const QString other = render(comma + 1, close).trimmed();
        replace(word, QStringLiteral("(CASE WHEN (%1) OPERATOR(pg_catalog.=) (%2) THEN NULL ELSE (%1) END)").arg(value, other));
        for (int k = open; k <= close; ++k) {
            replace(k, QString());
            m_prefix[k].clear();
            m_suffix[k].clear();
        }
    }

    // Loops so that chains such as a[1]::text COLLATE "C" stay one term; a dot after a term
    // selects a field, as in "(t).f".
    int postfix(int last, int end)
    {
        for (;;) {
            const int k = next(last + 1, end);
            if (k >= end)
                return last;
            const Token &t = m_tokens[k];
            if (t.kind == Kind::Cast) {
                last = typeName(k, end);
            } else if (t.kind == Kind::OpenBracket) {
                // A subscript's expression is named inside, so a[i + 1] gets its "+" spelled out.
                level(k + 1, m_match[k]);
                last = m_match[k];
            } else if (t.kind == Kind::Word && t.upper == QLatin1String("COLLATE")) {
                const int what = next(k + 1, end);
                if (what >= end || !(m_tokens[what].kind == Kind::Word || m_tokens[what].kind == Kind::QuotedName))
                    throw CannotName();
                last = what;
                // A collation name may be qualified by its schema.
                for (int dot = next(last + 1, end); dot < end && m_tokens[dot].kind == Kind::Dot; dot = next(last + 1, end)) {
                    last = next(dot + 1, end);
                    if (last >= end)
                        throw CannotName();
                }
            } else if (t.kind == Kind::Dot) {
                const int part = next(k + 1, end);
                if (part >= end)
                    throw CannotName();
                last = part;
            } else {
                return last;
            }
        }
    }

    // The type after "::", with its modifiers and array marks.
    int typeName(int cast, int end)
    {
        // Covers "::double precision", "::character varying(20)", "::timestamp with time zone",
        // "::numeric(10, 2)", "::int[]" and "::pg_catalog.text"; returns the index of the type's
        // last token.
        int last = next(cast + 1, end);
        if (last >= end || !(m_tokens[last].kind == Kind::Word || m_tokens[last].kind == Kind::QuotedName))
            throw CannotName();
        for (;;) {
            const int k = next(last + 1, end);
            if (k < end && m_tokens[k].kind == Kind::Dot) {
                last = next(k + 1, end);
                if (last >= end)
                    throw CannotName();
            } else if (isWord(k, end, "VARYING") || isWord(k, end, "PRECISION")) {
                last = k;
            } else if ((isWord(k, end, "WITH") || isWord(k, end, "WITHOUT")) && isWord(next(k + 1, end), end, "TIME")) {
                const int zone = next(next(k + 1, end) + 1, end);
                if (!isWord(zone, end, "ZONE"))
                    throw CannotName();
                last = zone;
            } else if (k < end && (m_tokens[k].kind == Kind::Open || m_tokens[k].kind == Kind::OpenBracket)) {
                last = m_match[k];
            } else {
                return last;
            }
        }
    }

    // Whether the name at `j`, followed by an argument list, is a call of a function: not a
    // construct of the grammar written like one, a type with its modifiers after AS, a column
    // list of an alias or of a WITH query.
    bool callsFunction(int j) const
    {
        static const QSet<QString> constructs{
            QStringLiteral("EXISTS"), QStringLiteral("ARRAY"), QStringLiteral("ROW"), QStringLiteral("CAST"),
            QStringLiteral("COALESCE"), QStringLiteral("GREATEST"), QStringLiteral("LEAST"), QStringLiteral("NULLIF"),
            QStringLiteral("EXTRACT"), QStringLiteral("SUBSTRING"), QStringLiteral("POSITION"), QStringLiteral("TRIM"),
            QStringLiteral("OVERLAY"), QStringLiteral("FILTER"), QStringLiteral("OVER"), QStringLiteral("WITHIN"),
            QStringLiteral("GROUPING"), QStringLiteral("ROLLUP"), QStringLiteral("CUBE"), QStringLiteral("SETS"),
            QStringLiteral("NORMALIZE"), QStringLiteral("COLLATION"), QStringLiteral("TREAT"), QStringLiteral("NATIONAL"),
            QStringLiteral("CHAR"), QStringLiteral("CHARACTER"), QStringLiteral("VARCHAR"), QStringLiteral("NUMERIC"),
            QStringLiteral("DECIMAL"), QStringLiteral("DEC"), QStringLiteral("FLOAT"), QStringLiteral("BIT"),
            QStringLiteral("INTERVAL"), QStringLiteral("TIME"), QStringLiteral("TIMESTAMP"),
            QStringLiteral("CURRENT_TIME"), QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIME"),
            QStringLiteral("LOCALTIMESTAMP"), QStringLiteral("XMLCONCAT"), QStringLiteral("XMLELEMENT"),
            QStringLiteral("XMLEXISTS"), QStringLiteral("XMLFOREST"), QStringLiteral("XMLPARSE"), QStringLiteral("XMLPI"),
            QStringLiteral("XMLROOT"), QStringLiteral("XMLSERIALIZE"), QStringLiteral("XMLATTRIBUTES"),
            QStringLiteral("XMLTABLE"), QStringLiteral("XMLNAMESPACES"), QStringLiteral("JSON"),
            QStringLiteral("JSON_OBJECT"), QStringLiteral("JSON_ARRAY"), QStringLiteral("JSON_OBJECTAGG"),
            QStringLiteral("JSON_ARRAYAGG"), QStringLiteral("TABLESAMPLE"), QStringLiteral("REPEATABLE")};
        // A name right after AS is not a call either, as in "AS t(a, b)" or "AS varchar(10)".
        if (m_notCall[j] || (m_tokens[j].kind == Kind::Word && constructs.contains(m_tokens[j].upper)))
            return false;
        const int before = previous(j);
        return before < 0 || !isWord(before, j, "AS");
    }

    // "CASE x WHEN v THEN ..." is "CASE WHEN x = v THEN ...": the tested value compared with
    // each value in turn.
    void simpleCase(int caseWord, int endWord)
    {
        // The parts between the words of this CASE (a CASE or a group inside one is a part's own).
        std::vector<int> words{caseWord};
        // Only the WHEN, THEN and ELSE of this CASE are collected: groups and nested CASE ... END
        // are jumped over.
        for (int k = caseWord + 1; k < endWord; ++k) {
            const Token &t = m_tokens[k];
            if (t.kind == Kind::Open || t.kind == Kind::OpenBracket)
                k = m_match[k];
            else if (isWord(k, endWord, "CASE"))
                k = caseEnd(k, endWord);
            else if (isWord(k, endWord, "WHEN") || isWord(k, endWord, "THEN") || isWord(k, endWord, "ELSE"))
                words.push_back(k);
        }
        words.push_back(endWord);
        // Each part: its first and last token, named inside.
        const auto part = [&](std::size_t w) {
            // Each part is named inside before it is copied or wrapped, and an empty part is
            // refused. Its last token is found by stepping back over spaces from the next word.
            const int first = next(words[w] + 1, words[w + 1]);
            if (first >= words[w + 1])
                throw CannotName();
            int last = words[w + 1] - 1;
            while (m_tokens[last].kind == Kind::Space)
                --last;
            level(first, words[w + 1]);
            return Span{first, last, false};
        };
        const Span subject = part(0);
        const QString tested = operand(subject);
        replaceRange(subject.first, subject.last, QString());
        for (std::size_t w = 1; w + 1 < words.size(); ++w) {
            const QString &word = m_tokens[words[w]].upper;
            // The words must alternate WHEN at odd positions and THEN at even ones, with ELSE
            // allowed only as the last word before END; any other order is refused.
            const bool expected = word == QLatin1String("WHEN") ? w % 2 == 1 : word == QLatin1String("THEN") ? w % 2 == 0 : w + 2 == words.size();
            if (!expected)
                throw CannotName();
            const Span p = part(w);
            if (word == QLatin1String("WHEN")) {
                m_prefix[p.first].prepend(tested + QStringLiteral(" OPERATOR(pg_catalog.=) ("));
                m_suffix[p.last].append(QLatin1Char(')'));
            }
        }
        // At least CASE, one WHEN, one THEN and END, which makes four entries.
        if (words.size() < 4)
            throw CannotName();
    }

    // The END of the CASE at `j`, at the same depth of parentheses.
    int caseEnd(int j, int end) const
    {
        // Starts at the CASE itself, so the depth is 1 just after it; groups are jumped over, and
        // a CASE with no matching END is refused.
        int depth = 0;
        for (int k = j; k < end; ++k) {
            if (m_tokens[k].kind == Kind::Open || m_tokens[k].kind == Kind::OpenBracket) {
                k = m_match[k];
            } else if (m_tokens[k].kind == Kind::Word) {
                if (m_tokens[k].upper == QLatin1String("CASE"))
                    ++depth;
                else if (m_tokens[k].upper == QLatin1String("END") && --depth == 0)
                    return k;
            }
        }
        throw CannotName();
    }

    // Only a reference: the caller's string must outlive the namer.
    const QString &m_sql;
    const bool m_qualifyCalls;
    std::vector<Token> m_tokens;
    std::vector<bool> m_notCall;   // names that a WITH list defines
    // The partner bracket's index for each bracket token, -1 for every other token.
    std::vector<int> m_match;
    // Text added before or after a token: mostly parentheses, but also a simple CASE's copied
    // subject and like_escape's call.
    std::vector<QString> m_prefix;
    std::vector<QString> m_suffix;
    // nullopt keeps the token's original text; an empty string removes the token.
    std::vector<std::optional<QString>> m_replacement;
};

}  // namespace

// Any statement other than a query or a write comes back unchanged with `leftBare` false; a query
// the namer cannot follow comes back unchanged with `leftBare` true.
QString PgsqlDialect::qualifyOperators(const QString &sql, bool *leftBare)
{
    if (leftBare)
        *leftBare = false;
    OperatorNamer namer(sql);
    // Only queries and writes: scripts' definitions run once, as the catalog's owner, when the
    // catalog is made.
    static const QSet<QString> statements{QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                          QStringLiteral("DELETE"), QStringLiteral("WITH"), QStringLiteral("VALUES")};
    if (!statements.contains(namer.firstWord()))
        return sql;
    if (std::optional<QString> named = namer.run())
        return *named;
    if (leftBare)
        *leftBare = true;
    return sql;
}

std::optional<QString> PgsqlDialect::qualifyOutside(const QString &sql)
{
    // Calls are qualified as well. A statement that is not a query and a query that cannot be
    // named both give nothing.
    OperatorNamer namer(sql, true);
    // Only queries come from outside; anything else is no business of this spelling.
    static const QSet<QString> statements{QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES")};
    if (!statements.contains(namer.firstWord()))
        return std::nullopt;
    return namer.run();
}

std::optional<QString> PgsqlDialect::outsideText(const QString &sql) const
{
    // Templates' free SQL goes through here; unlike `sentText`, the result is not cached.
    return qualifyOutside(sql);
}

QString PgsqlDialect::sentText(const QString &sql) const
{
    // Every statement the program sends passes through the per-thread cache.
    return qualifiedOnce(sql);
}

QString PgsqlDialect::qualifiedOnce(const QString &sql)
{
    // Rewritten once per text: the same statements run again and again (an import's rows).
    thread_local std::unordered_map<QString, QString> done;
    // One map per thread, so no lock is needed. A text that could not be named is cached as
    // written, so its warning appears once per thread until the map is cleared.
    auto it = done.find(sql);
    if (it != done.end())
        return it->second;
    // When the 1025th distinct text arrives, the map is emptied whole rather than trimmed, so
    // every cached text is rewritten again the next time it is sent.
    if (done.size() >= 1024)
        done.clear();
    bool bare = false;
    QString named = qualifyOperators(sql, &bare);
    if (bare)
        qWarning("tavo: operators left as written in: %s", qPrintable(sql.simplified()));
    // The iterator from emplace gives back the stored copy.
    return done.emplace(sql, std::move(named)).first->second;
}

}  // namespace db
