// DataSet as windows see it: the filtered view over the held rows, the signals that tell
// windows of changes, and the rows as a grid counts them (the record being inserted among them).
// Apart because a grid asks from a paint, where nothing may throw.

#include "DataSet.h"

namespace ds {

// ---------------------------------------------------------------------------------------------
// filters

void DataSet::setFilterText(const QString &text)
{
    // The text is parsed before anything is assigned, so the stored text and expression are only
    // set together once parse has returned.
    FilterExpression expr = FilterExpression::parse(text);
    m_filterText = text;
    m_filterExpr = std::move(expr);
    // With filtering off or the set closed, the new text is only stored; it takes effect on the
    // next reload, for example after setFiltered(true).
    if (m_filtered && isActive()) {
        checkBrowseMode();
        reloadView();
    }
}

void DataSet::setFilterPredicate(std::function<bool(const DataSet &)> predicate)
{
    m_filterPredicate = std::move(predicate);
    if (m_filtered && isActive()) {
        checkBrowseMode();
        reloadView();
    }
}

void DataSet::setFiltered(bool on)
{
    // Setting the same value again returns early: no rebuild and no signals.
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (isActive()) {
        checkBrowseMode();
        reloadView();
    }
}

void DataSet::reloadView()
{
    // The current record's key is taken before the rebuild. relocateKey returns to that record if
    // it is still in the view; otherwise the cursor goes to the first row, or to -1 when the view
    // is empty.
    const QVariantList key = keyValues(currentValues());
    rebuildView();
    if (!relocateKey(key))
        m_pos = m_view.empty() ? -1 : 0;
    // After a reload bof is always set, and eof is set only when no row passed.
    m_bof = true;
    m_eof = m_view.empty();
    emitReset();
    fireScroll();
}

void DataSet::rebuildView()
{
    viewChanged();
    m_view.clear();
    const std::size_t n = m_store.rowCount();
    m_view.reserve(n);
    // Without a predicate or an expression every held row is listed in store order. For example,
    // with 5 held rows where only rows 1 and 3 pass, m_view becomes {1, 3}.
    const bool filtering = m_filtered && (m_filterPredicate || !m_filterExpr.isEmpty());
    for (std::size_t r = 0; r < n; ++r) {
        const auto row = RowStore::RowId(r);
        if (!filtering || rowPasses(row))
            m_view.push_back(row);
    }
}

bool DataSet::rowPasses(RowStore::RowId row)
{
    // m_overrideRow points field reads at the candidate row, so the predicate and fieldByName see
    // that row. The previous value is restored on the normal path and before an exception is
    // rethrown.
    const qint64 saved = m_overrideRow;
    m_overrideRow = row;
    bool pass = true;
    try {
        if (m_filterPredicate)
            pass = m_filterPredicate(*this);
        // The expression is checked only if the predicate passed: a row must pass both.
        if (pass && !m_filterExpr.isEmpty())
            pass = m_filterExpr.evaluate([this](const QString &f) { return fieldByName(f).value(); });
    } catch (...) {
        m_overrideRow = saved;
        throw;
    }
    m_overrideRow = saved;
    return pass;
}

// ---------------------------------------------------------------------------------------------
// controls and grid access

void DataSet::emitReset()
{
    // While controls are disabled no signals go out; enableControls sends the full set once the
    // count returns to zero.
    if (controlsDisabled())
        return;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}

void DataSet::disableControls()
{
    // A counter rather than a flag, so nested disable/enable pairs work and only the outermost
    // enable emits.
    ++m_controlsDisabled;
}

void DataSet::enableControls()
{
    // An enable without a matching disable is ignored, so the count never goes below zero.
    if (m_controlsDisabled == 0)
        return;
    if (--m_controlsDisabled == 0) {
        Q_EMIT rowsReset();
        Q_EMIT stateChanged();
        Q_EMIT currentChanged();
        Q_EMIT recordChanged();
    }
}

// A grid or list asks from a paint or a reset, where a failed read must not escape: it then shows
// what is held, and the next question reads again.
static void readForView(const DataSet &set, const std::function<void()> &read)
{
    try {
        read();
    } catch (const std::exception &e) {
        qWarning("%s: rows not read: %s", qPrintable(set.name()), e.what());
    } catch (...) {
        qWarning("%s: rows not read", qPrintable(set.name()));
    }
}

int DataSet::viewRowCount() const
{
    readForView(*this, [this] { ensureAllRows(); });
    // The record being inserted adds one row to the count; 3 view rows in Insert state give 4.
    return int(m_view.size()) + (m_state == State::Insert ? 1 : 0);
}

int DataSet::currentViewRow() const
{
    readForView(*this, [this] { ensureAllRows(); });
    return m_state == State::Insert ? m_insertPos : m_pos;
}

bool DataSet::isInsertRow(int viewRow) const
{
    return m_state == State::Insert && viewRow == m_insertPos;
}

void DataSet::withRecord(int viewRow, const std::function<void()> &fn)
{
    // The record being inserted, or the current row while it is being edited, is read with the
    // override cleared to -1, so fields show the record being edited rather than a held row.
    if (isInsertRow(viewRow) || (m_state == State::Edit && viewRow == m_pos)) {
        const qint64 saved = m_overrideRow;
        m_overrideRow = -1;
        try {
            fn();
        } catch (...) {
            m_overrideRow = saved;
            throw;
        }
        m_overrideRow = saved;
        return;
    }
    int index = viewRow;
    // Grid rows after the insert row are shifted by one. With m_insertPos 2, grid row 4 reads
    // m_view[3].
    if (m_state == State::Insert && viewRow > m_insertPos)
        --index;
    // For a row out of range fn is not called, so viewValue and viewDisplayText return an empty
    // value.
    if (index < 0 || std::size_t(index) >= m_view.size())
        return;
    const qint64 saved = m_overrideRow;
    m_overrideRow = m_view[std::size_t(index)];
    try {
        fn();
    } catch (...) {
        m_overrideRow = saved;
        throw;
    }
    m_overrideRow = saved;
}

Bookmark DataSet::viewBookmark(int viewRow) const
{
    Bookmark b;
    // An inactive set and the record being inserted both give an invalid bookmark.
    if (!isActive() || isInsertRow(viewRow))
        return b;
    int index = viewRow;
    if (m_state == State::Insert && viewRow > m_insertPos)
        --index;
    if (index < 0 || std::size_t(index) >= m_view.size())
        return b;
    b.row = m_view[std::size_t(index)];
    // The bookmark carries both the row id and the key values of that row.
    b.key = keyValues(m_store.values(b.row));
    b.valid = true;
    return b;
}

QVariant DataSet::viewValue(int viewRow, int fieldIndex)
{
    QVariant v;
    withRecord(viewRow, [&] { v = field(fieldIndex).value(); });
    return v;
}

QString DataSet::viewDisplayText(int viewRow, int fieldIndex)
{
    QString text;
    withRecord(viewRow, [&] { text = field(fieldIndex).displayText(); });
    return text;
}

}  // namespace ds
