// DataSet, its writes: post (with the check that no other workstation changed the columns the
// user changed since they were read), delete, and the words a refusal is told in. One place for
// the transaction, the rollback and putting the record back as typed, which post and delete share.

#include "DataSet.h"

#include <algorithm>
#include <utility>

#include "dataset/DataSetImpl.h"
#include "dataset/FieldRefusal.h"
#include "dataset/ValueConvert.h"
#include "db/DbError.h"

namespace ds {

using namespace detail;

void DataSet::rethrowExplained() const
{
    try {
        throw;
    } catch (const db::DbError &e) {
        if (e.isExplained() || e.violation().kind == db::Violation::None || e.violation().kind == db::Violation::RowLocked)
            throw;
        // The catalog refused to delete a row in use and said what uses it, as the program's
        // own check says it.
        if (e.violation().kind == db::Violation::InUse && !e.violation().reason.isEmpty())
            throw DataSetError(e.violation().reason);
        QStringList labels;
        for (const QString &column : e.violation().columns) {
            const Field *f = findField(column);
            labels << QLatin1Char('"') + (f ? f->displayLabel() : column) + QLatin1Char('"');
        }
        const QString fields = labels.join(QStringLiteral(", "));
        QString text;
        switch (e.violation().kind) {
        case db::Violation::Unique:
            text = labels.size() > 1
                       ? QStringLiteral("Запис з такими значеннями полів %1 вже є. Змініть одне з них і збережіть знову.").arg(fields)
                   : labels.size() == 1
                       ? QStringLiteral("Запис з таким значенням поля %1 вже є. Вкажіть інше значення і збережіть знову.").arg(fields)
                       : QStringLiteral("Такий запис вже є. Змініть його значення і збережіть знову.");
            break;
        case db::Violation::NotNull:
            text = labels.isEmpty() ? QStringLiteral("Не заповнено обов'язкове поле. Заповніть його і збережіть знову.")
                                    : QStringLiteral("Поле %1 повинно мати значення. Заповніть його і збережіть знову.").arg(fields);
            break;
        case db::Violation::ForeignKey:
            text = QStringLiteral("Запис посилається на дані, яких немає, або його використовують інші записи.");
            break;
        case db::Violation::Check:
            text = QStringLiteral("Значення не відповідає правилам бази даних. Перевірте введене і збережіть знову.");
            break;
        case db::Violation::InUse:
            text = QStringLiteral("Запис не можна видалити: його використовують інші записи.");
            break;
        case db::Violation::None:
        case db::Violation::RowLocked:
            break;
        }
        throw e.explained(text);
    }
}

void DataSet::checkRequired()
{
    QStringList missing;
    for (const auto &f : m_fields) {
        if (f->kind() != FieldKind::Data || !f->isRequired())
            continue;
        if (f->m_declared && !m_identityField.isEmpty() && f->name().compare(m_identityField, Qt::CaseInsensitive) == 0)
            continue;
        if (isNullValue(m_buffer.value(f->m_slot)))
            missing << f->name();
    }
    if (!missing.isEmpty())
        throw FieldRefusal(QStringLiteral("Поле \"%1\" повинно мати значення. Заповніть його і збережіть знову.")
                               .arg(fieldByName(missing.first()).displayLabel()),
                           this, missing.first());
}

QStringList DataSet::writableColumns()
{
    if (!m_tableColumnsKnown) {
        m_tableColumns = requireBackend().tableColumns(baseTable());
        m_tableColumnsKnown = true;
        m_writableKnown = false;
    }
    return m_tableColumns;
}

const std::vector<DataSet::WritableColumn> &DataSet::writableFields()
{
    const QStringList columns = writableColumns();
    if (!m_writableKnown) {
        // Found once, not by name for every column of every post.
        m_writable.clear();
        for (const QString &column : columns) {
            const Field *f = findField(column);
            if (!f || f->kind() != FieldKind::Data)
                continue;
            const bool identity =
                !m_identityField.isEmpty() && column.compare(m_identityField, Qt::CaseInsensitive) == 0;
            m_writable.push_back({column, f, identity});
        }
        m_writableKnown = true;
    }
    return m_writable;
}

// Field values keyed by the base table's spelling of their columns; only columns of that table.
QVariantMap DataSet::whereForRow(const QVariantList &values) const
{
    QVariantMap where;
    const QStringList keys = m_keyFields;
    for (const QString &column : m_tableColumns) {
        const Field *f = findField(column);
        if (!f || f->kind() != FieldKind::Data || f->type() == FieldType::Blob)
            continue;
        if (!keys.isEmpty() && !keys.contains(f->name(), Qt::CaseInsensitive))
            continue;
        where.insert(column, values.value(f->m_slot));
    }
    return where;
}

void DataSet::post()
{
    requireActive();
    if (!isEditing())
        throw DataSetError(QStringLiteral("%1: набір даних не в режимі редагування").arg(name()));
    DataSetBackend &backend = requireBackend();
    const State stateBefore = m_state;
    const QVariantList typed = m_buffer;
    const bool modifiedBefore = m_modified;
    const int posBefore = m_pos;
    const int insertPosBefore = m_insertPos;
    const std::size_t storeRowsBefore = m_store.rowCount();
    RowStore::RowId editedRow = 0;
    QVariantList editedOldValues;
    bool storeChanged = false;
    quint64 epochAfterStore = 0;
    quint64 mergedAt = 0;   // the record was read again after a merge, at this count

    // Posting starts once the transaction is open: a BEGIN refused on a locked catalog must not
    // leave the set believing it posts, or a later rollback would skip its re-read.
    backend.begin();
    m_posting = true;
    m_staleAfterRollback = false;
    try {
        // The columns changed before the post's own events ran: only these are checked against
        // other workstations' changes (see below), not the stamps and sums the events write.
        QStringList changedBefore;
        if (stateBefore == State::Edit && !baseTable().isEmpty())
            for (const WritableColumn &column : writableFields())
                if (!sameValue(column.field->type(), m_buffer.value(column.field->m_slot),
                               m_original.value(column.field->m_slot), {}))
                    changedBefore << column.name;
        runEvent(beforePost);
        checkRequired();
        const QString table = baseTable();
        if (table.isEmpty())
            throw DataSetError(QStringLiteral("%1: набір даних не можна змінювати (немає таблиці)").arg(name()));
        const std::vector<WritableColumn> &columns = writableFields();
        backend.enlist(this);

        // Taken out of the buffer rather than copied: the key and what the database fills in are
        // written into it below, and a copy cost every cell of the record on every post. The
        // buffer gets it back once the row is stored (a failed post puts back the typed values).
        QVariantList stored = std::exchange(m_buffer, QVariantList());
        // Whether the post shows what the database holds afterwards (see the read-back below).
        const bool readsBack = m_refreshAfterPost && !m_keyFields.isEmpty();
        bool readBackDone = false;
        bool keepInsert = false;
        std::pair<quint64, quint64> insertWrites;   // the table's last write before, the insert's
        if (stateBefore == State::Insert) {
            if (!m_maxPlusOneField.isEmpty()) {
                Field &f = fieldByName(m_maxPlusOneField);
                if (isNullValue(stored.value(f.m_slot))) {
                    const qlonglong next = backend.nextNumber(table, m_maxPlusOneField);
                    stored[f.m_slot] = toFieldType(f.type(), next);
                }
            }
            // What the database fills in itself comes back with the insert where the engine can
            // return it; not where triggers may change the row after.
            const QStringList insertReadBack =
                readsBack ? serverFilledReadBack(backend, table, stored, true) : QStringList();
            const bool returnsReadBack = readsBack && !m_serverFilled.anything;
            QStringList names;
            QVariantList values;
            names.reserve(qsizetype(columns.size()));
            values.reserve(qsizetype(columns.size()));
            QString identityColumn;
            for (const WritableColumn &column : columns) {
                if (column.identity) {
                    identityColumn = column.name;
                    continue;
                }
                const QVariant v = stored.value(column.field->m_slot);
                if (!isNullValue(v)) {
                    names.append(column.name);
                    values.append(v);
                }
            }
            keepInsert = backend.wantsInsertedRows(table);
            const quint64 writeBefore = keepInsert ? backend.lastWriteTo(table) : 0;
            const DataSetBackend::Inserted inserted =
                backend.insertReadingBack(table, names, values, identityColumn,
                                          returnsReadBack ? insertReadBack : QStringList());
            insertWrites = {writeBefore, backend.writeSerial()};
            if (!identityColumn.isEmpty()) {
                const Field &f = fieldByName(identityColumn);
                stored[f.m_slot] = toFieldType(f.type(), inserted.key);
                m_lastInsertedKey = stored[f.m_slot];
                m_lastInsertSerial = backend.writeSerial();
            }
            if (returnsReadBack && inserted.readBackDone) {
                readBackDone = true;
                storeRead(inserted.readBack, stored);
            }
        } else {
            QVariantMap changed;
            for (const WritableColumn &column : columns) {
                const Field *f = column.field;
                const QVariant now = stored.value(f->m_slot);
                const QVariant was = m_original.value(f->m_slot);
                if (!sameValue(f->type(), now, was, {}))
                    changed.insert(column.name, now);
            }
            if (!changed.isEmpty()) {
                // Each column the user changed must still hold the value read: a value another
                // workstation stored since then is not overwritten; its changes to other columns
                // are kept. What the post's events wrote (the time of the change, sums worked
                // out again) is written without that check: two edits of one record would
                // otherwise always collide on it.
                QVariantMap where = whereForRow(m_original);
                for (const QString &column : std::as_const(changedBefore)) {
                    const Field &f = fieldByName(column);
                    if (changed.contains(column) && f.type() != FieldType::Blob)
                        where.insert(column, m_original.value(f.m_slot));
                }
                if (backend.updateRows(table, where, changed) == 0) {
                    m_buffer = std::move(stored);   // the message names the record from it
                    throw DataSetConflict(conflictText(),
                                          QStringLiteral("Перечитати запис? Ваші зміни в ньому буде втрачено."), this);
                }
            }
        }

        // Show what the database holds now: what it computed itself (generated columns, defaults
        // of columns the insert left out), or the whole row where triggers may change it. What
        // this post wrote is already in the row as written.
        QStringList readBack;
        bool wholeRow = false;
        // The update kept another workstation's changes of the record's other columns since it
        // was read: the record shows the row as merged, not only this post's values.
        if (stateBefore == State::Edit && !m_keyFields.isEmpty() && posBefore >= 0 && posBefore < int(m_view.size())) {
            const quint64 now = backend.outsideChangeOf(table);
            if (now > rowSeen(m_view[std::size_t(posBefore)])) {
                wholeRow = true;
                mergedAt = now;
            }
        }
        if (readsBack && !readBackDone) {
            readBack = serverFilledReadBack(backend, table, stored, stateBefore == State::Insert);
            wholeRow = wholeRow || m_serverFilled.anything;
        }
        if (wholeRow || !readBack.isEmpty()) {
            const QVariantList key = keyValues(stored);
            if (!key.isEmpty() && std::none_of(key.begin(), key.end(), isNullValue)) {
                QVariantMap where;
                for (int k = 0; k < m_keyFields.size(); ++k)
                    where.insert(m_keyFields[k], key[k]);
                storeRead(wholeRow ? backend.readRow(table, where) : backend.readColumns(table, readBack, where),
                          stored);
            }
        }

        // Back in the buffer before the row is stored: a grid told of the new row while the
        // record is still being posted reads it from there.
        m_buffer = std::move(stored);
        // A detail following the row this one names needs no statement for it (see
        // DataSet::keptRowOfNewLinkTarget). Only a row as stored: what the database filled in
        // read back, and no trigger that could change it or write other rows.
        if (keepInsert && readsBack && !m_serverFilled.anything) {
            QStringList keptColumns;
            QVariantList keptValues;
            for (const auto &f : m_fields)
                if (f->kind() == FieldKind::Data) {
                    keptColumns << f->name();
                    keptValues << m_buffer.value(f->m_slot);
                }
            backend.keepInsertedRow(table, insertWrites.first, insertWrites.second, keptColumns, keptValues);
        }
        if (stateBefore == State::Insert) {
            const RowStore::RowId row = m_store.add(m_buffer);
            const bool atEnd = m_insertPos >= int(m_view.size());
            m_view.insert(m_view.begin() + m_insertPos, row);
            m_pos = m_insertPos;
            if (atEnd)
                indexRowAdded(row);
            else
                viewChanged();
            epochAfterStore = m_viewEpoch;
        } else {
            editedRow = m_view[std::size_t(m_pos)];
            editedOldValues = m_store.values(editedRow);
            m_store.replace(editedRow, m_buffer);
            m_calcCache.remove(editedRow);
            indexRowReplaced(editedRow, editedOldValues);
            epochAfterStore = m_viewEpoch;
        }
        storeChanged = true;
        m_state = State::Browse;
        m_modified = false;
        m_bufferCalcValid = false;
        runEvent(afterPost);
        backend.commit();
        if (mergedAt > 0 && m_viewEpoch == epochAfterStore)
            m_rowSeen[editedRow] = mergedAt;
    } catch (...) {
        // What a participant told of the rollback reads finds the record as typed.
        m_buffer = typed;
        try {
            backend.rollback();
        } catch (...) {
        }
        // The record goes back to where it was: edit or insert state, the values as typed.
        if (storeChanged) {
            // Only the one row this post added or replaced differs from before.
            // (An event that re-read the set meanwhile left nothing of this post to take back.)
            if (m_viewEpoch == epochAfterStore) {
                if (stateBefore == State::Insert)
                    m_view.erase(m_view.begin() + insertPosBefore);
                else
                    m_store.replace(editedRow, editedOldValues);
            }
            viewChanged();
        }
        m_pos = posBefore;
        m_insertPos = insertPosBefore;
        m_state = stateBefore;
        m_modified = modifiedBefore;
        m_bufferCalcValid = false;
        m_posting = false;
        if (m_staleAfterRollback) {
            m_staleAfterRollback = false;
            try {
                reloadKeepingPosition();
            } catch (...) {
            }
        }
        Q_UNUSED(storeRowsBefore);
        rethrowExplained();
    }
    m_posting = false;
    m_calcCache.clear();
    if (!controlsDisabled()) {
        Q_EMIT stateChanged();
        if (stateBefore == State::Insert)
            Q_EMIT rowChanged(m_pos);
        else
            Q_EMIT rowChanged(m_pos);
        Q_EMIT recordChanged();
    }
    Q_EMIT linkChanged();
}

QStringList DataSet::serverFilledReadBack(DataSetBackend &backend, const QString &table, const QVariantList &stored,
                                          bool inserting)
{
    if (!m_serverFilledKnown) {
        m_serverFilled = backend.serverFilled(table);
        m_serverFilledKnown = true;
    }
    QStringList readBack = m_serverFilled.generated;
    if (inserting) {
        for (const QString &column : std::as_const(m_serverFilled.defaulted)) {
            const Field *f = findField(column);
            if (!f || f->kind() != FieldKind::Data || isNullValue(stored.value(f->m_slot)))
                readBack << column;
        }
    }
    return readBack;
}

void DataSet::storeRead(const QVariantMap &row, QVariantList &stored) const
{
    for (auto it = row.begin(); it != row.end(); ++it) {
        const Field *f = findField(it.key());
        if (f && f->kind() == FieldKind::Data)
            stored[f->m_slot] = toFieldType(f->type(), it.value());
    }
}

QString DataSet::conflictText() const
{
    QString name;
    if (recordName) {
        try {
            name = recordName(*this).simplified();
        } catch (...) {
            name.clear();
        }
    }
    const QString record = name.isEmpty() ? QStringLiteral("цей запис") : QStringLiteral("запис «%1»").arg(name);
    return QStringLiteral("Інший користувач змінив або видалив %1 після того, як ви його прочитали; "
                          "ваші зміни не збережено, щоб не затерти його змін.")
        .arg(record);
}

void DataSet::rereadRecord()
{
    requireActive();
    const bool wasEditing = m_state == State::Edit;
    cancel();
    refresh();
    if (wasEditing && !isEmpty() && !isReadOnly())
        edit();
}

void DataSet::remove()
{
    requireWritable();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_pos < 0)
        ensureAllRows();
    if (m_view.empty())
        throw DataSetError(QStringLiteral("%1: набір даних порожній").arg(name()));
    DataSetBackend &backend = requireBackend();
    const int pos = m_pos;
    const RowStore::RowId row = m_view[std::size_t(pos)];
    bool removedFromView = false;

    backend.begin();
    try {
        runEvent(beforeDelete);
        const QString table = baseTable();
        if (table.isEmpty())
            throw DataSetError(QStringLiteral("%1: набір даних не можна змінювати (немає таблиці)").arg(name()));
        writableColumns();
        backend.enlist(this);
        // The before-delete event may have moved this data set (cascades): delete the row it was on.
        const auto it = std::find(m_view.begin(), m_view.end(), row);
        if (it == m_view.end())
            throw DataSetError(QStringLiteral("%1: запис для видалення зник").arg(name()));
        const int affected = backend.deleteRows(table, whereForRow(m_store.values(row)));
        if (affected == 0)
            throw DataSetError(QStringLiteral("%1: запис не знайдено — його змінив або видалив інший користувач").arg(name()));
        const int at = int(it - m_view.begin());
        m_view.erase(it);
        viewChanged();
        removedFromView = true;
        m_pos = m_view.empty() ? -1 : std::min(at, int(m_view.size()) - 1);
        m_calcCache.remove(row);
        runEvent(afterDelete);
        backend.commit();
    } catch (...) {
        try {
            backend.rollback();
        } catch (...) {
        }
        if (removedFromView) {
            viewChanged();
            const auto again = std::find(m_view.begin(), m_view.end(), row);
            if (again == m_view.end())
                m_view.insert(m_view.begin() + std::min<std::size_t>(std::size_t(pos), m_view.size()), row);
            m_pos = pos;
        }
        rethrowExplained();
    }
    m_eof = m_view.empty();
    m_bof = m_view.empty();
    if (!controlsDisabled())
        Q_EMIT rowRemoved(pos);
    fireScroll();
}

}  // namespace ds
