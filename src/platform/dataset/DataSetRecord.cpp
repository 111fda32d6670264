// DataSet, the current record: the values its fields read and write (the record buffer while it
// is edited, calculated and generated fields), and the steps into and out of editing it (append,
// insert, edit, cancel). What a post writes to the database is in DataSetPost.cpp; this part
// never writes there.

#include "DataSet.h"

#include <algorithm>

#include "dataset/DataSetImpl.h"
#include "dataset/ValueConvert.h"

namespace ds {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// the record's values

QVariant DataSet::dataValue(int slot) const
{
    if (slot < 0)
        return {};
    // Values are taken in this order: the row a calculation is running for, then the edit buffer,
    // then the current view row.
    if (m_overrideRow >= 0)
        return m_store.value(RowStore::RowId(m_overrideRow), slot);
    if (isEditing())
        return m_buffer.value(slot);
    // An on-demand set no key was looked up in stands, as any open set, on the first row.
    if (m_pos < 0)
        ensureAllRows();
    // With no row, the answer is a null of the column's type, not an invalid value.
    if (m_pos >= 0 && std::size_t(m_pos) < m_view.size())
        return m_store.value(m_view[std::size_t(m_pos)], slot);
    return QVariant(metaTypeOf(m_store.columnType(slot)));
}

QVariant DataSet::oldValueOf(const Field &field) const
{
    // Calculated and lookup fields have no old value apart from their current one.
    if (field.kind() != FieldKind::Data)
        return field.value();
    if (m_state == State::Edit)
        return m_original.value(field.m_slot);
    // A record being inserted has no old values.
    if (m_state == State::Insert)
        return {};
    return dataValue(field.m_slot);
}

void DataSet::computeCalc(QVariantList &target)
{
    // The target starts with one typed null per calculated field. Fields the handler or lookups do
    // not set stay null.
    target.clear();
    for (int idx : m_calcFields)
        target << QVariant(metaTypeOf(m_fields[std::size_t(idx)]->type()));
    if (m_calcFields.empty())
        return;
    // While it runs, calcValue and setFieldValue read and write `target`. The earlier target is
    // restored on every exit, so nested calculations unwind correctly.
    QVariantList *savedTarget = m_calcTarget;
    m_calcTarget = &target;
    try {
        // While editing, the handler runs only with auto-calculation on, unless the values are for
        // a specific row.
        if (onCalcFields && (m_autoCalc || !isEditing() || m_overrideRow >= 0))
            onCalcFields(*this);
        for (int idx : m_calcFields) {
            Field &f = *m_fields[std::size_t(idx)];
            if (f.kind() != FieldKind::Lookup || !f.def().lookupDataSet)
                continue;
            QVariantList keys;
            for (const QString &k : splitNames(f.def().keyFields))
                keys << fieldByName(k).value();
            // A lookup with any null key is skipped and stays null. One key is passed alone, and
            // several are passed as a list.
            if (std::any_of(keys.begin(), keys.end(), isNullValue))
                continue;
            const QVariant v = f.def().lookupDataSet->lookup(
                f.def().lookupKeyFields, keys.size() == 1 ? keys.first() : QVariant(keys), f.def().lookupResultField);
            target[f.m_slot] = toFieldType(f.type(), v);
        }
    } catch (...) {
        m_calcTarget = savedTarget;
        throw;
    }
    m_calcTarget = savedTarget;
}

QVariant DataSet::calcValue(int slot)
{
    if (slot < 0)
        return {};
    // Inside a running calculation, the values being computed are answered.
    if (m_calcTarget)
        return m_calcTarget->value(slot);
    qint64 row = m_overrideRow;
    if (row < 0) {
        if (isEditing()) {
            // The buffer's calculated values are computed once and reused until a field set or a
            // state change marks them invalid.
            if (!m_bufferCalcValid) {
                computeCalc(m_bufferCalc);
                m_bufferCalcValid = true;
            }
            return m_bufferCalc.value(slot);
        }
        if (m_pos < 0)
            ensureAllRows();
        if (m_pos < 0 || std::size_t(m_pos) >= m_view.size())
            return {};
        row = m_view[std::size_t(m_pos)];
    }
    auto it = m_calcCache.find(RowStore::RowId(row));
    if (it == m_calcCache.end()) {
        QVariantList values;
        const qint64 saved = m_overrideRow;
        // The override makes dataValue read this row while its calculated values are computed. It
        // is restored even on exception.
        m_overrideRow = row;
        try {
            computeCalc(values);
        } catch (...) {
            m_overrideRow = saved;
            throw;
        }
        m_overrideRow = saved;
        // Past 4096 cached rows, the whole cache is dropped before the new entry is added.
        if (m_calcCache.size() > 4096)
            m_calcCache.clear();
        it = m_calcCache.insert(RowStore::RowId(row), values);
    }
    return it->value(slot);
}

void DataSet::calculateFields()
{
    if (isEditing()) {
        computeCalc(m_bufferCalc);
        m_bufferCalcValid = true;
    } else if (m_pos >= 0) {
        // The current row's entry is dropped and recomputed with auto-calculation forced on.
        // calcValue(0) is called only to refill the cache.
        m_calcCache.remove(m_view[std::size_t(m_pos)]);
        const bool saved = m_autoCalc;
        m_autoCalc = true;
        calcValue(0);
        m_autoCalc = saved;
    }
}

void DataSet::setFieldValue(Field &field, const QVariant &value)
{
    // Inside a calculation, calculated and lookup fields are written into the target, with strings
    // cut to the field's size. For example, size 5 and "abcdefg" give "abcde".
    if (m_calcTarget && field.kind() != FieldKind::Data) {
        QVariant v = toFieldType(field.type(), value);
        if (field.type() == FieldType::String && field.size() > 0 && v.toString().size() > field.size())
            v = v.toString().left(field.size());
        (*m_calcTarget)[field.m_slot] = v;
        return;
    }
    if (field.kind() != FieldKind::Data)
        throw DataSetError(QStringLiteral("%1: поле \"%2\" обчислюється і не змінюється").arg(name(), field.name()));
    if (!isEditing())
        throw DataSetError(QStringLiteral("%1: набір даних не в режимі редагування").arg(name()));
    if (field.isReadOnly())
        throw DataSetError(QStringLiteral("%1: поле \"%2\" лише для читання").arg(name(), field.name()));
    QVariant v = toFieldType(field.type(), value);
    // Text longer than the field is cut to its size before storing.
    if (field.type() == FieldType::String || field.type() == FieldType::Memo) {
        QString text = v.toString();
        if (field.size() > 0 && text.size() > field.size())
            text.truncate(field.size());
        // An empty text is no value, as the program's fields have always stored it.
        v = text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
    }
    m_buffer[field.m_slot] = v;
    // Every generated field but the one just set is recomputed from the buffer, which already
    // holds the new value.
    for (const auto &[name, formula] : m_generated) {
        const Field &generated = fieldByName(name);
        if (&generated != &field && generated.kind() == FieldKind::Data)
            m_buffer[generated.m_slot] = toFieldType(generated.type(), formula(*this));
    }
    m_modified = true;
    // Calculated values are computed again on the next read.
    m_bufferCalcValid = false;
    if (!controlsDisabled()) {
        Q_EMIT recordChanged();
        Q_EMIT rowChanged(currentViewRow());
        // Details follow a link field edited in place, as they follow a move of the record.
        if (m_linkFieldsOfDetails.contains(field.name(), Qt::CaseInsensitive))
            Q_EMIT linkChanged();
    }
}

void DataSet::adoptStoredValues(const QVariantMap &values)
{
    requireActive();
    // A record being inserted, or no current row, takes nothing.
    if (m_state == State::Insert || m_pos < 0 || std::size_t(m_pos) >= m_view.size())
        return;
    const RowStore::RowId row = m_view[std::size_t(m_pos)];
    const QVariantList before = m_store.values(row);
    QVariantList stored = before;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const Field &f = fieldByName(it.key());
        if (f.kind() != FieldKind::Data)
            continue;
        const QVariant v = toFieldType(f.type(), it.value());
        stored[f.m_slot] = v;
        // While editing, the original and the buffer take the values too. The edit shows them, and
        // the post compares against them.
        if (m_state == State::Edit) {
            m_original[f.m_slot] = v;
            m_buffer[f.m_slot] = v;
        }
    }
    m_store.replace(row, stored);
    m_calcCache.remove(row);
    indexRowReplaced(row, before);
    m_bufferCalcValid = false;
    if (!controlsDisabled()) {
        Q_EMIT recordChanged();
        Q_EMIT rowChanged(m_pos);
    }
}

QVariantList DataSet::currentValues() const
{
    if (isEditing())
        return m_buffer;
    if (m_pos >= 0 && std::size_t(m_pos) < m_view.size())
        return m_store.values(m_view[std::size_t(m_pos)]);
    return {};
}

// ---------------------------------------------------------------------------------------------
// editing

void DataSet::requireWritable() const
{
    requireActive();
    // A set with no base table cannot be written, whatever its flag says.
    if (m_readOnly || baseTable().isEmpty())
        throw DataSetError(QStringLiteral("%1: набір даних лише для читання").arg(name()));
}

void DataSet::setState(State s)
{
    // stateChanged is sent only for a real change, and only when controls are enabled.
    if (m_state == s)
        return;
    m_state = s;
    if (!controlsDisabled())
        Q_EMIT stateChanged();
}

void DataSet::runEvent(const Event &event)
{
    if (event)
        event(*this);
}

void DataSet::checkBrowseMode()
{
    if (!isEditing())
        return;
    // A pending edit that changed nothing is cancelled rather than posted.
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::append()
{
    requireWritable();
    checkBrowseMode();
    // All rows are read first, so the new record's place at the end is after every row.
    ensureAllRows();
    runEvent(beforeInsert);
    // Shared until a field is set: an import appends thousands of records.
    m_buffer = m_store.blankRow();
    m_original = m_buffer;
    m_insertPos = int(m_view.size());
    m_bufferCalcValid = false;
    fillLinkFields();
    setState(State::Insert);
    if (!controlsDisabled())
        Q_EMIT rowInserted(m_insertPos);
    try {
        runEvent(onNewRecord);
    } catch (...) {
        // A failing onNewRecord leaves no half-built record behind.
        cancel();
        throw;
    }
    // Values set by fillLinkFields and onNewRecord do not count as changes, so checkBrowseMode
    // cancels a new record nobody touched.
    m_modified = false;
    m_eof = true;
    runEvent(afterInsert);
    if (!controlsDisabled()) {
        Q_EMIT currentChanged();
        Q_EMIT recordChanged();
    }
    Q_EMIT linkChanged();
    runEvent(afterScroll);
}

void DataSet::insert()
{
    append();
    // A record inserted "here" stands before the current one in the grid until it is posted.
    if (m_pos >= 0 && m_insertPos != m_pos && !controlsDisabled()) {
        Q_EMIT rowRemoved(m_insertPos);
        m_insertPos = m_pos;
        Q_EMIT rowInserted(m_insertPos);
        Q_EMIT currentChanged();
    } else if (m_pos >= 0) {
        m_insertPos = m_pos;
    }
}

void DataSet::edit()
{
    // Edit on a record already being edited or inserted does nothing.
    if (isEditing())
        return;
    requireWritable();
    if (m_pos < 0)
        ensureAllRows();
    // An empty set starts an insert instead.
    if (m_view.empty()) {
        append();
        return;
    }
    // An edit starts from what the database holds: another workstation's change of the record
    // since it was read is shown, not typed over, and the optimistic check of the post compares
    // with it.
    refreshRecordIfChangedElsewhere();
    runEvent(beforeEdit);
    // The buffer and the original are both the stored row, after any reread above.
    m_buffer = m_store.values(m_view[std::size_t(m_pos)]);
    m_original = m_buffer;
    m_modified = false;
    m_bufferCalcValid = false;
    setState(State::Edit);
    runEvent(afterEdit);
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    runEvent(beforeCancel);
    // The state, insert position and modified flag are kept before reset, to choose the signals
    // afterwards.
    const State was = m_state;
    const int insertPos = m_insertPos;
    const bool changed = m_modified;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    m_bufferCalcValid = false;
    m_state = State::Browse;
    m_insertPos = -1;
    m_eof = m_view.empty();
    if (!controlsDisabled()) {
        // A cancelled insert removes its grid row, and a cancelled edit repaints the current one.
        if (was == State::Insert)
            Q_EMIT rowRemoved(insertPos);
        else
            Q_EMIT rowChanged(m_pos);
        Q_EMIT stateChanged();
        Q_EMIT currentChanged();
        Q_EMIT recordChanged();
    }
    // An edit that changed a link field leaves details on the value the cancel takes back.
    if (was == State::Insert || changed)
        Q_EMIT linkChanged();
    runEvent(afterCancel);
}

}  // namespace ds
