/*
 * Holds the engine-neutral parts of the SQL dialect: picking the embedded or server dialect from a
 * login's server name, building escaped LIKE patterns, turning column types from the upgrade lists
 * into each engine's spelling through the virtual spelling(), and splitting scripts into
 * statements. Every pattern made by likePattern or wildcardPattern relies on typedLike adding the
 * same backslash escape, so the three must change together. splitStatements is one forward scan
 * whose flags let each engine switch on its own kind of body. Dates and times are written digit by
 * digit rather than through format strings. The base commitAnnouncing and execRows are defaults
 * that engines may override.
 */
#include "SqlDialect.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QTime>
#include <QSqlQuery>

#include "db/dialect/PgsqlDialect.h"
#include "db/dialect/SqliteDialect.h"

namespace db {

bool SqlDialect::isEmbeddedServer(const QString &serverName)
{
    // Surrounding blanks are ignored and "(local)" matches in any case, so " (LOCAL) " counts as
    // embedded.
    const QString s = serverName.trimmed();
    return s.isEmpty() || s.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<SqlDialect> SqlDialect::forServer(const QString &serverName)
{
    if (isEmbeddedServer(serverName))
        return std::make_unique<SqliteDialect>();
    // Any name that is not embedded, including one that is misspelled, gets the server dialect;
    // the caller owns the result.
    return std::make_unique<PgsqlDialect>();
}

QDateTime SqlDialect::readMoment(const QString &text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return {};
    // Tries the spellings in order and stops at the first valid one: ISO with milliseconds, plain
    // ISO, the fixed formats below, and finally an ISO date alone at midnight.
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) {
        // A format must consume the whole text, so longer spellings such as seconds with fractions
        // are listed before their shorter variants.
        for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                              "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy"}) {
            dt = QDateTime::fromString(s, QString::fromLatin1(f));
            if (dt.isValid())
                break;
        }
    }
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    // Rebuilds the value from its own date and time fields, which drops any offset or UTC mark
    // without converting: "…T10:00:00+02:00" reads back as 10:00.
    if (dt.isValid() && dt.timeSpec() != Qt::LocalTime)
        dt = QDateTime(dt.date(), dt.time());  // stored times are wall-clock times
    return dt;
}

namespace {
// Both engines take it in an ESCAPE clause; a standard string literal holds it as it is.
constexpr char16_t kLikeEscape = u'\\';
}

namespace {

// Builds the pattern as an optional leading "%", each typed character escaped as needed, then a
// trailing "%" unless the match is Whole. For example, "5%_" at Start without wildcards gives
// "5\%\_%", and "a" Anywhere gives "%a%".
QString boundPattern(const QString &typed, SqlDialect::LikeAt at, bool wildcards)
{
    QString pattern;
    // This is only a lower bound, because escapes can lengthen the result.
    pattern.reserve(typed.size() + 2);
    if (at == SqlDialect::LikeAt::Anywhere)
        pattern += QLatin1Char('%');
    for (const QChar c : typed) {
        // The backslash is escaped even when wildcards are kept, so a typed backslash never
        // escapes the character after it.
        if (c == QChar(kLikeEscape) || (!wildcards && (c == QLatin1Char('%') || c == QLatin1Char('_'))))
            pattern += QChar(kLikeEscape);
        pattern += c;
    }
    if (at != SqlDialect::LikeAt::Whole)
        pattern += QLatin1Char('%');
    return pattern;
}

}  // namespace

QString SqlDialect::likePattern(const QString &typed, LikeAt at) const
{
    return boundPattern(typed, at, false);
}

QString SqlDialect::wildcardPattern(const QString &typed, LikeAt at) const
{
    return boundPattern(typed, at, true);
}

QString SqlDialect::typedLike(const QString &expression, const QString &placeholder) const
{
    // Appends ESCAPE with the same backslash that boundPattern inserts; a pattern built any other
    // way may match differently.
    return likeInsensitive(expression, placeholder) + QStringLiteral(" ESCAPE '") + QChar(kLikeEscape)
           + QLatin1Char('\'');
}

QString SqlDialect::quoteIdentifier(const QString &name) const
{
    QString quoted = name;
    // Embedded double quotes are doubled, so a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

SqlDialect::TypeSpelling SqlDialect::parseTypeSpelling(const QString &sqlType)
{
    // Splits the text into name, arguments and rest. For example, " Numeric (18, 2) Not Null"
    // gives "numeric", "18,2" and " Not Null", because the arguments are simplified and stripped
    // of spaces.
    TypeSpelling t;
    const QString s = sqlType.trimmed();
    qsizetype i = 0;
    while (i < s.size() && (s.at(i).isLetterOrNumber() || s.at(i) == QLatin1Char('_')))
        ++i;
    t.name = s.left(i).toLower();
    qsizetype j = i;
    while (j < s.size() && s.at(j).isSpace())
        ++j;
    if (j < s.size() && s.at(j) == QLatin1Char('(')) {
        const qsizetype close = s.indexOf(QLatin1Char(')'), j);
        // If no ")" follows, the arguments stay empty and rest keeps the whole tail, parenthesis
        // included.
        if (close > j) {
            t.arguments = s.mid(j + 1, close - j - 1).simplified().remove(QLatin1Char(' '));
            i = close + 1;
        }
    }
    t.rest = s.mid(i);
    return t;
}

QStringList SqlDialect::splitScript(const QString &script) const
{
    // The default knows neither dollar-quoted texts nor trigger bodies; an engine that has them
    // overrides this.
    return splitStatements(script, false, false);
}

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordChar(QChar c)
{
    // Includes "$", which isWordStart lacks, so "x$1" stays one word and a "$" inside a name never
    // opens a dollar tag.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool isBlank(QChar c)
{
    // The newline is left out on purpose, because the scan tracks it separately to recognise a
    // "GO" line.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
        || c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

// Index just past a quoted text that starts at `from` (the opening quote); a doubled quote is
// part of the text. An unterminated quote runs to the end.
qsizetype skipQuoted(const QString &s, qsizetype from)
{
    const QChar q = s.at(from);
    qsizetype i = from + 1;
    while (i < s.size()) {
        if (s.at(i) == q) {
            // A doubled quote is an escaped quote inside the text: 'it''s' is skipped as a single
            // text.
            if (i + 1 < s.size() && s.at(i + 1) == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return s.size();
}

// Length of a "$tag$" opening at `from`, or 0 when there is none.
qsizetype dollarTagLength(const QString &s, qsizetype from)
{
    if (from > 0 && isWordChar(s.at(from - 1)))
        return 0;   // "x$1", "a$$b": part of a name or a parameter
    // "$$" gives 2 and "$body$" gives 6; "$1" and "$ab" without a closing "$" give 0, so they are
    // scanned as ordinary characters.
    qsizetype j = from + 1;
    if (j < s.size() && s.at(j) != QLatin1Char('$')) {
        if (!isWordStart(s.at(j)))
            return 0;
        while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
            ++j;
    }
    if (j < s.size() && s.at(j) == QLatin1Char('$'))
        return j - from + 1;
    return 0;
}

}  // namespace

QStringList SqlDialect::splitStatements(const QString &script, bool dollarQuotedBodies,
                                        bool triggerBodies)
{
    // Statements end at ";" outside quotes, comments and bodies, or at "GO" standing alone on a
    // line. Each statement is trimmed, and the separator is not kept.
    QStringList statements;
    const qsizetype n = script.size();

    qsizetype start = 0;
    bool hasCode = false;       // more than blanks and comments since `start`
    bool atLineStart = true;    // only blanks so far on this line
    QStringList leadingWords;   // the statement's first words, to recognise CREATE TRIGGER
    bool isTrigger = false;
    bool inBody = false;        // between a trigger's BEGIN and its END
    int caseDepth = 0;          // CASE ... END inside a trigger body

    // Resets all per-statement state. A piece made only of blanks and comments is dropped because
    // hasCode stays false.
    auto finish = [&](qsizetype end, qsizetype next) {
        const QString text = script.mid(start, end - start).trimmed();
        if (hasCode && !text.isEmpty())
            statements << text;
        start = next;
        hasCode = false;
        leadingWords.clear();
        isTrigger = false;
        inBody = false;
        caseDepth = 0;
    };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = script.at(i);

        if (c == QLatin1Char('\n')) {
            atLineStart = true;
            ++i;
            continue;
        }
        if (isBlank(c)) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            while (i < n && script.at(i) != QLatin1Char('\n'))
                ++i;
            // The loop stops on the newline without consuming it, so the next pass sets
            // atLineStart.
            continue;   // the newline keeps its meaning for a following "GO" line
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = script.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
            atLineStart = false;
            continue;
        }

        // The flag is captured before it is cleared, so only the first token of a line can be a
        // "GO" separator.
        const bool lineStart = atLineStart;
        atLineStart = false;

        // Strings and quoted identifiers are skipped whole, which keeps a ";" inside them from
        // splitting the statement.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            hasCode = true;
            i = skipQuoted(script, i);
            continue;
        }
        if (dollarQuotedBodies && c == QLatin1Char('$')) {
            const qsizetype tagLength = dollarTagLength(script, i);
            if (tagLength > 0) {
                hasCode = true;
                const QString tag = script.mid(i, tagLength);
                const qsizetype close = script.indexOf(tag, i + tagLength);
                // An unclosed dollar body runs to the end of the script.
                i = close < 0 ? n : close + tagLength;
                continue;
            }
        }
        // A word starts only where the previous character cannot belong to a word; otherwise its
        // letters fall through one character at a time.
        if (isWordStart(c) && (i == 0 || !isWordChar(script.at(i - 1)))) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(script.at(j)))
                ++j;
            const QString word = script.mid(i, j - i).toUpper();

            // "GO" separates only when it is first on its line, outside a trigger body, and
            // followed by nothing but blanks. The next statement then starts at the newline; "GO;"
            // is treated as code.
            if (lineStart && word == QLatin1String("GO") && !inBody) {
                qsizetype k = j;
                while (k < n && isBlank(script.at(k)))
                    ++k;
                if (k == n || script.at(k) == QLatin1Char('\n')) {
                    finish(i, k);
                    i = k;
                    continue;
                }
            }

            hasCode = true;
            if (triggerBodies) {
                // Only the first three words are kept, which is enough for CREATE TRIGGER, CREATE
                // TEMP TRIGGER and CREATE TEMPORARY TRIGGER.
                if (leadingWords.size() < 3) {
                    leadingWords << word;
                    isTrigger = leadingWords.value(0) == QLatin1String("CREATE")
                        && (leadingWords.value(1) == QLatin1String("TRIGGER")
                            || ((leadingWords.value(1) == QLatin1String("TEMP")
                                 || leadingWords.value(1) == QLatin1String("TEMPORARY"))
                                && leadingWords.value(2) == QLatin1String("TRIGGER")));
                }
                if (isTrigger) {
                    // In "BEGIN … CASE … END; END", the first END closes the CASE and the second
                    // closes the body, so the ";" between them does not split the statement.
                    if (!inBody && word == QLatin1String("BEGIN")) {
                        inBody = true;
                    } else if (inBody && word == QLatin1String("CASE")) {
                        ++caseDepth;
                    } else if (inBody && word == QLatin1String("END")) {
                        if (caseDepth > 0)
                            --caseDepth;
                        else
                            inBody = false;
                    }
                }
            }
            i = j;
            continue;
        }
        if (c == QLatin1Char(';') && !inBody) {
            finish(i, i + 1);
            ++i;
            continue;
        }
        hasCode = true;
        ++i;
    }
    // Picks up a last statement that has no closing ";".
    finish(n, n);
    return statements;
}

QString SqlDialect::transactionControlWord(const QString &statement)
{
    static const QStringList control = {QStringLiteral("BEGIN"),    QStringLiteral("COMMIT"),
                                        QStringLiteral("ROLLBACK"), QStringLiteral("END"),
                                        QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),
                                        QStringLiteral("START"),    QStringLiteral("ABORT")};
    const qsizetype n = statement.size();
    qsizetype i = 0;
    // Leading whitespace and comments are skipped, so "-- note\n  commit;" answers "COMMIT".
    while (i < n) {
        const QChar c = statement.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && statement.at(i + 1) == QLatin1Char('-')) {
            while (i < n && statement.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && statement.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = statement.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && isWordChar(statement.at(j)))
        ++j;
    const QString word = statement.mid(i, j - i).toUpper();
    // Any other first word, or none at all, gives an empty answer.
    return control.contains(word) ? word : QString();
}

QString SqlDialect::columnType(const QString &sqlType) const
{
    // Recognised names go through the engine's spelling() and get the rest appended; unknown names
    // come back trimmed and unchanged.
    const TypeSpelling t = parseTypeSpelling(sqlType);
    const auto is = [&t](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (t.name == QLatin1String(n))
                return true;
        return false;
    };
    QString type;
    if (is({"int", "integer"})) {
        type = spelling(TypeKind::Integer);
    } else if (is({"smallint", "tinyint"})) {
        type = spelling(TypeKind::SmallInt);
    } else if (is({"bigint"})) {
        type = spelling(TypeKind::BigInt);
    } else if (is({"bit"})) {
        type = spelling(TypeKind::Boolean);
    } else if (is({"money", "smallmoney"})) {
        type = spelling(TypeKind::Money);
    } else if (is({"float", "double"})) {
        // A missing or non-numeric argument gives 0, so plain "float" and "float(53)" become
        // Double, while "float(24)" becomes Real.
        const int bits = t.arguments.toInt();
        type = spelling(bits > 0 && bits <= 24 ? TypeKind::Real : TypeKind::Double);
    } else if (is({"real"})) {
        type = spelling(TypeKind::Real);
    } else if (is({"datetime", "smalldatetime", "datetime2"})) {
        type = spelling(TypeKind::DateTime);
    } else if (is({"date"})) {
        type = spelling(TypeKind::Date);
    } else if (is({"varchar", "nvarchar", "char", "nchar"})) {
        // Fixed-width texts become varchar too: a padded char(n) would read back differently
        // on the two engines.
        const bool sized = !t.arguments.isEmpty() && t.arguments.compare(QLatin1String("max"), Qt::CaseInsensitive) != 0;
        // "char(10)" becomes "varchar(10)", and "nvarchar(max)" or a bare "varchar" becomes the
        // engine's text type.
        type = sized ? QStringLiteral("varchar(%1)").arg(t.arguments) : spelling(TypeKind::Text);
    } else if (is({"text", "ntext"})) {
        type = spelling(TypeKind::Text);
    } else if (is({"image", "varbinary", "binary"})) {
        type = spelling(TypeKind::Blob);
    } else if (is({"numeric", "decimal"})) {
        // The arguments are kept, so "decimal(18, 2)" becomes "numeric(18,2)".
        type = t.arguments.isEmpty() ? QStringLiteral("numeric") : QStringLiteral("numeric(%1)").arg(t.arguments);
    } else {
        // Keeps the caller's original case, unlike the lower-cased name used for matching.
        return sqlType.trimmed();
    }
    return type + t.rest;
}

bool SqlDialect::commitAnnouncing(QSqlDatabase &database, const QStringList &tables, QString &error) const
{
    Q_UNUSED(tables);
    Q_UNUSED(error);
    // The base version announces nothing and never fills `error`, so on failure the caller reads
    // the driver's last error.
    return database.commit();
}

void SqlDialect::execRows(QSqlDatabase &database, const QString &sql, const QList<QVariantList> &rows) const
{
    // The statement is prepared once through sentText and then run once per row. Values are bound
    // by position after toDatabase, and the first failure throws.
    QSqlQuery query(database);
    const auto fail = [&] {
        const QSqlError error = query.lastError();
        const QString text = error.databaseText().trimmed();
        // Prefers the engine's own message and falls back to Qt's when it is blank; the refused
        // SQL and the classified violation travel with it.
        throw DbError(text.isEmpty() ? error.text().trimmed() : text, sql, classifyError(error));
    };
    if (!query.prepare(sentText(sql)))
        fail();
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i)
            query.bindValue(i, toDatabase(row.at(i)));
        if (!query.exec())
            fail();
    }
}

namespace {

// `value` zero-padded to `width` digits, written into `out`.
template <typename Char>
void putDigits(Char *out, int value, int width)
{
    // Fills exactly `width` characters from the right and writes no terminator.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = Char('0' + value % 10);
}

void appendDigits(QString &out, int value, int width)
{
    // Holds at most four digits, the widest field any caller asks for.
    QChar digits[4];
    putDigits(digits, value, width);
    out.append(digits, width);
}

// Three numbers, each zero-padded to its width, joined by `separator`.
QString threeGroups(const int (&values)[3], const int (&widths)[3], QLatin1Char separator)
{
    QString out;
    // Room for the longest result, "HH:mm:ss" or "yyyy-MM-dd", in a single allocation.
    out.reserve(16);
    for (int i = 0; i < 3; ++i) {
        if (i)
            out += separator;
        appendDigits(out, values[i], widths[i]);
    }
    return out;
}

}  // namespace

QString SqlDialect::returningClause(const QString &identityKey, const QStringList &readBack) const
{
    // For key "ID_X" and readBack ["Y"], the result is ` RETURNING "ID_X", "Y"`; with neither it
    // is empty.
    QStringList columns = readBack;
    if (!identityKey.isEmpty())
        columns.prepend(identityKey);
    if (columns.isEmpty())
        return QString();
    QString clause = QStringLiteral(" RETURNING ");
    for (int i = 0; i < columns.size(); ++i)
        clause += (i ? QStringLiteral(", ") : QString()) + quoteIdentifier(columns[i]);
    return clause;
}

QString SqlDialect::isoDate(const QDate &date)
{
    // Years the four digits cannot hold keep the locale's own spelling.
    if (date.year() < 1 || date.year() > 9999)
        return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd"));
    // Years from 1 to 9999 are padded to four digits, so year 987 is written as "0987".
    return threeGroups({date.year(), date.month(), date.day()}, {4, 2, 2}, QLatin1Char('-'));
}

bool SqlDialect::isoMoment(const QDate &date, const QTime &time, Moment &out)
{
    // Shares isoDate's year bounds; for other years the caller must fall back to isoDate.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return false;
    // Fills all 19 characters: the date at 0 to 9, a blank at 10, and the time at 11 to 18,
    // without a terminator.
    putDigits(out, date.year(), 4);
    out[4] = '-';
    putDigits(out + 5, date.month(), 2);
    out[7] = '-';
    putDigits(out + 8, date.day(), 2);
    out[10] = ' ';
    putDigits(out + 11, time.hour(), 2);
    out[13] = ':';
    putDigits(out + 14, time.minute(), 2);
    out[16] = ':';
    putDigits(out + 17, time.second(), 2);
    return true;
}

QString SqlDialect::isoTime(const QTime &time, bool milliseconds)
{
    // With `milliseconds`, appends ".zzz" padded to three digits, so 5 ms becomes ".005".
    QString out = threeGroups({time.hour(), time.minute(), time.second()}, {2, 2, 2}, QLatin1Char(':'));
    if (milliseconds) {
        out += QLatin1Char('.');
        appendDigits(out, time.msec(), 3);
    }
    return out;
}

QString SqlDialect::foldCase(const QString &text) const
{
    // The embedded engine's lower() is this very folding; the server's Ukrainian collation folds
    // Cyrillic and Latin letters the same way.
    return text.toLower();
}

}  // namespace db
