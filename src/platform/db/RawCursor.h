#pragma once

#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>

namespace db {

// A result read straight from the engine's own interface, one row at a time, with no Qt value
// built per cell: the data-set layer copies the cells into its row store as they come.
class RawCursor {
public:
    enum class Cell { Null, Integer, Real, Text, Blob };
    struct Column {
        QString name;
        QString declaredType;   // the column type as the table declares it; empty when unknown
        QMetaType type;         // the engine's own type of the column, as Qt would report it
    };

    virtual ~RawCursor() = default;
    virtual const QList<Column> &columns() const = 0;
    // Moves to the next row; false after the last.
    virtual bool next() = 0;
    virtual Cell kind(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    // Text cells as UTF-8, blob cells as their bytes; valid until the next call of next().
    virtual QByteArrayView bytes(int column) const = 0;
};

}  // namespace db
