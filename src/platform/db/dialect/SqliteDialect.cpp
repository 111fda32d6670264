#include "SqliteDialect.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <unistd.h>

#include "db/ConnectParams.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/dialect/LoginStore.h"

namespace db {

namespace {

// The engine's busy handler: `attempt` counts the calls of one wait from 0. A connection runs on
// one thread and waits for one lock at a time there.
int waitForLock(void *, int attempt)
{
    thread_local std::chrono::steady_clock::time_point since;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        since = now;
    if (now - since >= std::chrono::milliseconds(SqliteDialect::kBusyTimeoutMs))
        return 0;
    sqlite3_sleep(2);
    return 1;
}

QString argumentText(sqlite3_value *value)
{
    const auto *text = static_cast<const char16_t *>(sqlite3_value_text16(value));
    const int bytes = sqlite3_value_bytes16(value);
    return text ? QString::fromUtf16(text, bytes / 2) : QString();
}

void resultText(sqlite3_context *context, const QString &text)
{
    sqlite3_result_text16(context, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

void sqlLower(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // A text of ASCII letters alone (invoice numbers, codes) folds byte by byte, to the very
    // bytes the general way gives: every insert of an invoice computes its folded number for
    // the index. Any other text goes the general way, whatever its bytes.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
        const int size = sqlite3_value_bytes(argv[0]);
        if (text && std::all_of(text, text + size, [](char c) { return uchar(c) < 0x80; })) {
            QVarLengthArray<char, 128> folded(size);
            for (int i = 0; i < size; ++i)
                folded[i] = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
            sqlite3_result_text(context, folded.constData(), size, SQLITE_TRANSIENT);
            return;
        }
    }
    resultText(context, argumentText(argv[0]).toLower());
}

// A moment in whole seconds as datetime() gives it, of every spelling the program reads as a
// date (another tool may have written "2024/01/02" or "05.03.2009", which datetime() does not
// read); NULL for anything else.
void sqlMoment(sqlite3_context *context, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const QDateTime dt = SqlDialect::readMoment(argumentText(argv[0]));
    SqlDialect::Moment moment;
    if (!dt.isValid() || !SqlDialect::isoMoment(dt.date(), dt.time(), moment)) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_text(context, moment, int(sizeof moment), SQLITE_TRANSIENT);
}

void sqlUpper(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    resultText(context, argumentText(argv[0]).toUpper());
}

struct PatternItem {
    enum Kind { Literal, AnyOne, AnyRun } kind;
    char32_t ch;
};

// "%" matches any run, "_" any one character; the escape character makes the next one literal.
// Both sides are compared in lower case, code point by code point.
bool likeMatch(const QString &pattern, const QString &text, char32_t escape)
{
    QList<PatternItem> items;
    const QList<uint> p = pattern.toLower().toUcs4();
    for (qsizetype i = 0; i < p.size(); ++i) {
        const char32_t c = p.at(i);
        if (escape != 0 && c == escape && i + 1 < p.size())
            items.append({PatternItem::Literal, char32_t(p.at(++i))});
        else if (c == U'%')
            items.append({PatternItem::AnyRun, 0});
        else if (c == U'_')
            items.append({PatternItem::AnyOne, 0});
        else
            items.append({PatternItem::Literal, c});
    }
    const QList<uint> s = text.toLower().toUcs4();

    qsizetype si = 0, pi = 0, runAt = -1, runFrom = 0;
    while (si < s.size()) {
        if (pi < items.size()
            && (items.at(pi).kind == PatternItem::AnyOne
                || (items.at(pi).kind == PatternItem::Literal && items.at(pi).ch == s.at(si)))) {
            ++si;
            ++pi;
        } else if (pi < items.size() && items.at(pi).kind == PatternItem::AnyRun) {
            runAt = pi++;
            runFrom = si;
        } else if (runAt >= 0) {
            pi = runAt + 1;
            si = ++runFrom;
        } else {
            return false;
        }
    }
    while (pi < items.size() && items.at(pi).kind == PatternItem::AnyRun)
        ++pi;
    return pi == items.size();
}

// like(pattern, text [, escape]): what "text LIKE pattern [ESCAPE escape]" calls.
void sqlLike(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    char32_t escape = 0;
    if (argc == 3) {
        const QList<uint> e = argumentText(argv[2]).toLower().toUcs4();
        if (e.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.first();
    }
    sqlite3_result_int(context, likeMatch(argumentText(argv[0]), argumentText(argv[1]), escape));
}

// A text as the catalog stores it (UTF-8), in UTF-16 for the collator, in room on the stack for
// names of usual length.
using CollatedText = QVarLengthArray<char16_t, 128>;
QStringView collatedText(const void *text, int length, CollatedText &room)
{
    const auto *bytes = static_cast<const unsigned char *>(text);
    room.resize(length);   // a byte gives at most one UTF-16 unit
    // ASCII and the two-byte letters (Cyrillic among them) here; from anything else on, Qt's
    // decoder, whose set-up for every text cost as much as the engine's own translation.
    int read = 0, written = 0;
    while (read < length) {
        const unsigned lead = bytes[read];
        if (lead < 0x80) {
            room[written++] = char16_t(lead);
            ++read;
        } else if (lead >= 0xC2 && lead < 0xE0 && read + 1 < length && (bytes[read + 1] & 0xC0) == 0x80) {
            room[written++] = char16_t(((lead & 0x1F) << 6) | (bytes[read + 1] & 0x3F));
            read += 2;
        } else {
            break;
        }
    }
    if (read == length)
        return QStringView(room.data(), written);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QChar *const start = reinterpret_cast<QChar *>(room.data());
    const QChar *end = decoder.appendToBuffer(
        start + written, QByteArrayView(reinterpret_cast<const char *>(bytes) + read, length - read));
    return QStringView(room.data(), end - start);
}

// Given the stored UTF-8 itself: asked for UTF-16, the engine translated both texts of every
// comparison into memory of its own, which was most of the time of sorting a register by name.
int compareUkrainian(void *collator, int length1, const void *text1, int length2, const void *text2)
{
    CollatedText room1, room2;
    return static_cast<QCollator *>(collator)->compare(collatedText(text1, length1, room1),
                                                       collatedText(text2, length2, room2));
}

void destroyCollator(void *collator)
{
    delete static_cast<QCollator *>(collator);
}

}  // namespace

sqlite3 *SqliteDialect::rawHandle(QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

namespace {

void check(sqlite3 *handle, int rc)
{
    if (rc != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)));
}

QStringList firstColumn(QSqlQuery query)
{
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

}  // namespace

QString SqliteDialect::scriptFolder() const
{
    return QStringLiteral("sqlite");
}

QString SqliteDialect::driverName() const
{
    return QStringLiteral("QSQLITE");
}

QString SqliteDialect::defaultCatalogFile()
{
    // The register's data folder, whichever program of the system asks (the attach tool too).
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavo2/tavo2");
    QDir().mkpath(folder);
    // The catalog holds every customer's data and the login store: its owner's only.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder + QStringLiteral("/ZOV.sqlite");
}

void SqliteDialect::configure(QSqlDatabase &database, const ConnectParams &params) const
{
    const QString file = params.catalogFile.isEmpty() ? defaultCatalogFile() : params.catalogFile;
    if (!params.readOnly && file != QLatin1String(":memory:") && !file.startsWith(QLatin1String("file:"))) {
        // Created here, empty, for its owner only (the engine would make it readable by all);
        // its journals take the catalog's rights. An older catalog of ours is narrowed too.
        constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QFile catalog(file);
        if (!catalog.exists()) {
            if (catalog.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                catalog.setPermissions(ownerOnly);
        } else if (QFileInfo(file).ownerId() == ::getuid()) {
            QFile::setPermissions(file, ownerOnly);
        }
    }
    database.setDatabaseName(file);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs);
    if (params.readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    database.setConnectOptions(options);
    // The driver ignores them; afterOpen checks them against the catalog's login store.
    database.setUserName(params.user);
    database.setPassword(params.password);
}

void SqliteDialect::afterOpen(QSqlDatabase &database) const
{
    sqlite3 *handle = rawHandle(database);
    if (!handle)
        throw DbError(QStringLiteral("Вбудована база даних не надала дескриптор для реєстрації функцій"));

    const int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    // Asked for its argument as the catalog stores it: most texts it folds are ASCII.
    check(handle, sqlite3_create_function_v2(handle, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                             sqlLower, nullptr, nullptr, nullptr));
    check(handle, sqlite3_create_function_v2(handle, "upper", 1, flags, nullptr, sqlUpper, nullptr,
                                             nullptr, nullptr));
    check(handle, sqlite3_create_function_v2(handle, "like", 2, flags, nullptr, sqlLike, nullptr,
                                             nullptr, nullptr));
    check(handle, sqlite3_create_function_v2(handle, "like", 3, flags, nullptr, sqlLike, nullptr,
                                             nullptr, nullptr));
    check(handle, sqlite3_create_function_v2(handle, "zov_moment", 1, flags, nullptr, sqlMoment, nullptr,
                                             nullptr, nullptr));

    // The engine's own wait for a lock polls less and less often (every 100 ms after the first
    // third of a second) and would miss the few milliseconds another workstation's import leaves
    // its lock free between groups: this one polls every 2 ms, for as long as before.
    sqlite3_busy_handler(handle, waitForLock, nullptr);

    // One collator per connection: a connection runs on one thread, a collator is not shared.
    auto *collator = new QCollator(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
    check(handle, sqlite3_create_collation_v2(handle, kUkrainianCollation, SQLITE_UTF8, collator,
                                              compareUkrainian, destroyCollator));

    // Readers do not block the writer of another workstation. A private in-memory catalog has
    // no journal to switch.
    if (database.databaseName() != QLatin1String(":memory:")
        && !database.connectOptions().contains(QLatin1String("QSQLITE_OPEN_READONLY"))) {
        QSqlQuery pragma(database);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    // The pages a savepoint changes are kept aside until it ends; an import holds one savepoint
    // for every record, and in a temporary file they were written out record after record.
    QSqlQuery(database).exec(QStringLiteral("PRAGMA temp_store=MEMORY"));

    // A connection that names a login is checked as a server checks it; one without (tools and
    // tests that open the catalog file directly) is not, since whoever has the file can read it
    // anyway. The program itself never connects without a login name.
    if (!database.userName().isEmpty())
        LoginStore::verify(database, database.userName(), database.password());
}

QString SqliteDialect::engineVersion(QSqlDatabase &database) const
{
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("SELECT sqlite_version()")) && query.next())
        return query.value(0).toString();
    return QString();
}

QString SqliteDialect::likeInsensitive(const QString &expression, const QString &placeholder) const
{
    // The registered like() already ignores case over all of Unicode.
    return QStringLiteral("(%1) LIKE %2").arg(expression, placeholder);
}

QString SqliteDialect::sameMoment(const QString &expression, const QString &placeholder) const
{
    // datetime() reads every spelling the engine's date functions know and gives whole seconds,
    // as the program binds them here; the spellings only the program reads follow it (what is
    // bound is always spelled as datetime() reads it).
    return QStringLiteral("coalesce(datetime(%1), zov_moment(%1)) = datetime(%2)")
        .arg(expression, placeholder);
}

QString SqliteDialect::equalsInsensitive(const QString &expression, const QString &placeholder) const
{
    return QStringLiteral("lower(%1) = lower(%2)").arg(expression, placeholder);
}

QString SqliteDialect::collateUkrainian(const QString &expression) const
{
    return QStringLiteral("(%1) COLLATE %2").arg(expression, QLatin1String(kUkrainianCollation));
}

QString SqliteDialect::integerFromText(const QString &expression) const
{
    // CAST alone would read "12ab" as 12 and "ab" as 0.
    return QStringLiteral("(CASE WHEN length(trim(%1)) BETWEEN 1 AND 18 AND trim(%1) NOT GLOB '*[^0-9]*' "
                          "THEN CAST(trim(%1) AS INTEGER) END)")
        .arg(expression);
}

QString SqliteDialect::spelling(TypeKind kind) const
{
    switch (kind) {
    case TypeKind::Integer:
    case TypeKind::SmallInt:
    case TypeKind::BigInt: return QStringLiteral("integer");
    // Stored as 0/1; the declared name tells readers the column holds a flag.
    case TypeKind::Boolean: return QStringLiteral("boolean");
    case TypeKind::Money: return QStringLiteral("numeric(19,4)");
    case TypeKind::Double:
    case TypeKind::Real: return QStringLiteral("real");
    case TypeKind::DateTime:
    case TypeKind::Date: return QStringLiteral("datetime");
    case TypeKind::Text: return QStringLiteral("text");
    case TypeKind::Blob: return QStringLiteral("blob");
    }
    return {};
}

void SqliteDialect::makeTransactionReadOnly(Connection &connection) const
{
    Q_UNUSED(connection);
}

bool SqliteDialect::statementOnlyReads(Connection &connection, const QString &sql) const
{
    sqlite3 *handle = rawHandle(connection.database());
    if (!handle)
        return false;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, &tail) != SQLITE_OK)
        return true;   // does not compile: running it gives the engine's own message
    const bool reads = statement && sqlite3_stmt_readonly(statement);
    sqlite3_finalize(statement);
    return reads;
}

QString SqliteDialect::beginTransactionSql() const
{
    return QStringLiteral("BEGIN IMMEDIATE");
}

namespace {
// Asked by the engine every few thousand steps of a statement; a true answer interrupts it.
int pastDeadline(void *deadline)
{
    return std::chrono::steady_clock::now() >= *static_cast<std::chrono::steady_clock::time_point *>(deadline) ? 1 : 0;
}
}  // namespace

namespace {
// Functions a read could call to change the connection past its transaction: registering a
// tokenizer (two arguments) stays on the connection after the rollback.
int refuseConnectionChanges(void *, int action, const char *, const char *name, const char *, const char *)
{
    if (action == SQLITE_FUNCTION && name && sqlite3_stricmp(name, "fts3_tokenizer") == 0)
        return SQLITE_DENY;
    return SQLITE_OK;
}
}  // namespace

QVariant SqliteDialect::beginOutsideRead(Connection &connection, int milliseconds) const
{
    // A query can leave nothing else on this engine's session beyond its transaction (no attach,
    // pragma or extension gets past the statement checks); setting the checker also makes the
    // engine compile kept statements anew, so none of them escapes it.
    sqlite3 *handle = rawHandle(connection.database());
    if (!handle)
        return {};
    sqlite3_set_authorizer(handle, refuseConnectionChanges, nullptr);
    if (milliseconds <= 0)
        return {};
    auto *deadline = new std::chrono::steady_clock::time_point(std::chrono::steady_clock::now()
                                                               + std::chrono::milliseconds(milliseconds));
    sqlite3_progress_handler(handle, 1000, pastDeadline, deadline);
    return QVariant::fromValue(quintptr(deadline));
}

void SqliteDialect::endOutsideRead(Connection &connection, const QVariant &state) const
{
    sqlite3 *handle = rawHandle(connection.database());
    if (handle)
        sqlite3_set_authorizer(handle, nullptr, nullptr);
    if (!state.isValid())
        return;
    if (handle)
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
    delete reinterpret_cast<std::chrono::steady_clock::time_point *>(state.value<quintptr>());
}

QString SqliteDialect::rowLockClause(RowLock) const
{
    // The outermost BEGIN IMMEDIATE already holds the writer lock for the whole transaction.
    return {};
}

SqlDialect::LockedWrite SqliteDialect::lockedRowWrite(const QString &, const QString &, qint64,
                                                      const QString &write) const
{
    // The writer lock of the outermost BEGIN IMMEDIATE already keeps every other writer out.
    return {write, true};
}

void SqliteDialect::lockForNumbering(Connection &, const QString &) const
{
    // The outermost BEGIN IMMEDIATE already holds the writer lock for the whole transaction.
}

QString SqliteDialect::returningClause(const QString &identityKey, const QStringList &readBack) const
{
    // An identity key is the row's rowid, which the engine tells after the insert without a
    // RETURNING (that one makes the engine keep the returned rows in a table of their own: it
    // doubled the cost of each insert). Engines before 3.35 know no RETURNING at all.
    if (sqlite3_libversion_number() < 3035000 || readBack.isEmpty())
        return QString();
    return SqlDialect::returningClause(identityKey, readBack);
}

QStringList SqliteDialect::tables(Connection &connection) const
{
    return firstColumn(connection.exec(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
        "ORDER BY name")));
}

QStringList SqliteDialect::columns(Connection &connection, const QString &table) const
{
    return firstColumn(connection.exec(
        QStringLiteral("SELECT name FROM pragma_table_info(:table) ORDER BY cid"),
        {{QStringLiteral("table"), table}}));
}

QVariant SqliteDialect::toDatabase(const QVariant &value) const
{
    if (value.isNull())
        return value;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return QVariant(QMetaType::fromType<QString>());
        // The wall-clock time as given, without a zone: every workstation reads what was typed.
        Moment moment;
        if (isoMoment(dt.date(), dt.time(), moment))
            return QString::fromLatin1(moment, int(sizeof moment));
        return isoDate(dt.date()) + QLatin1Char(' ') + isoTime(dt.time(), false);
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return QVariant(QMetaType::fromType<QString>());
        Moment moment;
        if (isoMoment(d, QTime(0, 0), moment))
            return QString::fromLatin1(moment, int(sizeof moment));
        return isoDate(d) + QStringLiteral(" 00:00:00");
    }
    case QMetaType::Bool:
        return QVariant(value.toBool() ? 1 : 0);
    default:
        return value;
    }
}

QStringList SqliteDialect::splitScript(const QString &script) const
{
    return splitStatements(script, false, true);
}

SqliteDialect::ServerFilled SqliteDialect::serverFilled(Connection &connection, const QString &table) const
{
    ServerFilled filled;
    QSqlQuery columns = connection.exec(
        QStringLiteral("SELECT name, hidden, dflt_value FROM pragma_table_xinfo(:table) ORDER BY cid"),
        {{QStringLiteral("table"), table}});
    while (columns.next()) {
        // hidden 2 and 3: a generated column, virtual or stored.
        if (columns.value(1).toInt() >= 2)
            filled.generated << columns.value(0).toString();
        else if (!columns.value(2).isNull())
            filled.defaulted << columns.value(0).toString();
    }
    filled.triggers = connection
                          .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' "
                                                 "AND lower(tbl_name) = lower(:table)"),
                                  {{QStringLiteral("table"), table}})
                          .toInt()
                      > 0;
    return filled;
}

bool SqliteDialect::indexExists(Connection &connection, const QString &index) const
{
    return connection.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND lower(name) = lower(:index)"),
                             {{QStringLiteral("index"), index}})
               .toInt()
           > 0;
}

QStringList SqliteDialect::indexColumns(Connection &connection, const QString &table, const QString &index) const
{
    const QStringList named = firstColumn(connection.exec(
        QStringLiteral("SELECT ii.name FROM pragma_index_list(:table) il, pragma_index_info(il.name) ii "
                       "WHERE lower(il.name) = lower(:index) ORDER BY ii.seqno"),
        {{QStringLiteral("table"), table}, {QStringLiteral("index"), index}}));
    if (!named.isEmpty() || !index.startsWith(QLatin1String("PR_"), Qt::CaseInsensitive))
        return named;
    return firstColumn(connection.exec(
        QStringLiteral("SELECT name FROM pragma_table_info(:table) WHERE pk > 0 ORDER BY pk"),
        {{QStringLiteral("table"), table}}));
}

QString SqliteDialect::alterColumnTypeSql(const QString &table, const QString &column, const QString &type) const
{
    Q_UNUSED(table);
    Q_UNUSED(column);
    Q_UNUSED(type);
    return {};
}

// The engine names the rule and the columns in its text: "UNIQUE constraint failed: T.a, T.b",
// "NOT NULL constraint failed: T.c", "FOREIGN KEY constraint failed", "CHECK constraint failed: x".
ConstraintViolation SqliteDialect::classifyError(const QSqlError &error) const
{
    const QString text = error.databaseText().trimmed();
    static const struct {
        const char *prefix;
        Violation kind;
    } rules[] = {{"UNIQUE constraint failed", Violation::Unique},
                 {"NOT NULL constraint failed", Violation::NotNull},
                 {"FOREIGN KEY constraint failed", Violation::ForeignKey},
                 {"CHECK constraint failed", Violation::Check}};
    ConstraintViolation v;
    for (const auto &rule : rules) {
        const QString prefix = QLatin1String(rule.prefix);
        if (!text.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        v.kind = rule.kind;
        if (rule.kind == Violation::Unique || rule.kind == Violation::NotNull) {
            const int colon = text.indexOf(QLatin1Char(':'), prefix.size());
            if (colon >= 0) {
                for (QString column : text.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                    column = column.trimmed();
                    column = column.mid(column.lastIndexOf(QLatin1Char('.')) + 1);
                    if (!column.isEmpty())
                        v.columns << column;
                }
            }
        }
        break;
    }
    return v;
}

}  // namespace db
