#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "db/ConnectParams.h"
#include "db/DbError.h"
#include "db/RawCursor.h"

namespace db {

class SqlDialect;

// Something that caches rows of the database (a data set) and must show the database again
// when a transaction it wrote in is rolled back.
class TransactionParticipant {
public:
    virtual ~TransactionParticipant() = default;
    virtual void transactionRolledBack() = 0;
};

// One physical connection. Both of the program's connection objects share one of these, so that
// one transaction sees every write.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Throws DbError when the connection fails (a refused login included).
    void open(const ConnectParams &params);
    void close();
    bool isOpen() const;

    const ConnectParams &params() const { return m_params; }
    const SqlDialect &dialect() const;
    QSqlDatabase &database() { return m_db; }
    QString engineVersion();

    // Runs one statement with named parameters (":name"); every value goes through the
    // dialect's toDatabase. Throws DbError when the database refuses it. The query is finished
    // and its rows read by the caller.
    QSqlQuery exec(const QString &sql, const QVariantMap &params = {});
    // As exec, for a caller that reads every row with next() before running anything else on
    // this connection (a data set reading its rows): the driver need not keep the rows itself.
    QSqlQuery execForwardOnly(const QString &sql, const QVariantMap &params = {});
    // Runs an INSERT, UPDATE or DELETE as exec does and returns how many rows it changed.
    int execWrite(const QString &sql, const QVariantMap &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantMap &params = {});
    // The first row of a SELECT, column name to value; empty when there is none.
    QVariantMap firstRow(const QString &sql, const QVariantMap &params = {});
    // The values of the first row of a SELECT in the order of its columns; empty when there is
    // none. Kept prepared like scalar().
    QVariantList firstRowValues(const QString &sql, const QVariantMap &params = {});
    // A forward-only result read through the engine's own interface (no Qt value per cell), or
    // null where the engine offers none. Finish with it before the next statement runs.
    std::unique_ptr<RawCursor> openCursor(const QString &sql, const QVariantMap &params = {});
    // Runs the statement (positional "?" parameters) once per row of values, in the current
    // transaction; throws DbError on the first row the engine refuses.
    void execRows(const QString &sql, const QList<QVariantList> &rows);
    // A statement of the current transaction failed outside this class (a cursor's later row):
    // the transaction can only be rolled back.
    void noteFailure();
    // Inserts one row; returns the new identity key when keyColumn names an identity column,
    // else an invalid QVariant. Column names are quoted through the dialect.
    QVariant insert(const QString &table, const QVariantMap &values, const QString &identityKey = {});
    // As insert, also reading the columns `readBack` of the new row as stored (defaults the
    // server filled in) where the engine returns them from the insert itself; readBackDone is
    // false where it cannot (the caller then reads them).
    struct InsertedRow {
        QVariant key;
        QVariantList readBack;
        bool readBackDone = false;
    };
    // The values are given in the order of `columns`.
    InsertedRow insertRow(const QString &table, const QStringList &columns, const QVariantList &values,
                          const QString &identityKey, const QStringList &readBack = {});
    // Runs a script text statement by statement (in one transaction).
    void execScript(const QString &script);

    bool tableExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);
    QStringList tables();
    QStringList columns(const QString &table);

    // Nested transactions: the outermost begin/commit are real; inner levels are savepoints.
    // A level begun with Inner::Joined gives the levels begun inside it no savepoints: they stand
    // or fall with it. One of them that is rolled back takes nothing back by itself; it leaves
    // the joined level failed, so that the level can only be rolled back as a whole (an import's
    // record, which is rolled back whole whenever any part of it fails).
    enum class Inner { Savepoints, Joined };
    void begin(Inner inner = Inner::Savepoints);
    void commit();
    void rollback();
    int transactionDepth() const { return m_levels.size(); }
    bool inTransaction() const { return !m_levels.isEmpty(); }
    // Registers a participant in the innermost open transaction; when that level is rolled back,
    // the participant is told so it can re-read. Committed inner levels hand their participants
    // to the level around them. Outside a transaction this does nothing.
    void enlist(TransactionParticipant *participant);
    // Takes a participant off every level; a participant that goes away while a transaction is
    // open calls this first (from its destructor), so it is never told after it is gone.
    void delist(TransactionParticipant *participant);
    // Runs `work` (statements that only read, such as a data set opening on `sql`) in a
    // transaction of its own that cannot write and is always rolled back, so that nothing the
    // statement did, a changed session setting included, outlives it. Throws DbError, before
    // anything runs, when the engine can tell that `sql` would write. Outside text (a
    // template's query) also gets a time bound (milliseconds, 0 none) and leaves nothing on the
    // session: what the engine keeps beyond a transaction is taken back afterwards.
    void runReadOnly(const QString &sql, const std::function<void()> &work, int milliseconds = 0);
    // Rows the open transaction inserted (by their identity key) or keeps from being deleted (see
    // KeepLinkedRows): no other workstation can delete them before it ends, so they need no lock
    // of their own. What a rollback takes back is forgotten (every rollback forgets all).
    // `insertedAt`: the write count (writeSerial) of the insert that made the row; 0 for a row
    // only kept.
    void noteRowHeld(const QString &table, const QString &column, const QVariant &value, quint64 insertedAt = 0);
    bool holdsRow(const QString &table, const QString &column, const QVariant &value) const;
    // The write count at which the open transaction inserted the row, 0 when it did not.
    quint64 insertedAt(const QString &table, const QString &column, const QVariant &value) const;
    // Holds "maximum plus one" numbering of a table for the current transaction.
    void lockForNumbering(const QString &table);
    // Locks the one row of `table` whose `keyColumn` is `key` until the transaction ends (see
    // SqlDialect::RowLock::ForUpdate): what the statements after it read of the rows whose sums the
    // row keeps is what every other workstation that changed them and locked the row committed.
    // Nothing where the engine's transaction already keeps other writers out. Names are constants.
    void lockRow(const QString &table, const QString &keyColumn, const QVariant &key);
    // Locks the rows of `table` with these integer keys (as lockRow), in the order of their keys:
    // two transactions that each change several of the same rows (a parcel moved from one invoice
    // to another by one workstation, and back by another) never wait for each other in a
    // circle. Names are constants.
    void lockRows(const QString &table, const QString &keyColumn, QList<qint64> keys);
    // Runs `write`, an UPDATE of that one row (its key bound as ":key", no other parameter) whose
    // values are worked out from other rows, so that it reads them only once it holds the row's
    // lock; one round trip (see SqlDialect::lockedRowWrite). Returns whether it changed the row,
    // where the engine tells (a server block does not: then true).
    bool writeLockedRow(const QString &table, const QString &keyColumn, qint64 key, const QString &write);
    // Every INSERT, UPDATE or DELETE run here counts one: the count so far, and the count at the
    // last one that named the table (0 when none did). Lets a data set know that no row of a
    // table can hold a key generated after that table was last written.
    quint64 writeSerial() const { return m_writeSerial; }
    quint64 lastWriteTo(const QString &table) const
    {
        return std::max(m_anyTableWrite, m_lastWrite.value(table.toLower()));
    }

    // The last row the open transaction inserted into a table, as the data set that inserted it
    // holds it after the insert (what the server filled in read back): `before` is the table's
    // lastWriteTo just before the insert, `serial` the insert's write count. Kept only for tables
    // asked for by wantInsertedRows, forgotten with the held rows (every commit and rollback).
    void wantInsertedRows(const QString &table) { m_insertsWanted.insert(table.toLower()); }
    bool wantsInsertedRows(const QString &table) const { return m_insertsWanted.contains(table.toLower()); }
    void keepInsertedRow(const QString &table, quint64 before, quint64 serial, const QStringList &columns,
                         const QVariantList &values);
    // True when the one write to `table` after the write count `since` is the kept insert: its
    // columns and values are given.
    bool onlyInsertSince(const QString &table, quint64 since, QStringList &columns, QVariantList &values) const;

    // A count that grows whenever this connection learns that another one changed the table
    // (for an empty name: any table); see SqlDialect::outsideChanges. Cheap: asks the engine no
    // more than a marker.
    quint64 outsideChangeOf(const QString &table);
    // The same count as far as this connection has learnt it already, without asking the engine:
    // for a question asked right after one that did (the details of a record just read again).
    quint64 outsideChangeKnown(const QString &table) const;

Q_SIGNALS:
    void closed();

private:
    struct Level {
        QList<TransactionParticipant *> participants;
        // A statement of this level failed: the level cannot be committed, only rolled back
        // (the server engine refuses everything after a failure anyway).
        bool failed = false;
        bool joinsInner = false;   // the levels inside it have no savepoints (Inner::Joined)
        bool joined = false;       // a level without a savepoint: part of the one around it
    };
    // The level's failure, and the failure of every level it is part of.
    void markFailed();
    void requireOpen(const QString &sql) const;

    // --- running a statement: every public way of running one ends in runStatement ------------
    // What the connection notes of a statement before it runs it.
    struct Effect {
        enum Kind {
            Reads,     // gives rows (a data set's read, a one-row question): nothing to note
            ByText,    // told by its first word: a write unless a SELECT, a catalog change too
                       // when it makes, alters or drops
            Writes,    // an INSERT, UPDATE or DELETE
            Control,   // a transaction's BEGIN, SAVEPOINT or RELEASE
        } kind;
        // Writes: the lower-case table written, when the caller knows it; else read from the text.
        const QString *table = nullptr;
    };
    // Checks that the connection is open, notes the effect, runs `work` (which runs the statement and
    // reads what it needs of it) and marks the level failed when it throws DbError.
    template <typename Work>
    auto runStatement(const QString &sql, const Effect &effect, Work &&work) -> decltype(work());
    // The ways `work` runs a statement. Through Qt: made for it and prepared (unprepared when
    // nothing is bound), or kept prepared by its text (see m_prepared): a write with values
    // bound, and a one-row read where the dialect keeps SELECTs.
    enum class QtRun { Once, ForwardOnly, KeptSelect };
    QSqlQuery qtQuery(const QString &sql, const QVariantMap &params, QtRun how);
    void bind(QSqlQuery &query, const QVariantMap &params) const;
    // The engine's refusal of a Qt query as the DbError callers get: its text and the rule of
    // the table it broke, in the dialect's terms.
    [[noreturn]] void refused(const QSqlQuery &query, const QString &sql) const;
    // Through the engine's own interface; null where there is none.
    std::unique_ptr<RawCursor> rawCursor(const QString &sql, const BindValues &params);
    void runControl(const QString &sql);
    // Keeps a savepoint or its release back (see m_deferredControl).
    void deferControl(const QString &sql);
    // Runs what is kept back on its own, before a statement that cannot carry it.
    void sendDeferredControl();
    // The first row of a SELECT, each value as the Qt driver gives it (values empty when there is
    // no row); the names of its columns when asked.
    struct FirstRow {
        QStringList names;
        QVariantList values;
    };
    FirstRow firstRowOf(const QString &sql, const QVariantMap &params, bool withNames);

    // What the connection keeps of the catalog and the session may no longer hold: the one place
    // that forgets it (see the comment there for which cache goes stale when).
    enum class Stale { Catalog, SessionEnds };
    void cachesStale(Stale why);
    // Tells each participant once that the rows it cached may be gone.
    void tellRolledBack(const QList<TransactionParticipant *> &participants);

    ConnectParams m_params;
    std::unique_ptr<SqlDialect> m_dialect;
    QSqlDatabase m_db;
    QString m_connectionName;
    QList<Level> m_levels;
    // Savepoints taken or released where the dialect defers them (SqlDialect::defersSavepoints),
    // in order, until the next statement carries them (rawCursor) or runs them first. Only what
    // can wait is kept: a savepoint's work begins with its first statement, and a release before
    // the outermost commit or rollback is the same as none.
    QStringList m_deferredControl;
    QList<TransactionParticipant *> m_toTell;   // being told right now
    // Statements that return no rows (insert, update, delete) and one-row queries (where the
    // dialect keeps SELECTs), kept prepared by their text: a data set posts the same statement
    // for every record, and preparing it again each time (a parse, or a round trip to the server)
    // cost more than running it. No caller keeps rows of these, so reusing the query cannot
    // disturb a result being read.
    struct Prepared {
        QSqlQuery query;
        QStringList names;   // the parameters it was bound with
    };
    std::unordered_map<QString, Prepared> m_prepared;
    std::optional<QStringList> m_tables;   // the catalog's tables, once asked (see tables())
    // A held row: its table and column (as heldRowPrefix spells them) and its key's value. An
    // integer key, as text or as a number, is kept as the number: noting the key of every insert
    // of an import then spells nothing.
    struct HeldKey {
        QString prefix;
        qint64 number = 0;
        QString text;   // null for an integer key
        bool operator==(const HeldKey &other) const
        {
            return number == other.number && text == other.text && prefix == other.prefix;
        }
    };
    struct HeldKeyHash {
        std::size_t operator()(const HeldKey &key) const
        {
            return qHashMulti(0, key.prefix, key.number, key.text);
        }
    };
    static HeldKey heldKey(const QString &prefix, const QVariant &value);
    // Rows held (see holdsRow), with the write count of their insert.
    std::unordered_map<HeldKey, quint64, HeldKeyHash> m_heldRows;
    QSet<QString> m_numberingLocks;        // lower-case tables whose numbering this transaction holds
    // What the transaction holds is forgotten at its end and on every rollback: a rolled-back
    // savepoint lets go of the locks taken after it.
    void forgetHeld();
    // Notes the row whose held-row key is `prefix` (see heldRowPrefix) followed by its value.
    void noteHeld(const QString &prefix, const QVariant &value, quint64 insertedAt);
    // The write count a held row was noted with, or null when the row is not held.
    const quint64 *findHeld(const QString &table, const QString &column, const QVariant &value) const;
    // Changes whenever what the transaction holds is forgotten (see SqlDialect::openCursor).
    quint64 m_holdGeneration = 1;
    struct KeptInsert {
        quint64 before = 0;
        quint64 serial = 0;
        QStringList columns;
        QVariantList values;
    };
    QHash<QString, KeptInsert> m_keptInserts;   // lower-case table -> its last insert
    QSet<QString> m_insertsWanted;
    bool m_readingOutside = false;   // inside runReadOnly
    // INSERT statements by table, identity key, read-back and value columns (see insertRow).
    struct InsertShape {
        QString sql;
        bool returns = false;   // the statement returns the key and read-back columns
        QString writeKey;       // the table as m_lastWrite knows it
        QString heldPrefix;     // the key of a held row of the table before its value
    };
    std::unordered_map<QString, InsertShape> m_insertShapes;
    void noteWrite(const QString &sql);
    void noteWriteToKey(const QString &lowerTable);
    quint64 m_writeSerial = 0;
    quint64 m_anyTableWrite = 0;
    quint64 m_writeSerialAtBegin = 0;   // when the outermost transaction began
    // Other connections' changes (see outsideChangeOf): the count, its value at the last change
    // of any table, and by table (lower case, without its owner).
    quint64 m_outsideSerial = 0;
    // Asked since the outermost transaction began (see SqlDialect::outsideWaitsForTransaction).
    bool m_outsideAskedInTransaction = false;
    quint64 m_outsideAny = 0;
    // Only the catalog's own tables: a notice's names come from any login.
    QHash<QString, quint64> m_outsideWrite;
    QHash<QString, quint64> m_lastWrite;   // lower-case table -> serial of its last write
};

// Scope guard: begins on construction, rolls back on destruction unless committed.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();

private:
    Connection &m_connection;
    bool m_open = true;
};

// A group commit that the database refused: every record of the group was taken back with it,
// though each had been stored in its savepoint. `records` are the labels their callers gave, in
// the order they came.
class GroupNotStored : public DbError {
public:
    GroupNotStored(const DbError &cause, QStringList records);
    const QStringList &records() const { return m_records; }

private:
    QStringList m_records;
};

// The transactions of an import: each record in a savepoint of its own, so that it lands whole or
// not at all (the posts inside it take none of their own: any failure takes the record back whole),
// and the records committed in groups, so that the import waits for the disk once a
// group rather than once a record. A crash loses at most the group being filled: whole records
// that a rerun brings again. A record is stored only once its group is committed: until then the
// caller counts it as pending, and a refused group commit (GroupNotStored) names what it lost.
class GroupedCommits {
public:
    // A group is committed after this many records or this many milliseconds, whichever comes
    // first (the time also bounds how long other workstations wait on the group's locks).
    static constexpr int kRecordsPerGroup = 500;
    static constexpr int kMillisecondsPerGroup = 1000;
    // How often groups leave the writer lock free where the engine needs it (see
    // SqlDialect::writerLockPauseMs): a few milliseconds in this many.
    static constexpr int kMillisecondsBetweenPauses = 250;

    explicit GroupedCommits(Connection &connection, int recordsPerGroup = kRecordsPerGroup,
                            int millisecondsPerGroup = kMillisecondsPerGroup);
    // Takes back a record still open and commits the records of the group before it.
    ~GroupedCommits();
    GroupedCommits(const GroupedCommits &) = delete;
    GroupedCommits &operator=(const GroupedCommits &) = delete;

    void beginRecord();
    // The record joins the group under `label`; the group is committed when due. Throws
    // GroupNotStored when that commit is refused, DbError when the record itself fails.
    void commitRecord(const QString &label = {});
    // Takes back everything of the record since beginRecord; the group's earlier records stay.
    void rollbackRecord();
    // Commits the group when it has reached its size or its time: for every row a loop reads,
    // also the ones it writes nothing for, so that no lock is held past the bound. Throws
    // GroupNotStored.
    void commitIfDue();
    // Commits the records of the group so far. Throws GroupNotStored.
    void commitGroup();
    // Records stored in their savepoints but not yet committed.
    int pendingRecords() const { return int(m_pending.size()); }

private:
    Connection &m_connection;
    const int m_recordsPerGroup;
    const int m_millisecondsPerGroup;
    bool m_groupOpen = false;
    bool m_recordOpen = false;
    QStringList m_pending;
    qint64 m_groupStarted = 0;
    qint64 m_heldSince = 0;   // the first group since the writer lock was last left free
};

}  // namespace db
