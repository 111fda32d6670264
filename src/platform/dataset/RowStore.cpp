#include "RowStore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <bit>
#include <cstring>

#include "dataset/ValueConvert.h"

namespace ds {

namespace {
constexpr std::size_t kChunk = 1 << 20;

inline std::uint64_t lowBits(int n)  // bits 0..n-1
{
    return n >= 64 ? ~0ULL : ((1ULL << n) - 1);
}
}  // namespace

RowStore::RowStore(QList<FieldType> columnTypes)
{
    reset(std::move(columnTypes));
}

void RowStore::reset(QList<FieldType> columnTypes)
{
    clear();
    m_types = std::move(columnTypes);
    m_fixedIndex.assign(m_types.size(), -1);
    m_variableIndex.assign(m_types.size(), -1);
    int fixed = 0, variable = 0;
    for (int c = 0; c < m_types.size(); ++c) {
        if (isVariableLength(m_types[c]))
            m_variableIndex[c] = variable++;
        else
            m_fixedIndex[c] = fixed++;
    }
    m_bitmapWords = (m_types.size() + 63) / 64;
}

void RowStore::clear()
{
    m_rows.clear();
    m_chunks.clear();
    m_chunkUsed = 0;
    m_chunkSize = 0;
    m_bytes = 0;
}

std::size_t RowStore::bytesUsed() const
{
    return m_bytes + m_rows.capacity() * sizeof(const char *);
}

char *RowStore::allocate(std::size_t size)
{
    size = (size + 7) & ~std::size_t(7);
    if (m_chunks.empty() || m_chunkUsed + size > m_chunkSize) {
        const std::size_t chunk = std::max(kChunk, size);
        m_chunks.emplace_back(new char[chunk]);
        m_chunkSize = chunk;
        m_chunkUsed = 0;
        m_bytes += chunk;
    }
    char *p = m_chunks.back().get() + m_chunkUsed;
    m_chunkUsed += size;
    return p;
}

const char *RowStore::encode(const QVariantList &values)
{
    const int n = m_types.size();
    std::uint64_t bitmap[8] = {};
    std::vector<std::uint64_t> bigBitmap;
    std::uint64_t *bits = bitmap;
    if (m_bitmapWords > 8) {
        bigBitmap.assign(m_bitmapWords, 0);
        bits = bigBitmap.data();
    }

    // First pass: which values are present and how many bytes the variable part takes.
    m_scratch.clear();
    int fixedCount = 0;
    int variableCount = 0;
    std::uint64_t fixedValues[64];
    std::vector<std::uint64_t> bigFixed;
    std::uint64_t *fixed = fixedValues;
    if (n > 64) {
        bigFixed.resize(n);
        fixed = bigFixed.data();
    }
    std::vector<std::uint32_t> ends;
    ends.reserve(8);
    for (int c = 0; c < n; ++c) {
        const QVariant &v = c < values.size() ? values.at(c) : QVariant();
        if (v.isNull() || !v.isValid())
            continue;
        const FieldType t = m_types[c];
        if (isVariableLength(t)) {
            if (t == FieldType::Blob)
                m_scratch.append(v.toByteArray());
            else
                m_scratch.append(v.toString().toUtf8());
            ends.push_back(std::uint32_t(m_scratch.size()));
            ++variableCount;
        } else {
            std::uint64_t raw = 0;
            if (!encodeFixed(t, v, raw))
                continue;  // a value that is no value of the type (an empty text for a date) is null
            fixed[fixedCount++] = raw;
        }
        bits[c / 64] |= 1ULL << (c % 64);
    }

    const std::size_t size = std::size_t(m_bitmapWords) * 8 + std::size_t(fixedCount) * 8
                             + std::size_t(variableCount) * 4 + std::size_t(m_scratch.size());
    char *row = allocate(size);
    char *p = row;
    std::memcpy(p, bits, std::size_t(m_bitmapWords) * 8);
    p += std::size_t(m_bitmapWords) * 8;
    std::memcpy(p, fixed, std::size_t(fixedCount) * 8);
    p += std::size_t(fixedCount) * 8;
    if (variableCount) {
        std::memcpy(p, ends.data(), std::size_t(variableCount) * 4);
        p += std::size_t(variableCount) * 4;
        std::memcpy(p, m_scratch.constData(), std::size_t(m_scratch.size()));
    }
    return row;
}

RowStore::RowId RowStore::add(const QVariantList &values)
{
    m_rows.push_back(encode(values));
    return RowId(m_rows.size() - 1);
}

void RowStore::replace(RowId row, const QVariantList &values)
{
    m_rows[row] = encode(values);
}

bool RowStore::isNull(RowId row, int column) const
{
    const auto *bits = reinterpret_cast<const std::uint64_t *>(rowData(row));
    return !(bits[column / 64] & (1ULL << (column % 64)));
}

// How many present columns of the same kind (fixed or variable) come before the column.
int RowStore::presentBefore(const char *row, int column, bool variable) const
{
    const auto *bits = reinterpret_cast<const std::uint64_t *>(row);
    int count = 0;
    for (int w = 0; w <= column / 64; ++w) {
        std::uint64_t word = bits[w];
        if (w == column / 64)
            word &= lowBits(column % 64);
        while (word) {
            const int bit = std::countr_zero(word);
            const int c = w * 64 + bit;
            if (isVariableLength(m_types[c]) == variable)
                ++count;
            word &= word - 1;
        }
    }
    return count;
}

QVariant RowStore::value(RowId row, int column) const
{
    const char *data = rowData(row);
    const FieldType t = m_types[column];
    if (isNull(row, column))
        return QVariant(metaTypeOf(t));
    if (!isVariableLength(t)) {
        const int index = presentBefore(data, column, false);
        std::uint64_t raw;
        std::memcpy(&raw, data + m_bitmapWords * 8 + index * 8, 8);
        return decodeFixed(t, raw);
    }
    const QByteArrayView bytes = variableBytes(row, column);
    if (t == FieldType::Blob)
        return QByteArray(bytes.data(), bytes.size());
    return QString::fromUtf8(bytes);
}

QByteArrayView RowStore::variableBytes(RowId row, int column) const
{
    const char *data = rowData(row);
    const auto *bits = reinterpret_cast<const std::uint64_t *>(data);
    int fixedPresent = 0, variablePresent = 0;
    for (int w = 0; w < m_bitmapWords; ++w) {
        std::uint64_t word = bits[w];
        while (word) {
            const int c = w * 64 + std::countr_zero(word);
            if (isVariableLength(m_types[c]))
                ++variablePresent;
            else
                ++fixedPresent;
            word &= word - 1;
        }
    }
    const int index = presentBefore(data, column, true);
    const char *offsets = data + m_bitmapWords * 8 + fixedPresent * 8;
    const char *bytes = offsets + variablePresent * 4;
    std::uint32_t begin = 0, end = 0;
    if (index > 0)
        std::memcpy(&begin, offsets + (index - 1) * 4, 4);
    std::memcpy(&end, offsets + index * 4, 4);
    return QByteArrayView(bytes + begin, qsizetype(end - begin));
}

int RowStore::compareText(RowId row, int column, QStringView text, Qt::CaseSensitivity cs) const
{
    if (isNull(row, column))
        return text.isEmpty() ? 0 : -1;
    const QByteArrayView bytes = variableBytes(row, column);
    return QtPrivate::compareStrings(QUtf8StringView(bytes.data(), bytes.size()), text, cs);
}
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
