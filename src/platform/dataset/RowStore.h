#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <QList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "dataset/FieldType.h"

namespace ds {

// Rows of a data set, held compactly: each row is one run of bytes in a chunked arena
//   [presence bitmap][8 bytes per fixed-size column present][uint32 end offset per variable
//   column][the variable columns' UTF-8 / raw bytes]
// so a 100 000-row register costs little more than its data (an empty date or number costs
// nothing), and every cell is found without walking the row (a fixed cell's place is the count
// of present fixed cells before it, read from the bitmap). A changed row is written anew at the end of the arena; the old bytes stay
// until the store is cleared.
class RowStore {
public:
    explicit RowStore(QList<FieldType> columnTypes = {});

    void reset(QList<FieldType> columnTypes);
    void clear();
    int columnCount() const { return m_types.size(); }
    FieldType columnType(int column) const { return m_types.at(column); }
    // A row of nulls, each of its column's type (what a new record starts from).
    const QVariantList &blankRow() const { return m_blankRow; }

    // Row handles stay valid until clear(); positions are the caller's business.
    using RowId = std::uint32_t;
    RowId add(const QVariantList &values);
    void replace(RowId row, const QVariantList &values);
    QVariant value(RowId row, int column) const;
    QVariantList values(RowId row) const;
    bool isNull(RowId row, int column) const;
    // The text of a String/Memo column without building a QVariant (empty for null).
    QString text(RowId row, int column) const;
    // Compares a String/Memo column with a text without decoding it into a QString.
    int compareText(RowId row, int column, QStringView text, Qt::CaseSensitivity cs) const;
    std::size_t rowCount() const { return m_rows.size(); }

    // Builds a row from cells as the engine hands them over, with no QVariant per cell. Cells
    // are given in column order (any may be left out: it is null); commit() adds the row.
    class RowWriter {
    public:
        explicit RowWriter(RowStore &store);
        void setInteger(int column, qint64 value);
        void setReal(int column, double value);
        // Text (UTF-8) or blob bytes; a fixed-size column reads the text as its type.
        void setBytes(int column, QByteArrayView bytes);
        RowId commit();

    private:
        void present(int column) { m_bits[std::size_t(column / 64)] |= 1ULL << (column % 64); }
        void variable(int column, QByteArrayView bytes);
        void fixedFrom(int column, const QVariant &value);
        RowStore &m_store;
        std::vector<std::uint64_t> m_bits;
        std::vector<std::uint64_t> m_fixed;
        std::vector<std::uint32_t> m_ends;
        std::vector<char> m_bytes;   // the row's variable cells; m_used of it hold this row's
        std::size_t m_used = 0;
        int m_nextVariable = 0;
    };

    // Case-insensitive search support: a text column's values case-folded, laid out contiguously
    // and built on first use, so that searching a whole register stays fast. Rows added later
    // are folded as they come; a replaced row's new folded text is kept beside the column.
    bool foldedEquals(RowId row, int column, const QByteArray &foldedUtf8, bool prefix) const;
    // Bytes held by the arena (what the rows really cost).
    std::size_t bytesUsed() const;

private:
    struct Layout;
    const char *rowData(RowId row) const { return m_rows[row]; }
    const char *encode(const QVariantList &values);
    // Lays out a row from its parts and appends it.
    RowId append(const std::uint64_t *bits, const std::uint64_t *fixed, const std::uint32_t *ends,
                 QByteArrayView bytes);
    const char *layout(const std::uint64_t *bits, const std::uint64_t *fixed, const std::uint32_t *ends,
                       QByteArrayView bytes);
    char *allocate(std::size_t size);
    // Bytes of a present variable column.
    QByteArrayView variableBytes(RowId row, int column) const;
    // Present fixed-size cells of a row before `column` (all of them for columnCount()).
    std::size_t fixedBefore(const char *row, int column) const;

    QList<FieldType> m_types;
    QVariantList m_blankRow;
    std::vector<int> m_fixedIndex;     // per column: index among fixed columns, or -1
    std::vector<int> m_variableIndex;  // per column: index among variable columns, or -1
    std::vector<int> m_fixedColumns;   // the fixed columns in their order
    std::vector<std::uint64_t> m_fixedMask;   // bitmap of the fixed columns
    int m_fixedCount = 0;
    int m_variableCount = 0;
    std::vector<std::uint64_t> m_fixedScratch;
    std::vector<std::uint32_t> m_endsScratch;
    int m_bitmapWords = 0;
    std::vector<const char *> m_rows;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    std::size_t m_chunkUsed = 0;
    std::size_t m_chunkSize = 0;
    std::size_t m_firstChunkSize = 0;
    std::size_t m_bytes = 0;
    QByteArray m_scratch;

    struct FoldedColumn {
        QByteArray bytes;
        std::vector<std::uint32_t> ends;   // per row; a null row has the previous end
        std::vector<bool> null;
        std::unordered_map<RowId, std::optional<QByteArray>> changed;   // rows replaced since built
    };
    void foldInto(FoldedColumn &fc, RowId row, int column) const;
    mutable std::vector<std::unique_ptr<FoldedColumn>> m_folded;  // per column, or null
};

}  // namespace ds
