#include "Connection.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlRecord>

#include <atomic>
#include <exception>
#include <utility>

#include "db/dialect/SqlDialect.h"

namespace db {

namespace {

QString errorText(const QSqlError &error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.text().trimmed() : database;
}

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tavo_db_%1").arg(++counter);
}

bool startsWithWord(const QString &sql, QLatin1StringView word)
{
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    const QStringView rest = QStringView(sql).mid(i);
    return rest.startsWith(word, Qt::CaseInsensitive) && rest.size() > word.size()
           && rest.at(word.size()).isSpace();
}

// A statement that gives back no rows of its own, by its first word.
bool changesRows(const QString &sql)
{
    return startsWithWord(sql, QLatin1StringView("INSERT")) || startsWithWord(sql, QLatin1StringView("UPDATE"))
           || startsWithWord(sql, QLatin1StringView("DELETE"));
}

// A statement that makes, alters or drops tables, views, indexes or triggers, by its first word.
bool changesCatalog(const QString &sql)
{
    return startsWithWord(sql, QLatin1StringView("CREATE")) || startsWithWord(sql, QLatin1StringView("ALTER"))
           || startsWithWord(sql, QLatin1StringView("DROP"));
}

constexpr int kPreparedLimit = 200;

// Copies share one result, which is why Qt discourages them; a kept query is handed out only for
// statements whose result nobody reads after the next statement runs.
QSqlQuery sharedQuery(const QSqlQuery &query)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QSqlQuery(query);
    QT_WARNING_POP
}

// A timestamp as the server writes it ("2009-03-05 10:00:00", fractions of a second, an offset
// "+02" or "+05:30" for a value with a zone): wall-clock time as stored, or the local time of a
// moment given with its zone, as the Qt driver gives them.
QDateTime dateTimeFromText(QString text)
{
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    const qsizetype sign = std::max(text.lastIndexOf(QLatin1Char('+')), text.lastIndexOf(QLatin1Char('-')));
    const bool zoned = sign > text.indexOf(QLatin1Char('T')) && text.indexOf(QLatin1Char('T')) > 0;
    if (zoned && text.size() - sign == 3)
        text += QStringLiteral(":00");
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (zoned)
        return parsed.toLocalTime();
    return QDateTime(parsed.date(), parsed.time());
}

// A cell of a raw cursor as the Qt driver would give it for a column of that type; a NULL is a
// null of the column's type (valid, so that "a row was there" stays visible).
QVariant cellValue(const RawCursor &cursor, int column, QMetaType type)
{
    switch (cursor.kind(column)) {
    case RawCursor::Cell::Null: return QVariant(type);
    case RawCursor::Cell::Integer: {
        const qint64 v = cursor.integer(column);
        return type.id() == QMetaType::Int ? QVariant(int(v)) : QVariant(qlonglong(v));
    }
    case RawCursor::Cell::Real: return cursor.real(column);
    case RawCursor::Cell::Blob: return cursor.bytes(column).toByteArray();
    case RawCursor::Cell::Text: break;
    }
    const QString text = QString::fromUtf8(cursor.bytes(column));
    switch (type.id()) {
    case QMetaType::Bool: return text == QLatin1String("t") || text == QLatin1String("true");
    case QMetaType::QDate: return QDate::fromString(text, Qt::ISODate);
    case QMetaType::QTime: return QTime::fromString(text, Qt::ISODateWithMs);
    case QMetaType::QDateTime: return dateTimeFromText(text);
    default: return text;
    }
}

// The key of a held row (see Connection::holdsRow) up to its value.
QString heldRowPrefix(const QString &table, const QString &column)
{
    return table.toLower() + QLatin1Char('\n') + column.toLower() + QLatin1Char('\n');
}

void appendOnce(QList<TransactionParticipant *> &list, TransactionParticipant *participant)
{
    if (!list.contains(participant))
        list.append(participant);
}

}  // namespace

Connection::Connection(QObject *parent)
    : QObject(parent), m_dialect(SqlDialect::forServer(m_params.server))
{
}

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
        // Nothing can be reported from here; the connection is gone either way.
    }
}

void Connection::open(const ConnectParams &params)
{
    close();

    std::unique_ptr<SqlDialect> dialect = SqlDialect::forServer(params.server);
    const QString name = nextConnectionName();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(dialect->driverName(), name);
        auto discard = [&] {
            database.close();
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        };
        if (!database.isValid()) {
            discard();
            throw DbError(QStringLiteral("Драйвер бази даних %1 недоступний").arg(dialect->driverName()));
        }
        dialect->configure(database, params);
        if (!database.open()) {
            const QString message = errorText(database.lastError());
            discard();
            throw DbError(message);
        }
        try {
            dialect->afterOpen(database);
        } catch (...) {
            discard();
            throw;
        }
        m_db = database;
    }
    m_connectionName = name;
    m_dialect = std::move(dialect);
    m_params = params;
}

void Connection::close()
{
    if (m_connectionName.isEmpty())
        return;

    // Closing inside a transaction throws its writes away: whoever cached them is told while
    // the connection can still be read.
    std::exception_ptr participantError;
    if (!m_levels.isEmpty()) {
        QList<TransactionParticipant *> rolledBack;
        for (const Level &level : std::as_const(m_levels))
            for (TransactionParticipant *p : level.participants)
                appendOnce(rolledBack, p);
        m_levels.clear();
        forgetHeld();
        if (m_db.isOpen()) {
            QSqlQuery rollbackQuery(m_db);
            rollbackQuery.exec(QStringLiteral("ROLLBACK"));
        }
        try {
            tellRolledBack(rolledBack);
        } catch (...) {
            participantError = std::current_exception();
        }
    }

    cachesStale(Stale::SessionEnds);
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
    Q_EMIT closed();
    if (participantError)
        std::rethrow_exception(participantError);
}

bool Connection::isOpen() const
{
    return !m_connectionName.isEmpty() && m_db.isOpen();
}

const SqlDialect &Connection::dialect() const
{
    return *m_dialect;
}

QString Connection::engineVersion()
{
    requireOpen(QString());
    return m_dialect->engineVersion(m_db);
}

void Connection::requireOpen(const QString &sql) const
{
    if (!isOpen())
        throw DbError(QStringLiteral("З'єднання з базою даних не відкрите"), sql);
    m_dialect->beforeStatement(m_db);
}

void Connection::markFailed()
{
    for (qsizetype i = m_levels.size() - 1; i >= 0; --i) {
        m_levels[i].failed = true;
        if (!m_levels[i].joined)
            break;
    }
}

void Connection::noteFailure()
{
    markFailed();
}

// Every statement runs through here, whichever way it is run (a Qt query made for it or kept,
// the engine's own interface, rows bound one after another): a write is counted and the caches
// made stale before it runs, and a refusal leaves its transaction level failed, once for all.
// `work` throws DbError with the engine's refusal mapped (see refused, or the dialect's own
// interface, which maps its errors itself).
template <typename Work>
auto Connection::runStatement(const QString &sql, const Effect &effect, Work &&work) -> decltype(work())
{
    requireOpen(sql);
    switch (effect.kind) {
    case Effect::Reads:
    case Effect::Control:
        break;
    case Effect::ByText:
        if (startsWithWord(sql, QLatin1StringView("SELECT")))
            break;
        noteWrite(sql);
        if (changesCatalog(sql))
            cachesStale(Stale::Catalog);
        break;
    case Effect::Writes:
        if (effect.table)
            noteWriteToKey(*effect.table);
        else
            noteWrite(sql);
        break;
    }
    // A transaction's own BEGIN, SAVEPOINT or RELEASE that fails is answered by its caller (a
    // level never begun, or one that is rolled back).
    if (effect.kind == Effect::Control)
        return work();
    try {
        return work();
    } catch (const DbError &) {
        markFailed();
        throw;
    }
}

void Connection::refused(const QSqlQuery &query, const QString &sql) const
{
    throw DbError(errorText(query.lastError()), sql, m_dialect->classifyError(query.lastError()));
}

QSqlQuery Connection::qtQuery(const QString &sql, const QVariantMap &params, QtRun how)
{
    const bool keptSelect = how == QtRun::KeptSelect && m_dialect->keepsSelectsPrepared();
    if (!keptSelect && (params.isEmpty() || !changesRows(sql))) {
        QSqlQuery query(m_db);
        query.setForwardOnly(how != QtRun::Once);
        if (params.isEmpty()) {
            // Unprepared, so that statements the server cannot prepare (DDL, SET) run as well.
            if (!query.exec(sql))
                refused(query, sql);
        } else {
            if (!query.prepare(sql))
                refused(query, sql);
            bind(query, params);
            if (!query.exec())
                refused(query, sql);
        }
        return query;
    }
    // Kept prepared by its text (see m_prepared).
    const QStringList names = params.keys();
    auto it = m_prepared.find(sql);
    const bool kept = it != m_prepared.end() && it->second.names == names;
    QSqlQuery query = kept ? sharedQuery(it->second.query) : QSqlQuery(m_db);
    if (!kept) {
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            refused(query, sql);
    }
    bind(query, params);
    if (!query.exec()) {
        // Prepared again next time: the failure may have been the statement's own.
        if (kept)
            m_prepared.erase(it);
        refused(query, sql);
    }
    // A write that returned rows after all (RETURNING) is left to its caller alone.
    if (!kept && (keptSelect || !query.isSelect())) {
        if (m_prepared.size() >= kPreparedLimit)
            m_prepared.clear();
        m_prepared.insert_or_assign(sql, Prepared{sharedQuery(query), names});
    }
    return query;
}

void Connection::bind(QSqlQuery &query, const QVariantMap &params) const
{
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QString placeholder =
            it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
        query.bindValue(placeholder, m_dialect->toDatabase(it.value()));
    }
}

std::unique_ptr<RawCursor> Connection::rawCursor(const QString &sql, const BindValues &params)
{
    // An outside read leaves nothing on the session, not even a statement kept planned.
    const bool keeps = !m_levels.isEmpty() && !m_readingOutside;
    return m_dialect->openCursor(m_db, sql, params, keeps ? m_holdGeneration : 0);
}

QSqlQuery Connection::exec(const QString &sql, const QVariantMap &params)
{
    return runStatement(sql, Effect{Effect::ByText}, [&] { return qtQuery(sql, params, QtRun::Once); });
}

QSqlQuery Connection::execForwardOnly(const QString &sql, const QVariantMap &params)
{
    return runStatement(sql, Effect{Effect::ByText}, [&] { return qtQuery(sql, params, QtRun::ForwardOnly); });
}

int Connection::execWrite(const QString &sql, const QVariantMap &params)
{
    if (!changesRows(sql))
        return exec(sql, params).numRowsAffected();
    const std::optional<qint64> changed = runStatement(sql, Effect{Effect::Writes}, [&]() -> std::optional<qint64> {
        // Through the engine's own interface where there is one: a data set's update of a row
        // spent more in the Qt query around it than the engine spent on it.
        if (std::unique_ptr<RawCursor> cursor = rawCursor(sql, BindValues(params))) {
            while (cursor->next()) {
            }
            return cursor->rowsChanged();
        }
        return qtQuery(sql, params, QtRun::Once).numRowsAffected();
    });
    if (!changed)
        throw DbError(QStringLiteral("База даних не повідомила, скільки записів змінено"), sql);
    return int(*changed);
}

std::unique_ptr<RawCursor> Connection::openCursor(const QString &sql, const QVariantMap &params)
{
    return runStatement(sql, Effect{Effect::Reads}, [&] { return rawCursor(sql, BindValues(params)); });
}

void Connection::execRows(const QString &sql, const QList<QVariantList> &rows)
{
    runStatement(sql, Effect{Effect::Writes}, [&] { m_dialect->execRows(m_db, sql, rows); });
}

void Connection::runControl(const QString &sql)
{
    runStatement(sql, Effect{Effect::Control}, [&] {
        // A savepoint for every record of an import: kept by the engine, not prepared each time.
        if (m_dialect->execKept(m_db, sql))
            return;
        QSqlQuery query(m_db);
        if (!query.exec(sql))
            refused(query, sql);
    });
}

Connection::FirstRow Connection::firstRowOf(const QString &sql, const QVariantMap &params, bool withNames)
{
    return runStatement(sql, Effect{Effect::Reads}, [&] {
        FirstRow row;
        // Through the engine's own interface: one round trip to a server (the Qt driver
        // prepares, runs and releases a statement it does not keep: three), and no Qt query,
        // record and value list made per statement.
        if (std::unique_ptr<RawCursor> cursor = rawCursor(sql, BindValues(params))) {
            const int columns = cursor->columnCount();
            if (withNames)
                for (const RawCursor::Column &c : cursor->columns())
                    row.names << c.name;
            if (cursor->next()) {
                row.values.reserve(columns);
                for (int i = 0; i < columns; ++i)
                    row.values.append(cellValue(*cursor, i, cursor->columnType(i)));
            }
            return row;
        }
        QSqlQuery query = qtQuery(sql, params, QtRun::KeptSelect);
        if (query.next()) {
            const QSqlRecord record = query.record();
            row.values.reserve(record.count());
            for (int i = 0; i < record.count(); ++i) {
                if (withNames)
                    row.names << record.fieldName(i);
                row.values.append(query.value(i));
            }
        }
        // A kept query must not hold its read of the database open until its next use.
        query.finish();
        return row;
    });
}

QVariant Connection::scalar(const QString &sql, const QVariantMap &params)
{
    if (!startsWithWord(sql, QLatin1StringView("SELECT"))) {
        QSqlQuery query = exec(sql, params);
        return query.next() ? query.value(0) : QVariant();
    }
    return firstRowOf(sql, params, false).values.value(0);
}

QVariantList Connection::firstRowValues(const QString &sql, const QVariantMap &params)
{
    return firstRowOf(sql, params, false).values;
}

QVariantMap Connection::firstRow(const QString &sql, const QVariantMap &params)
{
    const FirstRow first = firstRowOf(sql, params, true);
    QVariantMap row;
    for (int i = 0; i < first.values.size(); ++i)
        row.insert(first.names.at(i), first.values.at(i));
    return row;
}

QVariant Connection::insert(const QString &table, const QVariantMap &values, const QString &identityKey)
{
    return insertRow(table, values.keys(), values.values(), identityKey).key;
}

Connection::InsertedRow Connection::insertRow(const QString &table, const QStringList &columns,
                                              const QVariantList &values, const QString &identityKey,
                                              const QStringList &readBack)
{
    Q_ASSERT(columns.size() == values.size());
    // The statement depends only on the table and the names: a data set posting record after
    // record finds it by them instead of quoting and joining them again.
    QString shapeKey;
    shapeKey.reserve(table.size() + identityKey.size() + 16 * (columns.size() + readBack.size() + 1));
    shapeKey += table;
    shapeKey += QChar(0x1f);
    shapeKey += identityKey;
    for (const QString &column : readBack) {
        shapeKey += QChar(0x1e);
        shapeKey += column;
    }
    shapeKey += QChar(0x1f);
    for (const QString &column : columns) {
        shapeKey += column;
        shapeKey += QChar(0x1e);
    }
    auto shape = m_insertShapes.find(shapeKey);
    if (shape == m_insertShapes.end()) {
        QStringList quoted;
        QStringList placeholders;
        int n = 0;
        for (const QString &column : columns) {
            quoted << m_dialect->quoteIdentifier(column);
            placeholders << QStringLiteral(":v%1").arg(n++);
        }
        InsertShape made;
        made.sql = QStringLiteral("INSERT INTO ") + m_dialect->quoteIdentifier(table);
        if (quoted.isEmpty())
            made.sql += QStringLiteral(" DEFAULT VALUES");
        else
            made.sql += QStringLiteral(" (%1) VALUES (%2)").arg(quoted.join(QStringLiteral(", ")),
                                                                placeholders.join(QStringLiteral(", ")));
        made.writeKey = table.toLower();
        made.heldPrefix = heldRowPrefix(table, identityKey);
        const QString returning = m_dialect->returningClause(identityKey, readBack);
        made.returns = !returning.isEmpty();
        made.sql += returning;
        if (m_insertShapes.size() >= kPreparedLimit)
            m_insertShapes.clear();
        shape = m_insertShapes.emplace(shapeKey, std::move(made)).first;
    }
    const InsertShape &statement = shape->second;

    const InsertedRow inserted = runStatement(statement.sql, Effect{Effect::Writes, &statement.writeKey}, [&] {
        InsertedRow row;
        // Through the engine's own interface, kept prepared, each value bound by its place.
        if (std::unique_ptr<RawCursor> cursor = rawCursor(statement.sql, BindValues(values))) {
            if (statement.returns) {
                if (cursor->next()) {
                    const int offset = identityKey.isEmpty() ? 0 : 1;
                    if (offset)
                        row.key = cellValue(*cursor, 0, cursor->columnType(0));
                    for (int i = offset; i < cursor->columnCount(); ++i)
                        row.readBack.append(cellValue(*cursor, i, cursor->columnType(i)));
                    row.readBackDone = true;
                }
            } else {
                if (!identityKey.isEmpty())
                    if (const std::optional<qint64> rowId = cursor->insertedRowId())
                        row.key = qlonglong(*rowId);
                row.readBackDone = readBack.isEmpty();
            }
            return row;
        }
        QVariantMap named;
        for (int i = 0; i < values.size(); ++i)
            named.insert(QStringLiteral("v%1").arg(i), values.at(i));
        QSqlQuery query = qtQuery(statement.sql, named, QtRun::Once);
        if (identityKey.isEmpty())
            return row;
        if (query.isSelect())
            row.key = query.next() ? query.value(0) : QVariant();
        else
            row.key = query.lastInsertId();
        return row;
    });
    if (!identityKey.isEmpty())
        noteHeld(statement.heldPrefix, inserted.key, m_writeSerial);
    return inserted;
}

quint64 Connection::outsideChangeOf(const QString &table)
{
    if (!isOpen())
        return m_outsideSerial;
    requireOpen(QString());
    const QStringList changed = m_dialect->outsideChanges(m_db);
    if (!changed.isEmpty()) {
        ++m_outsideSerial;
        for (const QString &name : changed) {
            if (name == QLatin1String("*"))
                m_outsideAny = m_outsideSerial;
            else
                m_outsideWrite.insert(name.section(QLatin1Char('.'), -1).toLower(), m_outsideSerial);
        }
    }
    if (table.isEmpty())
        return m_outsideSerial;
    return std::max(m_outsideAny, m_outsideWrite.value(table.section(QLatin1Char('.'), -1).toLower()));
}

void Connection::noteWriteToKey(const QString &lowerTable)
{
    ++m_writeSerial;
    m_lastWrite.insert(lowerTable, m_writeSerial);
}

void Connection::noteWrite(const QString &sql)
{
    ++m_writeSerial;
    // The table follows INSERT ... INTO, DELETE FROM or UPDATE [OR ...]; a statement whose
    // table cannot be told so (any other that is not a SELECT) counts as a write to every table.
    const QStringList words = sql.simplified().split(QLatin1Char(' '));
    const QString first = words.value(0).toUpper();
    int at = -1;
    if (first == QLatin1String("INSERT") || first == QLatin1String("REPLACE")) {
        for (int i = 1; i < words.size() && at < 0; ++i)
            if (words.at(i).compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0)
                at = i + 1;
    } else if (first == QLatin1String("DELETE"))
        at = 2;
    else if (first == QLatin1String("UPDATE"))
        at = words.value(1).compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0 ? 3 : 1;
    QString table = at > 0 ? words.value(at).section(QLatin1Char('('), 0, 0) : QString();
    table.remove(QLatin1Char('"'));
    if (table.isEmpty())
        m_anyTableWrite = m_writeSerial;
    else
        m_lastWrite.insert(table.toLower(), m_writeSerial);
}

void Connection::cachesStale(Stale why)
{
    // The one place that decides what the connection forgets of the catalog. What it keeps:
    // - m_prepared, the statements kept prepared through Qt, and the dialect's kept statements
    //   (the engine's own interface): prepared against the tables as they were. A kept write or
    //   one-row read may name a column that is gone, or give columns that changed.
    // - m_tables, the catalog's table list (see tables()).
    // Both go stale when a statement run here makes, alters or drops something (runStatement),
    // when a script runs (execScript), when any level is rolled back (a table the rolled-back
    // work made or dropped is gone or back again), and when an outermost transaction begins
    // (another workstation's upgrade may have changed tables since the last one: seen from its
    // next transaction on). The dialect lets go of its statements on the server only once the
    // session can run a statement again, never by giving their names out again.
    // When the session ends (close) they go with it, and so do the INSERT statements made by
    // shape (m_insertShapes): they depend only on the names and on the engine's dialect, which
    // the next open may change.
    // Narrower, on purpose: the held rows and numbering locks belong to one transaction and are
    // forgotten at its end and on every rollback (forgetHeld); a kept Qt statement that fails is
    // dropped alone (qtQuery); m_prepared and m_insertShapes are emptied when full, only to bound
    // them. The write counts and the other connections' change counts are counts, not caches.
    m_prepared.clear();
    m_tables.reset();
    if (why == Stale::SessionEnds) {
        m_insertShapes.clear();
        if (m_dialect)
            m_dialect->releaseStatements();
    } else if (m_dialect) {
        m_dialect->forgetStatements();
    }
}

void Connection::execScript(const QString &script)
{
    cachesStale(Stale::Catalog);
    const QStringList statements = m_dialect->splitScript(script);
    // The script runs in one transaction of ours; a statement of its own that ended or split it
    // would leave a failed upgrade half applied. Checked before anything runs.
    for (const QString &statement : statements) {
        const QString word = SqlDialect::transactionControlWord(statement);
        if (!word.isEmpty())
            throw DbError(QStringLiteral("Сценарій SQL не може керувати транзакцією (%1): її відкриває і "
                                         "завершує програма")
                              .arg(word),
                          statement);
    }
    Transaction transaction(*this);
    for (const QString &statement : statements)
        exec(statement);
    transaction.commit();
}

void Connection::runReadOnly(const QString &sql, const std::function<void()> &work, int milliseconds)
{
    requireOpen(sql);
    if (!m_dialect->statementOnlyReads(*this, sql))
        throw DbError(QStringLiteral("Дозволено лише читання, а інструкція змінює дані"), sql);
    // A level of its own even inside a joined one (an import's record): the read-only mode and
    // the time bound end with it, and its rollback takes back only the read, leaving the record
    // able to write and to commit.
    if (!m_levels.isEmpty() && (m_levels.last().joinsInner || m_levels.last().joined)) {
        runControl(QStringLiteral("SAVEPOINT sp_%1").arg(m_levels.size()));
        m_levels.append(Level());
    } else {
        begin();
    }
    QVariant outside;
    bool guarded = false;
    // The bounds end however the read ends, a rollback that fails included: a progress handler
    // or a lock left behind would outlive the read.
    auto endBounds = qScopeGuard([&] {
        if (!guarded)
            return;
        try {
            m_dialect->endOutsideRead(*this, outside);
        } catch (const DbError &) {
            // The failure that got here is the one worth reporting.
        }
    });
    const QScopedValueRollback<bool> readingOutside(m_readingOutside, true);
    try {
        m_dialect->makeTransactionReadOnly(*this);
        outside = m_dialect->beginOutsideRead(*this, milliseconds);
        guarded = true;
        work();
    } catch (...) {
        try {
            rollback();
        } catch (const DbError &) {
        }
        throw;
    }
    rollback();
    endBounds.dismiss();
    m_dialect->endOutsideRead(*this, outside);
}

bool Connection::tableExists(const QString &table)
{
    return tables().contains(table, Qt::CaseInsensitive);
}

bool Connection::columnExists(const QString &table, const QString &column)
{
    return columns(table).contains(column, Qt::CaseInsensitive);
}

QStringList Connection::tables()
{
    requireOpen(QString());
    // Asked before many posts (whether a linked table exists); a server answers it from its
    // catalog views, slower than the post itself. Kept until the caches go stale (see
    // cachesStale): another workstation's upgrade is seen from the next transaction on.
    if (!m_tables)
        m_tables = m_dialect->tables(*this);
    return *m_tables;
}

QStringList Connection::columns(const QString &table)
{
    requireOpen(QString());
    return m_dialect->columns(*this, table);
}

void Connection::begin(Inner inner)
{
    Level level;
    if (!m_levels.isEmpty() && (m_levels.last().joinsInner || m_levels.last().joined)) {
        // Part of the level around it: a savepoint each would cost a statement (a round trip
        // to a server) twice per post, for work that is only ever taken back whole.
        level.joined = true;
        m_levels.append(level);
        return;
    }
    if (m_levels.isEmpty()) {
        runControl(m_dialect->beginTransactionSql());
        cachesStale(Stale::Catalog);
        m_writeSerialAtBegin = m_writeSerial;
    } else {
        runControl(QStringLiteral("SAVEPOINT sp_%1").arg(m_levels.size()));
    }
    level.joinsInner = inner == Inner::Joined;
    m_levels.append(level);
}

void Connection::commit()
{
    if (m_levels.isEmpty())
        throw DbError(QStringLiteral("Підтвердження без відкритої транзакції"));

    if (m_levels.last().failed) {
        // Part of this level's work did not happen; committing the rest would store half of it.
        rollback();
        throw DbError(QStringLiteral("Транзакцію скасовано, бо одна з її команд не виконалася"));
    }

    if (m_levels.last().joined) {
        const Level level = m_levels.takeLast();
        for (TransactionParticipant *p : level.participants)
            appendOnce(m_levels.last().participants, p);
        return;
    }

    if (m_levels.size() == 1) {
        requireOpen(QStringLiteral("COMMIT"));
        if (m_writeSerial != m_writeSerialAtBegin) {
            // Other workstations learn which tables the transaction changed once it lands.
            QStringList written;
            if (m_anyTableWrite > m_writeSerialAtBegin)
                written << QStringLiteral("*");
            else
                for (auto it = m_lastWrite.cbegin(); it != m_lastWrite.cend(); ++it)
                    if (it.value() > m_writeSerialAtBegin)
                        written << it.key().section(QLatin1Char('.'), -1);
            try {
                m_dialect->announceChanges(*this, written);
            } catch (const DbError &) {
                // Refused only by a transaction that cannot commit anyway; the commit says so.
            }
        }
        // The driver's commit also notices a server that answered COMMIT with a rollback.
        forgetHeld();
        if (!m_db.commit()) {
            const QString message = errorText(m_db.lastError());
            const Level level = m_levels.takeLast();
            QSqlQuery rollbackQuery(m_db);
            rollbackQuery.exec(QStringLiteral("ROLLBACK"));
            tellRolledBack(level.participants);
            throw DbError(message, QStringLiteral("COMMIT"));
        }
        m_levels.clear();
        return;
    }

    const QString release = QStringLiteral("RELEASE SAVEPOINT sp_%1").arg(m_levels.size() - 1);
    QString message;
    try {
        runControl(release);
    } catch (const DbError &e) {
        message = e.message();
    }
    if (!message.isEmpty()) {
        try {
            rollback();
        } catch (const DbError &) {
            // The first failure is the one worth reporting.
        }
        throw DbError(message, release);
    }
    const Level level = m_levels.takeLast();
    for (TransactionParticipant *p : level.participants)
        appendOnce(m_levels.last().participants, p);
}

void Connection::rollback()
{
    if (m_levels.isEmpty())
        throw DbError(QStringLiteral("Скасування без відкритої транзакції"));

    // A lock taken in a level that is rolled back is let go with it.
    forgetHeld();
    if (m_levels.last().joined) {
        // Nothing of it can be taken back alone: the level around it is failed, and its
        // participants are told when that one is rolled back.
        const Level level = m_levels.takeLast();
        for (TransactionParticipant *p : level.participants)
            appendOnce(m_levels.last().participants, p);
        markFailed();
        return;
    }

    const Level level = m_levels.takeLast();
    QString message;
    QString failedSql;
    QSqlQuery query(m_db);
    auto run = [&](const QString &sql) {
        if (message.isEmpty() && !query.exec(sql)) {
            message = errorText(query.lastError());
            failedSql = sql;
        }
    };
    if (!isOpen()) {
        message = QStringLiteral("З'єднання з базою даних не відкрите");
    } else if (m_levels.isEmpty()) {
        run(QStringLiteral("ROLLBACK"));
    } else {
        const QString savepoint = QStringLiteral("sp_%1").arg(m_levels.size());
        run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
        run(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
    }
    // A table the rolled-back work made or dropped is gone or back again.
    cachesStale(Stale::Catalog);
    tellRolledBack(level.participants);
    if (!message.isEmpty())
        throw DbError(message, failedSql);
}

void Connection::forgetHeld()
{
    m_heldRows.clear();
    m_numberingLocks.clear();
    ++m_holdGeneration;
}

Connection::HeldKey Connection::heldKey(const QString &prefix, const QVariant &value)
{
    HeldKey key{prefix, 0, QString()};
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        key.number = value.toLongLong();
        return key;
    default:
        break;
    }
    // Any other value as its text, as a key read back as text names the same row; a text that
    // spells an integer as the number spells it is that integer.
    key.text = value.toString();
    bool integral = false;
    const qint64 number = key.text.toLongLong(&integral);
    if (integral && QString::number(number) == key.text) {
        key.number = number;
        key.text = QString();
    }
    return key;
}

void Connection::noteHeld(const QString &prefix, const QVariant &value, quint64 insertedAt)
{
    if (m_levels.isEmpty() || !value.isValid() || value.isNull())
        return;
    quint64 &held = m_heldRows[heldKey(prefix, value)];
    held = std::max(held, insertedAt);
}

void Connection::noteRowHeld(const QString &table, const QString &column, const QVariant &value, quint64 insertedAt)
{
    noteHeld(heldRowPrefix(table, column), value, insertedAt);
}

const quint64 *Connection::findHeld(const QString &table, const QString &column, const QVariant &value) const
{
    if (m_levels.isEmpty() || !value.isValid() || value.isNull())
        return nullptr;
    const auto held = m_heldRows.find(heldKey(heldRowPrefix(table, column), value));
    return held == m_heldRows.end() ? nullptr : &held->second;
}

quint64 Connection::insertedAt(const QString &table, const QString &column, const QVariant &value) const
{
    const quint64 *held = findHeld(table, column, value);
    return held ? *held : 0;
}

bool Connection::holdsRow(const QString &table, const QString &column, const QVariant &value) const
{
    return findHeld(table, column, value) != nullptr;
}

void Connection::enlist(TransactionParticipant *participant)
{
    if (participant && !m_levels.isEmpty())
        appendOnce(m_levels.last().participants, participant);
}

void Connection::delist(TransactionParticipant *participant)
{
    for (Level &level : m_levels)
        level.participants.removeAll(participant);
    m_toTell.removeAll(participant);
}

void Connection::tellRolledBack(const QList<TransactionParticipant *> &participants)
{
    for (TransactionParticipant *p : participants)
        appendOnce(m_toTell, p);
    // Taken one at a time from the member list, so that a participant that another one's
    // re-read destroys (and delists) is not called.
    std::exception_ptr firstError;
    while (!m_toTell.isEmpty()) {
        TransactionParticipant *p = m_toTell.takeFirst();
        try {
            p->transactionRolledBack();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

void Connection::lockForNumbering(const QString &table)
{
    if (m_levels.isEmpty())
        throw DbError(QStringLiteral("Нумерація таблиці %1 можлива лише всередині транзакції").arg(table));
    // An import numbers thousands of invoices in one transaction; the lock it took for the first
    // one is still held, unless a rollback has let it go.
    const QString key = table.toLower();
    if (m_numberingLocks.contains(key))
        return;
    m_dialect->lockForNumbering(*this, table);
    m_numberingLocks.insert(key);
}

Transaction::Transaction(Connection &connection) : m_connection(connection)
{
    m_connection.begin();
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        m_connection.rollback();
    } catch (...) {
        // A destructor cannot report; the level is gone and its participants were told.
    }
}

void Transaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_connection.commit();
}

GroupNotStored::GroupNotStored(const DbError &cause, QStringList records)
    : DbError(cause.message(), cause.statement(), cause.violation()), m_records(std::move(records))
{
}

GroupedCommits::GroupedCommits(Connection &connection, int recordsPerGroup, int millisecondsPerGroup)
    : m_connection(connection), m_recordsPerGroup(std::max(1, recordsPerGroup)),
      m_millisecondsPerGroup(millisecondsPerGroup)
{
}

GroupedCommits::~GroupedCommits()
{
    try {
        if (m_recordOpen)
            rollbackRecord();
        commitGroup();
    } catch (...) {
        // Leaving with an error already; the group is rolled back with the connection's level.
        if (m_groupOpen && m_connection.inTransaction()) {
            try {
                m_connection.rollback();
            } catch (...) {
            }
        }
    }
}

void GroupedCommits::beginRecord()
{
    if (!m_groupOpen) {
        m_connection.begin();
        m_groupOpen = true;
        m_pending.clear();
        m_groupStarted = QDateTime::currentMSecsSinceEpoch();
    }
    m_connection.begin(Connection::Inner::Joined);
    m_recordOpen = true;
}

void GroupedCommits::commitRecord(const QString &label)
{
    if (!m_recordOpen)
        return;
    m_recordOpen = false;
    m_connection.commit();
    m_pending.append(label);
    if (m_pending.size() >= m_recordsPerGroup)
        commitGroup();
    else
        commitIfDue();
}

void GroupedCommits::rollbackRecord()
{
    if (!m_recordOpen)
        return;
    m_recordOpen = false;
    m_connection.rollback();
}

void GroupedCommits::commitIfDue()
{
    if (m_groupOpen && !m_recordOpen
        && QDateTime::currentMSecsSinceEpoch() - m_groupStarted >= m_millisecondsPerGroup)
        commitGroup();
}

void GroupedCommits::commitGroup()
{
    if (!m_groupOpen)
        return;
    m_groupOpen = false;
    const QStringList pending = std::exchange(m_pending, {});
    try {
        // A refused COMMIT is rolled back by the connection, the whole group with it.
        m_connection.commit();
    } catch (const DbError &error) {
        throw GroupNotStored(error, pending);
    }
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    m_connection.rollback();
}

}  // namespace db
