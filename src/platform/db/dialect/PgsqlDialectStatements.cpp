// How statements run on the server: named placeholders made the server's numbered ones, the
// statements kept prepared while a transaction holds its tables, the cursor that reads a result
// row by row as it arrives, and the notices that travel with a commit. Kept apart from the
// dialect's spellings because every read and post of the program takes this path.
#include "PgsqlDialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <charconv>
#include <deque>
#include <unordered_map>
#include <vector>

#include <libpq-fe.h>

#include "db/DbError.h"
#include "db/RawCursor.h"

namespace db {

namespace {

// Named placeholders (":name") become the server's numbered ones ("$1"); quoted texts, quoted
// names, comments, dollar-quoted bodies and "::" casts are left alone. The same name gets the
// same number.
QByteArray numberPlaceholders(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('$') && i + 1 < n && (sql[i + 1] == QLatin1Char('$') || sql[i + 1].isLetter())) {
            const qsizetype close = sql.indexOf(QLatin1Char('$'), i + 1);
            if (close < 0) {
                out += c;
                ++i;
                continue;
            }
            const QString tag = sql.mid(i, close + 1 - i);
            qsizetype j = sql.indexOf(tag, close + 1);
            j = j < 0 ? n : j + tag.size();
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            out += QStringLiteral("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype index = names.indexOf(name);
            if (index < 0) {
                names << name;
                index = names.size() - 1;
            }
            out += QLatin1Char('$') + QString::number(index + 1);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out.toUtf8();
}

// A value as the server reads it from text; blobs go as bytes.
QByteArray parameterText(const QVariant &value, bool &binary)
{
    binary = false;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return (SqlDialect::isoDate(dt.date()) + QLatin1Char(' ') + SqlDialect::isoTime(dt.time(), true)).toLatin1();
    }
    case QMetaType::QDate:
        return SqlDialect::isoDate(value.toDate()).toLatin1();
    case QMetaType::QTime:
        return SqlDialect::isoTime(value.toTime(), true).toLatin1();
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Double:
    case QMetaType::Float:
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        binary = true;
        return value.toByteArray();
    default:
        return value.toString().toUtf8();
    }
}

// The Qt type of a server column type, as the Qt driver reports it.
QMetaType metaTypeOfOid(Oid oid)
{
    switch (oid) {
    case 16: return QMetaType(QMetaType::Bool);
    case 20: return QMetaType(QMetaType::LongLong);
    case 21:
    case 23:
    case 26: return QMetaType(QMetaType::Int);
    case 700:
    case 701:
    case 1700: return QMetaType(QMetaType::Double);
    case 1082: return QMetaType(QMetaType::QDate);
    case 1083:
    case 1266: return QMetaType(QMetaType::QTime);
    case 1114:
    case 1184: return QMetaType(QMetaType::QDateTime);
    case 17: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

}  // namespace

// What the cursors know of each statement text of one connection: its text with the server's
// numbered placeholders, and, inside a transaction, whether the server keeps it prepared.
// A statement the server plans anew for each run (an unnamed one) costs about as much planning as
// running; one that runs a second time while the transaction holds its tables is prepared once
// and kept until what the transaction holds changes (see SqlDialect::openCursor). A kept
// statement outliving that could meet a table another workstation has altered, which the server
// refuses to run.
class PgStatements {
public:
    struct Entry {
        QByteArray text;        // with $n placeholders
        QStringList names;      // the placeholders' names, in the order of their numbers
        QByteArray prepared;    // the server's name of it while `holding` lasts, else empty
        quint64 holding = 0;    // what the transaction held when it last ran
        int runs = 0;           // runs while `holding` lasted
    };

    explicit PgStatements(PGconn *conn) : m_conn(conn) {}
    PGconn *conn() const { return m_conn; }

    // Called with no result of the connection pending.
    Entry &entry(const QString &sql);
    // Whether the statement is to run prepared now; prepares it on its second run under the same
    // `holding` (non-zero). Throws DbError when the server refuses to prepare it.
    bool usePrepared(Entry &entry, quint64 holding, const QString &sql, const PgsqlDialect &dialect);
    // The connection closes: every kept statement is let go on the server where it can still
    // run a statement, and forgotten.
    void release();
    // No kept statement is run again; their names are let go on the server later (see
    // dropStale). Names are counted for the whole session, so a name not yet let go is never
    // given out again.
    void forget();

private:
    // Lets the server go of the statements no longer used, once there are `atLeast`. Only in a
    // session that can run a statement: a failed transaction refuses everything, and a refused
    // DEALLOCATE would fail a transaction that was sound. Every name in the list was prepared in
    // this session, so a sound one never refuses it.
    void dropStale(std::size_t atLeast);

    PGconn *m_conn;
    std::unordered_map<QString, Entry> m_entries;
    std::vector<QByteArray> m_stale;   // prepared names no longer used, to be let go on the server
    quint64 m_count = 0;
    static constexpr std::size_t kLimit = 256;
    static constexpr std::size_t kStaleBatch = 32;
};

namespace {

class PgsqlCursor;

// Reads a pipeline's results up to its sync, handing each one but the sync to `each` before it
// is cleared. Each statement's results end with a null; two nulls in a row only come from a
// connection that broke meanwhile, which ends the reading too.
template <typename Each>
void readToSync(PGconn *conn, Each &&each)
{
    bool lastWasNull = false;
    for (;;) {
        PGresult *result = PQgetResult(conn);
        if (!result) {
            if (lastWasNull || PQstatus(conn) != CONNECTION_OK)
                return;
            lastWasNull = true;
            continue;
        }
        lastWasNull = false;
        const bool sync = PQresultStatus(result) == PGRES_PIPELINE_SYNC;
        if (!sync)
            each(result);
        PQclear(result);
        if (sync)
            return;
    }
}

// The cursor still receiving its rows on each connection: libpq serves one statement at a time,
// so before the connection runs another one that cursor takes the rest of its rows into memory.
thread_local std::unordered_map<PGconn *, PgsqlCursor *> t_streaming;

void settleStreaming(PGconn *conn);

// A result of the server read row by row as libpq receives it (single-row mode), so that a large
// register is never held twice, in libpq's buffers and in the row store, while it is read.
class PgsqlCursor : public RawCursor {
public:
    PgsqlCursor(PgStatements &statements, const QString &sql, const BindValues &params, quint64 holding,
                const PgsqlDialect &dialect, const QStringList &control = {})
        : m_conn(statements.conn()), m_sql(sql), m_dialect(dialect)
    {
        PGconn *conn = m_conn;
        settleStreaming(conn);
        // A result the Qt driver left unread would refuse the statement; the driver itself
        // drops it too before its next statement.
        while (PGresult *pending = PQgetResult(conn))
            PQclear(pending);
        PgStatements::Entry &entry = statements.entry(sql);
        const QStringList &names = entry.names;
        std::vector<QByteArray> values(std::size_t(names.size()));
        std::vector<const char *> pointers(std::size_t(names.size()), nullptr);
        std::vector<int> lengths(std::size_t(names.size()), 0), formats(std::size_t(names.size()), 0);
        for (int i = 0; i < names.size(); ++i) {
            const QVariant *given = params.find(i, names[i]);
            if (!given)
                continue;
            const QVariant v = dialect.toDatabase(*given);
            // A null text is sent as NULL, as the Qt driver sends it.
            if (v.isNull() || !v.isValid() || isNullText(v))
                continue;
            bool binary = false;
            values[std::size_t(i)] = parameterText(v, binary);
            pointers[std::size_t(i)] = values[std::size_t(i)].constData();
            lengths[std::size_t(i)] = int(values[std::size_t(i)].size());
            formats[std::size_t(i)] = binary ? 1 : 0;
        }
        const bool prepared = statements.usePrepared(entry, holding, sql, dialect);
        // The control statements go ahead of the statement in one pipeline with one sync: the
        // server runs them in order, so the statement runs inside the savepoint just taken.
        m_pipelined = !control.isEmpty() && PQpipelineStatus(conn) == PQ_PIPELINE_OFF && PQenterPipelineMode(conn);
        if (!control.isEmpty() && !m_pipelined)
            runAlone(control);
        bool sent = true;
        std::vector<QByteArray> controlTexts;
        if (m_pipelined)
            for (const QString &text : control) {
                controlTexts.push_back(text.toUtf8());
                sent = sent && PQsendQueryParams(conn, controlTexts.back().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            }
        sent = sent
               && (prepared ? PQsendQueryPrepared(conn, entry.prepared.constData(), int(names.size()), pointers.data(),
                                                  lengths.data(), formats.data(), 0)
                            : PQsendQueryParams(conn, entry.text.constData(), int(names.size()), nullptr, pointers.data(),
                                                lengths.data(), formats.data(), 0))
               && (!m_pipelined || PQpipelineSync(conn));
        if (!sent) {
            const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            // Whatever went out is answered up to a sync: without one the wait would not end.
            if (m_pipelined && PQpipelineSync(conn) != 1) {
                m_pipelined = false;
                PQexitPipelineMode(conn);
            }
            endPipeline();
            throw DbError(message, sql, dialect.classifyError(QSqlError(QString(), message, QSqlError::StatementError)));
        }
        m_busy = true;
        t_streaming[conn] = this;
        if (m_pipelined)
            takeControlAnswers(control);
        PQsetSingleRowMode(conn);
        // The first row (or the end) tells the columns.
        m_result = PQgetResult(conn);
        const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_FATAL_ERROR;
        if (status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            fail();
        m_firstPending = status == PGRES_SINGLE_TUPLE;
        if (!m_firstPending) {
            noteEnd();
            drain();
        }
        const int columns = PQnfields(m_result);
        for (int i = 0; i < columns; ++i) {
            Column c;
            c.name = QString::fromUtf8(PQfname(m_result, i));
            c.type = metaTypeOfOid(PQftype(m_result, i));
            m_columns << c;
            m_kinds.push_back(kindOf(c.type));
        }
    }
    ~PgsqlCursor() override
    {
        if (m_result)
            PQclear(m_result);
        // Rows nobody read are still on their way: the connection serves nothing else until
        // they are taken.
        drain();
    }

    // Takes the rows still on their way into memory, so that the connection can run another
    // statement while this cursor is read on.
    void bufferRest()
    {
        if (!m_busy)
            return;
        stopStreaming();
        while (PGresult *rest = PQgetResult(m_conn))
            m_buffered.push_back(rest);
        endPipeline();
    }

    bool next() override
    {
        if (m_firstPending) {
            m_firstPending = false;
            return true;
        }
        PGresult *result = nullptr;
        if (!m_buffered.empty()) {
            result = m_buffered.front();
            m_buffered.pop_front();
        } else if (m_busy) {
            result = PQgetResult(m_conn);
        } else {
            return false;
        }
        PQclear(m_result);
        m_result = result;
        const ExecStatusType status = m_result ? PQresultStatus(m_result) : PGRES_TUPLES_OK;
        if (status == PGRES_SINGLE_TUPLE)
            return true;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            fail();
        noteEnd();
        drain();
        return false;
    }
    const QList<Column> &columns() const override { return m_columns; }
    std::optional<qint64> rowsChanged() const override { return m_rowsChanged; }
    Cell kind(int column) const override
    {
        return PQgetisnull(m_result, m_row, column) ? Cell::Null : m_kinds[std::size_t(column)];
    }
    qint64 integer(int column) const override
    {
        qint64 v = 0;
        const char *text = PQgetvalue(m_result, m_row, column);
        std::from_chars(text, text + PQgetlength(m_result, m_row, column), v);
        return v;
    }
    double real(int column) const override
    {
        double v = 0;
        const char *text = PQgetvalue(m_result, m_row, column);
        std::from_chars(text, text + PQgetlength(m_result, m_row, column), v);
        return v;
    }
    QByteArrayView bytes(int column) const override
    {
        const char *text = PQgetvalue(m_result, m_row, column);
        const int length = PQgetlength(m_result, m_row, column);
        if (m_kinds[std::size_t(column)] != Cell::Blob)
            return QByteArrayView(text, length);
        // bytea arrives in the server's text form (hex, or escapes where the session asks so).
        size_t size = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        m_blob = raw ? QByteArray(reinterpret_cast<const char *>(raw), qsizetype(size)) : QByteArray(text, length);
        if (raw)
            PQfreemem(raw);
        return QByteArrayView(m_blob);
    }

private:
    // Runs the control statements as one simple query, ahead of the statement.
    void runAlone(const QStringList &control)
    {
        const QString text = control.join(QStringLiteral("; "));
        PGresult *result = PQexec(m_conn, text.toUtf8().constData());
        if (result && PQresultStatus(result) == PGRES_COMMAND_OK) {
            PQclear(result);
            return;
        }
        m_result = result;
        m_sql = text;
        fail();
    }

    // The answers of the control statements sent ahead of the statement, each ended by a null.
    // A refused one leaves the statement unrun (the pipeline aborts it); its refusal is the
    // failure reported.
    void takeControlAnswers(const QStringList &control)
    {
        for (const QString &text : control) {
            PGresult *result = PQgetResult(m_conn);
            const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
            if (status != PGRES_COMMAND_OK) {
                m_result = result;
                m_sql = text;
                fail();
            }
            PQclear(result);
            while (PGresult *rest = PQgetResult(m_conn))
                PQclear(rest);
        }
    }

    // Once the statement's results are all read: the sync that closes the pipeline, and back to
    // one statement at a time. A broken connection ends the wait too.
    void endPipeline()
    {
        if (!m_pipelined)
            return;
        m_pipelined = false;
        readToSync(m_conn, [](PGresult *) {});
        PQexitPipelineMode(m_conn);
    }

    static Cell kindOf(QMetaType type)
    {
        switch (type.id()) {
        case QMetaType::Int:
        case QMetaType::LongLong: return Cell::Integer;
        case QMetaType::Double: return Cell::Real;
        case QMetaType::QByteArray: return Cell::Blob;
        default: return Cell::Text;
        }
    }

    // The closing result of a statement: the server tells there how many rows it changed
    // (nothing for a statement that changes none by nature).
    void noteEnd()
    {
        const char *changed = m_result ? PQcmdTuples(m_result) : nullptr;
        if (changed && *changed)
            m_rowsChanged = std::atoll(changed);
    }

    // Reads what is left of the statement's results.
    void drain()
    {
        for (PGresult *rest : m_buffered)
            PQclear(rest);
        m_buffered.clear();
        if (!m_busy) {
            endPipeline();
            return;
        }
        stopStreaming();
        while (PGresult *rest = PQgetResult(m_conn))
            PQclear(rest);
        endPipeline();
    }
    void stopStreaming()
    {
        m_busy = false;
        auto it = t_streaming.find(m_conn);
        if (it != t_streaming.end() && it->second == this)
            t_streaming.erase(it);
    }
    [[noreturn]] void fail()
    {
        const QString message = QString::fromUtf8(m_result ? PQresultErrorMessage(m_result) : PQerrorMessage(m_conn)).trimmed();
        const QString state = m_result ? QString::fromLatin1(PQresultErrorField(m_result, PG_DIAG_SQLSTATE)) : QString();
        if (m_result)
            PQclear(m_result);
        m_result = nullptr;
        drain();
        throw DbError(message, m_sql, m_dialect.classifyError(QSqlError(QString(), message, QSqlError::StatementError, state)));
    }

    PGconn *m_conn;
    QString m_sql;
    const PgsqlDialect &m_dialect;
    PGresult *m_result = nullptr;
    std::optional<qint64> m_rowsChanged;
    bool m_busy = false;
    bool m_pipelined = false;   // sent in a pipeline that is still to be closed
    bool m_firstPending = false;
    std::deque<PGresult *> m_buffered;   // rows taken in before another statement ran
    QList<Column> m_columns;
    std::vector<Cell> m_kinds;
    static constexpr int m_row = 0;   // a single-row result holds its row at 0
    mutable QByteArray m_blob;
};

void settleStreaming(PGconn *conn)
{
    auto it = t_streaming.find(conn);
    if (it != t_streaming.end())
        it->second->bufferRest();
}

PGconn *connectionOf(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The driver hands its libpq connection over under the structure's own name.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

}  // namespace

void PgsqlDialect::beforeStatement(const QSqlDatabase &database) const
{
    if (t_streaming.empty())
        return;
    if (PGconn *conn = connectionOf(database))
        settleStreaming(conn);
}

PgStatements::Entry &PgStatements::entry(const QString &sql)
{
    auto it = m_entries.find(sql);
    if (it != m_entries.end())
        return it->second;
    if (m_entries.size() >= kLimit)
        forget();
    Entry e;
    e.text = numberPlaceholders(PgsqlDialect::qualifiedOnce(sql), e.names);
    return m_entries.emplace(sql, std::move(e)).first->second;
}

bool PgStatements::usePrepared(Entry &entry, quint64 holding, const QString &sql, const PgsqlDialect &dialect)
{
    if (holding == 0)
        return false;
    if (entry.holding != holding) {
        if (!entry.prepared.isEmpty())
            m_stale.push_back(entry.prepared);
        entry.prepared.clear();
        entry.holding = holding;
        entry.runs = 0;
    }
    if (++entry.runs < 2)
        return false;
    if (!entry.prepared.isEmpty())
        return true;
    dropStale(kStaleBatch);
    const QByteArray name = "tavo_kept_" + QByteArray::number(++m_count);
    PGresult *result = PQprepare(m_conn, name.constData(), entry.text.constData(), int(entry.names.size()), nullptr);
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) {
        const QString message =
            QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
        const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
        PQclear(result);
        throw DbError(message, sql, dialect.classifyError(QSqlError(QString(), message, QSqlError::StatementError, state)));
    }
    PQclear(result);
    entry.prepared = name;
    return true;
}

void PgStatements::forget()
{
    for (auto &[sql, e] : m_entries)
        if (!e.prepared.isEmpty())
            m_stale.push_back(e.prepared);
    m_entries.clear();
}

void PgStatements::release()
{
    forget();
    settleStreaming(m_conn);
    while (PGresult *pending = PQgetResult(m_conn))
        PQclear(pending);
    dropStale(1);
    m_stale.clear();
}

void PgStatements::dropStale(std::size_t atLeast)
{
    if (m_stale.size() < atLeast || PQstatus(m_conn) != CONNECTION_OK)
        return;
    const PGTransactionStatusType state = PQtransactionStatus(m_conn);
    if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS)
        return;
    QByteArray sql;
    for (const QByteArray &name : m_stale)
        sql += "DEALLOCATE " + name + ";";
    m_stale.clear();
    PQclear(PQexec(m_conn, sql.constData()));
}

std::unique_ptr<RawCursor> PgsqlDialect::openCursor(QSqlDatabase &database, const QString &sql,
                                                     const BindValues &params, quint64 holding) const
{
    PGconn *conn = connectionOf(database);
    if (!conn)
        return nullptr;
    // The statements belong to their connection: a dialect asked about another one starts anew.
    if (!m_statements || m_statements->conn() != conn)
        m_statements = std::make_shared<PgStatements>(conn);
    return std::make_unique<PgsqlCursor>(*m_statements, sql, params, holding, *this);
}

std::unique_ptr<RawCursor> PgsqlDialect::openCursorAfter(QSqlDatabase &database, const QStringList &control,
                                                          const QString &sql, const BindValues &params,
                                                          quint64 holding) const
{
    PGconn *conn = connectionOf(database);
    if (!conn)
        return nullptr;
    if (!m_statements || m_statements->conn() != conn)
        m_statements = std::make_shared<PgStatements>(conn);
    return std::make_unique<PgsqlCursor>(*m_statements, sql, params, holding, *this, control);
}

QStringList PgsqlDialect::outsideChanges(QSqlDatabase &database) const
{
    PGconn *conn = connectionOf(database);
    if (!conn)
        return {};
    settleStreaming(conn);
    // Takes in what the server has sent meanwhile without waiting for anything.
    PQconsumeInput(conn);
    QStringList tables;
    const int self = PQbackendPID(conn);
    while (PGnotify *notice = PQnotifies(conn)) {
        if (notice->be_pid != self && notice->extra && *notice->extra)
            tables += QString::fromUtf8(notice->extra);
        PQfreemem(notice);
    }
    return tables;
}

bool PgsqlDialect::commitAnnouncing(QSqlDatabase &database, const QStringList &tables, QString &error) const
{
    PGconn *conn = connectionOf(database);
    if (tables.isEmpty() || !conn)
        return database.commit();
    settleStreaming(conn);
    // A write the Qt driver ran last through a statement it keeps (forward only) leaves the
    // end of its result unread: the connection takes nothing else until it is read, neither a
    // pipeline nor a statement, and the notice would be lost with the wait. Nobody reads it
    // after the commit (the driver itself drops it before its next statement).
    while (PGresult *pending = PQgetResult(conn))
        PQclear(pending);
    // The notice is delivered by the server to the listening sessions when the transaction
    // commits, and dropped with it when it does not. It travels with the COMMIT in one pipeline:
    // a committing write waits for the server once, not twice. A notice's text is short: a long
    // list becomes "any".
    QString text = tables.join(QLatin1Char(','));
    if (text.toUtf8().size() > 4000)
        text = QStringLiteral("*");
    const QByteArray value = text.toUtf8();
    const char *values[] = {value.constData()};
    static const char notify[] = "SELECT pg_catalog.pg_notify('tavo_changes', $1::text)";
    bool committed = false;
    QString message;
    // Every answer but the notice's rows: whether the COMMIT stored, else the first refusal.
    const auto answer = [&](PGresult *result) {
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK)
            // A server answers COMMIT of a failed transaction with a rollback.
            committed = qstrcmp(PQcmdStatus(result), "COMMIT") == 0;
        else if (status != PGRES_TUPLES_OK && status != PGRES_PIPELINE_ABORTED && message.isEmpty())
            message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    };
    bool sent = false;
    if (PQpipelineStatus(conn) == PQ_PIPELINE_OFF && PQenterPipelineMode(conn)) {
        sent = PQsendQueryParams(conn, notify, 1, nullptr, values, nullptr, nullptr, 0)
               && PQsendQueryParams(conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) && PQpipelineSync(conn);
        if (sent)
            readToSync(conn, answer);
        if (!PQexitPipelineMode(conn) && message.isEmpty())
            message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    } else {
        // Without a pipeline the notice goes first, on its own; the COMMIT only after it is in,
        // so that the transaction never lands untold.
        PGresult *told = PQexecParams(conn, notify, 1, nullptr, values, nullptr, nullptr, 0);
        sent = told && PQresultStatus(told) == PGRES_TUPLES_OK;
        if (told)
            answer(told);
        PQclear(told);
        if (sent) {
            PGresult *result = PQexec(conn, "COMMIT");
            if (result)
                answer(result);
            PQclear(result);
        }
    }
    if (!committed) {
        if (message.isEmpty())
            message = sent ? QStringLiteral("Сервер не підтвердив транзакцію")
                           : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        error = message;
    }
    return committed;
}

void PgsqlDialect::forgetStatements() const
{
    if (m_statements)
        m_statements->forget();
}

void PgsqlDialect::releaseStatements() const
{
    if (m_statements)
        m_statements->release();
    // A connection opened later may get the same address: it starts with no statements.
    m_statements.reset();
}

}  // namespace db
