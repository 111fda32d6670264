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
#include <QSqlResult>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <unordered_map>
#include <vector>
#include <unistd.h>

#include "Utf8.h"
#include "db/ConnectParams.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/RawCursor.h"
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

sqlite3 *rawHandle(QSqlDatabase &database)
{
    const QVariant handle = database.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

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

// The data sets run the same few queries for every record they read or post; parsing the text
// again each time cost more than running it. Statements are kept per text, idle ones only, and
// finalized when the connection closes (a cursor still open then finalizes its own).
class SqliteStatementCache {
public:
    explicit SqliteStatementCache(sqlite3 *handle) : m_handle(handle) {}
    ~SqliteStatementCache() { release(); }
    SqliteStatementCache(const SqliteStatementCache &) = delete;
    SqliteStatementCache &operator=(const SqliteStatementCache &) = delete;

    sqlite3 *handle() const { return m_handle; }
    // Where the idle statements of one text wait: the text is looked up once per cursor, not
    // again when it ends. The place stays valid until the cache is released, and a released
    // cache (it has no handle) takes nothing back.
    using Idle = std::vector<sqlite3_stmt *>;
    struct Place {
        Idle *idle = nullptr;
    };
    // An idle statement prepared on `sql`, or null; `place` is where to give it back.
    sqlite3_stmt *take(const QString &sql, Place &place)
    {
        place.idle = &m_idle[sql];
        if (place.idle->empty())
            return nullptr;
        --m_count;
        sqlite3_stmt *statement = place.idle->back();
        place.idle->pop_back();
        return statement;
    }
    void give(const Place &place, sqlite3_stmt *statement)
    {
        if (!statement)
            return;
        if (!m_handle || m_count >= kLimit || !place.idle) {
            sqlite3_finalize(statement);
            return;
        }
        // Reset ends the statement's read of the database; a kept statement holds no lock.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        place.idle->push_back(statement);
        ++m_count;
    }
    void release()
    {
        for (const auto &[sql, statements] : m_idle)
            for (sqlite3_stmt *statement : statements)
                sqlite3_finalize(statement);
        m_idle.clear();
        m_count = 0;
        m_handle = nullptr;
    }

private:
    static constexpr int kLimit = 200;
    sqlite3 *m_handle;
    // Node-based: a rehash moves no list, so a cursor's place stays where it was.
    std::unordered_map<QString, Idle> m_idle;
    int m_count = 0;
};

namespace {

// A statement of the embedded engine read cell by cell. The first row is stepped to at once, so
// that columns without a declared type take the type of their first value, as the Qt driver
// reports them.
// Binds one value as the engine's own cell type; the sqlite3 result code.
int bindCell(sqlite3_stmt *statement, int index, const QVariant &value)
{
    int rc;
    // A null text is stored as NULL, as the Qt driver stores it.
    if (value.isNull() || !value.isValid() || isNullText(value)) {
        rc = sqlite3_bind_null(statement, index);
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString: {
            // Spelled into room kept between values: the engine copies the bytes at once.
            thread_local QByteArray room;
            room.resize(0);
            platform::appendUtf8(room, *static_cast<const QString *>(value.constData()));
            rc = sqlite3_bind_text(statement, index, room.constData(), int(room.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return rc;
}

// Binds a value of the program as the catalog stores it (see toDatabase); a moment is spelled
// without making a text value of it first.
int bindStored(sqlite3_stmt *statement, int index, const QVariant &value, const SqliteDialect &dialect)
{
    SqlDialect::Moment moment;
    bool spelled = false;
    if (value.metaType().id() == QMetaType::QDateTime && !value.isNull()) {
        const QDateTime *dt = static_cast<const QDateTime *>(value.constData());
        spelled = dt->isValid() && SqlDialect::isoMoment(dt->date(), dt->time(), moment);
    } else if (value.metaType().id() == QMetaType::QDate && !value.isNull()) {
        spelled = SqlDialect::isoMoment(*static_cast<const QDate *>(value.constData()), QTime(0, 0), moment);
    }
    if (spelled)
        return sqlite3_bind_text(statement, index, moment, int(sizeof moment), SQLITE_TRANSIENT);
    return bindCell(statement, index, dialect.toDatabase(value));
}

class SqliteCursor : public RawCursor {
public:
    SqliteCursor(sqlite3 *handle, const QString &sql, const BindValues &params, const SqliteDialect &dialect,
                 std::shared_ptr<SqliteStatementCache> cache)
        : m_handle(handle), m_cache(std::move(cache))
    {
        m_statement = m_cache ? m_cache->take(sql, m_place) : nullptr;
        if (!m_statement) {
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
                fail(sql);
        }
        const int count = sqlite3_bind_parameter_count(m_statement);
        for (int i = 1; i <= count; ++i) {
            const QVariant *value = nullptr;
            if (params.isPositional()) {
                value = params.find(i - 1, QString());
            } else if (const char *name = sqlite3_bind_parameter_name(m_statement, i)) {
                value = params.find(i - 1, QString::fromUtf8(name + 1));
            }
            if (value && bindStored(m_statement, i, *value, dialect) != SQLITE_OK)
                fail(sql);
        }
        step(sql);
        if (sqlite3_stmt_readonly(m_statement) == 0)
            m_insertedRowId = sqlite3_last_insert_rowid(handle);
        // The engine's type of each column is that of its first cell; text where there is none.
        m_columnCount = sqlite3_column_count(m_statement);
        m_types.reserve(std::size_t(m_columnCount));
        for (int i = 0; i < m_columnCount; ++i) {
            switch (m_hasRow ? sqlite3_column_type(m_statement, i) : SQLITE_TEXT) {
            case SQLITE_INTEGER: m_types.push_back(QMetaType(QMetaType::LongLong)); break;
            case SQLITE_FLOAT: m_types.push_back(QMetaType(QMetaType::Double)); break;
            case SQLITE_BLOB: m_types.push_back(QMetaType(QMetaType::QByteArray)); break;
            default: m_types.push_back(QMetaType(QMetaType::QString)); break;
            }
        }
        m_firstPending = m_hasRow;
    }
    ~SqliteCursor() override
    {
        if (m_cache)
            m_cache->give(m_place, m_statement);
        else
            sqlite3_finalize(m_statement);
    }

    // Names and declared types are made only when asked: a kept insert reading its key back
    // wants neither.
    const QList<Column> &columns() const override
    {
        if (m_columns.size() != m_columnCount) {
            m_columns.clear();
            for (int i = 0; i < m_columnCount; ++i) {
                Column c;
                c.name = QString::fromUtf8(sqlite3_column_name(m_statement, i));
                const char *declared = sqlite3_column_decltype(m_statement, i);
                c.declaredType = declared ? QString::fromUtf8(declared).toUpper() : QString();
                c.type = m_types[std::size_t(i)];
                m_columns << c;
            }
        }
        return m_columns;
    }
    int columnCount() const override { return m_columnCount; }
    std::optional<qint64> insertedRowId() const override { return m_insertedRowId; }
    std::optional<qint64> rowsChanged() const override { return m_rowsChanged; }
    QMetaType columnType(int column) const override { return m_types.at(std::size_t(column)); }
    bool next() override
    {
        if (m_firstPending) {
            m_firstPending = false;
            return true;
        }
        if (!m_hasRow)
            return false;
        step(QString());
        return m_hasRow;
    }
    Cell kind(int column) const override
    {
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER: return Cell::Integer;
        case SQLITE_FLOAT: return Cell::Real;
        case SQLITE_TEXT: return Cell::Text;
        case SQLITE_BLOB: m_blobColumn = column; return Cell::Blob;
        default: return Cell::Null;
        }
    }
    void row(CellValue *cells) const override
    {
        for (int i = 0; i < m_columnCount; ++i) {
            CellValue &cell = cells[i];
            switch (sqlite3_column_type(m_statement, i)) {
            case SQLITE_INTEGER:
                cell.kind = Cell::Integer;
                cell.integer = sqlite3_column_int64(m_statement, i);
                break;
            case SQLITE_FLOAT:
                cell.kind = Cell::Real;
                cell.real = sqlite3_column_double(m_statement, i);
                break;
            case SQLITE_TEXT: {
                cell.kind = Cell::Text;
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, i));
                cell.bytes = QByteArrayView(text, sqlite3_column_bytes(m_statement, i));
                break;
            }
            case SQLITE_BLOB: {
                cell.kind = Cell::Blob;
                const void *blob = sqlite3_column_blob(m_statement, i);
                cell.bytes = QByteArrayView(static_cast<const char *>(blob), sqlite3_column_bytes(m_statement, i));
                break;
            }
            default: cell.kind = Cell::Null; break;
            }
        }
    }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    double real(int column) const override { return sqlite3_column_double(m_statement, column); }
    QByteArrayView bytes(int column) const override
    {
        // kind() has just told this cell's type; only a blob is read as such.
        const void *data = m_blobColumn == column && sqlite3_column_type(m_statement, column) == SQLITE_BLOB
                               ? sqlite3_column_blob(m_statement, column)
                               : static_cast<const void *>(sqlite3_column_text(m_statement, column));
        return QByteArrayView(static_cast<const char *>(data), sqlite3_column_bytes(m_statement, column));
    }

private:
    [[noreturn]] void fail(const QString &sql)
    {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
        throw DbError(message, sql, violationOf(message));
    }
    static ConstraintViolation violationOf(const QString &message)
    {
        return SqliteDialect().classifyError(QSqlError(QString(), message));
    }
    void step(const QString &sql)
    {
        const int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) {
            m_hasRow = true;
        } else if (rc == SQLITE_DONE) {
            m_hasRow = false;
            // Told by the engine for its last INSERT, UPDATE or DELETE; only such a statement
            // of ours is asked.
            if (sqlite3_stmt_readonly(m_statement) == 0)
                m_rowsChanged = sqlite3_changes(m_handle);
        } else {
            m_hasRow = false;
            fail(sql);
        }
    }

    sqlite3 *m_handle;
    std::shared_ptr<SqliteStatementCache> m_cache;
    SqliteStatementCache::Place m_place;
    sqlite3_stmt *m_statement = nullptr;
    int m_columnCount = 0;
    std::optional<qint64> m_insertedRowId;
    std::optional<qint64> m_rowsChanged;
    std::vector<QMetaType> m_types;
    mutable QList<Column> m_columns;
    bool m_hasRow = false;
    bool m_firstPending = false;
    mutable int m_blobColumn = -1;   // the last cell kind() found to be a blob
};

}  // namespace

std::unique_ptr<RawCursor> SqliteDialect::openCursor(QSqlDatabase &database, const QString &sql,
                                                      const BindValues &params, quint64) const
{
    // Every statement is kept prepared already, for as long as the connection: the engine
    // prepares it again by itself when a table changes.
    sqlite3 *handle = rawHandle(database);
    if (!handle)
        return nullptr;
    if (!m_statements)
        m_statements = std::make_shared<SqliteStatementCache>(handle);
    // A statement belongs to its connection: a dialect asked about another one prepares afresh.
    std::shared_ptr<SqliteStatementCache> cache = m_statements->handle() == handle ? m_statements : nullptr;
    return std::make_unique<SqliteCursor>(handle, sql, params, *this, std::move(cache));
}

bool SqliteDialect::execKept(QSqlDatabase &database, const QString &sql) const
{
    // The cursor runs the statement to its end and gives it back to be kept.
    static const QVariantMap none;
    return openCursor(database, sql, BindValues(none)) != nullptr;
}

QStringList SqliteDialect::outsideChanges(QSqlDatabase &database) const
{
    // The engine counts the commits of other connections to the file, not by table.
    static const QVariantMap none;
    std::unique_ptr<RawCursor> cursor = openCursor(database, QStringLiteral("PRAGMA data_version"), BindValues(none));
    if (!cursor || !cursor->next())
        return {};
    const qint64 version = cursor->integer(0);
    const bool changed = m_dataVersion && *m_dataVersion != version;
    m_dataVersion = version;
    return changed ? QStringList{QStringLiteral("*")} : QStringList();
}

void SqliteDialect::releaseStatements() const
{
    if (m_statements)
        m_statements->release();
    m_statements.reset();
}

void SqliteDialect::execRows(QSqlDatabase &database, const QString &sql, const QList<QVariantList> &rows) const
{
    sqlite3 *handle = rawHandle(database);
    if (!handle) {
        SqlDialect::execRows(database, sql, rows);
        return;
    }
    sqlite3_stmt *statement = nullptr;
    const auto fail = [&] {
        const QString message = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        throw DbError(message, sql, classifyError(QSqlError(QString(), message)));
    };
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        fail();
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i) {
            if (bindStored(statement, i + 1, row.at(i), *this) != SQLITE_OK)
                fail();
        }
        if (sqlite3_step(statement) != SQLITE_DONE)
            fail();
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

QStringList SqliteDialect::resultDeclaredTypes(QSqlQuery &query) const
{
    QStringList types;
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return types;
    sqlite3_stmt *statement = *static_cast<sqlite3_stmt *const *>(handle.constData());
    if (!statement)
        return types;
    const int count = sqlite3_column_count(statement);
    for (int i = 0; i < count; ++i) {
        const char *declared = sqlite3_column_decltype(statement, i);
        types << (declared ? QString::fromUtf8(declared).toUpper() : QString());
    }
    return types;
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

// --- logins: the catalog's own login store ------------------------------------------------------

namespace db {

bool SqliteDialect::loginExists(Connection &connection, const QString &login) const
{
    return LoginStore::exists(connection, login);
}

void SqliteDialect::createLogin(Connection &connection, const QString &login, const QString &password) const
{
    LoginStore::addLogin(connection, login, password);
}

void SqliteDialect::renameLogin(Connection &connection, const QString &from, const QString &to) const
{
    LoginStore::rename(connection, from, to);
}

void SqliteDialect::setLoginPassword(Connection &connection, const QString &login, const QString &password) const
{
    LoginStore::setPassword(connection, login, password);
}

void SqliteDialect::setLoginActive(Connection &connection, const QString &login, bool active) const
{
    LoginStore::setActive(connection, login, active);
}

void SqliteDialect::dropLogin(Connection &connection, const QString &login) const
{
    LoginStore::remove(connection, login);
}

void SqliteDialect::setLoginGroup(Connection &, const QString &, std::optional<LoginGroup>, LoginGroup) const
{
    // The embedded engine grants no rights: whoever may open the file may write every table, so
    // a group lives only in the register's own accounts.
}

bool SqliteDialect::ownsCatalog(Connection &) const
{
    // Whoever may open the file owns everything in it; there are no grants to keep.
    return true;
}

QStringList SqliteDialect::schemaClosingStatements(Connection &) const
{
    return {};
}

}  // namespace db
