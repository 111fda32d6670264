#pragma once

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "dataset/FieldType.h"
#include "dataset/RowStore.h"

namespace db {
class TransactionParticipant;
}

namespace ds {

// What a data set reads: a table (with an order) or a text with named parameters, narrowed to the
// rows whose link columns equal the master's values.
struct FetchSpec {
    QString table;                                  // table source
    QString order;                                  // "A;B" or "A, B Desc"
    QString sql;                                    // query source
    QVariantMap params;                             // named parameters of the query
    QList<QPair<QString, QVariant>> linkEquals;     // master-detail narrowing (table sources)
    QList<QPair<QString, QVariant>> matchEquals;    // only rows whose columns hold these values
    bool matchCaseInsensitive = false;              // texts of matchEquals compared ignoring case
    QStringList textColumns;                        // columns of the order that hold texts: they
                                                    // sort in Ukrainian alphabetical order
};

struct ResultColumn {
    QString name;
    FieldType type = FieldType::String;
    bool typeKnown = false;   // false when the engine only said "text"
};

// Where a data set's rows come from and go to. The SQL backend serves both database engines; a
// Paradox backend can stand beside it with the same interface.
class DataSetBackend {
public:
    virtual ~DataSetBackend() = default;

    // Runs the source and delivers its columns, then its rows one by one.
    virtual QList<ResultColumn> beginFetch(const FetchSpec &spec) = 0;
    virtual bool fetchRow(QVariantList &values) = 0;
    // Where the backend can hand cells straight to the row store (columns in result order), it
    // writes the next row through the writer, commits it and answers true; false at the end or
    // when it cannot (then fetchRow serves). canWriteRows() tells which, after beginFetch.
    virtual bool canWriteRows() const { return false; }
    virtual bool fetchRowInto(RowStore::RowWriter &writer)
    {
        Q_UNUSED(writer);
        return false;
    }
    virtual void endFetch() = 0;

    // Columns of a base table, as the backend spells them (writes go only to these).
    virtual QStringList tableColumns(const QString &table) = 0;
    // Columns of a named index ("PR_..." without such an index: the primary key); empty when
    // there is none.
    virtual QStringList indexColumns(const QString &table, const QString &index) = 0;
    // Inserts a row and returns the new identity value when identityColumn is set.
    virtual QVariant insertRow(const QString &table, const QVariantMap &values,
                               const QString &identityColumn) = 0;
    // As insertRow, also giving the columns `readBack` of the new row as stored where the
    // backend has them from the insert itself (readBackDone); else the caller reads them.
    struct Inserted {
        QVariant key;
        QVariantMap readBack;
        bool readBackDone = false;
    };
    // The values are given in the order of `columns`, as a data set holds them.
    virtual Inserted insertReadingBack(const QString &table, const QStringList &columns, const QVariantList &values,
                                       const QString &identityColumn, const QStringList &readBack)
    {
        Q_UNUSED(readBack);
        QVariantMap named;
        for (int i = 0; i < columns.size(); ++i)
            named.insert(columns[i], values.value(i));
        return {insertRow(table, named, identityColumn), {}, false};
    }
    // Updates/deletes the row(s) matching `where` (null values match nulls); returns rows affected.
    virtual int updateRows(const QString &table, const QVariantMap &where, const QVariantMap &values) = 0;
    virtual int deleteRows(const QString &table, const QVariantMap &where) = 0;
    // Re-reads one row of a table by its key; empty when it is gone.
    virtual QVariantMap readRow(const QString &table, const QVariantMap &key) = 0;
    // What the backend itself writes into a row of the table besides the values given: columns
    // it computes (generated ones, defaults of columns left out) and whether anything else may
    // change a row as it is written (triggers). A post reads back only these.
    struct ServerFilled {
        QStringList generated;
        QStringList defaulted;
        bool anything = true;
    };
    virtual ServerFilled serverFilled(const QString &table)
    {
        Q_UNUSED(table);
        return {};
    }
    // Re-reads only these columns of one row; empty when it is gone.
    virtual QVariantMap readColumns(const QString &table, const QStringList &columns, const QVariantMap &key)
    {
        Q_UNUSED(columns);
        return readRow(table, key);
    }
    // Maximum of a column plus one, held for the current transaction against other workstations.
    virtual qlonglong nextNumber(const QString &table, const QString &column) = 0;

    // A count that grows whenever the backend learns that another workstation changed the table
    // (any table for an empty name); 0 where nobody else can change it.
    virtual quint64 outsideChangeOf(const QString &table)
    {
        Q_UNUSED(table);
        return 0;
    }
    // The same count as far as the backend has learnt it, without asking anyone.
    virtual quint64 outsideChangeKnown(const QString &table) { return outsideChangeOf(table); }

    // What holds the rows: backends on one database answer the same (counts are comparable).
    virtual const void *storage() const { return this; }
    // Writes counted by the backend (see db::Connection::writeSerial); 0 where it counts none.
    virtual quint64 writeSerial() const { return 0; }
    // The count at the last write to the table; never below writeSerial() where none are counted.
    virtual quint64 lastWriteTo(const QString &table) const
    {
        Q_UNUSED(table);
        return ~quint64(0);
    }

    // The write count (writeSerial) at which the open transaction inserted the row of `table`
    // whose `column` holds `value`; 0 when it did not, or where nothing is counted.
    virtual quint64 insertedAt(const QString &table, const QString &column, const QVariant &value) const
    {
        Q_UNUSED(table);
        Q_UNUSED(column);
        Q_UNUSED(value);
        return 0;
    }

    // The last row the open transaction inserted into `table` through a data set, kept for the
    // details that follow a row it inserted before (see db::Connection::keepInsertedRow). Kept
    // only for tables some detail asked for (wantInsertedRows); nothing where writes are not
    // counted.
    virtual void wantInsertedRows(const QString &table) { Q_UNUSED(table); }
    virtual bool wantsInsertedRows(const QString &table) const
    {
        Q_UNUSED(table);
        return false;
    }
    virtual void keepInsertedRow(const QString &table, quint64 before, quint64 serial, const QStringList &columns,
                                 const QVariantList &values)
    {
        Q_UNUSED(table);
        Q_UNUSED(before);
        Q_UNUSED(serial);
        Q_UNUSED(columns);
        Q_UNUSED(values);
    }
    virtual bool onlyInsertSince(const QString &table, quint64 since, QStringList &columns, QVariantList &values) const
    {
        Q_UNUSED(table);
        Q_UNUSED(since);
        Q_UNUSED(columns);
        Q_UNUSED(values);
        return false;
    }

    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual void enlist(db::TransactionParticipant *participant) = 0;
    virtual void delist(db::TransactionParticipant *participant) = 0;
};

}  // namespace ds
