// DataSet as a detail of another: the link to its master, following the master's moves, and
// the link fields a new record takes. Apart so that the rules for when a detail need not ask the
// database (a master without a key, a master row just inserted) stand together.

#include "DataSet.h"

#include <algorithm>

#include "dataset/DataSetImpl.h"
#include "dataset/ValueConvert.h"

namespace ds {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// master-detail

void DataSet::setMaster(DataSet *master, const QList<QPair<QString, QString>> &links)
{
    for (const auto &c : m_masterConnections)
        disconnect(c);
    m_masterConnections.clear();
    m_master = master;
    m_links = links;
    m_masterLinkFields.clear();
    m_masterLinkLayout = 0;
    if (master) {
        m_masterConnections << connect(master, &DataSet::linkChanged, this, &DataSet::masterMoved);
        for (const auto &link : links)
            if (!master->m_linkFieldsOfDetails.contains(link.second, Qt::CaseInsensitive))
                master->m_linkFieldsOfDetails << link.second;
    }
}

void DataSet::setMaster(DataSet *master, const QString &fields)
{
    QList<QPair<QString, QString>> links;
    for (const QString &f : splitNames(fields))
        links.append({f, f});
    setMaster(master, links);
}

bool DataSet::masterRowIsNew() const
{
    const DataSet *master = m_master.data();
    if (!master || master->m_identityField.isEmpty() || isNullValue(master->m_lastInsertedKey) || m_links.isEmpty()
        || !m_backend || !master->m_backend || master->m_backend->storage() != m_backend->storage())
        return false;
    for (const auto &link : m_links)
        if (link.second.compare(master->m_identityField, Qt::CaseInsensitive) != 0)
            return false;
    const Field *key = master->findField(master->m_identityField);
    if (!key || !(master->isEditing() || master->recordCount() > 0) || !sameValue(key->type(), key->value(), master->m_lastInsertedKey, {}))
        return false;
    return m_backend->lastWriteTo(m_table) < master->m_lastInsertSerial;
}

void DataSet::setLinkTarget(const QString &table, const QString &keyColumn)
{
    m_linkTargetTable = stripOwner(table);
    m_linkTargetKey = keyColumn;
}

bool DataSet::linkTargetIsNew(const QList<QPair<QString, QVariant>> &values) const
{
    if (m_linkTargetTable.isEmpty() || values.size() != 1 || !m_backend || isNullValue(values[0].second))
        return false;
    // A row of this table can name the target only once the target exists: inserted by this
    // transaction after this table's last write, it has none.
    const quint64 inserted = m_backend->insertedAt(m_linkTargetTable, m_linkTargetKey, values[0].second);
    return inserted > 0 && m_backend->lastWriteTo(m_table) < inserted;
}

bool DataSet::keptRowOfNewLinkTarget(const QList<QPair<QString, QVariant>> &values, QVariantList &row,
                                     bool &namesIt) const
{
    if (m_linkTargetTable.isEmpty() || values.size() != 1 || !m_backend || isNullValue(values[0].second))
        return false;
    const quint64 inserted = m_backend->insertedAt(m_linkTargetTable, m_linkTargetKey, values[0].second);
    if (inserted == 0)
        return false;
    // Written since the target's insert: its rows are those writes, and where the one write was
    // an insert a data set kept, they are that row or none (an import adds a firm, then its
    // staff row, then the invoice this set follows).
    QStringList columns;
    QVariantList kept;
    if (!m_backend->onlyInsertSince(m_table, inserted, columns, kept))
        return false;
    row = m_store.blankRow();
    for (const auto &f : m_fields) {
        if (f->kind() != FieldKind::Data)
            continue;
        qsizetype at = 0;
        while (at < columns.size() && columns[at].compare(f->name(), Qt::CaseInsensitive) != 0)
            ++at;
        if (at == columns.size()) {
            if (m_resultColumnsRaw.contains(f->name(), Qt::CaseInsensitive))
                return false;
            continue;
        }
        const QVariant &value = kept[at];
        // Only values the database gives back exactly as the inserting set holds them: a
        // number or moment it rounds to its column would differ from what a read shows.
        if (!isNullValue(value)
            && (f->type() == FieldType::Float || f->type() == FieldType::DateTime || f->type() == FieldType::Blob))
            return false;
        row[f->m_slot] = toFieldType(f->type(), value);
    }
    const Field *link = findField(m_links[0].first);
    if (!link || link->kind() != FieldKind::Data)
        return false;
    namesIt = sameValue(link->type(), row[link->m_slot], toFieldType(link->type(), values[0].second), {});
    return true;
}

void DataSet::masterMoved()
{
    if (!isActive())
        return;
    const auto values = masterValues();
    bool same = values.size() == m_lastMasterValues.size();
    for (int i = 0; same && i < values.size(); ++i) {
        const QVariant &a = values[i].second;
        const QVariant &b = m_lastMasterValues[i].second;
        same = (isNullValue(a) && isNullValue(b)) || (!isNullValue(a) && !isNullValue(b) && a == b);
    }
    if (same) {
        readAgainIfChangedElsewhere(values);
        return;
    }
    checkBrowseMode();
    // A table detail of a master without a key, or of a master row just given its key, has no
    // rows: nothing to ask the database (an import adds thousands of such masters).
    const bool tableDetail = !m_table.isEmpty() && m_fetchByKey.isEmpty() && !m_resultColumnsRaw.isEmpty();
    const bool noRows = tableDetail
                        && (std::any_of(values.begin(), values.end(), [](const auto &v) { return isNullValue(v.second); })
                            || masterRowIsNew() || linkTargetIsNew(values));
    QVariantList kept;
    bool keptNamesIt = false;
    const bool onlyKept = tableDetail && !noRows && keptRowOfNewLinkTarget(values, kept, keptNamesIt);
    if (noRows || onlyKept) {
        m_store.clear();
        m_rowSeen.clear();
        m_calcCache.clear();
        if (onlyKept && keptNamesIt)
            m_store.add(kept);
        m_lastMasterValues = values;
        m_allRowsRead = true;
        rebuildView();
    } else {
        fetch();
    }
    m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    emitReset();
    fireScroll();
}

// The rows were read for these link values and still are the right ones, unless another
// workstation has added, changed or deleted some since: a parcel added to the invoice being
// opened, a person to the firm that an invoice read again now names. What told this set (a
// record read again, a refresh, a post) has just asked the connection what changed, so the
// connection's word is taken without asking again; a set on a connection of its own asks it.
void DataSet::readAgainIfChangedElsewhere(const QList<QPair<QString, QVariant>> &values)
{
    if (m_posting)
        return;
    const bool shared = m_master && m_master->m_backend && m_backend && m_master->m_backend->storage() == m_backend->storage();
    // No rows to read: see masterMoved.
    const bool tableDetail = !m_table.isEmpty() && m_fetchByKey.isEmpty() && !m_resultColumnsRaw.isEmpty();
    if (m_state == State::Browse && changedElsewhere(!shared)
        && !(tableDetail
             && (std::any_of(values.begin(), values.end(), [](const auto &v) { return isNullValue(v.second); })
                 || masterRowIsNew() || linkTargetIsNew(values)))) {
        reloadKeepingPosition();
        // Its own details follow the rows read now.
        fireScroll();
        return;
    }
    // Rows under these may have changed though these did not (a tax invoice's payment orders
    // stayed, another workstation linked one of them to an invoice): its details look too.
    Q_EMIT linkChanged();
}

QList<QPair<QString, QVariant>> DataSet::masterValues() const
{
    QList<QPair<QString, QVariant>> out;
    if (!m_master)
        return out;
    const bool onRow = m_master->isActive() && (m_master->recordCount() > 0 || m_master->isEditing());
    // Asked whenever the master moves (an import moves it several times a record): the fields
    // are found by name only when the master's field list has changed.
    if (onRow && (m_masterLinkLayout != m_master->m_fieldLayout || m_masterLinkFields.size() != std::size_t(m_links.size()))) {
        m_masterLinkFields.clear();
        for (const auto &link : m_links)
            m_masterLinkFields.push_back(&m_master->fieldByName(link.second));
        m_masterLinkLayout = m_master->m_fieldLayout;
    }
    out.reserve(m_links.size());
    for (qsizetype i = 0; i < m_links.size(); ++i)
        out.append({m_links[i].first, onRow ? m_masterLinkFields[std::size_t(i)]->value() : QVariant()});
    return out;
}

void DataSet::fillLinkFields()
{
    for (const auto &[detailField, value] : masterValues()) {
        Field *f = findField(detailField);
        if (f && f->kind() == FieldKind::Data)
            m_buffer[f->m_slot] = toFieldType(f->type(), value);
    }
}

}  // namespace ds
