/*
 * Implements a data-set backend on one database connection by building SQL with dialect-quoted
 * names and named parameters, then handing it to the connection. Reading is a begin/fetch/end
 * sequence. beginFetch() composes or takes the statement, opens either the engine's raw cursor or
 * a forward-only QSqlQuery, and reports column types. fetchRow() or fetchRowInto() then walk
 * whichever reader was opened, and endFetch() drops both. Writes, keyed reads and numbering build
 * their conditions through whereClause().
 */
#include "SqlBackend.h"

#include <QSqlField>
#include <QSqlRecord>

#include "db/dialect/SqlDialect.h"
#include "dataset/DataSetError.h"
#include "dataset/ValueConvert.h"

namespace ds {

SqlBackend::SqlBackend(db::Connection &connection) : m_connection(&connection) {}

// Every database operation reaches the connection here. Once the guarded pointer has been cleared
// by the connection's destruction, it throws DataSetError instead of dereferencing null.
db::Connection &SqlBackend::conn() const
{
    if (!m_connection)
        throw DataSetError(QStringLiteral("З'єднання з базою даних закрито"));
    return *m_connection;
}

// Commas and semicolons both separate items. In each item the first word is the column; a second
// word of DESC in any case adds DESC, and ASC, other words and further words are dropped. For
// example, "Name desc, Id" with textColumns ["name"] gives " ORDER BY ", then quoted Name wrapped
// in the dialect's Ukrainian collation plus " DESC", then ", " and quoted Id. The text column
// match ignores case. A blank order yields an empty string, so callers append the result
// unconditionally.
QString SqlBackend::orderByClause(const QString &order, const QStringList &textColumns) const
{
    QStringList parts;
    const QString normalized = QString(order).replace(QLatin1Char(','), QLatin1Char(';'));
    for (const QString &item : normalized.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() squeezes runs of spaces into one, so splitting on a single space gives
        // clean words. An item of only spaces becomes one empty word and is skipped.
        QStringList words = item.simplified().split(QLatin1Char(' '));
        if (words.isEmpty() || words.first().isEmpty())
            continue;
        const QString column = words.takeFirst();
        QString text = conn().dialect().quoteIdentifier(column);
        if (textColumns.contains(column, Qt::CaseInsensitive))
            text = conn().dialect().collateUkrainian(text);
        if (!words.isEmpty()) {
            const QString dir = words.first().toUpper();
            if (dir == QLatin1String("DESC"))
                text += QStringLiteral(" DESC");
        }
        parts << text;
    }
    return parts.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

// Null or invalid values become IS NULL and take no parameter, so the counter only advances for
// bound values. With prefix "__w", the map {A: null, B: 5} gives "A IS NULL AND B = :__w0".
// Callers pass a prefix unlike their other parameter names so one params map holds both. An empty
// map returns an empty string, and the caller then omits WHERE.
QString SqlBackend::whereClause(const QVariantMap &where, QVariantMap &params, const QString &prefix) const
{
    const db::SqlDialect &d = conn().dialect();
    QStringList terms;
    int n = 0;
    for (auto it = where.begin(); it != where.end(); ++it) {
        const QString column = d.quoteIdentifier(it.key());
        const int type = it.value().metaType().id();
        if (it.value().isNull() || !it.value().isValid()) {
            terms << column + QStringLiteral(" IS NULL");
        } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
            // A moment as a moment, however the row spells it (another tool's writing included).
            const QString p = prefix + QString::number(n++);
            terms << d.sameMoment(column, QStringLiteral(":") + p);
            params.insert(p, it.value());
        } else {
            const QString p = prefix + QString::number(n++);
            terms << column + QStringLiteral(" = :") + p;
            params.insert(p, it.value());
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

QList<ResultColumn> SqlBackend::beginFetch(const FetchSpec &spec)
{
    db::Connection &c = conn();
    QString sql;
    QVariantMap params = spec.params;
    // A table name means the statement is built here; otherwise spec.sql runs as given with
    // spec.params.
    if (!spec.table.isEmpty()) {
        sql = QStringLiteral("SELECT * FROM ") + c.dialect().quoteIdentifier(spec.table);
        QStringList terms;
        int n = 0;
        for (const auto &[column, value] : spec.linkEquals) {
            // A null link value means there is no master record, so the always-false term returns
            // no rows instead of binding a null.
            if (value.isNull() || !value.isValid()) {
                terms << QStringLiteral("1 = 0");  // no master record: no detail rows
                continue;
            }
            // One counter numbers both link and match parameters, so names such as __link0 and
            // __match1 never collide.
            const QString p = QStringLiteral("__link") + QString::number(n++);
            terms << c.dialect().quoteIdentifier(column) + QStringLiteral(" = :") + p;
            params.insert(p, value);
        }
        for (const auto &[column, value] : spec.matchEquals) {
            // The colon is kept in p so it can go straight into the dialect helpers; p.mid(1)
            // strips it for the params key.
            const QString p = QStringLiteral(":__match") + QString::number(n++);
            const QString quoted = c.dialect().quoteIdentifier(column);
            const int type = value.metaType().id();
            // Same rules as whereClause(), plus a QString value is compared through the dialect's
            // case-insensitive equality when the spec asks for it.
            if (value.isNull() || !value.isValid())
                terms << quoted + QStringLiteral(" IS NULL");
            else if (type == QMetaType::QDateTime || type == QMetaType::QDate)
                terms << c.dialect().sameMoment(quoted, p);
            else if (type == QMetaType::QString && spec.matchCaseInsensitive)
                terms << c.dialect().equalsInsensitive(quoted, p);
            else
                terms << quoted + QStringLiteral(" = ") + p;
            params.insert(p.mid(1), value);
        }
        if (!terms.isEmpty())
            sql += QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
        sql += orderByClause(spec.order, spec.textColumns);
    } else {
        sql = spec.sql;
    }
    // When the connection returns no raw cursor, the statement is executed as a forward-only
    // QSqlQuery instead. Which reader is open decides how fetchRow() reads and whether
    // canWriteRows() is true.
    m_cursor = c.openCursor(sql, params);
    if (m_cursor) {
        const QList<db::RawCursor::Column> &raw = m_cursor->columns();
        m_columnCount = int(raw.size());
        QList<ResultColumn> columns;
        columns.reserve(m_columnCount);
        for (const db::RawCursor::Column &rc : raw) {
            ResultColumn col;
            col.name = rc.name;
            // A declared type decides the column's type unless it maps to Blob. Blob, or no
            // declaration, falls back to the engine's reported type, and a String from that
            // fallback is not counted as known.
            const FieldType fromDeclared = rc.declaredType.isEmpty() ? FieldType::Blob : fieldTypeForDeclared(rc.declaredType);
            if (fromDeclared != FieldType::Blob) {
                col.type = fromDeclared;
                col.typeKnown = true;
            } else {
                col.type = fieldTypeFor(rc.type);
                col.typeKnown = col.type != FieldType::String;
            }
            columns << col;
        }
        return columns;
    }
    m_query = c.execForwardOnly(sql, params);
    const QSqlRecord record = m_query.record();
    m_columnCount = record.count();
    const QStringList declared = c.dialect().resultDeclaredTypes(m_query);
    QList<ResultColumn> columns;
    columns.reserve(m_columnCount);
    for (int i = 0; i < m_columnCount; ++i) {
        ResultColumn col;
        col.name = record.fieldName(i);
        const FieldType fromDeclared =
            i < declared.size() ? fieldTypeForDeclared(declared[i]) : FieldType::Blob;
        if (fromDeclared != FieldType::Blob) {
            col.type = fromDeclared;
            col.typeKnown = true;
        } else {
            col.type = fieldTypeFor(record.field(i).metaType());
            col.typeKnown = col.type != FieldType::String;
        }
        columns << col;
    }
    return columns;
}

// Only the raw-cursor path can fill a writer; with a QSqlQuery open this returns false at once.
// Null cells are simply not set, which the writer treats as null. m_cells keeps its storage
// between rows.
bool SqlBackend::fetchRowInto(RowStore::RowWriter &writer)
{
    if (!m_cursor || !nextRawRow())
        return false;
    m_cells.resize(std::size_t(m_columnCount));
    m_cursor->row(m_cells.data());
    for (int i = 0; i < m_columnCount; ++i) {
        const db::RawCursor::CellValue &cell = m_cells[std::size_t(i)];
        switch (cell.kind) {
        case db::RawCursor::Cell::Null: break;
        case db::RawCursor::Cell::Integer: writer.setInteger(i, cell.integer); break;
        case db::RawCursor::Cell::Real: writer.setReal(i, cell.real); break;
        case db::RawCursor::Cell::Text:
        // Text and blob both pass bytes; the writer reads them by the column's type.
        case db::RawCursor::Cell::Blob: writer.setBytes(i, cell.bytes); break;
        }
    }
    writer.commit();
    return true;
}

// A database error while stepping is recorded through noteFailure() and then propagates unchanged.
bool SqlBackend::nextRawRow()
{
    try {
        return m_cursor->next();
    } catch (const db::DbError &) {
        conn().noteFailure();
        throw;
    }
}

// On the cursor path, integers become qlonglong, text is decoded from UTF-8, blobs are copied into
// a QByteArray, and nulls become an invalid QVariant. On the query path, the QSqlQuery's values
// are used as they come.
bool SqlBackend::fetchRow(QVariantList &values)
{
    if (m_cursor) {
        if (!nextRawRow())
            return false;
        values.resize(m_columnCount);
        for (int i = 0; i < m_columnCount; ++i) {
            switch (m_cursor->kind(i)) {
            case db::RawCursor::Cell::Null: values[i] = QVariant(); break;
            case db::RawCursor::Cell::Integer: values[i] = qlonglong(m_cursor->integer(i)); break;
            case db::RawCursor::Cell::Real: values[i] = m_cursor->real(i); break;
            case db::RawCursor::Cell::Text: values[i] = QString::fromUtf8(m_cursor->bytes(i)); break;
            case db::RawCursor::Cell::Blob: values[i] = m_cursor->bytes(i).toByteArray(); break;
            }
        }
        return true;
    }
    if (!m_query.next())
        return false;
    values.resize(m_columnCount);
    for (int i = 0; i < m_columnCount; ++i)
        values[i] = m_query.value(i);
    return true;
}

void SqlBackend::endFetch()
{
    m_cursor.reset();
    // finish() releases the result set; assigning an empty QSqlQuery then lets go of the old query
    // object.
    m_query.finish();
    m_query = QSqlQuery();
}

QStringList SqlBackend::tableColumns(const QString &table)
{
    return conn().columns(table);
}

QStringList SqlBackend::indexColumns(const QString &table, const QString &index)
{
    return conn().dialect().indexColumns(conn(), table, index);
}

QVariant SqlBackend::insertRow(const QString &table, const QVariantMap &values, const QString &identityColumn)
{
    return conn().insert(table, values, identityColumn);
}

DataSetBackend::Inserted SqlBackend::insertReadingBack(const QString &table, const QStringList &columns,
                                                       const QVariantList &values, const QString &identityColumn,
                                                       const QStringList &readBack)
{
    const db::Connection::InsertedRow row = conn().insertRow(table, columns, values, identityColumn, readBack);
    // Read-back values come by position and are keyed by readBack's names only when the connection
    // reports them done. Otherwise the map stays empty.
    Inserted inserted{row.key, {}, row.readBackDone};
    if (row.readBackDone)
        for (int i = 0; i < readBack.size(); ++i)
            inserted.readBack.insert(readBack[i], row.readBack.value(i));
    return inserted;
}

int SqlBackend::updateRows(const QString &table, const QVariantMap &where, const QVariantMap &values)
{
    // With nothing to set, this reports 1 without sending anything to the database.
    if (values.isEmpty())
        return 1;
    const db::SqlDialect &d = conn().dialect();
    QVariantMap params;
    QStringList sets;
    int n = 0;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString p = QStringLiteral("__set") + QString::number(n++);
        sets << d.quoteIdentifier(it.key()) + QStringLiteral(" = :") + p;
        params.insert(p, it.value());
    }
    QString sql = QStringLiteral("UPDATE ") + d.quoteIdentifier(table) + QStringLiteral(" SET ")
                  + sets.join(QStringLiteral(", "));
    // Set parameters are __set0, __set1, and so on, while conditions use __w0 onwards, so both
    // share one params map. An empty where leaves the UPDATE without a WHERE.
    const QString w = whereClause(where, params, QStringLiteral("__w"));
    if (!w.isEmpty())
        sql += QStringLiteral(" WHERE ") + w;
    return conn().execWrite(sql, params);
}

int SqlBackend::deleteRows(const QString &table, const QVariantMap &where)
{
    const db::SqlDialect &d = conn().dialect();
    QVariantMap params;
    QString sql = QStringLiteral("DELETE FROM ") + d.quoteIdentifier(table);
    const QString w = whereClause(where, params, QStringLiteral("__w"));
    if (!w.isEmpty())
        sql += QStringLiteral(" WHERE ") + w;
    return conn().execWrite(sql, params);
}

QVariantMap SqlBackend::readRow(const QString &table, const QVariantMap &key)
{
    const db::SqlDialect &d = conn().dialect();
    QVariantMap params;
    QString sql = QStringLiteral("SELECT * FROM ") + d.quoteIdentifier(table);
    const QString w = whereClause(key, params, QStringLiteral("__k"));
    if (!w.isEmpty())
        sql += QStringLiteral(" WHERE ") + w;
    // Returns the first matching row as a column-to-value map.
    return conn().firstRow(sql, params);
}

DataSetBackend::ServerFilled SqlBackend::serverFilled(const QString &table)
{
    db::SqlDialect::ServerFilled filled = conn().dialect().serverFilled(conn(), table);
    return {filled.generated, filled.defaulted, filled.triggers};
}

QVariantMap SqlBackend::readColumns(const QString &table, const QStringList &columns, const QVariantMap &key)
{
    const db::SqlDialect &d = conn().dialect();
    QStringList quoted;
    for (const QString &column : columns)
        quoted << d.quoteIdentifier(column);
    QVariantMap params;
    QString sql = QStringLiteral("SELECT ") + quoted.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                  + d.quoteIdentifier(table);
    const QString w = whereClause(key, params, QStringLiteral("__k"));
    if (!w.isEmpty())
        sql += QStringLiteral(" WHERE ") + w;
    return conn().firstRow(sql, params);
}

qlonglong SqlBackend::nextNumber(const QString &table, const QString &column)
{
    db::Connection &c = conn();
    // The numbering lock is taken before the maximum is read. The result is MAX + 1 (42 when the
    // largest is 41), or 1 when an empty table gives NULL.
    c.lockForNumbering(table);
    const QVariant max = c.scalar(QStringLiteral("SELECT MAX(") + c.dialect().quoteIdentifier(column)
                                  + QStringLiteral(") FROM ") + c.dialect().quoteIdentifier(table));
    return max.isNull() || !max.isValid() ? 1 : max.toLongLong() + 1;
}

void SqlBackend::begin() { conn().begin(); }
void SqlBackend::commit() { conn().commit(); }
void SqlBackend::rollback() { conn().rollback(); }
void SqlBackend::enlist(db::TransactionParticipant *participant) { conn().enlist(participant); }
void SqlBackend::delist(db::TransactionParticipant *participant)
{
    // Uses the guarded pointer directly rather than conn(), so delisting after the connection is
    // gone does nothing instead of throwing.
    if (m_connection)
        m_connection->delist(participant);
}

}  // namespace ds
