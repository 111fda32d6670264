#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "dataset/FieldType.h"

namespace ds {

class DataSet;

enum class FieldKind { Data, Calculated, Lookup };

// A field as the code declares it.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;                 // String: at most this many characters (20 when 0)
    bool required = false;
    bool readOnly = false;
    QString displayFormat;        // "00", "000", "000000", "0.00", "dd.MM.yyyy", ...
    QString displayLabel;
    FieldKind kind = FieldKind::Data;
    // Lookup fields: the value of lookupResultField in lookupDataSet at the row whose
    // lookupKeyFields equal this record's keyFields (lists separated by ";").
    DataSet *lookupDataSet = nullptr;
    QString keyFields;
    QString lookupKeyFields;
    QString lookupResultField;

    static FieldDef string(const QString &name, int size = 20) { return {name, FieldType::String, size}; }
    static FieldDef memo(const QString &name) { return {name, FieldType::Memo}; }
    static FieldDef integer(const QString &name) { return {name, FieldType::Integer}; }
    static FieldDef autoInc(const QString &name) { return {name, FieldType::AutoInc}; }
    static FieldDef floating(const QString &name) { return {name, FieldType::Float}; }
    static FieldDef dateTime(const QString &name) { return {name, FieldType::DateTime}; }
    static FieldDef date(const QString &name) { return {name, FieldType::Date}; }
    static FieldDef boolean(const QString &name) { return {name, FieldType::Boolean}; }
    FieldDef &withRequired(bool on = true) { required = on; return *this; }
    FieldDef &withReadOnly(bool on = true) { readOnly = on; return *this; }
    FieldDef &withFormat(const QString &format) { displayFormat = format; return *this; }
    FieldDef &withLabel(const QString &label) { displayLabel = label; return *this; }
    FieldDef &calculated() { kind = FieldKind::Calculated; return *this; }
};

// One field of a data set: reads and writes the data set's current record. A null reads as 0,
// false or an empty text through the typed accessors, as the program has always expected.
class Field {
public:
    Field(DataSet &owner, FieldDef def, int index);

    const QString &name() const { return m_def.name; }
    FieldType type() const { return m_def.type; }
    FieldKind kind() const { return m_def.kind; }
    int size() const;
    bool isRequired() const { return m_def.required; }
    void setRequired(bool on) { m_def.required = on; }
    bool isReadOnly() const { return m_def.readOnly || m_def.kind != FieldKind::Data; }
    void setReadOnly(bool on) { m_def.readOnly = on; }
    const QString &displayFormat() const { return m_def.displayFormat; }
    void setDisplayFormat(const QString &format) { m_def.displayFormat = format; }
    // The name users know the field by: the declared label, else one the windows gave the data
    // set (DataSet::setFieldLabel), else the field's name.
    QString displayLabel() const;
    void setDisplayLabel(const QString &label) { m_def.displayLabel = label; }
    bool isDeclared() const { return m_declared; }
    const FieldDef &def() const { return m_def; }
    int index() const { return m_index; }
    DataSet &dataSet() const { return m_owner; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    qlonglong asLargeInt() const;
    int asInteger() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    bool asBoolean() const;
    // The text a grid shows: display format applied, dates as dd.MM.yyyy.
    QString displayText() const;
    // The value before the current edit began (the stored value).
    QVariant oldValue() const;

    // Texts are cut to the field's size. Throws when the data set is not editing.
    void setValue(const QVariant &value);
    // Reads a typed text: numbers with "," or ".", dates as dd.MM.yyyy.
    void setAsString(const QString &text);
    void clear() { setValue(QVariant()); }

    // Formats a value of this field's type as displayText does.
    QString formatValue(const QVariant &value) const;

private:
    friend class DataSet;
    DataSet &m_owner;
    FieldDef m_def;
    int m_index;
    int m_slot = -1;       // store column (data fields) or calculated slot
    bool m_declared = false;
};

}  // namespace ds
