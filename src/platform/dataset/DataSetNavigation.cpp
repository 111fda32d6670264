// DataSet, moving over its rows: first, next ..., bookmarks, locate and lookup, and the hashes
// that let a whole-value locate skip the scan (the button bar that moves a set is
// DataSetNavigator). Apart from reading and editing because a move only looks at the rows held;
// a locate that finds nothing asks the database through DataSetReading.cpp.

#include "DataSet.h"

#include <QDateTime>

#include <algorithm>

#include "dataset/DataSetImpl.h"
#include "dataset/ValueConvert.h"

namespace ds {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// navigation

void DataSet::requireActive() const
{
    // The moving methods call this first, so a closed set throws DataSetError with its name;
    // bookmark and lookup give an empty result on a closed set instead.
    if (!isActive())
        throw DataSetError(QStringLiteral("%1: набір даних закрито").arg(name()));
}

// Counts m_view, the rows a move can reach, after ensureAllRows has run; eof, bof and recNo read
// their state after the same call.
int DataSet::recordCount() const
{
    ensureAllRows();
    return int(m_view.size());
}

bool DataSet::eof() const
{
    ensureAllRows();
    return m_eof;
}

bool DataSet::bof() const
{
    ensureAllRows();
    return m_bof;
}

int DataSet::recNo() const
{
    ensureAllRows();
    return m_pos;
}

// A real move clears m_lastInsertedKey and runs beforeScroll. With fire false the caller sets
// m_bof and m_eof first and then calls fireScroll, so scroll listeners see the new flags; with
// fire true the scroll events run even when pos is already current.
void DataSet::setPosition(int pos, bool fire)
{
    const bool moved = pos != m_pos;
    if (moved) {
        // Another workstation may add details to it once it is committed: only the move that the
        // insert itself makes may skip reading them.
        m_lastInsertedKey = QVariant();
        runEvent(beforeScroll);
    }
    m_pos = pos;
    if (fire)
        fireScroll();
}

// currentChanged is held back while controls are disabled; linkChanged and afterScroll always run.
void DataSet::fireScroll()
{
    if (!controlsDisabled())
        Q_EMIT currentChanged();
    Q_EMIT linkChanged();
    runEvent(afterScroll);
}

void DataSet::first()
{
    requireActive();
    checkBrowseMode();
    ensureAllRows();
    // An empty view leaves no current row (-1) and sets both bof and eof.
    setPosition(m_view.empty() ? -1 : 0, false);
    m_bof = true;
    m_eof = m_view.empty();
    fireScroll();
}

void DataSet::last()
{
    requireActive();
    checkBrowseMode();
    ensureAllRows();
    setPosition(int(m_view.size()) - 1, false);
    m_eof = true;
    m_bof = m_view.empty();
    fireScroll();
}

void DataSet::next()
{
    requireActive();
    checkBrowseMode();
    ensureAllRows();
    // At the last row (3 rows, position 2: 3 < 3 fails) nothing moves and no event runs; only
    // m_eof is set.
    if (m_pos + 1 < int(m_view.size())) {
        setPosition(m_pos + 1, false);
        m_bof = m_eof = false;
        fireScroll();
    } else {
        m_eof = true;
    }
}

void DataSet::prior()
{
    requireActive();
    checkBrowseMode();
    ensureAllRows();
    // At the first row, or with no current row, only m_bof is set and nothing fires.
    if (m_pos > 0) {
        setPosition(m_pos - 1, false);
        m_bof = m_eof = false;
        fireScroll();
    } else {
        m_bof = true;
    }
}

void DataSet::moveBy(int distance)
{
    requireActive();
    checkBrowseMode();
    ensureAllRows();
    if (m_view.empty() || distance == 0)
        return;
    // The target is clamped to the view, while the flags tell whether the unclamped target ran
    // past an end. With 5 rows at position 3, distance 4 gives target 4 and m_eof true; at
    // position 4 the same call sets m_eof without moving or firing.
    const int target = std::clamp(m_pos + distance, 0, int(m_view.size()) - 1);
    m_eof = distance > 0 && m_pos + distance >= int(m_view.size());
    m_bof = distance < 0 && m_pos + distance < 0;
    if (target != m_pos) {
        setPosition(target, false);
        fireScroll();
    }
}

void DataSet::setRecNo(int position)
{
    requireActive();
    checkBrowseMode();
    ensureAllRows();
    if (m_view.empty())
        return;
    // 10 on three rows goes to 2, and the scroll events fire even if that row is already current.
    position = std::clamp(position, 0, int(m_view.size()) - 1);
    m_bof = m_eof = false;
    setPosition(position, true);
}

Bookmark DataSet::bookmark() const
{
    // A closed set or a position outside the view gives an invalid bookmark. The key values are
    // kept beside the row id so gotoBookmark can find the record by key.
    if (m_pos < 0)
        ensureAllRows();
    Bookmark b;
    if (!isActive() || m_pos < 0 || std::size_t(m_pos) >= m_view.size())
        return b;
    b.row = m_view[std::size_t(m_pos)];
    b.key = keyValues(m_store.values(b.row));
    b.valid = true;
    return b;
}

bool DataSet::gotoBookmark(const Bookmark &bookmark)
{
    requireActive();
    checkBrowseMode();
    ensureAllRows();
    if (!bookmark.valid)
        return false;
    int found = -1;
    // relocateKey moves m_pos when it finds the key; the old position is put back so setPosition
    // below sees a real move and runs beforeScroll.
    if (!bookmark.key.isEmpty()) {
        const int saved = m_pos;
        if (relocateKey(bookmark.key))
            found = m_pos;
        m_pos = saved;
    } else if (bookmark.row < m_store.rowCount()) {
        const auto it = std::find(m_view.begin(), m_view.end(), bookmark.row);
        if (it != m_view.end())
            found = int(it - m_view.begin());
    }
    if (found < 0)
        return false;
    m_bof = m_eof = false;
    setPosition(found, true);
    return true;
}

bool DataSet::locate(const QString &fields, const QVariant &values, LocateOptions options)
{
    const QStringList names = splitNames(fields);
    QVariantList list;
    // A list is split only when more than one field is named; for one field the whole value, even
    // a list, is the one value sought.
    if (names.size() > 1 && values.metaType().id() == QMetaType::QVariantList)
        list = values.toList();
    else
        list << values;
    return locate(names, list, options);
}

int DataSet::findRow(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    if (fields.isEmpty() || fields.size() != values.size())
        throw DataSetError(QStringLiteral("%1: пошук за полями %2 потребує стільки ж значень")
                               .arg(name(), fields.join(QLatin1Char(';'))));
    // A whole-value search on the single field named by m_fetchByKey skips ensureAllRows: it looks
    // among the rows held and, if none matches, fetches that key's rows and looks again.
    const bool byKey = !m_fetchByKey.isEmpty() && fields.size() == 1 && !options.testFlag(PartialKey)
                       && fields.first().compare(m_fetchByKey, Qt::CaseInsensitive) == 0;
    if (!byKey)
        ensureAllRows();
    std::vector<Probe> probes;
    for (int i = 0; i < fields.size(); ++i) {
        Field &f = fieldByName(fields[i]);
        // The value is converted to the field's type. String and memo probes also keep the text
        // and its case-folded UTF-8, and a non-null text is what picks the text comparisons in
        // rowMatches.
        Probe p{&f, toFieldType(f.type(), values[i]), {}};
        if (f.type() == FieldType::String || f.type() == FieldType::Memo) {
            p.text = p.value.toString();
            p.folded = p.text.toCaseFolded().toUtf8();
        }
        probes.push_back(p);
    }
    const bool partial = options.testFlag(PartialKey);
    const Qt::CaseSensitivity cs = options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int found = scanRows(probes, partial, cs, options);
    // A closed set answers from the rows held only; a partial search never asks the database.
    if (found >= 0 || !isActive())
        return found;
    if (byKey) {
        fetchKeyRows(values.first());
        return scanRows(probes, partial, cs, options);
    }
    // "Not found" among the rows held is an answer only when nobody else has changed the table
    // since they were read.
    if (!partial && fetchMatchingRows(fields, values, cs == Qt::CaseInsensitive))
        return scanRows(probes, partial, cs, options);
    return -1;
}

bool DataSet::rowMatches(RowStore::RowId row, const std::vector<Probe> &probes, bool partial, Qt::CaseSensitivity cs,
                         LocateOptions options)
{
    for (const Probe &p : probes) {
        bool match;
        // Case-insensitive text on a data field uses the store's folded compare, partial too.
        // Case-sensitive whole text needs a non-null cell equal by compareText. Other data fields
        // go to sameValue. A non-data field is evaluated with m_overrideRow set to the candidate
        // row.
        if (p.field->kind() == FieldKind::Data && !p.text.isNull() && cs == Qt::CaseInsensitive) {
            match = m_store.foldedEquals(row, p.field->m_slot, p.folded, partial);
        } else if (p.field->kind() == FieldKind::Data && !p.text.isNull() && !partial) {
            match = !m_store.isNull(row, p.field->m_slot) && m_store.compareText(row, p.field->m_slot, p.text, cs) == 0;
        } else if (p.field->kind() == FieldKind::Data) {
            match = sameValue(p.field->type(), m_store.value(row, p.field->m_slot), p.value, options);
        } else {
            const qint64 saved = m_overrideRow;
            m_overrideRow = row;
            const QVariant v = p.field->value();
            m_overrideRow = saved;
            match = sameValue(p.field->type(), v, p.value, options);
        }
        if (!match)
            return false;
    }
    // The accept callback runs last and sees the candidate through m_overrideRow, which is
    // restored whether the callback returns or throws.
    if (!m_locateAccept)
        return true;
    const qint64 saved = m_overrideRow;
    m_overrideRow = qint64(row);
    try {
        const bool accepted = (*m_locateAccept)(*this);
        m_overrideRow = saved;
        return accepted;
    } catch (...) {
        m_overrideRow = saved;
        throw;
    }
}

int DataSet::scanRows(const std::vector<Probe> &probes, bool partial, Qt::CaseSensitivity cs, LocateOptions options)
{
    // The hash index serves only whole-value searches on data fields over at least
    // kIndexedLocateMinRows rows; otherwise a linear scan returns the first matching view
    // position.
    if (!partial && int(m_view.size()) >= kIndexedLocateMinRows
        && std::all_of(probes.begin(), probes.end(), [](const Probe &p) { return p.field->kind() == FieldKind::Data; }))
        return indexedFind(probes, cs, options);
    for (std::size_t i = 0; i < m_view.size(); ++i)
        if (rowMatches(m_view[i], probes, partial, cs, options))
            return int(i);
    return -1;
}

QByteArray DataSet::locateKeyOf(FieldType type, const QVariant &value, bool folded)
{
    // Equal values of one type give equal keys, and every null shares one fixed key. folded
    // matters only for string and memo; an unknown type gives an empty key.
    if (isNullValue(value))
        return QByteArrayLiteral("\0N");
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        return folded ? value.toString().toCaseFolded().toUtf8() : value.toString().toUtf8();
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QByteArray::number(value.toLongLong());
    case FieldType::Float: {
        const double d = value.toDouble();
        // Negative zero becomes 0.0 so it keys like zero; 17 significant digits keep distinct
        // doubles apart.
        return QByteArray::number(d == 0 ? 0.0 : d, 'g', 17);
    }
    case FieldType::DateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case FieldType::Date:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case FieldType::Boolean:
        return value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case FieldType::Blob:
        return value.toByteArray();
    }
    return {};
}

QByteArray DataSet::locateKey(const LocateIndex &index, RowStore::RowId row) const
{
    QByteArray key;
    for (const int slot : index.fieldSlots) {
        key += locateKeyOf(m_store.columnType(slot), m_store.value(row, slot), index.folded);
        // Keys only pick candidate rows: indexedFind checks each one with rowMatches, so two rows
        // sharing a key cost a check, not a wrong answer.
        key += '\x1f';
    }
    return key;
}

int DataSet::indexedFind(const std::vector<Probe> &probes, Qt::CaseSensitivity cs, LocateOptions options)
{
    const bool folded = cs == Qt::CaseInsensitive;
    // There is one index per case mode and ordered list of slots. Case-insensitive on slots 3 and
    // 5 is named "i,3,5", and slots 5 then 3 build a separate index.
    QString name = folded ? QStringLiteral("i") : QStringLiteral("s");
    for (const Probe &p : probes)
        name += QLatin1Char(',') + QString::number(p.field->m_slot);
    LocateIndex &index = m_locateIndexes[name];
    // The index is rebuilt whenever the view's epoch has moved on; each key lists the store row
    // ids of matching view rows, in view order.
    if (index.epoch != m_viewEpoch) {
        index.fieldSlots.clear();
        for (const Probe &p : probes)
            index.fieldSlots.push_back(p.field->m_slot);
        index.folded = folded;
        index.rows.clear();
        index.rows.reserve(qsizetype(m_view.size()));
        for (const RowStore::RowId row : m_view)
            index.rows[locateKey(index, row)].push_back(row);
        index.epoch = m_viewEpoch;
    }
    QByteArray key;
    for (const Probe &p : probes) {
        // A text probe compares folded (or exact) text; the key is made the same way.
        key += locateKeyOf(p.field->type(), p.value, folded);
        key += '\x1f';
    }
    const auto it = index.rows.constFind(key);
    if (it == index.rows.constEnd())
        return -1;
    // m_rowPos maps a store row id to its view position, with -1 for rows not in the view.
    if (m_rowPosEpoch != m_viewEpoch) {
        m_rowPos.assign(m_store.rowCount(), -1);
        for (std::size_t i = 0; i < m_view.size(); ++i)
            m_rowPos[m_view[i]] = int(i);
        m_rowPosEpoch = m_viewEpoch;
    }
    // A row moved by indexRowReplaced goes to the end of its new list, so list order can stray
    // from view order. The smallest view position that passes rowMatches therefore wins, as in the
    // linear scan.
    int found = -1;
    for (const RowStore::RowId row : *it) {
        const int pos = row < m_rowPos.size() ? m_rowPos[row] : -1;
        if (pos >= 0 && (found < 0 || pos < found) && rowMatches(row, probes, false, cs, options))
            found = pos;
    }
    return found;
}

void DataSet::indexRowAdded(RowStore::RowId row)
{
    // Only indexes built for the current epoch take the row. The row is recorded at the last view
    // position, so this fits only a row just appended at the view's end.
    for (LocateIndex &index : m_locateIndexes)
        if (index.epoch == m_viewEpoch)
            index.rows[locateKey(index, row)].push_back(row);
    if (m_rowPosEpoch == m_viewEpoch) {
        if (m_rowPos.size() <= row)
            m_rowPos.resize(std::size_t(row) + 1, -1);
        m_rowPos[row] = int(m_view.size()) - 1;
    }
}

// The old key is rebuilt from before, indexed by slot. When it differs from the new key, the row
// moves to the new key's list and an emptied list is dropped.
void DataSet::indexRowReplaced(RowStore::RowId row, const QVariantList &before)
{
    for (LocateIndex &index : m_locateIndexes) {
        if (index.epoch != m_viewEpoch)
            continue;
        QByteArray old;
        for (const int slot : index.fieldSlots) {
            old += locateKeyOf(m_store.columnType(slot), before.value(slot), index.folded);
            old += '\x1f';
        }
        const QByteArray now = locateKey(index, row);
        if (old == now)
            continue;
        auto it = index.rows.find(old);
        if (it != index.rows.end()) {
            std::erase(*it, row);
            if (it->empty())
                index.rows.erase(it);
        }
        index.rows[now].push_back(row);
    }
}

bool DataSet::locate(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    requireActive();
    checkBrowseMode();
    const int found = findRow(fields, values, options);
    if (found < 0)
        return false;
    m_bof = m_eof = false;
    setPosition(found, true);
    return true;
}

bool DataSet::locate(const QStringList &fields, const QVariantList &values, LocateOptions options,
                     const std::function<bool(const DataSet &)> &accept)
{
    requireActive();
    checkBrowseMode();
    // rowMatches reaches the caller's callback through m_locateAccept only during this call. The
    // previous callback is put back on success and on throw, so a locate run from inside a
    // callback leaves the outer filter in place.
    const auto *saved = m_locateAccept;
    m_locateAccept = accept ? &accept : nullptr;
    int found;
    try {
        found = findRow(fields, values, options);
    } catch (...) {
        m_locateAccept = saved;
        throw;
    }
    m_locateAccept = saved;
    if (found < 0)
        return false;
    m_bof = m_eof = false;
    setPosition(found, true);
    return true;
}

QVariant DataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultField)
{
    if (!isActive())
        return {};
    const QStringList names = splitNames(keyFields);
    QVariantList list;
    if (names.size() > 1 && keyValues.metaType().id() == QMetaType::QVariantList)
        list = keyValues.toList();
    else
        list << keyValues;
    // Always a case-insensitive whole-value search. The result is read from the found row without
    // setPosition, so no scroll events run; a closed set or a miss gives an invalid QVariant.
    const int found = findRow(names, list, CaseInsensitive);
    if (found < 0)
        return {};
    QVariant result;
    withRecord(found, [&] { result = fieldByName(resultField).value(); });
    return result;
}

}  // namespace ds
