#pragma once

#include <QDateTime>
#include <QHash>
#include <QMultiHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <vector>

#include "dataset/DataSetBackend.h"

namespace px {

// Paradox tables of one folder as a data-set backend: a data set's table is a file of the folder
// (".db" added when the name has no extension, letter case as the files have it), read whole at
// open, ordered by columns and narrowed to a master's values in memory.
//
// Paradox has no transactions; this backend gives them anyway. Before a table's first change in
// a transaction its files are copied beside it on disk and listed in an undo journal in the
// folder; commit removes the journal, rollback puts the copies back. A program killed in between
// leaves the journal, and the next backend that opens the folder puts the copies back before it
// reads or writes. So a post with its events, or a whole export, either lands or leaves the files
// as they were, whenever the program stops. A write outside a transaction is one of its own.
class ParadoxBackend : public ds::DataSetBackend {
public:
    explicit ParadoxBackend(const QString &folder = {});
    ~ParadoxBackend() override;

    // The folder as chosen (no letter case changed); a trailing separator is dropped.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    // The file of a table in the folder; throws naming the table when there is none.
    QString pathOf(const QString &table) const;
    bool exists(const QString &table) const;

    // Empties a table under exclusive use: refused when another program holds it.
    void emptyTable(const QString &table);
    // Appends rows (values keyed by column name, case-insensitive; others ignored) in one go.
    void appendRows(const QString &table, const QList<QVariantMap> &rows);
    // The number the table gives its next record's auto-increment column.
    qint64 nextAutoInc(const QString &table);
    // The record count without reading the rows.
    int recordCount(const QString &table);

    QList<ds::ResultColumn> beginFetch(const ds::FetchSpec &spec) override;
    bool fetchRow(QVariantList &values) override;
    void endFetch() override;
    QStringList tableColumns(const QString &table) override;
    QStringList indexColumns(const QString &table, const QString &index) override;
    QVariant insertRow(const QString &table, const QVariantMap &values, const QString &identityColumn) override;
    int updateRows(const QString &table, const QVariantMap &where, const QVariantMap &values) override;
    int deleteRows(const QString &table, const QVariantMap &where) override;
    QVariantMap readRow(const QString &table, const QVariantMap &key) override;
    qlonglong nextNumber(const QString &table, const QString &column) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    void enlist(db::TransactionParticipant *participant) override;
    void delist(db::TransactionParticipant *participant) override;

    bool inTransaction() const { return !m_levels.empty(); }

    // Puts back the tables of a transaction a killed program left unfinished in the folder;
    // nothing when there is none. Called before the folder is read or written: throws, naming
    // the folder and leaving it as it is, while a journal stays that cannot be replayed now (its
    // program still runs, the folder cannot be written, a copy cannot be put back) or that this
    // program did not write (a name outside the folder or not of a table, a link for a copy).
    // A table file that leads outside the folder is left as it is and its copy kept in the
    // folder: the journal is ended, and a throw names both, once.
    void recoverInterrupted();

private:
    struct Snapshot {
        QString path;
        QByteArray bytes;
    };
    // Table path -> its files as they were: kept in memory for a nested level, on disk (listed
    // in the journal, `bytes` empty) for the outermost one.
    using Level = QHash<QString, QList<Snapshot>>;
    class WriteUnit;
    void keepBeforeChange(const QString &dbPath);
    void keepOnDisk(const QString &dbPath);
    int takeJournalLock() const;
    void holdJournalLock();
    QString finishJournal(bool keepChanges, QStringList *keptAside = nullptr);
    [[noreturn]] void unfinished(const QString &reason) const;
    [[noreturn]] void busy() const;
    QString usablePath(const QString &table);
    static void restore(const QList<Snapshot> &files);

    // Tables read whole and kept while their files stay unchanged, with hash indexes on the link
    // columns, so that a detail following its master does not read its file at every move.
    struct Cached {
        QDateTime modified;
        qint64 size = -1;
        QList<ds::ResultColumn> columns;
        QStringList names;
        std::vector<QVariantList> rows;
        QHash<QString, QMultiHash<QString, int>> indexes;   // "col;col" -> values -> rows
    };
    Cached &cached(const QString &dbPath);
    void forget(const QString &dbPath) { m_cache.remove(dbPath); }

    QString m_folder;
    QHash<QString, Cached> m_cache;
    std::vector<QVariantList> m_rows;
    std::size_t m_next = 0;
    std::vector<Level> m_levels;
    QList<db::TransactionParticipant *> m_participants;
    // The outermost transaction's journal: the lock held while it runs and the files listed.
    int m_journalLock = -1;
    QList<QPair<QString, QString>> m_journal;   // live file -> its copy
};

}  // namespace px
