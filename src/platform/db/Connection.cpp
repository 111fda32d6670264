// The connection's session: opening and closing it, what it keeps of the catalog (the table list
// and the one place that forgets the caches), its catalog questions, scripts, and the other
// workstations' changes. Running a statement is in ConnectionStatements.cpp, transactions in
// ConnectionTransactions.cpp, what a transaction holds and writes in ConnectionChanges.cpp.
#include "Connection.h"

#include <QSqlError>

#include <atomic>
#include <exception>
#include <utility>

#include "db/ConnectionInternals.h"
#include "db/dialect/SqlDialect.h"

namespace db {

using connection_detail::appendOnce;
using connection_detail::errorText;

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tavo_db_%1").arg(++counter);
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
        m_deferredControl.clear();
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

quint64 Connection::outsideChangeOf(const QString &table)
{
    if (!isOpen())
        return m_outsideSerial;
    requireOpen(QString());
    // An import asks several times a record; on the embedded engine each ask is a statement.
    const bool settled = inTransaction() && m_outsideAskedInTransaction && m_dialect->outsideWaitsForTransaction();
    const QStringList notices = settled ? QStringList() : m_dialect->outsideChanges(m_db);
    if (inTransaction())
        m_outsideAskedInTransaction = true;
    if (!notices.isEmpty()) {
        ++m_outsideSerial;
        // Any login may send a notice naming anything, thousands a second: only names of the
        // catalog's own tables are kept, anything else counts as a change of some table. Names
        // are read in place; only one no longer than a table's name is spelt out.
        QSet<QString> known;
        qsizetype longest = 0;
        for (const QString &table : tables()) {
            known.insert(table.section(QLatin1Char('.'), -1).toLower());
            longest = std::max(longest, table.size());
        }
        QString name;
        for (const QString &notice : notices) {
            const QStringView text(notice);
            qsizetype start = 0;
            while (start <= text.size()) {
                qsizetype end = text.indexOf(QLatin1Char(','), start);
                if (end < 0)
                    end = text.size();
                QStringView word = text.mid(start, end - start).trimmed();
                start = end + 1;
                if (word.isEmpty())
                    continue;
                if (const qsizetype dot = word.lastIndexOf(QLatin1Char('.')); dot >= 0)
                    word = word.mid(dot + 1);
                if (word == QLatin1String("*") || word.size() > longest) {
                    m_outsideAny = m_outsideSerial;
                    continue;
                }
                name = word.toString().toLower();
                if (known.contains(name))
                    m_outsideWrite.insert(name, m_outsideSerial);
                else
                    m_outsideAny = m_outsideSerial;
            }
        }
    }
    return outsideChangeKnown(table);
}

quint64 Connection::outsideChangeKnown(const QString &table) const
{
    if (table.isEmpty())
        return m_outsideSerial;
    // Nobody else has named a table yet (always so for the embedded engine): no name to spell out.
    if (m_outsideWrite.isEmpty())
        return m_outsideAny;
    return std::max(m_outsideAny, m_outsideWrite.value(table.section(QLatin1Char('.'), -1).toLower()));
}

}  // namespace db
