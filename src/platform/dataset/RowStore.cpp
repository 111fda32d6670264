/*
 * Keeps a data set's rows in a compact byte form: each row is one record in shared chunks, and
 * m_rows holds a pointer to each, so a RowId is an index into m_rows. A record is a bitmap of
 * columns holding a value, then 8-byte cells for present fixed columns only, then one 32-bit end
 * offset per text or blob column, then those bytes. Rows arrive as a QVariantList through add and
 * encode, or column by column through RowWriter and commit; both end in layout. foldedEquals
 * builds case-folded copies of searched columns, which add, append and replace keep in step.
 */
#include "RowStore.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <bit>
#include <cstring>

#include "Utf8.h"
#include "dataset/ValueConvert.h"

namespace ds {

namespace {
// Chunks grow to at most 1 MiB; a store's first chunk is 4 KiB.
constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kFirstChunk = 1 << 12;

}  // namespace

RowStore::RowStore(QList<FieldType> columnTypes)
{
    reset(std::move(columnTypes));
}

// Fixed and variable columns each get their own running index, by which a column's cell or end
// offset is found. m_fixedMask marks the fixed columns in the bitmap's layout so present cells can
// be counted with popcount; at least one mask word exists even with no columns.
void RowStore::reset(QList<FieldType> columnTypes)
{
    clear();
    m_types = std::move(columnTypes);
    m_fixedIndex.assign(m_types.size(), -1);
    m_variableIndex.assign(m_types.size(), -1);
    m_fixedCount = 0;
    m_variableCount = 0;
    m_bitmapWords = (m_types.size() + 63) / 64;
    m_fixedColumns.clear();
    m_fixedMask.assign(std::size_t(std::max(m_bitmapWords, 1)), 0);
    for (int c = 0; c < m_types.size(); ++c) {
        if (isVariableLength(m_types[c])) {
            m_variableIndex[c] = m_variableCount++;
        } else {
            m_fixedIndex[c] = m_fixedCount++;
            m_fixedColumns.push_back(c);
            m_fixedMask[std::size_t(c / 64)] |= 1ULL << (c % 64);
        }
    }
    m_fixedScratch.assign(std::size_t(m_fixedCount), 0);
    m_endsScratch.assign(std::size_t(m_variableCount), 0);
    // A blank row holds a typed null of each column's type rather than an invalid QVariant.
    m_blankRow.clear();
    m_blankRow.reserve(m_types.size());
    for (const FieldType type : std::as_const(m_types))
        m_blankRow.append(QVariant(metaTypeOf(type)));
}

void RowStore::clear()
{
    m_folded.clear();
    m_rows.clear();
    // A detail emptied whenever its master moves keeps its first small chunk for the next rows
    // rather than asking for it again each time.
    if (!m_chunks.empty() && m_firstChunkSize <= kFirstChunk) {
        // m_bytes restarts at the kept chunk's size, so chunk growth in allocate starts over from
        // the small size.
        m_chunks.resize(1);
        m_chunkSize = m_firstChunkSize;
        m_bytes = m_firstChunkSize;
    } else {
        m_chunks.clear();
        m_chunkSize = 0;
        m_bytes = 0;
    }
    m_chunkUsed = 0;
}

// An estimate from capacities: chunk space, the row pointer array and the folded copies of
// searched columns.
std::size_t RowStore::bytesUsed() const
{
    std::size_t folded = 0;
    for (const auto &fc : m_folded)
        if (fc)
            folded += std::size_t(fc->bytes.capacity()) + fc->ends.capacity() * 4 + fc->null.capacity() / 8;
    return m_bytes + m_rows.capacity() * sizeof(const char *) + folded;
}

char *RowStore::allocate(std::size_t size)
{
    // Sizes are rounded up to 8 bytes, e.g. 13 to 16, so every record starts 8-aligned and isNull
    // can read the bitmap in place as 64-bit words.
    size = (size + 7) & ~std::size_t(7);
    if (m_chunks.empty() || m_chunkUsed + size > m_chunkSize) {
        // Small sets (a detail's few rows, read again whenever its master moves) take small
        // chunks; the chunks grow with the rows up to kChunk.
        const std::size_t chunk = std::max(size, std::min(kChunk, std::max(kFirstChunk, m_bytes)));
        if (m_chunks.empty())
            m_firstChunkSize = chunk;
        m_chunks.emplace_back(new char[chunk]);
        m_chunkSize = chunk;
        m_chunkUsed = 0;
        m_bytes += chunk;
    }
    char *p = m_chunks.back().get() + m_chunkUsed;
    m_chunkUsed += size;
    return p;
}

// Columns past the end of values are stored as null. A present text or blob adds its bytes to
// m_scratch, a present fixed value is packed into its 8-byte cell, and the record is then laid out
// from these.
const char *RowStore::encode(const QVariantList &values)
{
    const int n = m_types.size();
    // Up to 512 columns the bitmap lives on the stack; wider rows use a heap vector.
    std::uint64_t bitmap[8] = {};
    std::vector<std::uint64_t> bigBitmap;
    std::uint64_t *bits = bitmap;
    if (m_bitmapWords > 8) {
        bigBitmap.assign(std::size_t(m_bitmapWords), 0);
        bits = bigBitmap.data();
    }
    m_scratch.resize(0);   // keeps its room: clear() would free it for every row
    std::fill(m_fixedScratch.begin(), m_fixedScratch.end(), 0);
    for (int c = 0; c < n; ++c) {
        const QVariant &v = c < values.size() ? values.at(c) : QVariant();
        const FieldType t = m_types[c];
        bool present = !(v.isNull() || !v.isValid());
        if (present && isVariableLength(t)) {
            if (t == FieldType::Blob)
                m_scratch.append(v.toByteArray());
            else if (v.metaType().id() == QMetaType::QString)
                platform::appendUtf8(m_scratch, *static_cast<const QString *>(v.constData()));
            else
                m_scratch.append(v.toString().toUtf8());
        } else if (present) {
            // A value that is no value of the type (an empty text for a date) is null.
            present = encodeFixed(t, v, m_fixedScratch[std::size_t(m_fixedIndex[c])]);
        }
        // Written for null columns too, so each end is the scratch size so far and a null column's
        // bytes have zero length.
        if (isVariableLength(t))
            m_endsScratch[std::size_t(m_variableIndex[c])] = std::uint32_t(m_scratch.size());
        if (present)
            bits[c / 64] |= 1ULL << (c % 64);
    }

    return layout(bits, m_fixedScratch.data(), m_endsScratch.data(), QByteArrayView(m_scratch));
}

// A fixed column without a value takes no cell, so a record's size depends on its bitmap and a
// column's cell sits after the cells of the present fixed columns before it, as fixedBefore counts
// them.
const char *RowStore::layout(const std::uint64_t *bits, const std::uint64_t *fixed, const std::uint32_t *ends,
                             QByteArrayView bytes)
{
    const std::size_t bitmapBytes = std::size_t(m_bitmapWords) * 8;
    std::size_t presentFixed = 0;
    for (int w = 0; w < m_bitmapWords; ++w)
        presentFixed += std::size_t(std::popcount(bits[w] & m_fixedMask[std::size_t(w)]));
    const std::size_t fixedBytes = presentFixed * 8;
    const std::size_t endsBytes = std::size_t(m_variableCount) * 4;
    char *row = allocate(bitmapBytes + fixedBytes + endsBytes + std::size_t(bytes.size()));
    char *p = row;
    std::memcpy(p, bits, bitmapBytes);
    p += bitmapBytes;
    // Only the fixed cells that hold a value, in column order.
    for (std::size_t f = 0; f < m_fixedColumns.size() && presentFixed > 0; ++f) {
        const int c = m_fixedColumns[f];
        if (bits[c / 64] & (1ULL << (c % 64))) {
            std::memcpy(p, &fixed[f], 8);
            p += 8;
        }
    }
    if (endsBytes)
        std::memcpy(p, ends, endsBytes);
    p += endsBytes;
    if (!bytes.isEmpty())
        std::memcpy(p, bytes.data(), std::size_t(bytes.size()));
    return row;
}

RowStore::RowId RowStore::append(const std::uint64_t *bits, const std::uint64_t *fixed, const std::uint32_t *ends,
                                 QByteArrayView bytes)
{
    m_rows.push_back(layout(bits, fixed, ends, bytes));
    const auto row = RowId(m_rows.size() - 1);
    // Folded copies built earlier get the new row too, so their per-row offsets stay indexed by
    // RowId.
    for (std::size_t c = 0; c < m_folded.size(); ++c)
        if (m_folded[c])
            foldInto(*m_folded[c], row, int(c));
    return row;
}

// Same as append, but encodes the row from a QVariantList.
RowStore::RowId RowStore::add(const QVariantList &values)
{
    m_rows.push_back(encode(values));
    const auto row = RowId(m_rows.size() - 1);
    for (std::size_t c = 0; c < m_folded.size(); ++c)
        if (m_folded[c])
            foldInto(*m_folded[c], row, int(c));
    return row;
}

// ---------------------------------------------------------------------------------------------
// RowWriter

RowStore::RowWriter::RowWriter(RowStore &store)
    : m_store(store),
      m_bits(std::size_t(std::max(store.m_bitmapWords, 1)), 0),
      m_fixed(std::size_t(store.m_fixedCount), 0),
      m_ends(std::size_t(store.m_variableCount), 0)
{
}

// Variable columns must arrive in rising column order, each once: ends before index are filled
// from the current size, and a column given out of order would rewrite ends already set. Columns
// skipped this way get zero length and stay null.
void RowStore::RowWriter::variable(int column, QByteArrayView bytes)
{
    const int index = m_store.m_variableIndex[std::size_t(column)];
    // Variable columns left out before this one end where the bytes stand now.
    while (m_nextVariable < index)
        m_ends[std::size_t(m_nextVariable++)] = std::uint32_t(m_used);
    // Copied into room kept between rows: QByteArray's append and resize (its general insert,
    // detach and size checks) were a tenth of a register's read.
    const std::size_t size = std::size_t(bytes.size());
    if (m_used + size > m_bytes.size())
        m_bytes.resize(std::max(m_bytes.size() * 2, m_used + size + 256));
    if (size)
        std::memcpy(m_bytes.data() + m_used, bytes.data(), size);
    m_used += size;
    m_ends[std::size_t(index)] = std::uint32_t(m_used);
    m_nextVariable = index + 1;
    present(column);
}

// A value encodeFixed cannot pack leaves the column null.
void RowStore::RowWriter::fixedFrom(int column, const QVariant &value)
{
    if (encodeFixed(m_store.m_types.at(column), value, m_fixed[std::size_t(m_store.m_fixedIndex[std::size_t(column)])]))
        present(column);
}

// Integer, AutoInc and Boolean cells take the value directly, a Boolean as 0 or 1; other fixed
// types convert from a qlonglong QVariant, and text columns store the decimal digits.
void RowStore::RowWriter::setInteger(int column, qint64 value)
{
    const FieldType t = m_store.m_types.at(column);
    if (isVariableLength(t))
        variable(column, QByteArray::number(value));
    else if (t == FieldType::Integer || t == FieldType::AutoInc || t == FieldType::Boolean) {
        m_fixed[std::size_t(m_store.m_fixedIndex[std::size_t(column)])] =
            t == FieldType::Boolean ? std::uint64_t(value != 0) : std::uint64_t(value);
        present(column);
    } else
        fixedFrom(column, QVariant(qlonglong(value)));
}

// Text columns get the shortest text that reads back as the same double, e.g. 0.1; a Float cell
// holds the double's raw bits.
void RowStore::RowWriter::setReal(int column, double value)
{
    const FieldType t = m_store.m_types.at(column);
    if (isVariableLength(t)) {
        variable(column, QString::number(value, 'g', QLocale::FloatingPointShortest).toUtf8());
    } else if (t == FieldType::Float) {
        std::memcpy(&m_fixed[std::size_t(m_store.m_fixedIndex[std::size_t(column)])], &value, 8);
        present(column);
    } else {
        fixedFrom(column, QVariant(value));
    }
}

// For a fixed column the bytes are read as text of that type; if they do not parse, the column
// stays null.
void RowStore::RowWriter::setBytes(int column, QByteArrayView bytes)
{
    const FieldType t = m_store.m_types.at(column);
    if (isVariableLength(t)) {
        variable(column, bytes);
        return;
    }
    if (encodeFixedText(t, bytes, m_fixed[std::size_t(m_store.m_fixedIndex[std::size_t(column)])]))
        present(column);
}

// Ends of variable columns after the last one set are filled so they read as empty; the buffers
// are then zeroed for the next row while their room is kept.
RowStore::RowId RowStore::RowWriter::commit()
{
    while (m_nextVariable < m_store.m_variableCount)
        m_ends[std::size_t(m_nextVariable++)] = std::uint32_t(m_used);
    const RowId row = m_store.append(m_bits.data(), m_fixed.data(), m_ends.data(),
                                     QByteArrayView(m_bytes.data(), qsizetype(m_used)));
    std::fill(m_bits.begin(), m_bits.end(), 0);
    std::fill(m_fixed.begin(), m_fixed.end(), 0);
    m_used = 0;   // the room stays for the next row
    m_nextVariable = 0;
    return row;
}

void RowStore::replace(RowId row, const QVariantList &values)
{
    m_rows[row] = encode(values);
    // A changed row keeps its new folded text beside the column, so that editing one row does
    // not make the next search fold the whole column again.
    for (std::size_t c = 0; c < m_folded.size(); ++c) {
        if (!m_folded[c])
            continue;
        // A changed entry takes precedence over the folded bytes built for that row; nullopt marks
        // the row null.
        if (isNull(row, int(c)))
            m_folded[c]->changed[row] = std::nullopt;
        else
            m_folded[c]->changed[row] = value(row, int(c)).toString().toCaseFolded().toUtf8();
    }
}

// Ends are cumulative, so a null row adds an end equal to the previous one plus its null flag.
void RowStore::foldInto(FoldedColumn &fc, RowId row, int column) const
{
    const bool null = isNull(row, column);
    if (!null)
        fc.bytes.append(value(row, column).toString().toCaseFolded().toUtf8());
    fc.ends.push_back(std::uint32_t(fc.bytes.size()));
    fc.null.push_back(null);
}

// foldedUtf8 must already be case-folded UTF-8 and is compared byte for byte. A column's folded
// copy is built on its first search and kept, though the method is const. A null value never
// matches, even an empty needle; with prefix, stored abc and needle ab pass the length test 3 >= 2
// and compare the first two bytes.
bool RowStore::foldedEquals(RowId row, int column, const QByteArray &foldedUtf8, bool prefix) const
{
    if (m_folded.size() < std::size_t(m_types.size()))
        m_folded.resize(std::size_t(m_types.size()));
    auto &slot = m_folded[std::size_t(column)];
    if (!slot) {
        slot = std::make_unique<FoldedColumn>();
        slot->ends.reserve(m_rows.size());
        slot->null.reserve(m_rows.size());
        for (std::size_t r = 0; r < m_rows.size(); ++r)
            foldInto(*slot, RowId(r), column);
    }
    const FoldedColumn &fc = *slot;
    if (!fc.changed.empty()) {
        const auto it = fc.changed.find(row);
        if (it != fc.changed.end()) {
            if (!it->second)
                return false;
            const QByteArray &text = *it->second;
            return prefix ? text.startsWith(foldedUtf8) : text == foldedUtf8;
        }
    }
    if (fc.null[row])
        return false;
    // Row r's folded bytes run from the end of row r-1 to its own end.
    const std::uint32_t begin = row == 0 ? 0 : fc.ends[row - 1];
    const std::uint32_t length = fc.ends[row] - begin;
    const auto wanted = std::uint32_t(foldedUtf8.size());
    if (prefix ? length < wanted : length != wanted)
        return false;
    return std::memcmp(fc.bytes.constData() + begin, foldedUtf8.constData(), wanted) == 0;
}

// A clear bit means null; the bitmap fills the record's first m_bitmapWords 64-bit words.
bool RowStore::isNull(RowId row, int column) const
{
    const auto *bits = reinterpret_cast<const std::uint64_t *>(rowData(row));
    return !(bits[column / 64] & (1ULL << (column % 64)));
}

// A null cell returns a typed null of the column's type; a fixed value lies past the bitmap and
// the cells of present fixed columns before it.
QVariant RowStore::value(RowId row, int column) const
{
    const FieldType t = m_types[column];
    if (isNull(row, column))
        return QVariant(metaTypeOf(t));
    if (!isVariableLength(t)) {
        std::uint64_t raw;
        const char *data = rowData(row);
        std::memcpy(&raw, data + m_bitmapWords * 8 + fixedBefore(data, column) * 8, 8);
        return decodeFixed(t, raw);
    }
    const QByteArrayView bytes = variableBytes(row, column);
    if (t == FieldType::Blob)
        return QByteArray(bytes.data(), bytes.size());
    return QString::fromUtf8(bytes);
}

// Counts present fixed columns with a lower index: whole bitmap words first, then the bits below
// column in its own word; column 70 counts all of word 0 and bits 0 to 5 of word 1. Passing the
// column count counts every present cell, which is where the end offsets start.
std::size_t RowStore::fixedBefore(const char *row, int column) const
{
    std::size_t n = 0;
    const int whole = column / 64;
    std::uint64_t word;
    for (int w = 0; w < whole && w < m_bitmapWords; ++w) {
        std::memcpy(&word, row + w * 8, 8);
        n += std::size_t(std::popcount(word & m_fixedMask[std::size_t(w)]));
    }
    if (whole < m_bitmapWords && column % 64 != 0) {
        std::memcpy(&word, row + whole * 8, 8);
        n += std::size_t(std::popcount(word & m_fixedMask[std::size_t(whole)] & ((1ULL << (column % 64)) - 1)));
    }
    return n;
}

// Only for text and blob columns; the bytes run from the previous variable column's end, or 0 for
// the first, to this column's end.
QByteArrayView RowStore::variableBytes(RowId row, int column) const
{
    const char *data = rowData(row);
    const char *ends = data + m_bitmapWords * 8 + fixedBefore(data, int(m_types.size())) * 8;
    const char *bytes = ends + m_variableCount * 4;
    const int index = m_variableIndex[column];
    std::uint32_t begin = 0, end = 0;
    if (index > 0)
        std::memcpy(&begin, ends + (index - 1) * 4, 4);
    std::memcpy(&end, ends + index * 4, 4);
    return QByteArrayView(bytes + begin, qsizetype(end - begin));
}

// A null value equals an empty text and sorts before any other; otherwise the stored UTF-8 is
// compared with text without building a QString.
int RowStore::compareText(RowId row, int column, QStringView text, Qt::CaseSensitivity cs) const
{
    if (isNull(row, column))
        return text.isEmpty() ? 0 : -1;
    const QByteArrayView bytes = variableBytes(row, column);
    return QtPrivate::compareStrings(QUtf8StringView(bytes.data(), bytes.size()), text, cs);
}

// Null gives an empty QString.
QString RowStore::text(RowId row, int column) const
{
    if (isNull(row, column))
        return {};
    return value(row, column).toString();
}

QVariantList RowStore::values(RowId row) const
{
    QVariantList out;
    out.reserve(m_types.size());
    for (int c = 0; c < m_types.size(); ++c)
        out.append(value(row, c));
    return out;
}

}  // namespace ds
