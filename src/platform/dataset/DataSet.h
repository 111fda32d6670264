#pragma once

#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "db/Connection.h"
#include "dataset/DataSetBackend.h"
#include "dataset/DataSetError.h"
#include "dataset/Field.h"
#include "dataset/FilterExpression.h"
#include "dataset/RowStore.h"

namespace ds {

enum class State { Inactive, Browse, Edit, Insert };

enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// A place in a data set that survives requeries: the row, and its key for when the row was
// read anew.
struct Bookmark {
    RowStore::RowId row = 0;
    QVariantList key;
    bool valid = false;
};

// A table or query with a current record, states and events, as the program's modules and windows
// use it: "append to QbAgreement, set Score_Date, post; the before-post event stamps Edited".
//
// Writes: a post, with its before/after events, runs in one transaction; so does a delete with
// its cascades. When the database or an event refuses, the record stays in its edit or insert
// state with the values typed and the database is unchanged. After any rolled-back transaction
// this data set wrote in, it shows the database again.
class DataSet : public QObject, public db::TransactionParticipant {
    Q_OBJECT
public:
    using Event = std::function<void(DataSet &)>;

    explicit DataSet(const QString &name = {}, QObject *parent = nullptr);
    ~DataSet() override;

    QString name() const { return objectName(); }

    // --- source -------------------------------------------------------------------------
    void setConnection(db::Connection *connection);
    void setBackend(std::shared_ptr<DataSetBackend> backend);
    DataSetBackend *backend() const { return m_backend.get(); }
    // A table; "dbo.X" means X. The order is a column list "A;B" (or "A, B Desc").
    void setTable(const QString &table, const QString &order = {});
    QString tableName() const { return m_table; }
    void setOrder(const QString &order);
    QString order() const { return m_order; }
    // Orders a table by one of its indexes ("PR_..." is the primary key); an index the table does
    // not have makes the open fail.
    void setIndexName(const QString &index);
    // A table read only for look-ups by its key: opening reads no rows, and a whole-value locate
    // or lookup of the key reads the row it asks for (kept until the next refresh or requery).
    // Saves holding a second copy of a large table that is only ever looked up.
    void setFetchByKey(const QString &keyField) { m_fetchByKey = keyField; }
    // As fetch-by-key, for a look-up that also serves whole lists: a whole-value locate or
    // lookup of the key reads that row only; anything else that needs the rows (counting,
    // moving, other locates, a list or grid over it) first reads them all, once until the next
    // refresh or requery. Another data set's writes show as a fetch-by-key table's do: rows
    // added are found by key, changes and deletes show after a refresh.
    void setRowsOnDemand(const QString &keyField);
    QString fetchByKey() const { return m_fetchByKey; }
    QString indexName() const { return m_indexName; }
    // A query text with named parameters (":name"); replacing it keeps fields, events and links.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name); }
    void clearParams() { m_params.clear(); }
    // Makes a query editable: writes go to this table, rows are found by these key fields
    // (none: by all the row's original values).
    void setUpdateTable(const QString &table, const QStringList &keyFields = {});
    QString updateTable() const;
    void setKeyFields(const QStringList &fields);
    QStringList keyFields() const { return m_keyFields; }
    // A key the database generates (read back right after insert).
    void setIdentityField(const QString &field);
    QString identityField() const { return m_identityField; }
    // A key set to the table's maximum plus one inside the insert's transaction.
    void setMaxPlusOneField(const QString &field);
    void setReadOnly(bool on) { m_readOnly = on; }
    bool isReadOnly() const { return m_readOnly; }
    // Re-read a row after posting it, so values the database computes are shown (default on
    // where there is a key).
    void setRefreshAfterPost(bool on) { m_refreshAfterPost = on; }

    // --- fields --------------------------------------------------------------------------
    // Declared fields fix type, size, format and label; columns of the result that are not
    // declared become fields of their own. Declare before open.
    Field &addField(const FieldDef &def);
    void clearFields();
    int fieldCount() const { return int(m_fields.size()); }
    Field &field(int index) const { return *m_fields.at(std::size_t(index)); }
    // Case-insensitive; nullptr / throws DataSetError when the data set has no such field.
    // The label a window shows for a field (an editor's box label); messages about the field
    // use it. A label declared with the field comes first.
    void setFieldLabel(const QString &fieldName, const QString &label);
    QString fieldLabel(const QString &fieldName) const;
    Field *findField(const QString &name) const;
    Field &fieldByName(const QString &name) const;
    // As fieldByName, for a name the program spells as a literal: found again by its address
    // (its text checked) without making a text of it for every value set or read.
    Field &fieldByName(const char *name) const;
    Field &operator[](const QString &name) const { return fieldByName(name); }
    QStringList fieldNames() const;
    // Calculated fields computed when a record is read (default on); off for look-up copies.
    void setAutoCalcFields(bool on);
    bool autoCalcFields() const { return m_autoCalc; }
    // Runs onCalcFields for the current record now.
    void calculateFields();
    // A column the database computes from others of its row (a generated column): while a record
    // is edited, every value set recomputes it by `formula`, so that it shows what will be stored.
    void setGeneratedField(const QString &fieldName, std::function<QVariant(DataSet &)> formula);

    // --- open and close ------------------------------------------------------------------
    void open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    void setActive(bool on) { on ? open() : close(); }
    // Reads the source again and returns to the same record by key.
    void requery();
    // As requery, and runs afterRefresh.
    void refresh();
    // Refreshes a set in browse state when another workstation has changed its table since it
    // was read, so that a list or pick list shows what they added or changed when it opens.
    // False (nothing read) when nothing changed or the record is being edited.
    bool refreshIfChangedElsewhere();
    // Reads the current record again from its table when another workstation has changed that
    // table since the record was read, so that an edit starts from, and a print shows, what the
    // database holds; the row in the set shows it too. False when nothing was read (nothing
    // changed, the record is being edited, or the set has no table and key to read it by).
    // The details follow the record as read: those on a link value it now holds, and those
    // whose own table another workstation changed since they were read (a parcel added to
    // the invoice), are read again, in chains; the others ask nothing.
    bool refreshRecordIfChangedElsewhere();

    // --- navigation ----------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    // Position 0..recordCount()-1 of the current record, -1 when there is none.
    int recNo() const;
    void setRecNo(int position);
    Bookmark bookmark() const;
    bool gotoBookmark(const Bookmark &bookmark);

    // Moves to the first row whose fields equal the values; false (and no move) when none does.
    bool locate(const QStringList &fields, const QVariantList &values, LocateOptions options = {});
    bool locate(const QString &fields, const QVariant &values, LocateOptions options = {});
    // As locate, passing over the matching rows that `accept` refuses: it reads the fields of the
    // row offered (the current record is not moved to it) and says whether that row will do.
    bool locate(const QStringList &fields, const QVariantList &values, LocateOptions options,
                const std::function<bool(const DataSet &)> &accept);
    // A field's value at the first matching row, without moving; invalid when none matches.
    QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultField);

    // --- editing -------------------------------------------------------------------------
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool isModified() const { return m_modified; }
    void append();
    void insert();
    void edit();
    void post();
    void cancel();
    void remove();
    // After a post refused as DataSetConflict: drops the pending change, reads the rows again
    // and, when the record was being changed, puts it back into edit state with what is stored.
    void rereadRecord();
    // Posts a pending change when there is one, else cancels an untouched new record.
    void checkBrowseMode();
    // Values that a statement of the open transaction stored in the current row's columns: the
    // row held and a record being edited take them as read, so that a later post neither stores
    // them again nor takes them for another workstation's change. Nothing for a record being
    // inserted (its row is not stored yet). Enlist the set in the transaction, so that a
    // rollback shows the database again.
    void adoptStoredValues(const QVariantMap &values);

    // --- filters -------------------------------------------------------------------------
    void setFilterText(const QString &text);   // throws DataSetError when it does not parse
    QString filterText() const { return m_filterText; }
    void setFilterPredicate(std::function<bool(const DataSet &)> predicate);
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }

    // --- master-detail -------------------------------------------------------------------
    // This data set shows only rows whose detail fields equal the master's current fields and
    // fills them on insert. Pairs: (detail field, master field).
    void setMaster(DataSet *master, const QList<QPair<QString, QString>> &links);
    void setMaster(DataSet *master, const QString &fields);   // same names on both sides, "A;B"
    DataSet *master() const { return m_master; }
    // The master's current values this set follows (detail field, value); empty without a master.
    QList<QPair<QString, QVariant>> masterValues() const;
    // For a detail whose single link value names a row of another table by that table's key
    // (an invoice's customer firm, and that firm's staff): the table and its key column. When
    // the open transaction inserted that row after this set's table was last written, no row
    // here can name it yet, and the set shows none without asking the database.
    void setLinkTarget(const QString &table, const QString &keyColumn);

    // --- controls ------------------------------------------------------------------------
    // While disabled, windows are not told of each move; enabling tells them once.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

    // Rows as a grid sees them: the visible rows, plus the record being inserted at its place.
    int viewRowCount() const;
    int currentViewRow() const;
    QVariant viewValue(int viewRow, int fieldIndex);
    QString viewDisplayText(int viewRow, int fieldIndex);
    bool isInsertRow(int viewRow) const;
    // Runs fn with viewRow as the record fields read (no events, no move).
    void withRecord(int viewRow, const std::function<void()> &fn);
    // The bookmark of a row as a grid shows it, without moving (invalid for the record being
    // inserted and for rows that do not exist); what a grid's multiple selection hands over.
    Bookmark viewBookmark(int viewRow) const;

    // Rows read from the source and held (all of them but for fetch-by-key and on-demand sets).
    std::size_t rowsHeld() const { return m_store.rowCount(); }
    // Bytes the rows occupy (benchmarks).
    std::size_t memoryUsed() const { return m_store.bytesUsed() + m_view.capacity() * sizeof(RowStore::RowId); }

    // --- events --------------------------------------------------------------------------
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, onNewRecord, afterInsert;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    Event beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event beforeScroll, afterScroll;
    Event afterRefresh;
    Event onCalcFields;
    // How a message names the current record to the user ("рахунок № 2/12/00"); unset or
    // empty: "цей запис".
    std::function<QString(const DataSet &)> recordName;

    void transactionRolledBack() override;

Q_SIGNALS:
    void stateChanged();
    void currentChanged();           // the current record moved
    void recordChanged();            // a value of the current record changed
    void rowsReset();                // the whole set of rows changed
    void rowChanged(int viewRow);    // one row's values changed
    void rowInserted(int viewRow);
    void rowRemoved(int viewRow);
    void linkChanged();              // (for details) the current record or its key moved, or was read again

private:
    // Rethrows the exception being handled; a rule of the table that the database enforced is
    // told in the user's words, naming the fields by their labels.
    [[noreturn]] void rethrowExplained() const;
    QString conflictText() const;
    // Reads the rows of a begun fetch into the store (columns as the fields were built for).
    void readRows(DataSetBackend &backend, const QList<ResultColumn> &columns);
    // A fetch-by-key table: reads the rows with this key when none is held yet.
    void fetchKeyRows(const QVariant &key);
    // A whole-value locate that found nothing among the rows held, on a table another
    // workstation changed since they were read: reads the rows that match from the database and
    // holds them (a row held already by its key is replaced). False when nothing was read.
    bool fetchMatchingRows(const QStringList &fields, const QVariantList &values, bool caseInsensitive);
    // Whether another workstation changed the base table since the rows were read: asking the
    // backend for news first, or (ask false) by what it has learnt already.
    bool changedElsewhere(bool ask = true) const;
    // An on-demand set: reads every row unless it holds them already, keeping the current record.
    void ensureAllRows() const;
    void readAllRows();
    // A locate's test of one field against a value.
    struct Probe {
        Field *field;
        QVariant value;
        QString text;
        QByteArray folded;
    };
    int scanRows(const std::vector<Probe> &probes, bool partial, Qt::CaseSensitivity cs, LocateOptions options);
    bool rowMatches(RowStore::RowId row, const std::vector<Probe> &probes, bool partial, Qt::CaseSensitivity cs,
                    LocateOptions options);
    // Whole-value locates of stored fields on a large set go through a hash of the rows by the
    // located fields, built on first use and kept as rows are posted: find-or-add over every
    // held person or firm must not scan them all for each imported row. The hash only narrows
    // the rows down; each is still compared as a scan compares it.
    struct LocateIndex {
        std::vector<int> fieldSlots;
        bool folded = false;
        quint64 epoch = 0;
        QHash<QByteArray, std::vector<RowStore::RowId>> rows;
    };
    static constexpr int kIndexedLocateMinRows = 64;
    QByteArray locateKey(const LocateIndex &index, RowStore::RowId row) const;
    static QByteArray locateKeyOf(FieldType type, const QVariant &value, bool folded);
    int indexedFind(const std::vector<Probe> &probes, Qt::CaseSensitivity cs, LocateOptions options);
    // A row was added at the end of the view or had its values replaced: the hashes follow.
    void indexRowAdded(RowStore::RowId row);
    void indexRowReplaced(RowStore::RowId row, const QVariantList &before);
    // The view changed in any other way: the hashes and positions are built again when next used.
    void viewChanged() { ++m_viewEpoch; }
    QHash<QString, LocateIndex> m_locateIndexes;
    quint64 m_viewEpoch = 1;
    std::vector<int> m_rowPos;      // store row -> position in the view, -1 when not shown
    quint64 m_rowPosEpoch = 0;
    friend class Field;

    // reading
    QVariant dataValue(int slot) const;
    QVariant calcValue(int slot);
    QVariant oldValueOf(const Field &field) const;
    void setFieldValue(Field &field, const QVariant &value);
    void fetch();
    void buildFields(const QList<ResultColumn> &columns);
    void rebuildView();
    bool rowPasses(RowStore::RowId row);
    QVariantList currentValues() const;
    QVariantMap whereForRow(const QVariantList &values) const;
    QVariantList keyValues(const QVariantList &values) const;
    bool relocateKey(const QVariantList &key);
    void computeCalc(QVariantList &target);
    void ensureCurrentCalc();
    DataSetBackend &requireBackend() const;
    void requireActive() const;
    void requireWritable() const;
    void setState(State s);
    void setPosition(int pos, bool fireScroll);
    void fireScroll();
    void emitReset();
    void masterMoved();
    // Told by the master without a change of the link values (its record read again, a move
    // back onto them, a post): reads the rows again when another workstation changed them,
    // else tells its own details to look in turn.
    void readAgainIfChangedElsewhere(const QList<QPair<QString, QVariant>> &values);
    // Whether the master's current row got its key from the database in this data set's own
    // insert after this set's table was last written: then no row of this set can name it yet.
    bool masterRowIsNew() const;
    bool linkTargetIsNew(const QList<QPair<QString, QVariant>> &values) const;
    bool keptRowOfNewLinkTarget(const QList<QPair<QString, QVariant>> &values, QVariantList &row, bool &namesIt) const;
    QString m_linkTargetTable;
    QString m_linkTargetKey;
    void fillLinkFields();
    void reloadKeepingPosition();
    void reloadView();
    int findRow(const QStringList &fields, const QVariantList &values, LocateOptions options);
    void runEvent(const Event &event);
    void checkRequired();
    QString baseTable() const;
    QStringList writableColumns();

    std::shared_ptr<DataSetBackend> m_backend;
    QString m_table;
    QString m_order;
    QString m_indexName;
    QString m_indexOrder;   // the index's columns, once looked up
    QString m_sql;
    QString m_updateTable;
    QVariantMap m_params;
    QStringList m_keyFields;
    QString m_identityField;
    QString m_maxPlusOneField;
    bool m_readOnly = false;
    bool m_refreshAfterPost = true;
    bool m_autoCalc = true;

    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<FieldDef> m_declared;
    QHash<QString, int> m_fieldIndex;      // name as declared and in lower case -> index
    void indexField(const QString &name, int index);
    // What is found once per field list (writable fields, literal names) is found again.
    void forgetFieldLookups();
    // Changes whenever the field list does; no two lists of any data sets share one.
    quint64 m_fieldLayout;
    QHash<QString, QString> m_fieldLabels; // lower-case name -> label given by a window
    QString m_fetchByKey;
    bool m_rowsOnDemand = false;
    bool m_allRowsRead = true;       // false while an on-demand set holds only looked-up rows
    bool m_readingAll = false;
    std::vector<int> m_dataFields;          // store column -> field index
    std::vector<int> m_calcFields;          // calc slot -> field index
    std::vector<std::pair<QString, std::function<QVariant(DataSet &)>>> m_generated;   // field, formula
    std::vector<int> m_resultToStore;       // result column -> store column (-1: unused)
    QStringList m_resultNames;              // result columns, repeated names made unique
    QStringList m_resultColumnsRaw;         // result columns as the source named them
    QStringList m_tableColumns;             // cached columns of the base table
    // The base table's columns that are data fields here, with their field (see post).
    struct WritableColumn {
        QString name;
        const Field *field;
        bool identity;
    };
    const std::vector<WritableColumn> &writableFields();
    std::vector<WritableColumn> m_writable;
    bool m_writableKnown = false;
    // Literal names already found (see fieldByName(const char *)): the name as it was, its field.
    mutable std::unordered_map<const char *, std::pair<QByteArray, int>> m_literalFields;
    bool m_tableColumnsKnown = false;
    DataSetBackend::ServerFilled m_serverFilled;   // what the base table's engine fills in
    // The columns a post reads back (see post), and the read values put into a row to store.
    QStringList serverFilledReadBack(DataSetBackend &backend, const QString &table, const QVariantList &stored,
                                     bool inserting);
    void storeRead(const QVariantMap &row, QVariantList &stored) const;
    bool m_serverFilledKnown = false;

    RowStore m_store;
    std::vector<RowStore::RowId> m_view;
    int m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    bool m_modified = false;
    int m_insertPos = -1;
    QVariantList m_buffer;                  // the record being edited or inserted
    QVariantList m_original;                // its stored values (edit)
    QVariantList m_bufferCalc;
    bool m_bufferCalcValid = false;
    QHash<RowStore::RowId, QVariantList> m_calcCache;
    // While set, fields read this stored row instead of the current record.
    qint64 m_overrideRow = -1;
    // The test of a locate that passes over some matching rows (see locate); none for the others.
    const std::function<bool(const DataSet &)> *m_locateAccept = nullptr;
    QVariantList *m_calcTarget = nullptr;

    QString m_filterText;
    FilterExpression m_filterExpr;
    std::function<bool(const DataSet &)> m_filterPredicate;
    bool m_filtered = false;

    QPointer<DataSet> m_master;
    QList<QPair<QString, QString>> m_links;
    // The master's fields the links name, found once for each field list of the master.
    mutable std::vector<const Field *> m_masterLinkFields;
    mutable quint64 m_masterLinkLayout = 0;
    QList<QPair<QString, QVariant>> m_lastMasterValues;
    QList<QMetaObject::Connection> m_masterConnections;
    // Fields of this data set that details are linked by: editing one moves the details.
    QStringList m_linkFieldsOfDetails;

    int m_controlsDisabled = 0;
    bool m_posting = false;
    // The key the database gave this set's last insert, and the backend's write count just after.
    QVariant m_lastInsertedKey;
    quint64 m_lastInsertSerial = 0;
    bool m_staleAfterRollback = false;
    bool m_enlisted = false;
    // The backend's count of other workstations' changes to the base table when the rows were
    // read (see DataSetBackend::outsideChangeOf).
    quint64 m_outsideSeen = 0;
    // Rows read again one by one since (see refreshRecordIfChangedElsewhere), with that count at
    // their read; forgotten with the rows.
    std::unordered_map<RowStore::RowId, quint64> m_rowSeen;
    // The count of other workstations' changes the row was last read at.
    quint64 rowSeen(RowStore::RowId row) const;
    // Reads the row (of the view) again by its key and shows it; false when it is gone or has
    // no key.
    bool rereadRow(int position, quint64 seen);
};

}  // namespace ds

Q_DECLARE_OPERATORS_FOR_FLAGS(ds::LocateOptions)
