#include "PgsqlDialect.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlDatabase>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <algorithm>

#include "db/ConnectParams.h"
#include "db/Connection.h"
#include "db/DbError.h"

namespace db {

namespace {

QStringList firstColumn(QSqlQuery query)
{
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

QString collated(const QString &expression)
{
    return QStringLiteral("(%1) COLLATE \"%2\"").arg(expression, QLatin1String(PgsqlDialect::kUkrainianCollation));
}

}  // namespace

QString PgsqlDialect::scriptFolder() const
{
    return QStringLiteral("pgsql");
}

QString PgsqlDialect::driverName() const
{
    return QStringLiteral("QPSQL");
}

void PgsqlDialect::splitServer(const QString &server, QString &host, int &port)
{
    host = server.trimmed();
    port = 0;
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok && p > 0) {
            port = p;
            host.truncate(colon);
        }
    }
}

void PgsqlDialect::configure(QSqlDatabase &database, const ConnectParams &params) const
{
    QString host;
    int port = 0;
    splitServer(params.server, host, port);
    database.setHostName(host);
    if (port > 0)
        database.setPort(port);
    database.setDatabaseName(params.database);
    database.setUserName(params.user);
    database.setPassword(params.password);
    database.setConnectOptions(
        QStringLiteral("connect_timeout=%1").arg(std::max(1, params.connectTimeoutSeconds)));
}

void PgsqlDialect::afterOpen(QSqlDatabase &database) const
{
    // Dates and times are wall-clock values without a zone (as on the embedded engine). The
    // driver sends a date-time as a UTC moment that the session turns into its own zone; with
    // the session on UTC and values bound as UTC (toDatabase) the wall-clock time is stored as
    // given, whatever the zones of the server and of the workstation.
    for (const QString &sql : {QStringLiteral("SET client_encoding TO 'UTF8'"),
                               QStringLiteral("SET TIME ZONE 'UTC'"),
                               QStringLiteral("SET client_min_messages TO WARNING"),
                               // Other workstations tell what they changed (see commitAnnouncing).
                               QStringLiteral("LISTEN tavo_changes")}) {
        QSqlQuery query(database);
        if (!query.exec(sql))
            throw DbError(query.lastError().databaseText().trimmed(), sql);
    }
}

QString PgsqlDialect::engineVersion(QSqlDatabase &database) const
{
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("SHOW server_version")) && query.next())
        return query.value(0).toString().section(QLatin1Char(' '), 0, 0);
    return QString();
}

QString PgsqlDialect::quoteIdentifier(const QString &name) const
{
    return SqlDialect::quoteIdentifier(name.toLower());
}

QString PgsqlDialect::likeInsensitive(const QString &expression, const QString &placeholder) const
{
    // Both sides text, which the server's own operator takes exactly: one made for varchar in the
    // catalog's schema would match a varchar column better (see equalsInsensitive). Callers may
    // add an ESCAPE clause, which only the ILIKE spelling takes.
    return QStringLiteral("%1 ILIKE (%2)::text").arg(collated(QStringLiteral("(%1)::text").arg(expression)), placeholder);
}

QString PgsqlDialect::sameMoment(const QString &expression, const QString &placeholder) const
{
    // The stored value keeps microseconds; the program's value has milliseconds.
    return QStringLiteral("pg_catalog.abs(extract(epoch from (%1 OPERATOR(pg_catalog.-) CAST(%2 AS timestamp)))) "
                          "OPERATOR(pg_catalog.<) 0.0015")
        .arg(expression, placeholder);
}

QString PgsqlDialect::equalsInsensitive(const QString &expression, const QString &placeholder) const
{
    // The server's own lower() of text, named with its schema: a lower(character varying) that
    // someone made in the catalog's schema would match a varchar column better, and run with the
    // rights of whoever searches. The index of folded invoice numbers matches this spelling too.
    return QStringLiteral("pg_catalog.lower(%1) = pg_catalog.lower(%2)")
        .arg(collated(QStringLiteral("(%1)::text").arg(expression)), collated(QStringLiteral("(%1)::text").arg(placeholder)));
}

QString PgsqlDialect::collateUkrainian(const QString &expression) const
{
    return collated(expression);
}

QString PgsqlDialect::integerFromText(const QString &expression) const
{
    // A cast of any other text would fail the whole statement.
    // The index on bar codes is built on the same expression.
    return QStringLiteral("(CASE WHEN pg_catalog.btrim((%1)::text) OPERATOR(pg_catalog.~) '^[0-9]{1,18}$' "
                          "THEN CAST(pg_catalog.btrim((%1)::text) AS BIGINT) END)")
        .arg(expression);
}

QString PgsqlDialect::spelling(TypeKind kind) const
{
    switch (kind) {
    case TypeKind::Integer: return QStringLiteral("integer");
    case TypeKind::SmallInt: return QStringLiteral("smallint");
    case TypeKind::BigInt: return QStringLiteral("bigint");
    case TypeKind::Boolean: return QStringLiteral("boolean");
    case TypeKind::Money: return QStringLiteral("numeric(19,4)");
    case TypeKind::Double: return QStringLiteral("double precision");
    case TypeKind::Real: return QStringLiteral("real");
    case TypeKind::DateTime: return QStringLiteral("timestamp");
    case TypeKind::Date: return QStringLiteral("date");
    case TypeKind::Text: return QStringLiteral("text");
    case TypeKind::Blob: return QStringLiteral("bytea");
    }
    return {};
}

QString PgsqlDialect::beginTransactionSql() const
{
    return QStringLiteral("BEGIN");
}

void PgsqlDialect::makeTransactionReadOnly(Connection &connection) const
{
    connection.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
}

bool PgsqlDialect::statementOnlyReads(Connection &connection, const QString &sql) const
{
    Q_UNUSED(connection);
    Q_UNUSED(sql);
    return true;
}

QVariant PgsqlDialect::beginOutsideRead(Connection &connection, int milliseconds) const
{
    // SET LOCAL ends with the transaction (or the savepoint) the read runs in.
    if (milliseconds > 0)
        connection.exec(QStringLiteral("SELECT pg_catalog.set_config('statement_timeout', (:ms)::text, true)"),
                        {{QStringLiteral("ms"), QString::number(milliseconds)}});
    return {};
}

void PgsqlDialect::endOutsideRead(Connection &connection, const QVariant &state) const
{
    Q_UNUSED(state);
    // Session-level advisory locks outlive the rolled-back transaction: a query that took one
    // (as often as it liked) would hold up every workstation that waits for it (invoice
    // numbering) while this program stays open. The program itself takes advisory locks only
    // for a transaction (lockForNumbering), and those the session-level release leaves alone:
    // a numbering lock of the transaction around the read stays held until that one ends.
    connection.scalar(QStringLiteral("SELECT pg_catalog.pg_advisory_unlock_all()"));
}

QString PgsqlDialect::rowLockClause(RowLock lock) const
{
    // KEY SHARE is what the server's own foreign keys take: it conflicts with a delete (and a
    // key change), not with ordinary updates of the linked row. The linking side does not wait
    // for a row being deleted: it is refused at once.
    // NO KEY UPDATE is what an update of the row's other columns takes: it waits for another one,
    // not for a row that links to it (a new parcel's key share).
    switch (lock) {
    case RowLock::ForDelete:
        return QStringLiteral(" FOR UPDATE");
    case RowLock::ForUpdate:
        return QStringLiteral(" FOR NO KEY UPDATE");
    case RowLock::KeepFromDelete:
        break;
    }
    return QStringLiteral(" FOR KEY SHARE NOWAIT");
}

SqlDialect::LockedWrite PgsqlDialect::lockedRowWrite(const QString &table, const QString &keyColumn, qint64 key,
                                                     const QString &write) const
{
    // One statement reads everything it reads as the moment it began: an UPDATE that waited for
    // the row's lock still works its values out of the rows as they stood before, without what
    // the workstation it waited for added. Each statement of a block gets a view of its own, so
    // the block takes the lock first and then writes. A block has no parameters: the key goes in
    // as the number it is (an integer the program holds, never text).
    QString body = write;
    body.replace(QLatin1String(":key"), QString::number(key));
    return {QStringLiteral("DO $tavo$BEGIN PERFORM 1 FROM %1 WHERE %2 = %3%4; %5; END$tavo$")
                .arg(table, keyColumn, QString::number(key), rowLockClause(RowLock::ForUpdate), body),
            false};
}

void PgsqlDialect::lockForNumbering(Connection &connection, const QString &table) const
{
    // Held until the transaction ends; table names are case-insensitive, so is the key.
    connection.scalar(QStringLiteral("SELECT pg_catalog.pg_advisory_xact_lock(pg_catalog.hashtext((:table)::text))"),
                      {{QStringLiteral("table"), table.toLower()}});
}

QStringList PgsqlDialect::tables(Connection &connection) const
{
    return firstColumn(connection.exec(QStringLiteral(
        "SELECT table_name FROM information_schema.tables "
        "WHERE table_schema::text OPERATOR(pg_catalog.=) pg_catalog.current_schema()::text "
        "AND table_type::text OPERATOR(pg_catalog.=) 'BASE TABLE' ORDER BY table_name")));
}

QStringList PgsqlDialect::columns(Connection &connection, const QString &table) const
{
    return firstColumn(connection.exec(
        QStringLiteral("SELECT column_name FROM information_schema.columns "
                       "WHERE table_schema::text OPERATOR(pg_catalog.=) pg_catalog.current_schema()::text "
                       "AND pg_catalog.lower(table_name::text) OPERATOR(pg_catalog.=) pg_catalog.lower((:table)::text) "
                       "AND is_generated::text OPERATOR(pg_catalog.=) 'NEVER' ORDER BY ordinal_position"),
        {{QStringLiteral("table"), table}}));
}

QVariant PgsqlDialect::toDatabase(const QVariant &value) const
{
    if (value.isNull() || value.metaType().id() != QMetaType::QDateTime)
        return value;
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        return QVariant(QMetaType::fromType<QDateTime>());
    return QDateTime(dt.date(), dt.time(), QTimeZone::utc());
}

QStringList PgsqlDialect::splitScript(const QString &script) const
{
    return splitStatements(script, true, false);
}

PgsqlDialect::ServerFilled PgsqlDialect::serverFilled(Connection &connection, const QString &table) const
{
    ServerFilled filled;
    QSqlQuery columns = connection.exec(
        QStringLiteral("SELECT column_name, is_generated, column_default FROM information_schema.columns "
                       "WHERE table_schema::text OPERATOR(pg_catalog.=) pg_catalog.current_schema()::text "
                       "AND pg_catalog.lower(table_name::text) OPERATOR(pg_catalog.=) pg_catalog.lower((:table)::text) "
                       "ORDER BY ordinal_position"),
        {{QStringLiteral("table"), table}});
    while (columns.next()) {
        if (columns.value(1).toString() == QLatin1String("ALWAYS"))
            filled.generated << columns.value(0).toString();
        else if (!columns.value(2).isNull())
            filled.defaulted << columns.value(0).toString();
    }
    // Only triggers that fire on an insert or an update (bits 4 and 16 of tgtype) can change the
    // row written; a delete's refusal cannot, and counting it made every post of a person or a
    // firm read its whole row back. The catalog's own refusal of a row in use also fires on an
    // update (a changed key) but hands the row on as it came.
    filled.triggers = connection
                          .scalar(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_trigger g JOIN pg_catalog.pg_class t ON t.oid OPERATOR(pg_catalog.=) g.tgrelid "
                                                 "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) t.relnamespace "
                                                 "WHERE n.nspname OPERATOR(pg_catalog.=) pg_catalog.current_schema() "
                                                 "AND pg_catalog.lower(t.relname::text) OPERATOR(pg_catalog.=) pg_catalog.lower((:table)::text) "
                                                 "AND NOT g.tgisinternal "
                                                 "AND g.tgname OPERATOR(pg_catalog.<>) 'zov_refuse_used_row'::pg_catalog.name "
                                                 "AND (g.tgtype::integer OPERATOR(pg_catalog.&) 20) OPERATOR(pg_catalog.<>) 0"),
                                  {{QStringLiteral("table"), table}})
                          .toInt()
                      > 0;
    return filled;
}

bool PgsqlDialect::indexExists(Connection &connection, const QString &index) const
{
    return connection.scalar(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_indexes WHERE schemaname OPERATOR(pg_catalog.=) pg_catalog.current_schema() "
                                            "AND pg_catalog.lower(indexname::text) OPERATOR(pg_catalog.=) pg_catalog.lower((:index)::text)"),
                             {{QStringLiteral("index"), index}})
               .toInt()
           > 0;
}

QStringList PgsqlDialect::indexColumns(Connection &connection, const QString &table, const QString &index) const
{
    // The columns, in index order, of the indexes of the table :table that `which` picks.
    const auto columnsOf = [&](const QString &which, const QVariantMap &params) {
        return firstColumn(connection.exec(
            QStringLiteral("SELECT a.attname FROM pg_catalog.pg_index x "
                           "JOIN pg_catalog.pg_class i ON i.oid OPERATOR(pg_catalog.=) x.indexrelid "
                           "JOIN pg_catalog.pg_class t ON t.oid OPERATOR(pg_catalog.=) x.indrelid "
                           "JOIN pg_catalog.pg_namespace n ON n.oid OPERATOR(pg_catalog.=) t.relnamespace "
                           "JOIN LATERAL pg_catalog.unnest(x.indkey::pg_catalog.int2[]) WITH ORDINALITY k(attnum, ord) ON true "
                           "JOIN pg_catalog.pg_attribute a ON a.attrelid OPERATOR(pg_catalog.=) t.oid "
                           "AND a.attnum OPERATOR(pg_catalog.=) k.attnum "
                           "WHERE n.nspname OPERATOR(pg_catalog.=) pg_catalog.current_schema() "
                           "AND pg_catalog.lower(t.relname::text) OPERATOR(pg_catalog.=) pg_catalog.lower((:table)::text) "
                           "AND %1 ORDER BY k.ord")
                .arg(which),
            params));
    };
    const QStringList named =
        columnsOf(QStringLiteral("pg_catalog.lower(i.relname::text) OPERATOR(pg_catalog.=) pg_catalog.lower((:index)::text)"),
                  {{QStringLiteral("table"), table}, {QStringLiteral("index"), index}});
    if (!named.isEmpty() || !index.startsWith(QLatin1String("PR_"), Qt::CaseInsensitive))
        return named;
    return columnsOf(QStringLiteral("x.indisprimary"), {{QStringLiteral("table"), table}});
}

QString PgsqlDialect::alterColumnTypeSql(const QString &table, const QString &column, const QString &type) const
{
    return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DATA TYPE %3").arg(table, column, type);
}

// The class of the error is in its SQLSTATE; the columns in the server's detail line,
// 'Key (a, b)=(...) already exists.' or 'null value in column "c" ...'.
ConstraintViolation PgsqlDialect::classifyError(const QSqlError &error) const
{
    ConstraintViolation v;
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText();
    if (code == QLatin1String("23505"))
        v.kind = Violation::Unique;
    else if (code == QLatin1String("23502"))
        v.kind = Violation::NotNull;
    else if (code == QLatin1String("23503"))
        v.kind = Violation::ForeignKey;
    else if (code == QLatin1String("23514"))
        v.kind = Violation::Check;
    else if (code == QLatin1String("55P03"))
        v.kind = Violation::RowLocked;
    else if (code == QLatin1String("23001"))
        v.kind = Violation::InUse;
    if (v.kind == Violation::InUse) {
        // The catalog's refusal of a delete (Rights.Sql) speaks the program's words: its primary
        // message, without the server's "ERROR:" in front and its context lines after it.
        static const QRegularExpression primary(
            QStringLiteral("^\\s*(?:ERROR|ОШИБКА|ПОМИЛКА):\\s*(.*?)\\s*(?:\\n(?:CONTEXT|DETAIL|HINT|QUERY|LINE)[^\\n]*:.*)?(?:\\(23001\\))?\\s*$"),
            QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = primary.match(text);
        v.reason = m.hasMatch() ? m.captured(1) : text.trimmed();
    }
    if (v.kind == Violation::Unique) {
        static const QRegularExpression key(QStringLiteral("Key \\(([^)]*)\\)="));
        const QRegularExpressionMatch m = key.match(text);
        if (m.hasMatch())
            for (const QString &column : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                v.columns << column.trimmed().remove(QLatin1Char('"'));
    } else if (v.kind == Violation::NotNull) {
        static const QRegularExpression column(QStringLiteral("column \"([^\"]+)\""));
        const QRegularExpressionMatch m = column.match(text);
        if (m.hasMatch())
            v.columns << m.captured(1);
    }
    return v;
}

}  // namespace db
