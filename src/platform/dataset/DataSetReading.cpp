// DataSet, its reads from the database: open, close, requery and refresh, the rows of
// fetch-by-key and on-demand sets, and the rows another workstation changed. Together so that
// every way rows come into the store, and what each of them resets, reads in one file.

#include "DataSet.h"

#include <QMetaMethod>
#include <QScopedValueRollback>

#include <algorithm>

#include "dataset/DataSetImpl.h"
#include "dataset/ValueConvert.h"

namespace ds {

using namespace detail;

namespace {

// Reads the rows of `spec` through `read` (into the store) unless the source's columns are no
// longer `known`, those the fields were built for: then nothing is read and false answered.
bool readMoreRows(DataSetBackend &backend, const FetchSpec &spec, const QStringList &known,
                  const std::function<void(const QList<ResultColumn> &)> &read)
{
    const QList<ResultColumn> columns = backend.beginFetch(spec);
    // Every path after beginFetch calls endFetch exactly once: the return on changed columns, the
    // rethrow when `read` throws, and the normal end. The backend's fetch is closed whatever
    // happens.
    try {
        // Columns must match `known` in count and in order, by name. For example, known {ID, NAME}
        // against columns {ID, NAME, NOTE} fails on the count, so nothing is read.
        bool same = known.size() == columns.size();
        for (int i = 0; same && i < columns.size(); ++i)
            same = known.value(i) == columns[i].name;
        if (!same) {
            backend.endFetch();
            return false;
        }
        read(columns);
    } catch (...) {
        backend.endFetch();
        throw;
    }
    backend.endFetch();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// reading rows

void DataSet::fetch()
{
    DataSetBackend &backend = requireBackend();
    FetchSpec spec;
    // A set with a table reads that table, filtered by its master's link values. Otherwise it runs
    // its SQL text with its parameters.
    if (!m_table.isEmpty()) {
        spec.table = m_table;
        spec.order = m_order;
        if (!m_indexName.isEmpty()) {
            // The index's columns are looked up once and cached as a semicolon-joined order. An
            // index on A then B gives "A;B", and later fetches reuse it.
            if (m_indexOrder.isEmpty()) {
                const QStringList columns = backend.indexColumns(m_table, m_indexName);
                if (columns.isEmpty())
                    throw DataSetError(QStringLiteral("%1: індекс \"%2\" таблиці %3 не знайдено").arg(name(), m_indexName, m_table));
                m_indexOrder = columns.join(QLatin1Char(';'));
            }
            spec.order = m_indexOrder;
        }
        // Only data fields of String or Memo type are listed as text columns.
        for (const auto &f : m_fields)
            if (f->kind() == FieldKind::Data && (f->type() == FieldType::String || f->type() == FieldType::Memo))
                spec.textColumns << f->name();
        spec.linkEquals = masterValues();
        if (m_master && !m_linkTargetTable.isEmpty())
            backend.wantInsertedRows(m_table);
        // Only the columns: rows come one key at a time as they are looked up.
        if (!m_fetchByKey.isEmpty() && !m_readingAll)
            spec.linkEquals = {{m_fetchByKey, QVariant()}};
    } else {
        // An SQL text of blanks counts as empty and is refused before anything is read.
        if (m_sql.trimmed().isEmpty())
            throw DataSetError(QStringLiteral("%1: текст запиту порожній").arg(name()));
        spec.sql = m_sql;
        spec.params = m_params;
        if (m_master) {
            // A query follows its master through parameters named after the master's fields.
            const auto values = masterValues();
            // The master values and m_links are walked in parallel: entry i pairs with link i. A
            // value is passed only if the SQL names its parameter with a colon, ignoring case. For
            // example, link parameter ORDER_ID with "where id = :order_id" is passed.
            for (int i = 0; i < values.size(); ++i) {
                const QString param = m_links[i].second;
                if (m_sql.contains(QLatin1Char(':') + param, Qt::CaseInsensitive))
                    spec.params.insert(param, values[i].second);
            }
        }
    }
    // The master values this read went by are kept for later comparison.
    m_lastMasterValues = masterValues();
    m_lastInsertedKey = QVariant();
    // Taken before the read: a change that lands meanwhile is seen the next time.
    m_outsideSeen = backend.outsideChangeOf(baseTable());
    // Per-row markers from rereads belong to rows the store is about to drop.
    m_rowSeen.clear();

    const QList<ResultColumn> columns = backend.beginFetch(spec);
    try {
        // The fields are kept and only the rows replaced if the result's column names are the same
        // ones, in the same order, as the last read and fields exist. Otherwise the fields are
        // rebuilt from the new columns. After close, the cleared names always force a rebuild.
        bool same = m_resultNames.size() == columns.size() && !m_fields.empty();
        for (int i = 0; same && i < columns.size(); ++i)
            same = m_resultColumnsRaw.value(i) == columns[i].name;
        if (!same) {
            buildFields(columns);
            m_resultColumnsRaw.clear();
            for (const ResultColumn &c : columns)
                m_resultColumnsRaw << c.name;
        } else {
            m_store.clear();
        }
        readRows(backend, columns);
    } catch (...) {
        backend.endFetch();
        throw;
    }
    backend.endFetch();
    // Cached calculated values are keyed by row id, and the ids now name new rows.
    m_calcCache.clear();
    // An on-demand set, unless read in full, holds no rows yet, so later reads by key or a full
    // read are still needed.
    m_allRowsRead = m_fetchByKey.isEmpty() || m_readingAll;
    rebuildView();
}

void DataSet::readRows(DataSetBackend &backend, const QList<ResultColumn> &columns)
{
    QVariantList values;
    QVariantList ordered;
    // Identity means result column i lands in store slot i for every column, so rows can be added
    // as they come.
    bool identity = true;
    for (std::size_t i = 0; i < m_resultToStore.size(); ++i)
        identity = identity && m_resultToStore[i] == int(i);
    ordered.resize(m_store.columnCount());
    // A backend that writes rows straight into the store is used only when the mapping is identity
    // and the counts agree. The fetchRow loop below still runs after it.
    if (identity && backend.canWriteRows() && int(columns.size()) == m_store.columnCount()) {
        RowStore::RowWriter writer(m_store);
        while (backend.fetchRowInto(writer)) {
        }
    }
    while (backend.fetchRow(values)) {
        if (identity && values.size() == m_store.columnCount()) {
            m_store.add(values);
            continue;
        }
        // A mapping such as {1, 0, -1} puts column 0 in slot 1, column 1 in slot 0, and drops
        // column 2. `ordered` is reused for every row, and only mapped slots are written.
        for (int c = 0; c < values.size() && c < int(m_resultToStore.size()); ++c)
            if (m_resultToStore[std::size_t(c)] >= 0)
                ordered[m_resultToStore[std::size_t(c)]] = values[c];
        m_store.add(ordered);
    }
}

void DataSet::fetchKeyRows(const QVariant &key)
{
    const Field *keyField = findField(m_fetchByKey);
    // No key field, no table, or a null key (after conversion to the field's type) reads nothing
    // and raises nothing.
    if (!keyField || m_table.isEmpty())
        return;
    const QVariant value = toFieldType(keyField->type(), key);
    if (isNullValue(value))
        return;
    DataSetBackend &backend = requireBackend();
    FetchSpec spec;
    spec.table = m_table;
    spec.linkEquals = {{m_fetchByKey, value}};
    const std::size_t before = m_store.rowCount();
    // The rows must come back in the columns the fields were built for. A changed table is an
    // error here, not a rebuild.
    if (!readMoreRows(backend, spec, m_resultColumnsRaw, [&](const QList<ResultColumn> &columns) { readRows(backend, columns); }))
        throw DataSetError(QStringLiteral("%1: стовпці таблиці %2 змінилися").arg(name(), m_table));
    const bool filtering = m_filtered && (m_filterPredicate || !m_filterExpr.isEmpty());
    // The new rows are appended at the view's end, and only those passing an active filter are
    // shown.
    viewChanged();
    for (std::size_t r = before; r < m_store.rowCount(); ++r) {
        const auto row = RowStore::RowId(r);
        if (!filtering || rowPasses(row))
            m_view.push_back(row);
    }
}

void DataSet::setRowsOnDemand(const QString &keyField)
{
    m_fetchByKey = keyField;
    // An empty key name turns rows on demand off.
    m_rowsOnDemand = !keyField.isEmpty();
}

void DataSet::ensureAllRows() const
{
    // Nothing is read for a closed set, one already read in full, one not on demand, or one in the
    // middle of its full read.
    if (m_allRowsRead || !m_rowsOnDemand || m_readingAll || m_state == State::Inactive)
        return;
    // Reading the rows a set stands for changes what it shows, not what it is.
    const_cast<DataSet *>(this)->readAllRows();
}

void DataSet::readAllRows()
{
    // The key is taken before the fetch replaces the rows. An edit goes by the original values so
    // the cursor returns to the row as read, and an insert has no key.
    QVariantList key;
    if (m_state == State::Edit)
        key = keyValues(m_original);
    else if (m_state == State::Browse)
        key = keyValues(currentValues());
    {
        // The flag is restored even if fetch throws. While it is set, fetch reads every row and
        // marks them all read.
        const QScopedValueRollback<bool> reading(m_readingAll, true);
        fetch();
    }
    // Without a key or a match, the cursor goes to the first row, or -1 when none is left.
    if (!relocateKey(key))
        m_pos = m_view.empty() ? -1 : 0;
    if (m_state == State::Insert)
        m_insertPos = std::clamp(m_insertPos, 0, int(m_view.size()));
    m_bof = m_pos <= 0;
    m_eof = m_view.empty();
}

// ---------------------------------------------------------------------------------------------
// open, close, requery

void DataSet::open()
{
    // Opening an open set does nothing, and beforeOpen does not run.
    if (isActive())
        return;
    runEvent(beforeOpen);
    // Rows are read before the state turns to Browse, so a failed read leaves the set inactive.
    fetch();
    m_state = State::Browse;
    m_modified = false;
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    emitReset();
    if (!controlsDisabled())
        Q_EMIT stateChanged();
    runEvent(afterOpen);
    fireScroll();
}

void DataSet::close()
{
    if (!isActive())
        return;
    // A pending edit is posted if modified and cancelled otherwise, before beforeClose runs.
    checkBrowseMode();
    runEvent(beforeClose);
    m_state = State::Inactive;
    m_store.clear();
    m_rowSeen.clear();
    m_view.clear();
    viewChanged();
    m_calcCache.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    // Clearing the result names makes the next open rebuild its fields from whatever columns it
    // gets.
    m_resultNames.clear();
    m_resultColumnsRaw.clear();
    emitReset();
    if (!controlsDisabled())
        Q_EMIT stateChanged();
    Q_EMIT linkChanged();
    runEvent(afterClose);
}

QVariantList DataSet::keyValues(const QVariantList &values) const
{
    QVariantList key;
    for (const QString &k : m_keyFields) {
        const Field *f = findField(k);
        // Any key field that is missing or not a data field gives an empty key, as does having no
        // key fields. Callers treat an empty key as "cannot locate".
        if (!f || f->kind() != FieldKind::Data)
            return {};
        key << values.value(f->m_slot);
    }
    return key;
}

bool DataSet::relocateKey(const QVariantList &key)
{
    // A key with any null part matches nothing.
    if (key.isEmpty() || std::any_of(key.begin(), key.end(), isNullValue))
        return false;
    QStringList fields = m_keyFields;
    for (std::size_t i = 0; i < m_view.size(); ++i) {
        bool match = true;
        // The view is scanned from the top, and the first row whose every key field equals the key
        // (converted to the field's type) becomes current.
        for (int k = 0; match && k < fields.size(); ++k) {
            const Field &f = fieldByName(fields[k]);
            match = sameValue(f.type(), m_store.value(m_view[i], f.m_slot), toFieldType(f.type(), key[k]), {});
        }
        if (match) {
            m_pos = int(i);
            return true;
        }
    }
    return false;
}

void DataSet::reloadKeepingPosition()
{
    // The old position is the fallback when the record cannot be found by key.
    const int oldPos = m_pos;
    QVariantList key;
    if (m_state == State::Edit)
        key = keyValues(m_original);
    else if (m_state == State::Browse)
        key = keyValues(currentValues());
    fetch();
    // An on-demand set read afresh holds no rows: it reads back the one it stood on.
    if (m_rowsOnDemand && !m_allRowsRead && key.size() == 1 && m_keyFields.size() == 1
        && m_keyFields.first().compare(m_fetchByKey, Qt::CaseInsensitive) == 0 && !isNullValue(key.first()))
        fetchKeyRows(key.first());
    if (!relocateKey(key))
        m_pos = m_view.empty() ? -1 : std::clamp(oldPos, 0, int(m_view.size()) - 1);
    if (m_state == State::Insert)
        m_insertPos = std::clamp(m_insertPos, 0, int(m_view.size()));
    m_eof = m_bof = m_view.empty();
    emitReset();
}

void DataSet::requery()
{
    requireActive();
    // Reloading first ends an edit, by post or cancel, so no buffer is lost to the new rows.
    checkBrowseMode();
    reloadKeepingPosition();
    Q_EMIT linkChanged();
    // Requery differs from refresh only in running afterScroll instead of afterRefresh.
    runEvent(afterScroll);
}

void DataSet::refresh()
{
    requireActive();
    checkBrowseMode();
    reloadKeepingPosition();
    Q_EMIT linkChanged();
    runEvent(afterRefresh);
}

void DataSet::transactionRolledBack()
{
    // Calculated values may rest on rolled-back data even when the set is closed.
    m_calcCache.clear();
    if (!isActive())
        return;
    // A set rolled back during its own post is only marked stale, since its post is still
    // unwinding.
    if (m_posting) {
        m_staleAfterRollback = true;
        return;
    }
    // Runs while an exception unwinds: never throw from here.
    try {
        reloadKeepingPosition();
        Q_EMIT linkChanged();
    } catch (...) {
        // A failed reload leaves the set marked stale instead of throwing.
        m_staleAfterRollback = true;
    }
}

// ---------------------------------------------------------------------------------------------
// rows another workstation changed

bool DataSet::changedElsewhere(bool ask) const
{
    if (!isActive() || !m_backend)
        return false;
    const QString table = baseTable();
    // With `ask` the backend is asked now; without it, only what it already knows is compared.
    // Either counter above m_outsideSeen, the value taken at the last fetch, means a change
    // elsewhere.
    return (ask ? m_backend->outsideChangeOf(table) : m_backend->outsideChangeKnown(table)) > m_outsideSeen;
}

bool DataSet::fetchMatchingRows(const QStringList &fields, const QVariantList &values, bool caseInsensitive)
{
    // This works only on a browsing table set with an outside change pending. Otherwise false, and
    // nothing is read.
    if (m_table.isEmpty() || m_state != State::Browse || m_posting || !changedElsewhere())
        return false;
    FetchSpec spec;
    spec.table = m_table;
    spec.linkEquals = masterValues();
    spec.matchCaseInsensitive = caseInsensitive;
    // `fields` and `values` pair by index. A calculated, lookup or blob field among them refuses
    // the whole request before anything is read.
    for (int i = 0; i < fields.size(); ++i) {
        const Field &f = fieldByName(fields[i]);
        if (f.kind() != FieldKind::Data || f.type() == FieldType::Blob)
            return false;   // only what the table itself holds can be asked for
        spec.matchEquals.append({f.name(), toFieldType(f.type(), values[i])});
    }
    const std::size_t before = m_store.rowCount();
    DataSetBackend &backend = requireBackend();
    // Where the table's columns changed, only a whole re-read can show its rows.
    if (!readMoreRows(backend, spec, m_resultColumnsRaw, [&](const QList<ResultColumn> &columns) { readRows(backend, columns); })
        || m_store.rowCount() == before)
        return false;
    const bool filtering = m_filtered && (m_filterPredicate || !m_filterExpr.isEmpty());
    bool added = false;
    for (std::size_t r = before; r < m_store.rowCount(); ++r) {
        const auto row = RowStore::RowId(r);
        const QVariantList rowValues = m_store.values(row);
        const QVariantList key = keyValues(rowValues);
        // A row held already (changed since it was read) takes the values read now.
        int held = -1;
        // Rows with an incomplete key are never matched against held rows, so they are treated as
        // new.
        if (!key.isEmpty() && std::none_of(key.begin(), key.end(), isNullValue)) {
            for (std::size_t i = 0; i < m_view.size() && held < 0; ++i) {
                bool same = true;
                for (int k = 0; same && k < m_keyFields.size(); ++k) {
                    const Field &f = fieldByName(m_keyFields[k]);
                    same = sameValue(f.type(), m_store.value(m_view[i], f.m_slot), key[k], {});
                }
                if (same)
                    held = int(i);
            }
        }
        if (held >= 0) {
            const RowStore::RowId heldRow = m_view[std::size_t(held)];
            const QVariantList old = m_store.values(heldRow);
            // The held view row takes the new values. The row just read stays in the store but is
            // not added to the view.
            m_store.replace(heldRow, rowValues);
            m_calcCache.remove(heldRow);
            indexRowReplaced(heldRow, old);
            if (!controlsDisabled())
                Q_EMIT rowChanged(held);
        } else if (!filtering || rowPasses(row)) {
            // viewChanged is sent once, before the first row is appended.
            if (!added)
                viewChanged();
            added = true;
            m_view.push_back(row);
        }
    }
    if (added)
        emitReset();
    // True means rows were read, even when every one replaced a held row and none was appended.
    return true;
}

bool DataSet::refreshIfChangedElsewhere()
{
    if (m_state != State::Browse || m_posting || !changedElsewhere())
        return false;
    refresh();
    return true;
}

quint64 DataSet::rowSeen(RowStore::RowId row) const
{
    const auto seen = m_rowSeen.find(row);
    // A row reread after the last fetch counts from its own marker. With m_outsideSeen 5 and a row
    // marker of 8, the answer is 8; a row never reread gives 5.
    return seen == m_rowSeen.end() ? m_outsideSeen : std::max(m_outsideSeen, seen->second);
}

bool DataSet::refreshRecordIfChangedElsewhere()
{
    if (m_state != State::Browse || m_posting || !m_backend || m_pos < 0 || m_pos >= int(m_view.size()))
        return false;
    bool read = false;
    // A row can be reread only from a base table by its key. Otherwise only the backend's
    // knowledge is refreshed, and only if someone listens for link changes.
    if (!baseTable().isEmpty() && !m_keyFields.isEmpty()) {
        // Taken before the read: a change that lands meanwhile is seen the next time.
        const quint64 now = m_backend->outsideChangeOf(baseTable());
        if (now > rowSeen(m_view[std::size_t(m_pos)]))
            read = rereadRow(m_pos, now);
    } else if (isSignalConnected(QMetaMethod::fromSignal(&DataSet::linkChanged))) {
        // The details go by what the backend has learnt: it learns it now.
        m_backend->outsideChangeOf(QString());
    }
    // As after an edit of a link field in place: the details follow the record as read now.
    Q_EMIT linkChanged();
    return read;
}

bool DataSet::rereadRow(int position, quint64 seen)
{
    const RowStore::RowId row = m_view[std::size_t(position)];
    const QVariantList old = m_store.values(row);
    const QVariantList key = keyValues(old);
    // A row with an incomplete key cannot be found again and is left as it is.
    if (key.isEmpty() || std::any_of(key.begin(), key.end(), isNullValue))
        return false;
    QVariantMap where;
    for (int k = 0; k < m_keyFields.size(); ++k)
        where.insert(m_keyFields[k], key[k]);
    const QVariantMap read = requireBackend().readRow(baseTable(), where);
    // The marker is set even if the row is gone or unchanged, so it is not reread until the
    // counter rises again.
    m_rowSeen[row] = seen;
    // A row another workstation deleted stays as read: an edit of it is refused when posted.
    if (read.isEmpty())
        return false;
    // `fresh` starts as a copy of `old`, so any slot storeRead does not write keeps the value
    // already held.
    QVariantList fresh = old;
    storeRead(read, fresh);
    bool same = true;
    // Only data fields are compared. When none differs, nothing is replaced and no signal is sent.
    for (const auto &f : m_fields)
        if (f->kind() == FieldKind::Data && !sameValue(f->type(), fresh.value(f->m_slot), old.value(f->m_slot), {}))
            same = false;
    if (same)
        return false;
    m_store.replace(row, fresh);
    m_calcCache.remove(row);
    indexRowReplaced(row, old);
    if (!controlsDisabled()) {
        Q_EMIT rowChanged(position);
        Q_EMIT recordChanged();
    }
    return true;
}

}  // namespace ds
