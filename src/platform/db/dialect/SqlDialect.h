#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "db/DbError.h"
#include "db/RawCursor.h"

class QDate;
class QDateTime;
class QTime;
class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace db {

struct ConnectParams;
class Connection;

// Every difference between the database engines lives behind this class; no other file names an
// engine or a driver.
class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // The dialect for a login's server name: "(local)" (or empty) is the embedded engine,
    // anything else a server.
    static std::unique_ptr<SqlDialect> forServer(const QString &serverName);
    static bool isEmbeddedServer(const QString &serverName);

    // Folder name of this engine's scripts under "Sql/" ("sqlite", "pgsql").
    virtual QString scriptFolder() const = 0;
    // Qt driver name; only Connection uses it.
    virtual QString driverName() const = 0;
    // Sets up a QSqlDatabase (not yet open) from the parameters; passwords as driver options.
    virtual void configure(QSqlDatabase &database, const ConnectParams &params) const = 0;
    // Runs right after the connection opened (SQL functions, collations, session settings).
    virtual void afterOpen(QSqlDatabase &database) const = 0;
    // A short version text of the engine ("3.40.1", "15.18").
    virtual QString engineVersion(QSqlDatabase &database) const = 0;

    // Identifier quoting: always quoted, so reserved words such as Table and Default work.
    virtual QString quoteIdentifier(const QString &name) const;
    // Case-insensitive (Unicode) LIKE of an expression against a bound pattern, e.g.
    // "lower(Name) LIKE lower(:p)" or "Name ILIKE :p".
    virtual QString likeInsensitive(const QString &expression, const QString &placeholder) const = 0;
    // Where a typed text stands in the values a search matches.
    enum class LikeAt { Whole, Start, Anywhere };
    // The bound pattern of a typed text for typedLike: the text matches as itself ("%" and "_"
    // typed are characters, not wildcards), as a whole value, at its start or anywhere in it.
    QString likePattern(const QString &typed, LikeAt at) const;
    // The same with "%" and "_" typed kept as wildcards: the invoice search and the selection by
    // criteria, where a clerk types "_" for a character of a number he does not know.
    QString wildcardPattern(const QString &typed, LikeAt at) const;
    // A LIKE of an expression against a bound pattern made by likePattern, without regard to
    // case (as likeInsensitive), with the escape character the pattern was made with.
    QString typedLike(const QString &expression, const QString &placeholder) const;
    // Whether a date or date-time expression holds the same moment as a bound one, compared by
    // the engine's own date functions, so that any spelling the engine reads as a moment (with
    // or without its time, a "T", fractions of a second) matches, at the resolution the program
    // binds moments with on the engine (finer differences are not the program's to tell).
    virtual QString sameMoment(const QString &expression, const QString &placeholder) const = 0;
    // Case-insensitive equality of an expression and a bound value.
    virtual QString equalsInsensitive(const QString &expression, const QString &placeholder) const = 0;
    // A text folded as equalsInsensitive folds it on this engine, for a column that stores the
    // folded form: any tool reads and indexes a stored value alike, where an index on the
    // engine's folding depends on the functions of the connection that built it.
    virtual QString foldCase(const QString &text) const;
    // An expression sorted in Ukrainian alphabetical order ("Name COLLATE ...").
    virtual QString collateUkrainian(const QString &expression) const = 0;
    // The integer value of a text expression that holds 1 to 18 decimal digits (blanks around
    // them allowed), NULL for any other text, so that codes kept as text compare as numbers.
    virtual QString integerFromText(const QString &expression) const = 0;

    // The engine's spelling of a column type written the way the upgrade lists write it
    // ("varchar(50)", "int", "datetime", "money", "bit", "float", "text", "image", ...).
    QString columnType(const QString &sqlType) const;
    // The statement that changes a column's type (a text width), or empty when the engine needs
    // none: the embedded engine does not enforce declared widths.
    virtual QString alterColumnTypeSql(const QString &table, const QString &column, const QString &type) const = 0;

    // Statement text to begin the outermost transaction. On the embedded engine it takes the
    // writer lock at once, so "maximum plus one" numbering cannot interleave.
    virtual QString beginTransactionSql() const = 0;
    // Makes the transaction just begun unable to write (the server's read-only mode); the
    // embedded engine has none and checks each statement with statementOnlyReads instead.
    virtual void makeTransactionReadOnly(Connection &connection) const = 0;
    // False when the statement would write (compiled, not run); true where the engine cannot
    // tell before running it (its read-only transaction refuses the write then).
    virtual bool statementOnlyReads(Connection &connection, const QString &sql) const = 0;

    // Around a read of outside text (a template's query) in its own read-only transaction:
    // begin, right after the transaction was made read-only, bounds the time of what runs until
    // end (0: no bound) and keeps the text from what would change the connection past the
    // transaction where the engine can tell it; end, after the transaction was rolled back (also
    // when the read or the rollback failed), takes back what the text could have left on the
    // session beyond that transaction (the server's session-level advisory locks) and lifts the
    // bounds. What begin answers is handed to end.
    virtual QVariant beginOutsideRead(Connection &connection, int milliseconds) const = 0;
    virtual void endOutsideRead(Connection &connection, const QVariant &state) const = 0;

    // The clause that ends a SELECT of rows to lock them until the transaction ends: against a
    // concurrent delete (shared, taken by a row that links to them; fails at once when a delete
    // holds the row) or for one (exclusive, taken before checking that nothing links to a row
    // and deleting it). Empty where the engine's
    // outermost transaction already holds the writer lock, which serialises both sides.
    // ForUpdate: exclusive as an update of the row's other columns takes it, so that sums of
    // other rows that the row keeps are read only after every workstation that changed them and
    // holds the row has ended.
    enum class RowLock { KeepFromDelete, ForDelete, ForUpdate };
    virtual QString rowLockClause(RowLock lock) const = 0;
    // The statement that runs `write` (a write of the one row of `table` whose `keyColumn` is
    // `key`, bound as ":key", worked out from other rows) once that row is locked ForUpdate, so
    // that it reads the other rows as they stand after the lock, in one round trip; whether the
    // key is still to be bound as ":key" (`bindsKey`). The names are the program's constants.
    struct LockedWrite {
        QString sql;
        bool bindsKey = true;
    };
    virtual LockedWrite lockedRowWrite(const QString &table, const QString &keyColumn, qint64 key,
                                       const QString &write) const = 0;

    // Serialises numbering of a table between workstations until the current transaction ends,
    // or until a rollback to a savepoint taken before it (Connection takes it once per
    // transaction and forgets it on any rollback). Must be called inside a transaction.
    virtual void lockForNumbering(Connection &connection, const QString &table) const = 0;

    // INSERT ... that reads columns of the new row back: the identity key (may be empty) and
    // columns the engine filled in. The suffix added to the statement (" RETURNING ID_X, Y") with
    // the key first when given, or empty where the engine returns none of them this way (the key
    // then comes from the cursor's insertedRowId or from lastInsertId, the other columns from a
    // SELECT).
    virtual QString returningClause(const QString &identityKey, const QStringList &readBack) const;

    // Introspection; names as the engine stores them.
    virtual QStringList tables(Connection &connection) const = 0;
    // The columns a row can be written to: computed (generated) columns are left out on both
    // engines.
    virtual QStringList columns(Connection &connection, const QString &table) const = 0;
    // Columns of a named index of a table, in index order; a name that no index has but that
    // begins with "PR_" means the primary key. Empty when neither is found.
    virtual QStringList indexColumns(Connection &connection, const QString &table, const QString &index) const = 0;
    // What the engine writes into a row of the table besides the values a statement gives:
    // generated columns, columns with a default, and whether triggers may change it too.
    struct ServerFilled {
        QStringList generated;
        QStringList defaulted;
        bool triggers = false;
    };
    virtual ServerFilled serverFilled(Connection &connection, const QString &table) const = 0;
    // Whether the catalog has an index of this name (expression indexes included).
    virtual bool indexExists(Connection &connection, const QString &index) const = 0;

    // A value as it is bound: dates and times as the engine stores them, booleans as the engine
    // compares them. Everything bound goes through here.
    virtual QVariant toDatabase(const QVariant &value) const = 0;
    // The text sent to the engine for a statement the program wrote: where the engine would take
    // an object a login may create in place of one of its own, spelled so that it cannot.
    virtual QString sentText(const QString &sql) const { return sql; }
    // The text to send for a statement written outside the program (a template's free SQL), where
    // nobody checked which of the engine's objects it reaches: spelled so that it reaches only the
    // engine's own operators and functions; nothing when it cannot be (it is then not sent).
    virtual std::optional<QString> outsideText(const QString &sql) const { return sql; }

    // Which table rule a refused statement broke (duplicate key, missing value, ...) and the
    // columns the engine names, read from the engine's own error.
    virtual ConstraintViolation classifyError(const QSqlError &error) const = 0;

    // A forward-only result read through the engine's own interface, without a Qt value per cell;
    // null where the engine offers none (the caller then reads through Qt). Throws DbError.
    // `holding` is non-zero inside a transaction and names what it holds (Connection's hold
    // generation, which changes at the end of the transaction and on every rollback):
    // while it stays the same, no other workstation can change a table the statement has named,
    // so an engine that would plan the statement anew for each run may keep it planned.
    virtual std::unique_ptr<RawCursor> openCursor(QSqlDatabase &database, const QString &sql,
                                                  const BindValues &params, quint64 holding = 0) const
    {
        Q_UNUSED(database);
        Q_UNUSED(sql);
        Q_UNUSED(params);
        Q_UNUSED(holding);
        return nullptr;
    }

    // Whether a savepoint and the release of one may wait for the next statement and travel
    // with it (openCursorAfter), where each would otherwise be a wait for the server of its own:
    // an import's record takes one and releases it for every row.
    virtual bool defersSavepoints() const { return false; }
    // openCursor with the transaction control statements `control` run first, in order, in the
    // same wait for the server; null, with nothing sent, where the engine cannot. Throws DbError
    // when a control statement or the statement is refused (the statement does not run after a
    // refused control statement).
    virtual std::unique_ptr<RawCursor> openCursorAfter(QSqlDatabase &database, const QStringList &control,
                                                       const QString &sql, const BindValues &params,
                                                       quint64 holding) const
    {
        Q_UNUSED(database);
        Q_UNUSED(control);
        Q_UNUSED(sql);
        Q_UNUSED(params);
        Q_UNUSED(holding);
        return nullptr;
    }

    // Called before each statement the connection runs: a result still being received from the
    // engine is taken in first where the engine serves one statement at a time.
    virtual void beforeStatement(const QSqlDatabase &database) const { Q_UNUSED(database); }

    // Runs one statement with positional "?" parameters once for each row of values, in the
    // caller's transaction: many rows written without a Qt round per value where the engine's
    // own interface allows it. Values go through toDatabase. Throws DbError on the first failure.
    virtual void execRows(QSqlDatabase &database, const QString &sql, const QList<QVariantList> &rows) const;
    // Runs a statement without parameters or rows (a savepoint) through the statements the
    // engine's own interface keeps, where that is cheaper than Qt preparing it each time; false
    // where the engine offers none. Throws DbError when the engine refuses it.
    virtual bool execKept(QSqlDatabase &database, const QString &sql) const
    {
        Q_UNUSED(database);
        Q_UNUSED(sql);
        return false;
    }
    // Other workstations' changes. outsideChanges answers the tables other connections changed
    // since it was last asked ("*" for any table), as far as the engine tells it without reading
    // a table: each entry one notice, its names separated by commas, as the sender wrote them
    // (any login can send one: Connection keeps only what names its own tables). commitAnnouncing
    // commits the outermost transaction, which wrote to `tables` ("*" for tables not told apart;
    // none: it wrote nothing), telling the engine where it must be told so that others learn it
    // once the commit lands. False when the commit did not land: `error` says why, or is left
    // empty where the driver's last error does.
    virtual QStringList outsideChanges(QSqlDatabase &database) const = 0;
    virtual bool commitAnnouncing(QSqlDatabase &database, const QStringList &tables, QString &error) const;
    // True where no other connection can commit while this one's outermost transaction is open
    // (its begin takes the engine's only writer lock): asked once inside it, outsideChanges has
    // nothing new to answer until it ends.
    virtual bool outsideWaitsForTransaction() const { return false; }
    // Milliseconds a connection that writes group after group (GroupedCommits) leaves the
    // engine's writer lock free now and then, where the engine keeps no queue of those waiting
    // for it: 0 where the server hands its locks on in turn.
    virtual int writerLockPauseMs() const { return 0; }

    // Lets go of every statement kept prepared on the connection; called before it closes.
    virtual void releaseStatements() const {}
    // The kept statements may no longer match the tables: none of them is run again. Where the
    // engine keeps them by name, the names are let go on it as soon as the session can run a
    // statement (not inside a failed transaction) and are never given out again while the
    // connection lives.
    virtual void forgetStatements() const {}
    // Whether a SELECT may be kept prepared between runs: only where the engine prepares it again
    // by itself when another connection changes a table's columns (a server refuses to run a
    // kept plan whose result columns changed).
    virtual bool keepsSelectsPrepared() const { return false; }

    // Splits a script file into statements: ";" ends a statement outside quotes, comments and
    // (engine-specific) bodies such as trigger BEGIN ... END or $$ ... $$.
    virtual QStringList splitScript(const QString &script) const;
    // The first word of a statement of splitScript's when it is transaction control (BEGIN,
    // COMMIT, ROLLBACK, END, SAVEPOINT, RELEASE, START, ABORT), upper-case; empty otherwise. A
    // trigger's or routine's BEGIN ... END body is inside its CREATE statement and does not count.
    static QString transactionControlWord(const QString &statement);

    // "yyyy-MM-dd" and "HH:mm:ss[.zzz]" as the engines read them (every date and time bound is
    // spelled so; a format string parsed for each value cost an import more than its inserts).
    static QString isoDate(const QDate &date);
    static QString isoTime(const QTime &time, bool milliseconds);
    // "yyyy-MM-dd HH:mm:ss" written into `out` without a text value made; false for a date that
    // is not valid or whose year has not four digits (isoDate spells those).
    using Moment = char[19];
    static bool isoMoment(const QDate &date, const QTime &time, Moment &out);
    // A date or date-time text in any spelling the program reads as one (ISO with any separator,
    // "dd.MM.yyyy" with or without a time), as wall-clock time; invalid for any other text.
    static QDateTime readMoment(const QString &text);

    // The column types of a result as the tables declare them ("DATETIME", "VARCHAR(30)"), where
    // the driver reports only a storage class; empty when the driver's own types are exact.
    virtual QStringList resultDeclaredTypes(QSqlQuery &query) const
    {
        Q_UNUSED(query);
        return {};
    }

    // --- The catalog as a whole (the attach tool) -------------------------------------------
    // The database a tool connects to when it works on the server's databases from outside
    // ("postgres"); empty on the embedded engine, which has no server.
    virtual QString maintenanceDatabase() const = 0;
    // Who holds the catalog of `params` open, one text per connection (login, and where known
    // the computer); empty when nobody does. Throws DbError when it cannot be found out.
    virtual QStringList catalogUsers(const ConnectParams &params) const = 0;
    // Throws DbError when the storage of an open catalog is damaged.
    virtual void checkIntegrity(Connection &connection) const = 0;
    // Restores a dump file as the catalog database that `catalog` names (its server and login
    // included): into a new database first; `verify` then checks it (its parameters given) and
    // may throw; only then is the old catalog renamed away and the new one into place, both or
    // neither. Anything failing leaves the old catalog as it was and drops the new one. Answers
    // the name the old catalog is kept under (empty when there was none). `pump` runs while the
    // restore works. Throws DbError.
    virtual QString restoreCatalog(const ConnectParams &catalog, const QString &dumpFile,
                                   const std::function<void(const ConnectParams &)> &verify,
                                   const std::function<void()> &pump) const = 0;

    // --- Logins of the catalog (the administration window) -----------------------------------
    // The engine's own logins: the server's roles, or the embedded catalog's login store. Each
    // runs in the caller's transaction; names and passwords reach the engine quoted by its own
    // rules (or bound), never pasted. Throws DbError.
    enum class LoginGroup { Users, Administrators };
    virtual bool loginExists(Connection &connection, const QString &login) const = 0;
    virtual void createLogin(Connection &connection, const QString &login, const QString &password) const = 0;
    virtual void renameLogin(Connection &connection, const QString &from, const QString &to) const = 0;
    virtual void setLoginPassword(Connection &connection, const QString &login, const QString &password) const = 0;
    // A passive login can no longer connect.
    virtual void setLoginActive(Connection &connection, const QString &login, bool active) const = 0;
    virtual void dropLogin(Connection &connection, const QString &login) const = 0;
    // Moves a login out of the group `from` (when it had one) into `to`: administrators may keep
    // the accounts and logins, users only work in the register.
    virtual void setLoginGroup(Connection &connection, const QString &login, std::optional<LoginGroup> from,
                               LoginGroup to) const = 0;
    // Whether the logged-in user owns the catalog (and so keeps its grants up to date).
    virtual bool ownsCatalog(Connection &connection) const = 0;
    // What the server's administrator must run so that no login can create anything in a schema
    // the catalog's statements search (a function or operator made there can match a call
    // better than the server's own and run with the rights of whoever calls it); empty when no
    // schema of the search path lets every login create in it.
    virtual QStringList schemaClosingStatements(Connection &connection) const = 0;

protected:
    // A column type as the upgrade lists write it, in pieces: "Varchar(50) Not Null" gives
    // name "varchar", arguments "50" and rest " Not Null".
    // The column kinds the upgrade lists use, spelled by each engine.
    enum class TypeKind { Integer, SmallInt, BigInt, Boolean, Money, Double, Real, DateTime, Date, Text, Blob };
    virtual QString spelling(TypeKind kind) const = 0;

    struct TypeSpelling {
        QString name;
        QString arguments;
        QString rest;
    };
    static TypeSpelling parseTypeSpelling(const QString &sqlType);

    // The splitter shared by the engines; the flags switch on the bodies one engine knows:
    // "$$ ... $$" / "$tag$ ... $tag$" texts, and CREATE TRIGGER ... BEGIN ... END.
    static QStringList splitStatements(const QString &script, bool dollarQuotedBodies,
                                       bool triggerBodies);
};

}  // namespace db
