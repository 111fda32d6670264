// Transactions: nested levels as savepoints or joined, commit and rollback with the data sets
// that must re-read told, the read-only run of outside text, and the scope guard and grouped
// commits built on them. Apart from running statements: these decide when work lands or is taken
// back, not how a statement runs.
#include "Connection.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QThread>

#include <exception>
#include <utility>

#include "db/ConnectionInternals.h"
#include "db/dialect/SqlDialect.h"

namespace db {

using connection_detail::appendOnce;
using connection_detail::errorText;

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
        m_outsideAskedInTransaction = false;
        cachesStale(Stale::Catalog);
        m_writeSerialAtBegin = m_writeSerial;
    } else {
        deferControl(QStringLiteral("SAVEPOINT sp_%1").arg(m_levels.size()));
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
        // Other workstations learn which tables the transaction changed once it lands.
        QStringList written;
        if (m_writeSerial != m_writeSerialAtBegin) {
            if (m_anyTableWrite > m_writeSerialAtBegin)
                written << QStringLiteral("*");
            else
                for (auto it = m_lastWrite.cbegin(); it != m_lastWrite.cend(); ++it)
                    if (it.value() > m_writeSerialAtBegin)
                        written << it.key().section(QLatin1Char('.'), -1);
        }
        // The commit also notices a server that answered COMMIT with a rollback.
        forgetHeld();
        // Releases kept back: the commit ends every savepoint.
        m_deferredControl.clear();
        QString failure;
        if (!m_dialect->commitAnnouncing(m_db, written, failure)) {
            const QString message = failure.isEmpty() ? errorText(m_db.lastError()) : failure;
            const Level level = m_levels.takeLast();
            QSqlQuery rollbackQuery(m_db);
            rollbackQuery.exec(QStringLiteral("ROLLBACK"));
            tellRolledBack(level.participants);
            throw DbError(message, QStringLiteral("COMMIT"));
        }
        m_levels.clear();
        return;
    }

    const QString savepoint = QStringLiteral("sp_%1").arg(m_levels.size() - 1);
    const QString release = QStringLiteral("RELEASE SAVEPOINT ") + savepoint;
    QString message;
    if (!m_deferredControl.isEmpty() && m_deferredControl.last() == QStringLiteral("SAVEPOINT ") + savepoint) {
        // Nothing ran inside it: neither the savepoint nor its release need go to the engine.
        m_deferredControl.removeLast();
    } else {
        try {
            deferControl(release);
        } catch (const DbError &e) {
            message = e.message();
        }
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
        m_deferredControl.clear();
        run(QStringLiteral("ROLLBACK"));
    } else {
        const QString savepoint = QStringLiteral("sp_%1").arg(m_levels.size());
        if (!m_deferredControl.isEmpty() && m_deferredControl.last() == QStringLiteral("SAVEPOINT ") + savepoint) {
            // Nothing ran inside it: there is nothing to take back.
            m_deferredControl.removeLast();
        } else {
            // What is kept back belongs to levels inside this one, which its rollback ends.
            m_deferredControl.clear();
            run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            run(QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
        }
    }
    // A table the rolled-back work made or dropped is gone or back again.
    cachesStale(Stale::Catalog);
    tellRolledBack(level.participants);
    if (!message.isEmpty())
        throw DbError(message, failedSql);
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
        // On an engine with one writer lock and no queue for it, a workstation waiting to save
        // gets in only while no group holds the lock, and the next group begins as soon as one
        // is committed: without a pause now and then it would wait for the whole import.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const int pause = m_connection.dialect().writerLockPauseMs();
        if (pause > 0 && m_heldSince > 0 && now - m_heldSince >= kMillisecondsBetweenPauses) {
            QThread::msleep(static_cast<unsigned long>(pause));
            m_heldSince = 0;
        }
        m_connection.begin();
        m_groupOpen = true;
        m_pending.clear();
        m_groupStarted = QDateTime::currentMSecsSinceEpoch();
        if (m_heldSince == 0)
            m_heldSince = m_groupStarted;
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
