/*
 * Parses a data set's filter text into a tree of And, Or, Not and comparison nodes, and evaluates
 * that tree against one row at a time through a callback that reads field values by name. Parser
 * turns the whole text into tokens first, so a lexical error is thrown before any parsing starts.
 * It then descends by precedence: Or lowest, then And, then Not and parentheses, then a single
 * comparison. Every syntax error goes through fail as a DataSetError naming the position.
 * Evaluation resolves field names only when a comparison is reached, and compares values as
 * numbers, dates or texts depending on what both sides hold.
 */
#include "platform/dataset/FilterExpression.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QSet>

#include <algorithm>

#include <vector>

#include "platform/dataset/DataSetError.h"

namespace ds {

// One node of the parsed tree; which members matter depends on kind. A Compare node keeps its own
// copy of the filter text so that evaluation errors can quote it without the parser.
struct FilterExpression::Node {
    enum class Kind { And, Or, Not, Compare };
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

    // One side of a comparison as read from the text; literal values are converted once at parse
    // time, not for each row.
    struct Operand {
        enum class Kind { Field, Text, Number, Null };
        Kind kind = Kind::Null;
        QString text;    // field name as written, the unquoted text, or the number as written
        QVariant value;  // Text: the text; Number: qlonglong or double
        QVariant date;   // Text: the QDate or QDateTime it reads as, if any
        // Index of the operand's token in the filter text, used to point error messages at it.
        qsizetype pos = 0;
    };

    Kind kind = Kind::Compare;
    // And, Or: every term of a chain (a long "Or" chain stays one level deep); Not: its one term
    std::vector<std::unique_ptr<Node>> terms;

    // Compare
    Op op = Op::Eq;
    Operand lhs;
    Operand rhs;
    int prefixSide = -1;  // 0 or 1: that side is a 'text*' literal matched as a prefix
    QString prefix;
    QString source;       // the whole filter text, for messages raised while evaluating
};

namespace {

using Node = FilterExpression::Node;
using Operand = Node::Operand;
using Op = Node::Op;

// Builds the message from the full text, the 1-based position and up to 20 characters from that
// position (or an end-of-text marker when pos is at or past the end), then throws, so a caller
// never continues after it.
[[noreturn]] void fail(const QString &source, qsizetype pos, const QString &what)
{
    const QString at = pos >= source.size()
        ? QStringLiteral("кінець тексту")
        : QStringLiteral("«%1»").arg(source.mid(pos, 20));
    throw DataSetError(QStringLiteral("Помилка в тексті фільтра «%1»: %2 (позиція %3: %4)")
                           .arg(source, what, QString::number(pos + 1), at));
}

// Only 0 to 9 start or continue a number, while names may hold letters and digits of any script.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// bracketed marks a [name]; such a name is never taken for a keyword, so [Or] or [Not] can name a
// field.
struct Token {
    enum class Kind { End, Name, Text, Number, Operator, LParen, RParen };
    Kind kind = Kind::End;
    QString text;
    bool bracketed = false;
    qsizetype pos = 0;
};

// dd.MM.yyyy [hh:mm[:ss]] as the program shows dates, or ISO yyyy-MM-dd [hh:mm[:ss]]. A text
// without a time gives a QDate, so that comparing with a date-time looks at its day only.
QVariant readDate(const QString &raw)
{
    // Date-only formats are tried first, so a text without a time yields a QDate. d.M.yyyy takes
    // one- or two-digit day and month; the ISO forms need two digits.
    const QString text = raw.trimmed();
    for (const char *format : {"d.M.yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    for (const char *format : {"d.M.yyyy H:mm", "d.M.yyyy H:mm:ss", "yyyy-MM-dd H:mm",
                               "yyyy-MM-dd H:mm:ss", "yyyy-MM-ddTH:mm", "yyyy-MM-ddTH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    // An empty QVariant means the text is no date; dateOf turns that into an error only when a
    // date comparison needs it.
    return {};
}

class Parser {
public:
    // The whole text is tokenized here, so constructing a Parser can already throw.
    explicit Parser(const QString &source) : m_src(source) { tokenize(); }

    std::unique_ptr<Node> parse()
    {
        // Anything left after the top-level Or is either a closing parenthesis with no opening one
        // or a second condition not joined by And or Or, e.g. A = 1 B = 2 stops at B.
        auto root = parseOr();
        const Token &t = peek();
        if (t.kind == Token::Kind::RParen)
            fail(m_src, t.pos, QStringLiteral("зайва закривна дужка"));
        if (t.kind != Token::Kind::End)
            fail(m_src, t.pos, QStringLiteral("зайвий текст після умови"));
        return root;
    }

private:
    void tokenize()
    {
        const qsizetype n = m_src.size();
        qsizetype i = 0;
        // Each pass reads one token starting at i and leaves i just after it; spaces only separate
        // tokens.
        while (i < n) {
            const QChar c = m_src.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
                t.kind = c == QLatin1Char('(') ? Token::Kind::LParen : Token::Kind::RParen;
                ++i;
            } else if (c == QLatin1Char('\'')) {
                t.kind = Token::Kind::Text;
                ++i;
                // Inside quotes a doubled quote stands for one quote, so 'it''s' yields it's;
                // running off the end reports the opening quote's position.
                for (;;) {
                    if (i >= n)
                        fail(m_src, t.pos, QStringLiteral("незакрита лапка"));
                    if (m_src.at(i) == QLatin1Char('\'')) {
                        if (i + 1 < n && m_src.at(i + 1) == QLatin1Char('\'')) {
                            t.text += QLatin1Char('\'');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    t.text += m_src.at(i++);
                }
            } else if (c == QLatin1Char('[')) {
                // The name is everything up to the first ], spaces included, so [Full Name] is one
                // field; brackets do not nest.
                const qsizetype close = m_src.indexOf(QLatin1Char(']'), i + 1);
                if (close < 0)
                    fail(m_src, t.pos, QStringLiteral("незакрита квадратна дужка"));
                t.kind = Token::Kind::Name;
                t.bracketed = true;
                t.text = m_src.mid(i + 1, close - i - 1);
                if (t.text.trimmed().isEmpty())
                    fail(m_src, t.pos, QStringLiteral("порожня назва поля"));
                i = close + 1;
            } else if (isAsciiDigit(c)
                       || (c == QLatin1Char('-') && i + 1 < n && isAsciiDigit(m_src.at(i + 1)))) {
                // A minus counts as a sign only when a digit follows it, and a lone minus is an
                // invalid character. Traced: -12.5) reads -12.5 and stops at the parenthesis.
                qsizetype j = i + 1;
                while (j < n && isAsciiDigit(m_src.at(j)))
                    ++j;
                // A dot joins the number only with a digit after it, so 1.5 is one number while 1.
                // is refused by the check below.
                if (j + 1 < n && m_src.at(j) == QLatin1Char('.') && isAsciiDigit(m_src.at(j + 1))) {
                    j += 2;
                    while (j < n && isAsciiDigit(m_src.at(j)))
                        ++j;
                }
                // A number running straight into a letter, underscore or another dot is refused,
                // e.g. 12ab or 1.2.3, rather than split into two tokens.
                if (j < n && (isNameChar(m_src.at(j)) || m_src.at(j) == QLatin1Char('.')))
                    fail(m_src, t.pos, QStringLiteral("неправильне число"));
                t.kind = Token::Kind::Number;
                t.text = m_src.mid(i, j - i);
                i = j;
            } else if (c.isLetter() || c == QLatin1Char('_')) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(m_src.at(j)))
                    ++j;
                t.kind = Token::Kind::Name;
                t.text = m_src.mid(i, j - i);
                i = j;
            } else if (isOperatorChar(c)) {
                // The whole run of <, >, = and ! is one token and must be one of the six known
                // operators, so != or =< is refused as a whole instead of being read as two
                // operators.
                qsizetype j = i + 1;
                while (j < n && isOperatorChar(m_src.at(j)))
                    ++j;
                t.kind = Token::Kind::Operator;
                t.text = m_src.mid(i, j - i);
                static const QStringList known = {
                    QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                    QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">=")};
                if (!known.contains(t.text))
                    fail(m_src, t.pos,
                         QStringLiteral("невідомий знак порівняння «%1»").arg(t.text));
                i = j;
            } else {
                fail(m_src, t.pos, QStringLiteral("недопустимий символ «%1»").arg(c));
            }
            m_tokens.push_back(std::move(t));
        }
        // The End token sits at the text's length, so errors there show the end marker; parsing
        // never takes past it because every rule that meets it fails or stops first.
        Token end;
        end.pos = n;
        m_tokens.push_back(end);
    }

    static bool isOperatorChar(QChar c)
    {
        return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=')
            || c == QLatin1Char('!');
    }

    const Token &peek() const { return m_tokens[m_next]; }
    const Token &take() { return m_tokens[m_next++]; }

    // Keywords match in any letter case (or, OR, Or) and only as bare names.
    static bool isKeyword(const Token &t, const char *word)
    {
        return t.kind == Token::Kind::Name && !t.bracketed
            && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Parentheses and Not nest the tree; anything deeper than this is no filter a person wrote,
    // and evaluating it would run out of stack.
    static constexpr int kMaxDepth = 200;

    // Starts an And, Or or Not node with its first term; callers append further terms to the same
    // node, which keeps a long chain flat.
    static std::unique_ptr<Node> chain(Node::Kind kind, std::unique_ptr<Node> first)
    {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->terms.push_back(std::move(first));
        return n;
    }

    // Or binds loosest, and a single And term is returned as is, without a one-term Or node around
    // it.
    std::unique_ptr<Node> parseOr()
    {
        auto n = parseAnd();
        if (!isKeyword(peek(), "Or"))
            return n;
        n = chain(Node::Kind::Or, std::move(n));
        while (isKeyword(peek(), "Or")) {
            take();
            n->terms.push_back(parseAnd());
        }
        return n;
    }

    // And binds tighter than Or: A = 1 Or B = 2 And C = 3 gives Or of [A = 1, And of [B = 2, C =
    // 3]].
    std::unique_ptr<Node> parseAnd()
    {
        auto n = parseNot();
        if (!isKeyword(peek(), "And"))
            return n;
        n = chain(Node::Kind::And, std::move(n));
        while (isKeyword(peek(), "And")) {
            take();
            n->terms.push_back(parseNot());
        }
        return n;
    }

    // Not applies only to the next Not, parenthesized group or comparison, so Not A = 1 And B = 2
    // negates A = 1 alone. Depth is checked before the token is taken, so the message points at
    // the parenthesis or Not that went too deep. And and Or chains are loops and add no depth.
    std::unique_ptr<Node> parseNot()
    {
        const bool isNot = isKeyword(peek(), "Not");
        if (!isNot && peek().kind != Token::Kind::LParen)
            return parseComparison();
        if (m_depth >= kMaxDepth)
            fail(m_src, peek().pos, QStringLiteral("забагато вкладених дужок або Not (більше %1)").arg(kMaxDepth));
        ++m_depth;
        take();
        std::unique_ptr<Node> n;
        if (isNot) {
            n = chain(Node::Kind::Not, parseNot());
        } else {
            n = parseOr();
            if (peek().kind != Token::Kind::RParen)
                fail(m_src, peek().pos, QStringLiteral("очікується закривна дужка"));
            take();
        }
        --m_depth;
        return n;
    }

    // Reads one literal or field name. expected is the message used when the token cannot be an
    // operand, including a bare And, Or or Not.
    Operand parseOperand(const QString &expected)
    {
        const Token &t = peek();
        Operand o;
        o.pos = t.pos;
        o.text = t.text;
        switch (t.kind) {
        case Token::Kind::Name:
            if (isKeyword(t, "Null")) {
                o.kind = Operand::Kind::Null;
            } else if (isKeyword(t, "And") || isKeyword(t, "Or") || isKeyword(t, "Not")) {
                fail(m_src, t.pos, expected);
            } else {
                o.kind = Operand::Kind::Field;
            }
            break;
        case Token::Kind::Text:
            o.kind = Operand::Kind::Text;
            o.value = t.text;
            o.date = readDate(t.text);
            break;
        case Token::Kind::Number: {
            o.kind = Operand::Kind::Number;
            bool ok = false;
            // Whole numbers that fit a qlonglong stay integral; a fraction or a number too long
            // for it becomes a double, e.g. 2.5 or 99999999999999999999.
            const qlonglong whole = t.text.toLongLong(&ok);
            o.value = ok ? QVariant(whole) : QVariant(t.text.toDouble());
            break;
        }
        default:
            fail(m_src, t.pos, expected);
        }
        // The token is taken only once accepted, so a failure above still reports the token's own
        // position.
        take();
        return o;
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::Kind::Compare;
        n->source = m_src;
        n->lhs = parseOperand(QStringLiteral("очікується назва поля або значення"));

        const Token &opToken = peek();
        if (opToken.kind != Token::Kind::Operator)
            fail(m_src, opToken.pos,
                 QStringLiteral("очікується знак порівняння (=, <>, <, >, <=, >=)"));
        const QString op = opToken.text;
        // The tokenizer admits only the six known operators, so any text not matched before this
        // point is >=.
        n->op = op == QLatin1String("=")    ? Op::Eq
              : op == QLatin1String("<>") ? Op::Ne
              : op == QLatin1String("<")  ? Op::Lt
              : op == QLatin1String(">")  ? Op::Gt
              : op == QLatin1String("<=") ? Op::Le
                                          : Op::Ge;
        take();

        n->rhs = parseOperand(QStringLiteral("очікується значення"));

        const bool lField = n->lhs.kind == Operand::Kind::Field;
        const bool rField = n->rhs.kind == Operand::Kind::Field;
        // At least one side must be a field; two literals would give the same answer for every
        // row.
        if (!lField && !rField)
            fail(m_src, n->lhs.pos, QStringLiteral("у порівнянні немає назви поля"));
        // Null may stand on either side but only with = or <>, because evaluation treats it as an
        // emptiness test rather than a value.
        for (const Operand *o : {&n->lhs, &n->rhs}) {
            if (o->kind == Operand::Kind::Null && n->op != Op::Eq && n->op != Op::Ne)
                fail(m_src, o->pos, QStringLiteral("Null порівнюють лише знаками = та <>"));
        }
        // Under = or <>, a text literal ending in * compared with a field becomes a prefix test:
        // Name = 'Ab*' keeps rows whose Name starts with Ab, and <> keeps the rest. Only the first
        // such side is used; under the other operators the * is plain text.
        if (n->op == Op::Eq || n->op == Op::Ne) {
            for (int side = 0; side < 2; ++side) {
                const Operand &lit = side == 0 ? n->lhs : n->rhs;
                const Operand &other = side == 0 ? n->rhs : n->lhs;
                if (lit.kind == Operand::Kind::Text && other.kind == Operand::Kind::Field
                    && lit.text.endsWith(QLatin1Char('*'))) {
                    n->prefixSide = side;
                    n->prefix = lit.text.chopped(1);
                    break;
                }
            }
        }
        return n;
    }

    QString m_src;
    std::vector<Token> m_tokens;
    std::size_t m_next = 0;
    int m_depth = 0;
};

// An invalid QVariant and a typed null both count as null.
bool isNullValue(const QVariant &v) { return !v.isValid() || v.isNull(); }

// Tells whether a value takes part in numeric comparison and, through integral, whether it can be
// compared exactly as a qlonglong; Bool counts as an integer.
bool isNumeric(const QVariant &v, bool *integral)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        *integral = true;
        return true;
    case QMetaType::ULongLong:  // may not fit a qlonglong
    case QMetaType::Double:
    case QMetaType::Float:
        *integral = false;
        return true;
    default:
        return false;
    }
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// Three-way result from operator< alone: -1, 0 or 1.
template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A side of a comparison at evaluation time: its operand and its value for the current row.
struct Side {
    const Operand &operand;
    QVariant value;
};

// A date-valued side is used as it is; a text literal uses the date read at parse time, and any
// other value, such as a text field, is read as a date now. A text that reads as no date throws,
// naming the operand's position.
QVariant dateOf(const Side &side, const Node &n)
{
    if (isDate(side.value))
        return side.value;
    const QVariant d = side.operand.kind == Operand::Kind::Text ? side.operand.date
                                                                : readDate(side.value.toString());
    if (!d.isValid())
        fail(n.source, side.operand.pos,
             QStringLiteral("«%1» не є датою (дд.мм.рррр)").arg(side.value.toString()));
    return d;
}

// Two integral numbers compare as qlonglong, so large keys stay exact; if either is a double, both
// go through double, e.g. 3 against 2.5. Dates come next, when one side is a date and the other a
// date or a text. Everything else compares as case-sensitive text.
int compareSides(const Side &a, const Side &b, const Node &n)
{
    bool aIntegral = false;
    bool bIntegral = false;
    if (isNumeric(a.value, &aIntegral) && isNumeric(b.value, &bIntegral)) {
        if (aIntegral && bIntegral)
            return order(a.value.toLongLong(), b.value.toLongLong());
        return order(a.value.toDouble(), b.value.toDouble());
    }
    const bool aDate = isDate(a.value);
    const bool bDate = isDate(b.value);
    if ((aDate && (bDate || b.value.typeId() == QMetaType::QString))
        || (bDate && a.value.typeId() == QMetaType::QString)) {
        const QVariant da = dateOf(a, n);
        const QVariant db = dateOf(b, n);
        // If either side has no time, both are cut to their day, so a date-time field equals a
        // text with no time for any time on that day.
        if (da.typeId() == QMetaType::QDate || db.typeId() == QMetaType::QDate)
            return order(da.toDate(), db.toDate());
        return order(da.toDateTime(), db.toDateTime());
    }
    // A number literal compared with a text keeps the spelling it was written with.
    const auto text = [](const Side &s) {
        // E.g. a text field holding 1.50 equals the literal 1.50, which would read as 1.5 if the
        // parsed double were turned back into text.
        return s.operand.kind == Operand::Kind::Number ? s.operand.text : s.value.toString();
    };
    return QString::compare(text(a), text(b), Qt::CaseSensitive);
}

// Field operands are read through the getter for the current row, which may throw for an unknown
// name; literals return the value parsed once.
QVariant valueOf(const Operand &o, const FilterExpression::ValueGetter &get)
{
    return o.kind == Operand::Kind::Field ? get(o.text) : o.value;
}

// Both sides are read before anything else, so an unknown field throws even in a Null test.
bool evaluateCompare(const Node &n, const FilterExpression::ValueGetter &get)
{
    const Side a{n.lhs, valueOf(n.lhs, get)};
    const Side b{n.rhs, valueOf(n.rhs, get)};

    // A Null test counts an empty text as null too: Name = Null keeps rows whose Name is null or
    // empty, and Name <> Null keeps the rest.
    if (n.lhs.kind == Operand::Kind::Null || n.rhs.kind == Operand::Kind::Null) {
        const QVariant &v = n.lhs.kind == Operand::Kind::Null ? b.value : a.value;
        const bool empty = isNullValue(v)
            || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
        return (n.op == Op::Eq) == empty;
    }
    // Any other comparison with a null value is false except <>; for a null Type, Type < 1 and
    // Type = 1 are false while Type <> 1 is true.
    if (isNullValue(a.value) || isNullValue(b.value))
        return n.op == Op::Ne;

    // Prefix tests compare the field's value as text, case-sensitively, without the number or date
    // rules below.
    if (n.prefixSide >= 0) {
        const QVariant &v = n.prefixSide == 0 ? b.value : a.value;
        return (n.op == Op::Eq) == v.toString().startsWith(n.prefix, Qt::CaseSensitive);
    }

    const int c = compareSides(a, b, n);
    switch (n.op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Gt: return c > 0;
    case Op::Le: return c <= 0;
    case Op::Ge: return c >= 0;
    }
    return false;
}

// And and Or stop at the first term that decides the result, so a field named only in a later term
// is not read for rows decided earlier, and its getter error shows only on rows that reach it.
bool evaluateNode(const Node &n, const FilterExpression::ValueGetter &get)
{
    switch (n.kind) {
    case Node::Kind::And:
        return std::all_of(n.terms.begin(), n.terms.end(), [&](const auto &t) { return evaluateNode(*t, get); });
    case Node::Kind::Or:
        return std::any_of(n.terms.begin(), n.terms.end(), [&](const auto &t) { return evaluateNode(*t, get); });
    case Node::Kind::Not:
        return !evaluateNode(*n.terms.front(), get);
    case Node::Kind::Compare:
        return evaluateCompare(n, get);
    }
    return false;
}

// Terms are walked before the node's own operands, so names come in the order they are written;
// names differing only in letter case are listed once, with the first spelling.
void collectFieldNames(const Node &n, QStringList &names, QSet<QString> &seen)
{
    for (const auto &t : n.terms)
        collectFieldNames(*t, names, seen);
    if (n.kind != Node::Kind::Compare)
        return;
    for (const Operand *o : {&n.lhs, &n.rhs}) {
        if (o->kind == Operand::Kind::Field && !seen.contains(o->text.toLower())) {
            seen.insert(o->text.toLower());
            names << o->text;
        }
    }
}

}  // namespace

// Defined here, where Node is complete, since std::unique_ptr<Node> needs the full type to destroy
// it.
FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(FilterExpression &&) noexcept = default;
FilterExpression &FilterExpression::operator=(FilterExpression &&) noexcept = default;

// A blank or whitespace-only text gives an empty expression with no root rather than a syntax
// error.
FilterExpression FilterExpression::parse(const QString &text)
{
    FilterExpression e;
    if (!text.trimmed().isEmpty())
        e.m_root = Parser(text).parse();
    return e;
}

bool FilterExpression::isEmpty() const
{
    return !m_root;
}

// An empty expression accepts every row.
bool FilterExpression::evaluate(const ValueGetter &get) const
{
    return !m_root || evaluateNode(*m_root, get);
}

QStringList FilterExpression::fieldNames() const
{
    QStringList names;
    QSet<QString> seen;
    if (m_root)
        collectFieldNames(*m_root, names, seen);
    return names;
}

}  // namespace ds
