// How statements run on the embedded engine: the statements kept per text, the cursor read cell
// by cell, rows bound one after another, and the data version that tells of other connections'
// writes. Kept apart from the dialect's spellings because every read and post of the program
// takes this path.
#include "SqliteDialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "Utf8.h"
#include "db/DbError.h"
#include "db/RawCursor.h"

namespace db {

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

}  // namespace db
