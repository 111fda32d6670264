// The data set: what it reads from (table, query, keys) and the fields it lays out for a result.
// The rest of the class is in the DataSet*.cpp files beside this one, one part each: reading
// rows, navigation and locate, the current record, post and delete, master-detail, the view.

#include "DataSet.h"

#include <QDateTime>
#include <QSet>

#include <atomic>

#include "dataset/DataSetImpl.h"
#include "dataset/SqlBackend.h"

namespace ds {

namespace detail {

// Trims blanks, then drops a leading "dbo." in any case: " DBO.Firm " gives "Firm"; any other
// owner prefix stays as written.
QString stripOwner(const QString &table)
{
    const QString t = table.trimmed();
    if (t.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        return t.mid(4);
    return t;
}

// Splits a ';'-separated name list, trimming each name and dropping empty ones: "A; ;B;" gives
// ["A", "B"].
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

// Compares as a field of the given type would. Two nulls are equal, and a null never equals a
// value. Numbers, dates and booleans compare after conversion, so the integer 5 and the text "5"
// are the same.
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
        // PartialKey is a prefix test of the stored text by the given one: "Petrenko" matches
        // "Pet", but "Pet" does not match "Petrenko".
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

}  // namespace detail

using namespace detail;

namespace {
// Numbers field lists from one atomic counter shared by all data sets, starting at 1. A layout
// number kept elsewhere (m_masterLinkLayout starts at 0) therefore never matches a fresh list by
// chance.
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

// Delists from the backend it holds, as setBackend does before replacing it.
DataSet::~DataSet()
{
    if (m_backend)
        m_backend->delist(this);
}

// ---------------------------------------------------------------------------------------------
// source

void DataSet::setConnection(db::Connection *connection)
{
    // Each connection gets its own SqlBackend. A null connection clears the backend, and anything
    // that needs one then throws in requireBackend.
    setBackend(connection ? std::make_shared<SqlBackend>(*connection) : nullptr);
}

// Whatever was learnt through the old backend is forgotten: table columns, writable fields and
// server-filled columns are looked up again.
void DataSet::setBackend(std::shared_ptr<DataSetBackend> backend)
{
    if (m_backend)
        m_backend->delist(this);
    m_backend = std::move(backend);
    m_tableColumnsKnown = false;
    m_writableKnown = false;
    m_serverFilledKnown = false;
}

// A table replaces any query text and index order, and the cached facts of the previous table are
// forgotten.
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

// A column order replaces an index; setIndexName clears the column order in turn, so only one of
// them is ever set.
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

// A query clears the table, but keeps the parameters, update table and key fields.
void DataSet::setSql(const QString &sql)
{
    m_sql = sql;
    m_table.clear();
}

void DataSet::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name, value);
}

// An empty key list keeps the keys already set, so the update table can be changed alone.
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

// A table set directly comes first; for a query, the update table is used.
QString DataSet::baseTable() const
{
    return m_table.isEmpty() ? m_updateTable : m_table;
}

void DataSet::setKeyFields(const QStringList &fields)
{
    m_keyFields = fields;
}

// The identity becomes the key only when no keys are set yet. The writable columns are worked out
// again, because they mark the identity.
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
    // Fields can be declared only while the set is closed. Names are unique regardless of case,
    // because findField falls back to the lower-case entry.
    if (isActive())
        throw DataSetError(QStringLiteral("%1: поля оголошують до відкриття").arg(name()));
    if (findField(def.name))
        throw DataSetError(QStringLiteral("%1: поле \"%2\" вже є").arg(name(), def.name));
    m_declared.push_back(def);
    auto field = std::make_unique<Field>(*this, def, int(m_fields.size()));
    // Only declared fields survive buildFields; fields made from result columns are dropped with
    // their result.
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
    // Labels are keyed by the lower-case name, so setting and reading them ignores case.
    m_fieldLabels.insert(fieldName.toLower(), label);
}

QString DataSet::fieldLabel(const QString &fieldName) const
{
    return m_fieldLabels.value(fieldName.toLower());
}

void DataSet::forgetFieldLookups()
{
    m_writableKnown = false;
    m_literalFields.clear();
    // A new layout number tells holders of lookups made for the old list (such as a detail's
    // master link fields) to find them again.
    m_fieldLayout = newFieldLayout();
}

void DataSet::indexField(const QString &name, int index)
{
    // Each field is entered under its lower-case and its declared spelling, so findField's first,
    // unfolded lookup usually hits.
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
    // The cache is keyed by the literal's address. Its stored text is compared too, since the same
    // address may later hold another name. Entries are dropped with every field-list change, so
    // the stored index always belongs to the current list.
    if (it != m_literalFields.end() && qstrcmp(it->second.first.constData(), fieldName) == 0)
        return *m_fields.at(std::size_t(it->second.second));
    // An unknown name throws here, before anything is cached.
    Field &f = fieldByName(QString::fromUtf8(fieldName));
    // Replaces an entry whose address now holds other text.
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
    // Duplicates are found without regard to case: columns Id, ID, Id become Id, ID_1, Id_2.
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
    // Kept fields are renumbered from 0 in their old order. A slot of -1 marks a field that no
    // column has reached yet.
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
        // A calculated field named like a column hides it. The second findField then finds that
        // field, and the column is skipped, staying -1 in resultToStore.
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
        // Store columns follow the used result columns in order, typed as their fields are.
        f->m_slot = int(storeTypes.size());
        resultToStore[std::size_t(c)] = f->m_slot;
        storeTypes << f->type();
        m_dataFields.push_back(f->index());
    }
    for (auto &f : m_fields) {
        // Every data field must have met a column; otherwise the open fails, naming the field and
        // the table or query text.
        if (f->kind() == FieldKind::Data && f->m_slot < 0)
            throw DataSetError(QStringLiteral("%1: поле \"%2\" не знайдено в \"%3\"")
                                   .arg(name(), f->name(), m_table.isEmpty() ? m_sql.simplified() : m_table));
        if (f->kind() != FieldKind::Data) {
            // Non-data fields take calc slots in field order, after all the data fields are
            // placed.
            f->m_slot = int(m_calcFields.size());
            m_calcFields.push_back(f->index());
        }
    }
    m_store.reset(storeTypes);
    m_resultToStore = std::move(resultToStore);
    m_resultNames = names;
}

}  // namespace ds
