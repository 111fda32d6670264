// Running a statement: every public way of running one (exec, execWrite, the one-row questions,
// the engine's own cursors, rows bound one after another, inserts) ends in runStatement, which
// notes what the statement writes before it runs and marks the transaction level failed when
// it is refused. Kept apart from the session and the transactions because this is the path
// every read and post of the program takes: its cost is the import's and the data sets' cost.
#include "Connection.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>

#include <utility>

#include "db/ConnectionInternals.h"
#include "db/dialect/SqlDialect.h"

namespace db {

using connection_detail::errorText;
using connection_detail::heldRowPrefix;

namespace {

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
}  // namespace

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
    sendDeferredControl();
    const bool keptSelect = how == QtRun::KeptSelect && m_dialect->keepsSelectsPrepared();
    if (!keptSelect && (params.isEmpty() || !changesRows(sql))) {
        QSqlQuery query(m_db);
        query.setForwardOnly(how != QtRun::Once);
        if (params.isEmpty()) {
            // Unprepared, so that statements the server cannot prepare (DDL, SET) run as well.
            if (!query.exec(m_dialect->sentText(sql)))
                refused(query, sql);
        } else {
            if (!query.prepare(m_dialect->sentText(sql)))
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
        if (!query.prepare(m_dialect->sentText(sql)))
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
    const quint64 holding = keeps ? m_holdGeneration : 0;
    if (!m_deferredControl.isEmpty()) {
        // Taken before sending: sent, they ran or failed with the statement.
        const QStringList control = std::exchange(m_deferredControl, {});
        if (std::unique_ptr<RawCursor> cursor = m_dialect->openCursorAfter(m_db, control, sql, params, holding))
            return cursor;
        m_deferredControl = control;
        sendDeferredControl();
    }
    return m_dialect->openCursor(m_db, sql, params, holding);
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

bool Connection::writeLockedRow(const QString &table, const QString &keyColumn, qint64 key, const QString &write)
{
    const SqlDialect::LockedWrite statement = m_dialect->lockedRowWrite(table, keyColumn, key, write);
    const QString written = table.toLower();
    return runStatement(statement.sql, Effect{Effect::Writes, &written}, [&]() -> bool {
        if (statement.bindsKey) {
            const QVariantMap params{{QStringLiteral("key"), key}};
            if (std::unique_ptr<RawCursor> cursor = rawCursor(statement.sql, BindValues(params))) {
                while (cursor->next()) {
                }
                const std::optional<qint64> changed = cursor->rowsChanged();
                return !changed || *changed > 0;
            }
            return qtQuery(statement.sql, params, QtRun::Once).numRowsAffected() != 0;
        }
        // Nothing bound: run as it stands, not kept prepared (its text names the key).
        qtQuery(statement.sql, {}, QtRun::Once);
        return true;
    });
}

void Connection::execRows(const QString &sql, const QList<QVariantList> &rows)
{
    runStatement(sql, Effect{Effect::Writes}, [&] {
        sendDeferredControl();
        m_dialect->execRows(m_db, sql, rows);
    });
}

void Connection::runControl(const QString &sql)
{
    // What was kept back runs first, in the same simple query.
    QString text = sql;
    if (!m_deferredControl.isEmpty())
        text = (std::exchange(m_deferredControl, {}) << sql).join(QStringLiteral("; "));
    runStatement(text, Effect{Effect::Control}, [&] {
        // A savepoint for every record of an import: kept by the engine, not prepared each time.
        if (m_dialect->execKept(m_db, text))
            return;
        QSqlQuery query(m_db);
        if (!query.exec(text))
            refused(query, text);
    });
}

void Connection::deferControl(const QString &sql)
{
    if (m_dialect->defersSavepoints())
        m_deferredControl.append(sql);
    else
        runControl(sql);
}

void Connection::sendDeferredControl()
{
    if (m_deferredControl.isEmpty())
        return;
    const QString text = std::exchange(m_deferredControl, {}).join(QStringLiteral("; "));
    QSqlQuery query(m_db);
    if (!query.exec(text))
        refused(query, text);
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

}  // namespace db
