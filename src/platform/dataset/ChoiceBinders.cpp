// The binders of widgets the user picks a value in: check boxes, radio buttons, and the combo
// and list look-ups filled from another data set. Together because each shows the stored value
// by comparing it with the values it offers, one way (sameAs below).

#include "FieldBinders.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QListWidget>
#include <QScopedValueRollback>

#include "dataset/FieldBindersImpl.h"
#include "dataset/ValueConvert.h"

namespace ds {

using detail::setTakesInput;

namespace {

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Whether a stored value is the given one, compared as the field's type (texts without regard
// to case or surrounding blanks).
bool sameAs(const Field &field, const QVariant &stored, const QVariant &given)
{
    if (isNullValue(stored) || isNullValue(given))
        return isNullValue(stored) && isNullValue(given);
    const QVariant a = toFieldType(field.type(), stored);
    const QVariant b = toFieldType(field.type(), given);
    if (isNullValue(a) || isNullValue(b))
        return false;
    if (field.type() == FieldType::String || field.type() == FieldType::Memo)
        return a.toString().trimmed().compare(b.toString().trimmed(), Qt::CaseInsensitive) == 0;
    return a == b;
}

bool sameValues(const QList<QPair<QString, QVariant>> &a, const QList<QPair<QString, QVariant>> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QVariant &x = a[i].second;
        const QVariant &y = b[i].second;
        if (isNullValue(x) != isNullValue(y) || (!isNullValue(x) && x != y))
            return false;
    }
    return true;
}

// The master's values a detail's rows were read for, as the rows carry them in their link
// fields: other than the master's own while the detail has not yet followed a change of its
// master (one made with the master's controls off). The master's own when no row tells.
QList<QPair<QString, QVariant>> rowsFor(DataSet &detail)
{
    QList<QPair<QString, QVariant>> values = detail.masterValues();
    const int rows = detail.viewRowCount();
    int row = 0;
    while (row < rows && detail.isInsertRow(row))
        ++row;
    if (row >= rows)
        return values;
    for (auto &[detailField, value] : values) {
        const Field *f = detail.findField(detailField);
        if (!f)
            return detail.masterValues();
        const QVariant held = detail.viewValue(row, f->index());
        if (!sameAs(*f, held, value))
            value = held;
    }
    return values;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CheckBoxBinder

CheckBoxBinder::CheckBoxBinder(DataSet &dataSet, const QString &fieldName, QCheckBox *box,
                               const QVariant &checkedValue, const QVariant &uncheckedValue)
    : FieldBinder(dataSet, fieldName, box), m_box(box), m_checkedValue(checkedValue),
      m_uncheckedValue(uncheckedValue), m_focusPolicy(box->focusPolicy())
{
    connect(box, &QCheckBox::clicked, this, [this] { userEdited(); });
    start();
}

QVariant CheckBoxBinder::widgetValue() const
{
    return m_box ? QVariant(m_box->isChecked()) : QVariant();
}

void CheckBoxBinder::showValue(const Field *field)
{
    bool on = false;
    if (field) {
        try {
            on = sameAs(*field, field->value(), m_checkedValue);
        } catch (...) {
            on = false;
        }
    }
    if (m_box->isChecked() != on)
        m_box->setChecked(on);
}

void CheckBoxBinder::writeValue(Field &field)
{
    field.setValue(m_box->isChecked() ? m_checkedValue : m_uncheckedValue);
}

void CheckBoxBinder::applyReadOnly(bool readOnly)
{
    setTakesInput(m_box, !readOnly, m_focusPolicy);
}

// ---------------------------------------------------------------------------------------------
// RadioGroupBinder

namespace {

QWidget *groupWidget(const QList<RadioGroupBinder::Choice> &choices, QWidget *group)
{
    if (group)
        return group;
    return choices.isEmpty() || !choices.first().first ? nullptr : choices.first().first->parentWidget();
}

}  // namespace

RadioGroupBinder::RadioGroupBinder(DataSet &dataSet, const QString &fieldName, const QList<Choice> &choices,
                                   QWidget *group)
    : FieldBinder(dataSet, fieldName, groupWidget(choices, group))
{
    for (const Choice &c : choices) {
        m_choices.append({QPointer<QAbstractButton>(c.first), c.second});
        m_focusPolicies << c.first->focusPolicy();
        connect(c.first, &QAbstractButton::clicked, this, [this] { userEdited(); });
    }
    start();
}

int RadioGroupBinder::checkedChoice() const
{
    for (int i = 0; i < m_choices.size(); ++i)
        if (m_choices[i].first && m_choices[i].first->isChecked())
            return i;
    return -1;
}

QVariant RadioGroupBinder::widgetValue() const
{
    return checkedChoice();
}

void RadioGroupBinder::showValue(const Field *field)
{
    int match = -1;
    if (field) {
        try {
            const QVariant v = field->value();
            for (int i = 0; i < m_choices.size() && match < 0; ++i)
                if (sameAs(*field, v, m_choices[i].second))
                    match = i;
        } catch (...) {
            match = -1;
        }
    }
    if (match == checkedChoice())
        return;
    if (match >= 0) {
        m_choices[match].first->setChecked(true);
        return;
    }
    // No button stands for the value: none is ticked, which exclusive buttons do not allow
    // by themselves.
    for (const auto &c : m_choices) {
        QAbstractButton *b = c.first;
        if (!b || !b->isChecked())
            continue;
        QButtonGroup *bg = b->group();
        const bool groupExclusive = bg && bg->exclusive();
        const bool autoExclusive = b->autoExclusive();
        if (groupExclusive)
            bg->setExclusive(false);
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(autoExclusive);
        if (groupExclusive)
            bg->setExclusive(true);
    }
}

void RadioGroupBinder::writeValue(Field &field)
{
    const int i = checkedChoice();
    field.setValue(i < 0 ? QVariant() : m_choices[i].second);
}

void RadioGroupBinder::applyReadOnly(bool readOnly)
{
    for (int i = 0; i < m_choices.size(); ++i)
        setTakesInput(m_choices[i].first, !readOnly, m_focusPolicies.value(i, Qt::StrongFocus));
}

// ---------------------------------------------------------------------------------------------
// LookupBinder

LookupBinder::LookupBinder(DataSet &dataSet, const QString &fieldName, QWidget *widget, DataSet &lookup,
                           const QString &keyField, const QString &displayField)
    : FieldBinder(dataSet, fieldName, widget), m_lookup(&lookup), m_keyField(keyField), m_displayField(displayField)
{
    auto refill = [this] { fillItems(); };
    connect(&lookup, &DataSet::rowsReset, this, refill);
    connect(&lookup, &DataSet::rowInserted, this, refill);
    connect(&lookup, &DataSet::rowRemoved, this, refill);
    connect(&lookup, &DataSet::rowChanged, this, refill);
    connect(&lookup, &QObject::destroyed, this, refill);
}

// The list anew from the look-up data set; the choice stays on its key.
void LookupBinder::fillItems()
{
    if (!widget())
        return;
    const bool pending = isPending();
    const QVariant pendingKey = pending ? widgetValue() : QVariant();
    QList<QPair<QString, QVariant>> items;
    m_keys.clear();
    DataSet *l = m_lookup;
    const Field *key = l && l->isActive() ? l->findField(m_keyField) : nullptr;
    const Field *display = l && l->isActive() ? l->findField(m_displayField) : nullptr;
    if (key && display) {
        const int rows = l->viewRowCount();
        for (int r = 0; r < rows; ++r) {
            if (l->isInsertRow(r))
                continue;
            QString text;
            QVariant value;
            try {
                value = l->viewValue(r, key->index());
                text = l->viewDisplayText(r, display->index());
            } catch (...) {
                text.clear();
            }
            items.append({text, value});
            m_keys << value;
        }
    }
    const bool dependent = l && dataSet() && l->master() == dataSet();
    // What the rows are for, not what the record holds now: a look-up that has not yet read the
    // rows of its master's new value cannot tell that a choice is not among them.
    const auto filledFor = dependent ? rowsFor(*l) : QList<QPair<QString, QVariant>>();
    const bool masterEdited = dependent && m_filled && !sameValues(filledFor, m_filledFor) && dataSet()->isEditing()
                              && dataSet()->isModified();
    m_filledFor = filledFor;
    m_filled = true;
    if (pending) {
        QScopedValueRollback<bool> showing(m_showing, true);
        setItems(items);
        setCurrentItem(int(m_keys.indexOf(pendingKey)));
        return;
    }
    {
        QScopedValueRollback<bool> showing(m_showing, true);
        setItems(items);
    }
    if (masterEdited)
        dropChoiceOffTheList();
    refresh();
}

void LookupBinder::dropChoiceOffTheList()
{
    Field *f = field();
    if (!f || isReadOnly())
        return;
    const QVariant v = f->value();
    if (isNullValue(v))
        return;
    for (const QVariant &key : std::as_const(m_keys))
        if (sameAs(*f, v, key))
            return;
    // Rows this set has not read yet may still hold it.
    if (m_lookup && m_lookup->lookup(m_keyField, v, m_keyField).isValid())
        return;
    f->setValue(QVariant());
}

QVariant LookupBinder::widgetValue() const
{
    const int i = currentItem();
    return i >= 0 && i < m_keys.size() ? m_keys[i] : QVariant();
}

void LookupBinder::showValue(const Field *field)
{
    int match = -1;
    if (field) {
        try {
            const QVariant v = field->value();
            const auto find = [&] {
                for (int i = 0; i < m_keys.size() && match < 0; ++i)
                    if (sameAs(*field, v, m_keys[i]))
                        match = i;
            };
            find();
            // A row another workstation added since the list was read: the look-up asks the
            // database for it (and the list is filled anew when it comes).
            if (match < 0 && !isNullValue(v) && m_lookup && m_lookup->isActive()
                && m_lookup->lookup(m_keyField, v, m_keyField).isValid())
                find();
        } catch (...) {
            match = -1;
        }
    }
    if (currentItem() != match)
        setCurrentItem(match);
}

void LookupBinder::writeValue(Field &field)
{
    field.setValue(widgetValue());
}

// ---------------------------------------------------------------------------------------------
// LookupComboBinder

LookupComboBinder::LookupComboBinder(DataSet &dataSet, const QString &fieldName, QComboBox *combo, DataSet &lookup,
                                     const QString &keyField, const QString &displayField)
    : LookupBinder(dataSet, fieldName, combo, lookup, keyField, displayField), m_combo(combo),
      m_focusPolicy(combo->focusPolicy())
{
    connect(combo, &QComboBox::activated, this, [this] { userEdited(); });
    fillItems();
    start();
}

// The list is read again before it opens when another workstation has changed its table.
bool LookupComboBinder::eventFilter(QObject *watched, QEvent *event)
{
    // The event's type first: a box being destroyed still sends events, and comparing through the
    // guarded pointer then casts an object that is no longer a combo box.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) && watched == m_combo
        && m_combo->isEnabled()) {
        if (DataSet *l = lookupDataSet()) {
            try {
                l->refreshIfChangedElsewhere();
            } catch (...) {
                // The list shows what it held; the choice itself is checked when saved.
            }
        }
    }
    return LookupBinder::eventFilter(watched, event);
}

void LookupComboBinder::applyReadOnly(bool readOnly)
{
    setTakesInput(m_combo, !readOnly, m_focusPolicy);
}

void LookupComboBinder::setItems(const QList<QPair<QString, QVariant>> &items)
{
    m_combo->clear();
    for (const auto &item : items)
        m_combo->addItem(item.first);
    m_combo->setCurrentIndex(-1);
}

int LookupComboBinder::currentItem() const
{
    return m_combo ? m_combo->currentIndex() : -1;
}

void LookupComboBinder::setCurrentItem(int index)
{
    m_combo->setCurrentIndex(index);
}

// ---------------------------------------------------------------------------------------------
// LookupListBinder

LookupListBinder::LookupListBinder(DataSet &dataSet, const QString &fieldName, QListWidget *list, DataSet &lookup,
                                   const QString &keyField, const QString &displayField)
    : LookupBinder(dataSet, fieldName, list, lookup, keyField, displayField), m_list(list),
      m_focusPolicy(list->focusPolicy())
{
    connect(list, &QListWidget::itemClicked, this, [this] { userEdited(); });
    connect(list, &QListWidget::currentRowChanged, this, [this] {
        if (m_list && m_list->hasFocus())
            userEdited();
    });
    fillItems();
    start();
}

void LookupListBinder::applyReadOnly(bool readOnly)
{
    setTakesInput(m_list, !readOnly, m_focusPolicy);
    if (m_list)
        m_list->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
}

void LookupListBinder::setItems(const QList<QPair<QString, QVariant>> &items)
{
    m_list->clear();
    for (const auto &item : items)
        m_list->addItem(item.first);
    m_list->setCurrentRow(-1);
}

int LookupListBinder::currentItem() const
{
    return m_list ? m_list->currentRow() : -1;
}

void LookupListBinder::setCurrentItem(int index)
{
    if (index < 0) {
        m_list->setCurrentRow(-1);
        m_list->clearSelection();
        return;
    }
    m_list->setCurrentRow(index);
}

}  // namespace ds
