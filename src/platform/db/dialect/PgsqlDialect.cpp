#include "PgsqlDialect.h"

#include <QDateTime>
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
                               QStringLiteral("SET client_min_messages TO WARNING")}) {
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
    return QStringLiteral("%1 ILIKE %2").arg(collated(expression), placeholder);
}

QString PgsqlDialect::equalsInsensitive(const QString &expression, const QString &placeholder) const
{
    return QStringLiteral("lower(%1) = lower(%2)").arg(collated(expression), collated(placeholder));
}

QString PgsqlDialect::collateUkrainian(const QString &expression) const
{
    return collated(expression);
}

QString PgsqlDialect::integerFromText(const QString &expression) const
{
    // A cast of any other text would fail the whole statement.
    return QStringLiteral("(CASE WHEN btrim(%1) ~ '^[0-9]{1,18}$' THEN CAST(btrim(%1) AS BIGINT) END)").arg(expression);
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

void PgsqlDialect::lockForNumbering(Connection &connection, const QString &table) const
{
    // Held until the transaction ends; table names are case-insensitive, so is the key.
    connection.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:table))"),
                    {{QStringLiteral("table"), table.toLower()}});
}

QString PgsqlDialect::returningClause(const QString &keyColumn) const
{
    return QStringLiteral(" RETURNING ") + quoteIdentifier(keyColumn);
}

QStringList PgsqlDialect::tables(Connection &connection) const
{
    return firstColumn(connection.exec(QStringLiteral(
        "SELECT table_name FROM information_schema.tables "
        "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE' ORDER BY table_name")));
}

QStringList PgsqlDialect::columns(Connection &connection, const QString &table) const
{
    return firstColumn(connection.exec(
        QStringLiteral("SELECT column_name FROM information_schema.columns "
                       "WHERE table_schema = current_schema() AND lower(table_name) = lower(:table) "
                       "AND is_generated = 'NEVER' ORDER BY ordinal_position"),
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

QStringList PgsqlDialect::indexColumns(Connection &connection, const QString &table, const QString &index) const
{
    const QStringList named = firstColumn(connection.exec(
        QStringLiteral("SELECT a.attname FROM pg_index x "
                       "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                       "JOIN pg_namespace n ON n.oid = t.relnamespace "
                       "JOIN LATERAL unnest(x.indkey) WITH ORDINALITY k(attnum, ord) ON true "
                       "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                       "WHERE n.nspname = current_schema() AND lower(t.relname) = lower(:table) "
                       "AND lower(i.relname) = lower(:index) ORDER BY k.ord"),
        {{QStringLiteral("table"), table}, {QStringLiteral("index"), index}}));
    if (!named.isEmpty() || !index.startsWith(QLatin1String("PR_"), Qt::CaseInsensitive))
        return named;
    return firstColumn(connection.exec(
        QStringLiteral("SELECT a.attname FROM pg_index x JOIN pg_class t ON t.oid = x.indrelid "
                       "JOIN pg_namespace n ON n.oid = t.relnamespace "
                       "JOIN LATERAL unnest(x.indkey) WITH ORDINALITY k(attnum, ord) ON true "
                       "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                       "WHERE n.nspname = current_schema() AND lower(t.relname) = lower(:table) "
                       "AND x.indisprimary ORDER BY k.ord"),
        {{QStringLiteral("table"), table}}));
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
