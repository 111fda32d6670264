#pragma once

#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

namespace db {

// The values a statement's placeholders take: by name (":name", given with or without the
// colon), or by position, the n-th placeholder of the text taking the n-th value (a row posted
// with the same statement again and again needs no name looked up per value).
class BindValues {
public:
    explicit BindValues(const QVariantMap &named) : m_named(&named) {}
    explicit BindValues(const QVariantList &positional) : m_positional(&positional) {}
    bool isPositional() const { return m_positional != nullptr; }
    // The value of the placeholder at `index` (0-based, in the order of the text) named `name`;
    // null when none is given.
    const QVariant *find(int index, const QString &name) const
    {
        if (m_positional)
            return index >= 0 && index < m_positional->size() ? &m_positional->at(index) : nullptr;
        auto it = m_named->constFind(name);
        if (it == m_named->constEnd())
            it = m_named->constFind(QLatin1Char(':') + name);
        return it == m_named->constEnd() ? nullptr : &it.value();
    }

private:
    const QVariantMap *m_named = nullptr;
    const QVariantList *m_positional = nullptr;
};

// A text value that is null (not merely empty): the engines store it as NULL.
inline bool isNullText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString && static_cast<const QString *>(value.constData())->isNull();
}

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
    // The count and the Qt type of the columns, where the names are not wanted.
    virtual int columnCount() const { return int(columns().size()); }
    virtual QMetaType columnType(int column) const { return columns().at(column).type; }
    // After a statement that wrote, the rowid of the last row the connection inserted, where the
    // engine keeps one (the identity key of a table whose key is its rowid).
    virtual std::optional<qint64> insertedRowId() const { return std::nullopt; }
    // After an INSERT, UPDATE or DELETE has run to its end, how many rows it changed.
    virtual std::optional<qint64> rowsChanged() const { return std::nullopt; }
    // Moves to the next row; false after the last.
    virtual bool next() = 0;
    virtual Cell kind(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual double real(int column) const = 0;
    // Text cells as UTF-8, blob cells as their bytes; valid until the next call of next().
    virtual QByteArrayView bytes(int column) const = 0;

    // Every cell of the current row at once, `cells` holding columnCount() of them: a register
    // of 100 000 rows and 48 columns made two calls through the table a cell otherwise.
    struct CellValue {
        Cell kind = Cell::Null;
        qint64 integer = 0;
        double real = 0;
        QByteArrayView bytes;   // as bytes() gives it
    };
    virtual void row(CellValue *cells) const
    {
        for (int i = 0, n = columnCount(); i < n; ++i) {
            CellValue &cell = cells[i];
            cell.kind = kind(i);
            switch (cell.kind) {
            case Cell::Null: break;
            case Cell::Integer: cell.integer = integer(i); break;
            case Cell::Real: cell.real = real(i); break;
            case Cell::Text:
            case Cell::Blob: cell.bytes = bytes(i); break;
            }
        }
    }
};

}  // namespace db
