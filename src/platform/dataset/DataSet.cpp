#include "DataSet.h"

#include <QDateTime>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <atomic>

#include "dataset/SqlBackend.h"
#include "dataset/ValueConvert.h"
#include "db/DbError.h"

namespace ds {

namespace {

// Reads the rows of `spec` through `read` (into the store) unless the source's columns are no
// longer `known`, those the fields were built for: then nothing is read and false answered.
bool readMoreRows(DataSetBackend &backend, const FetchSpec &spec, const QStringList &known,
                  const std::function<void(const QList<ResultColumn> &)> &read)
{
    const QList<ResultColumn> columns = backend.beginFetch(spec);
    try {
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

QString stripOwner(const QString &table)
{
    const QString t = table.trimmed();
    if (t.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        return t.mid(4);
    return t;
}

QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = n.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Equality of two values of one field type, as a locate compares them.
bool sameValue(FieldType type, const QVariant &a, const QVariant &b, LocateOptions options)
{
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: {
        const QString sa = a.toString();
        const QString sb = b.toString();
        const Qt::CaseSensitivity cs = options.testFlag(CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options.testFlag(PartialKey))
            return sa.startsWith(sb, cs);
        return sa.compare(sb, cs) == 0;
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
        return a.toLongLong() == b.toLongLong();
    case FieldType::Float:
        return a.toDouble() == b.toDouble();
    case FieldType::DateTime:
        return a.toDateTime() == b.toDateTime();
    case FieldType::Date:
        return a.toDate() == b.toDate();
    case FieldType::Boolean:
        return a.toBool() == b.toBool();
    case FieldType::Blob:
        return a.toByteArray() == b.toByteArray();
    }
    return false;
}

}  // namespace

namespace {
quint64 newFieldLayout()
{
    static std::atomic<quint64> last{0};
    return ++last;
}
}  // namespace

DataSet::DataSet(const QString &name, QObject *parent) : QObject(parent), m_fieldLayout(newFieldLayout())
{
    setObjectName(name);
}

DataSet::~DataSet()
{
    if (m_backend)
        m_backend->delist(this);
}

// ---------------------------------------------------------------------------------------------
// source

void DataSet::setConnection(db::Connection *connection)
{
    setBackend(connection ? std::make_shared<SqlBackend>(*connection) : nullptr);
}

void DataSet::setBackend(std::shared_ptr<DataSetBackend> backend)
{
    if (m_backend)
        m_backend->delist(this);
    m_backend = std::move(backend);
    m_tableColumnsKnown = false;
    m_writableKnown = false;
    m_serverFilledKnown = false;
}

void DataSet::setTable(const QString &table, const QString &order)
{
    m_table = stripOwner(table);
    m_sql.clear();
    m_order = order;
    m_indexName.clear();
    m_indexOrder.clear();
    m_tableColumnsKnown = false;
    m_writableKnown = false;
    m_serverFilledKnown = false;
}

void DataSet::setOrder(const QString &order)
{
    m_order = order;
    m_indexName.clear();
}

void DataSet::setIndexName(const QString &index)
{
    m_indexName = index;
    m_indexOrder.clear();
    m_order.clear();
}

void DataSet::setSql(const QString &sql)
{
    m_sql = sql;
    m_table.clear();
}

void DataSet::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name, value);
}

void DataSet::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    m_updateTable = stripOwner(table);
    if (!keyFields.isEmpty())
        m_keyFields = keyFields;
    m_tableColumnsKnown = false;
    m_writableKnown = false;
    m_serverFilledKnown = false;
}

QString DataSet::updateTable() const
{
    return m_updateTable;
}

QString DataSet::baseTable() const
{
    return m_table.isEmpty() ? m_updateTable : m_table;
}

void DataSet::setKeyFields(const QStringList &fields)
{
    m_keyFields = fields;
}

void DataSet::setIdentityField(const QString &field)
{
    m_identityField = field;
    m_writableKnown = false;
    if (m_keyFields.isEmpty() && !field.isEmpty())
        m_keyFields = QStringList{field};
}

void DataSet::setMaxPlusOneField(const QString &field)
{
    m_maxPlusOneField = field;
    if (m_keyFields.isEmpty() && !field.isEmpty())
        m_keyFields = QStringList{field};
}

DataSetBackend &DataSet::requireBackend() const
{
    if (!m_backend)
        throw DataSetError(QStringLiteral("%1: не задано з'єднання з базою даних").arg(name()));
    return *m_backend;
}

// ---------------------------------------------------------------------------------------------
// fields

Field &DataSet::addField(const FieldDef &def)
{
    if (isActive())
        throw DataSetError(QStringLiteral("%1: поля оголошують до відкриття").arg(name()));
    if (findField(def.name))
        throw DataSetError(QStringLiteral("%1: поле \"%2\" вже є").arg(name(), def.name));
    m_declared.push_back(def);
    auto field = std::make_unique<Field>(*this, def, int(m_fields.size()));
    field->m_declared = true;
    Field &ref = *field;
    indexField(def.name, int(m_fields.size()));
    m_fields.push_back(std::move(field));
    return ref;
}

void DataSet::clearFields()
{
    if (isActive())
        throw DataSetError(QStringLiteral("%1: поля змінюють лише в закритому наборі").arg(name()));
    m_fields.clear();
    m_declared.clear();
    m_fieldIndex.clear();
    forgetFieldLookups();
    m_dataFields.clear();
    m_calcFields.clear();
}

void DataSet::setFieldLabel(const QString &fieldName, const QString &label)
{
    m_fieldLabels.insert(fieldName.toLower(), label);
}

QString DataSet::fieldLabel(const QString &fieldName) const
{
    return m_fieldLabels.value(fieldName.toLower());
}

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

void DataSet::forgetFieldLookups()
{
    m_writableKnown = false;
    m_literalFields.clear();
    m_fieldLayout = newFieldLayout();
}

void DataSet::indexField(const QString &name, int index)
{
    m_fieldIndex.insert(name.toLower(), index);
    m_fieldIndex.insert(name, index);
    forgetFieldLookups();
}

Field *DataSet::findField(const QString &name) const
{
    // The name as declared is found without folding it: code names fields as they are declared,
    // and folding each name cost more than the rest of setting a value.
    auto it = m_fieldIndex.constFind(name);
    if (it == m_fieldIndex.constEnd())
        it = m_fieldIndex.constFind(name.toLower());
    return it == m_fieldIndex.constEnd() ? nullptr : m_fields.at(std::size_t(*it)).get();
}

Field &DataSet::fieldByName(const char *fieldName) const
{
    const auto it = m_literalFields.find(fieldName);
    if (it != m_literalFields.end() && qstrcmp(it->second.first.constData(), fieldName) == 0)
        return *m_fields.at(std::size_t(it->second.second));
    Field &f = fieldByName(QString::fromUtf8(fieldName));
    m_literalFields.insert_or_assign(fieldName, std::make_pair(QByteArray(fieldName), f.index()));
    return f;
}

Field &DataSet::fieldByName(const QString &fieldName) const
{
    Field *f = findField(fieldName);
    if (!f)
        throw DataSetError(QStringLiteral("%1: поле \"%2\" не знайдено").arg(name(), fieldName));
    return *f;
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out << f->name();
    return out;
}

void DataSet::setGeneratedField(const QString &fieldName, std::function<QVariant(DataSet &)> formula)
{
    m_generated.emplace_back(fieldName, std::move(formula));
}

void DataSet::setAutoCalcFields(bool on)
{
    m_autoCalc = on;
}

// Lays the fields out for a result: declared fields keep their objects; every column that no
// declared field names becomes a field of its own.
void DataSet::buildFields(const QList<ResultColumn> &columns)
{
    // Unique names for repeated columns of a join: Name, Name_1, Name_2 ...
    QStringList names;
    QSet<QString> seen;
    for (const ResultColumn &c : columns) {
        QString n = c.name;
        int suffix = 0;
        while (seen.contains(n.toLower()))
            n = c.name + QLatin1Char('_') + QString::number(++suffix);
        seen.insert(n.toLower());
        names << n;
    }

    // Drop the fields of the previous result, keep the declared ones.
    std::vector<std::unique_ptr<Field>> kept;
    for (auto &f : m_fields)
        if (f->m_declared)
            kept.push_back(std::move(f));
    m_fields = std::move(kept);
    m_fieldIndex.clear();
    forgetFieldLookups();
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->m_index = int(i);
        m_fields[i]->m_slot = -1;
        indexField(m_fields[i]->name(), int(i));
    }

    m_dataFields.clear();
    m_calcFields.clear();
    QList<FieldType> storeTypes;
    std::vector<int> resultToStore(std::size_t(columns.size()), -1);
    for (int c = 0; c < columns.size(); ++c) {
        Field *f = findField(names[c]);
        if (f && f->kind() != FieldKind::Data)
            f = nullptr;  // a column shadowed by a calculated field: keep the calculated one
        if (!f) {
            if (findField(names[c]))
                continue;
            FieldDef def;
            def.name = names[c];
            def.type = columns[c].type;
            auto field = std::make_unique<Field>(*this, def, int(m_fields.size()));
            indexField(def.name, int(m_fields.size()));
            f = field.get();
            m_fields.push_back(std::move(field));
        }
        f->m_slot = int(storeTypes.size());
        resultToStore[std::size_t(c)] = f->m_slot;
        storeTypes << f->type();
        m_dataFields.push_back(f->index());
    }
    for (auto &f : m_fields) {
        if (f->kind() == FieldKind::Data && f->m_slot < 0)
            throw DataSetError(QStringLiteral("%1: поле \"%2\" не знайдено в \"%3\"")
                                   .arg(name(), f->name(), m_table.isEmpty() ? m_sql.simplified() : m_table));
        if (f->kind() != FieldKind::Data) {
            f->m_slot = int(m_calcFields.size());
            m_calcFields.push_back(f->index());
        }
    }
    m_store.reset(storeTypes);
    m_resultToStore = std::move(resultToStore);
    m_resultNames = names;
}

// ---------------------------------------------------------------------------------------------
// reading rows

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

void DataSet::fetch()
{
    DataSetBackend &backend = requireBackend();
    FetchSpec spec;
    if (!m_table.isEmpty()) {
        spec.table = m_table;
        spec.order = m_order;
        if (!m_indexName.isEmpty()) {
            if (m_indexOrder.isEmpty()) {
                const QStringList columns = backend.indexColumns(m_table, m_indexName);
                if (columns.isEmpty())
                    throw DataSetError(QStringLiteral("%1: індекс \"%2\" таблиці %3 не знайдено").arg(name(), m_indexName, m_table));
                m_indexOrder = columns.join(QLatin1Char(';'));
            }
            spec.order = m_indexOrder;
        }
        for (const auto &f : m_fields)
            if (f->kind() == FieldKind::Data && (f->type() == FieldType::String || f->type() == FieldType::Memo))
                spec.textColumns << f->name();
        spec.linkEquals = masterValues();
        // Only the columns: rows come one key at a time as they are looked up.
        if (!m_fetchByKey.isEmpty() && !m_readingAll)
            spec.linkEquals = {{m_fetchByKey, QVariant()}};
    } else {
        if (m_sql.trimmed().isEmpty())
            throw DataSetError(QStringLiteral("%1: текст запиту порожній").arg(name()));
        spec.sql = m_sql;
        spec.params = m_params;
        if (m_master) {
            // A query follows its master through parameters named after the master's fields.
            const auto values = masterValues();
            for (int i = 0; i < values.size(); ++i) {
                const QString param = m_links[i].second;
                if (m_sql.contains(QLatin1Char(':') + param, Qt::CaseInsensitive))
                    spec.params.insert(param, values[i].second);
            }
        }
    }
    m_lastMasterValues = masterValues();
    m_lastInsertedKey = QVariant();
    // Taken before the read: a change that lands meanwhile is seen the next time.
    m_outsideSeen = backend.outsideChangeOf(baseTable());

    const QList<ResultColumn> columns = backend.beginFetch(spec);
    try {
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
    m_calcCache.clear();
    m_allRowsRead = m_fetchByKey.isEmpty() || m_readingAll;
    rebuildView();
}

void DataSet::readRows(DataSetBackend &backend, const QList<ResultColumn> &columns)
{
    QVariantList values;
    QVariantList ordered;
    bool identity = true;
    for (std::size_t i = 0; i < m_resultToStore.size(); ++i)
        identity = identity && m_resultToStore[i] == int(i);
    ordered.resize(m_store.columnCount());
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
        for (int c = 0; c < values.size() && c < int(m_resultToStore.size()); ++c)
            if (m_resultToStore[std::size_t(c)] >= 0)
                ordered[m_resultToStore[std::size_t(c)]] = values[c];
        m_store.add(ordered);
    }
}

void DataSet::fetchKeyRows(const QVariant &key)
{
    const Field *keyField = findField(m_fetchByKey);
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
    if (!readMoreRows(backend, spec, m_resultColumnsRaw, [&](const QList<ResultColumn> &columns) { readRows(backend, columns); }))
        throw DataSetError(QStringLiteral("%1: стовпці таблиці %2 змінилися").arg(name(), m_table));
    const bool filtering = m_filtered && (m_filterPredicate || !m_filterExpr.isEmpty());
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
    m_rowsOnDemand = !keyField.isEmpty();
}

void DataSet::ensureAllRows() const
{
    if (m_allRowsRead || !m_rowsOnDemand || m_readingAll || m_state == State::Inactive)
        return;
    // Reading the rows a set stands for changes what it shows, not what it is.
    const_cast<DataSet *>(this)->readAllRows();
}

void DataSet::readAllRows()
{
    QVariantList key;
    if (m_state == State::Edit)
        key = keyValues(m_original);
    else if (m_state == State::Browse)
        key = keyValues(currentValues());
    {
        const QScopedValueRollback<bool> reading(m_readingAll, true);
        fetch();
    }
    if (!relocateKey(key))
        m_pos = m_view.empty() ? -1 : 0;
    if (m_state == State::Insert)
        m_insertPos = std::clamp(m_insertPos, 0, int(m_view.size()));
    m_bof = m_pos <= 0;
    m_eof = m_view.empty();
}

void DataSet::rebuildView()
{
    viewChanged();
    m_view.clear();
    const std::size_t n = m_store.rowCount();
    m_view.reserve(n);
    const bool filtering = m_filtered && (m_filterPredicate || !m_filterExpr.isEmpty());
    for (std::size_t r = 0; r < n; ++r) {
        const auto row = RowStore::RowId(r);
        if (!filtering || rowPasses(row))
            m_view.push_back(row);
    }
}

bool DataSet::rowPasses(RowStore::RowId row)
{
    const qint64 saved = m_overrideRow;
    m_overrideRow = row;
    bool pass = true;
    try {
        if (m_filterPredicate)
            pass = m_filterPredicate(*this);
        if (pass && !m_filterExpr.isEmpty())
            pass = m_filterExpr.evaluate([this](const QString &f) { return fieldByName(f).value(); });
    } catch (...) {
        m_overrideRow = saved;
        throw;
    }
    m_overrideRow = saved;
    return pass;
}

QVariant DataSet::dataValue(int slot) const
{
    if (slot < 0)
        return {};
    if (m_overrideRow >= 0)
        return m_store.value(RowStore::RowId(m_overrideRow), slot);
    if (isEditing())
        return m_buffer.value(slot);
    // An on-demand set no key was looked up in stands, as any open set, on the first row.
    if (m_pos < 0)
        ensureAllRows();
    if (m_pos >= 0 && std::size_t(m_pos) < m_view.size())
        return m_store.value(m_view[std::size_t(m_pos)], slot);
    return QVariant(metaTypeOf(m_store.columnType(slot)));
}

QVariant DataSet::oldValueOf(const Field &field) const
{
    if (field.kind() != FieldKind::Data)
        return field.value();
    if (m_state == State::Edit)
        return m_original.value(field.m_slot);
    if (m_state == State::Insert)
        return {};
    return dataValue(field.m_slot);
}

void DataSet::computeCalc(QVariantList &target)
{
    target.clear();
    for (int idx : m_calcFields)
        target << QVariant(metaTypeOf(m_fields[std::size_t(idx)]->type()));
    if (m_calcFields.empty())
        return;
    QVariantList *savedTarget = m_calcTarget;
    m_calcTarget = &target;
    try {
        if (onCalcFields && (m_autoCalc || !isEditing() || m_overrideRow >= 0))
            onCalcFields(*this);
        for (int idx : m_calcFields) {
            Field &f = *m_fields[std::size_t(idx)];
            if (f.kind() != FieldKind::Lookup || !f.def().lookupDataSet)
                continue;
            QVariantList keys;
            for (const QString &k : splitNames(f.def().keyFields))
                keys << fieldByName(k).value();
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
    if (m_calcTarget)
        return m_calcTarget->value(slot);
    qint64 row = m_overrideRow;
    if (row < 0) {
        if (isEditing()) {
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
        m_overrideRow = row;
        try {
            computeCalc(values);
        } catch (...) {
            m_overrideRow = saved;
            throw;
        }
        m_overrideRow = saved;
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
        m_calcCache.remove(m_view[std::size_t(m_pos)]);
        const bool saved = m_autoCalc;
        m_autoCalc = true;
        calcValue(0);
        m_autoCalc = saved;
    }
}

void DataSet::setFieldValue(Field &field, const QVariant &value)
{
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
    if (field.type() == FieldType::String || field.type() == FieldType::Memo) {
        QString text = v.toString();
        if (field.size() > 0 && text.size() > field.size())
            text.truncate(field.size());
        // An empty text is no value, as the program's fields have always stored it.
        v = text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
    }
    m_buffer[field.m_slot] = v;
    for (const auto &[name, formula] : m_generated) {
        const Field &generated = fieldByName(name);
        if (&generated != &field && generated.kind() == FieldKind::Data)
            m_buffer[generated.m_slot] = toFieldType(generated.type(), formula(*this));
    }
    m_modified = true;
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
// open, close, requery

void DataSet::open()
{
    if (isActive())
        return;
    runEvent(beforeOpen);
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
    checkBrowseMode();
    runEvent(beforeClose);
    m_state = State::Inactive;
    m_store.clear();
    m_view.clear();
    viewChanged();
    m_calcCache.clear();
    m_pos = -1;
    m_eof = m_bof = true;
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
        if (!f || f->kind() != FieldKind::Data)
            return {};
        key << values.value(f->m_slot);
    }
    return key;
}

bool DataSet::relocateKey(const QVariantList &key)
{
    if (key.isEmpty() || std::any_of(key.begin(), key.end(), isNullValue))
        return false;
    QStringList fields = m_keyFields;
    for (std::size_t i = 0; i < m_view.size(); ++i) {
        bool match = true;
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
    checkBrowseMode();
    reloadKeepingPosition();
    Q_EMIT linkChanged();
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
    m_calcCache.clear();
    if (!isActive())
        return;
    if (m_posting) {
        m_staleAfterRollback = true;
        return;
    }
    // Runs while an exception unwinds: never throw from here.
    try {
        reloadKeepingPosition();
        Q_EMIT linkChanged();
    } catch (...) {
        m_staleAfterRollback = true;
    }
}

// ---------------------------------------------------------------------------------------------
// navigation

void DataSet::requireActive() const
{
    if (!isActive())
        throw DataSetError(QStringLiteral("%1: набір даних закрито").arg(name()));
}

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
    position = std::clamp(position, 0, int(m_view.size()) - 1);
    m_bof = m_eof = false;
    setPosition(position, true);
}

Bookmark DataSet::bookmark() const
{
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
    const bool byKey = !m_fetchByKey.isEmpty() && fields.size() == 1 && !options.testFlag(PartialKey)
                       && fields.first().compare(m_fetchByKey, Qt::CaseInsensitive) == 0;
    if (!byKey)
        ensureAllRows();
    std::vector<Probe> probes;
    for (int i = 0; i < fields.size(); ++i) {
        Field &f = fieldByName(fields[i]);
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

bool DataSet::changedElsewhere() const
{
    if (!isActive() || !m_backend)
        return false;
    return m_backend->outsideChangeOf(baseTable()) > m_outsideSeen;
}

bool DataSet::fetchMatchingRows(const QStringList &fields, const QVariantList &values, bool caseInsensitive)
{
    if (m_table.isEmpty() || m_state != State::Browse || m_posting || !changedElsewhere())
        return false;
    FetchSpec spec;
    spec.table = m_table;
    spec.linkEquals = masterValues();
    spec.matchCaseInsensitive = caseInsensitive;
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
            m_store.replace(heldRow, rowValues);
            m_calcCache.remove(heldRow);
            indexRowReplaced(heldRow, old);
            if (!controlsDisabled())
                Q_EMIT rowChanged(held);
        } else if (!filtering || rowPasses(row)) {
            if (!added)
                viewChanged();
            added = true;
            m_view.push_back(row);
        }
    }
    if (added)
        emitReset();
    return true;
}

bool DataSet::refreshIfChangedElsewhere()
{
    if (m_state != State::Browse || m_posting || !changedElsewhere())
        return false;
    refresh();
    return true;
}

bool DataSet::rowMatches(RowStore::RowId row, const std::vector<Probe> &probes, bool partial, Qt::CaseSensitivity cs,
                         LocateOptions options)
{
    for (const Probe &p : probes) {
        bool match;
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
    return true;
}

int DataSet::scanRows(const std::vector<Probe> &probes, bool partial, Qt::CaseSensitivity cs, LocateOptions options)
{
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
        key += '\x1f';
    }
    return key;
}

int DataSet::indexedFind(const std::vector<Probe> &probes, Qt::CaseSensitivity cs, LocateOptions options)
{
    const bool folded = cs == Qt::CaseInsensitive;
    QString name = folded ? QStringLiteral("i") : QStringLiteral("s");
    for (const Probe &p : probes)
        name += QLatin1Char(',') + QString::number(p.field->m_slot);
    LocateIndex &index = m_locateIndexes[name];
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
    if (m_rowPosEpoch != m_viewEpoch) {
        m_rowPos.assign(m_store.rowCount(), -1);
        for (std::size_t i = 0; i < m_view.size(); ++i)
            m_rowPos[m_view[i]] = int(i);
        m_rowPosEpoch = m_viewEpoch;
    }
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
    for (LocateIndex &index : m_locateIndexes)
        if (index.epoch == m_viewEpoch)
            index.rows[locateKey(index, row)].push_back(row);
    if (m_rowPosEpoch == m_viewEpoch) {
        if (m_rowPos.size() <= row)
            m_rowPos.resize(std::size_t(row) + 1, -1);
        m_rowPos[row] = int(m_view.size()) - 1;
    }
}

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
    const int found = findRow(names, list, CaseInsensitive);
    if (found < 0)
        return {};
    QVariant result;
    withRecord(found, [&] { result = fieldByName(resultField).value(); });
    return result;
}

// ---------------------------------------------------------------------------------------------
// editing

void DataSet::requireWritable() const
{
    requireActive();
    if (m_readOnly || baseTable().isEmpty())
        throw DataSetError(QStringLiteral("%1: набір даних лише для читання").arg(name()));
}

void DataSet::setState(State s)
{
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
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::fillLinkFields()
{
    for (const auto &[detailField, value] : masterValues()) {
        Field *f = findField(detailField);
        if (f && f->kind() == FieldKind::Data)
            m_buffer[f->m_slot] = toFieldType(f->type(), value);
    }
}

void DataSet::append()
{
    requireWritable();
    checkBrowseMode();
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
        cancel();
        throw;
    }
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
    if (isEditing())
        return;
    requireWritable();
    if (m_pos < 0)
        ensureAllRows();
    if (m_view.empty()) {
        append();
        return;
    }
    runEvent(beforeEdit);
    m_buffer = m_store.values(m_view[std::size_t(m_pos)]);
    m_original = m_buffer;
    m_modified = false;
    m_bufferCalcValid = false;
    setState(State::Edit);
    runEvent(afterEdit);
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
        throw DataSetError(QStringLiteral("Поле \"%1\" повинно мати значення. Заповніть його і збережіть знову.")
                               .arg(fieldByName(missing.first()).displayLabel()));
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
            const DataSetBackend::Inserted inserted =
                backend.insertReadingBack(table, names, values, identityColumn,
                                          returnsReadBack ? insertReadBack : QStringList());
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
                    throw DataSetConflict(conflictText(), this);
                }
            }
        }

        // Show what the database holds now: what it computed itself (generated columns, defaults
        // of columns the insert left out), or the whole row where triggers may change it. What
        // this post wrote is already in the row as written.
        QStringList readBack;
        bool wholeRow = false;
        if (readsBack && !readBackDone) {
            readBack = serverFilledReadBack(backend, table, stored, stateBefore == State::Insert);
            wholeRow = m_serverFilled.anything;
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
                          "ваші зміни не збережено, щоб не затерти його змін.\n"
                          "Перечитати запис? Ваші зміни в ньому буде втрачено.")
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

void DataSet::cancel()
{
    if (!isEditing())
        return;
    runEvent(beforeCancel);
    const State was = m_state;
    const int insertPos = m_insertPos;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    m_bufferCalcValid = false;
    m_state = State::Browse;
    m_insertPos = -1;
    m_eof = m_view.empty();
    if (!controlsDisabled()) {
        if (was == State::Insert)
            Q_EMIT rowRemoved(insertPos);
        else
            Q_EMIT rowChanged(m_pos);
        Q_EMIT stateChanged();
        Q_EMIT currentChanged();
        Q_EMIT recordChanged();
    }
    if (was == State::Insert)
        Q_EMIT linkChanged();
    runEvent(afterCancel);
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

// ---------------------------------------------------------------------------------------------
// filters

void DataSet::setFilterText(const QString &text)
{
    FilterExpression expr = FilterExpression::parse(text);
    m_filterText = text;
    m_filterExpr = std::move(expr);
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
    const QVariantList key = keyValues(currentValues());
    rebuildView();
    if (!relocateKey(key))
        m_pos = m_view.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.empty();
    emitReset();
    fireScroll();
}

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
    if (same)
        return;
    checkBrowseMode();
    // A table detail of a master without a key, or of a master row just given its key, has no
    // rows: nothing to ask the database (an import adds thousands of such masters).
    const bool noRows = !m_table.isEmpty() && m_fetchByKey.isEmpty() && !m_resultColumnsRaw.isEmpty()
                        && (std::any_of(values.begin(), values.end(), [](const auto &v) { return isNullValue(v.second); })
                            || masterRowIsNew() || linkTargetIsNew(values));
    if (noRows) {
        m_store.clear();
        m_calcCache.clear();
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

// ---------------------------------------------------------------------------------------------
// controls and grid access

void DataSet::emitReset()
{
    if (controlsDisabled())
        return;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}

void DataSet::disableControls()
{
    ++m_controlsDisabled;
}

void DataSet::enableControls()
{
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
    if (m_state == State::Insert && viewRow > m_insertPos)
        --index;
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
    if (!isActive() || isInsertRow(viewRow))
        return b;
    int index = viewRow;
    if (m_state == State::Insert && viewRow > m_insertPos)
        --index;
    if (index < 0 || std::size_t(index) >= m_view.size())
        return b;
    b.row = m_view[std::size_t(index)];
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
