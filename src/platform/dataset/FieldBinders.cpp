#include "FieldBinders.h"

#include <QAbstractButton>

#include <algorithm>

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QAbstractSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextEdit>

#include "dataset/ValueConvert.h"

namespace ds {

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

// A read-only check box, radio button or list keeps its look but takes no clicks or keys.
void setTakesInput(QWidget *w, bool on, Qt::FocusPolicy policy)
{
    if (!w)
        return;
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    w->setFocusPolicy(on ? policy : Qt::NoFocus);
}

// The zero date of the program's old files counts as no date.
bool isZeroDate(const QDate &d)
{
    return d == QDate(1899, 12, 30);
}

QString cleanCaption(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

QString labelText(const QLayoutItem *item)
{
    const auto *label = item ? qobject_cast<const QLabel *>(item->widget()) : nullptr;
    return label ? cleanCaption(label->text()) : QString();
}

// Where a widget sits in a layout tree: the layout that holds it and the index of its item.
bool findInLayout(QLayout *layout, const QWidget *widget, QLayout **holder, int *index)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            *holder = layout;
            *index = i;
            return true;
        }
        if (item->layout() && findInLayout(item->layout(), widget, holder, index))
            return true;
    }
    return false;
}

int indexOfLayout(const QLayout *parent, const QLayout *child)
{
    for (int i = 0; i < parent->count(); ++i)
        if (parent->itemAt(i)->layout() == child)
            return i;
    return -1;
}

// The label a form row, a grid row or a line of widgets puts before the item at `index`.
QString labelBefore(QLayout *layout, int index)
{
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getItemPosition(index, &row, &role);
        return row >= 0 && role == QFormLayout::FieldRole ? labelText(form->itemAt(row, QFormLayout::LabelRole))
                                                          : QString();
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        for (int c = column - 1; c >= 0; --c) {
            QLayoutItem *item = grid->itemAtPosition(row, c);
            if (!item)
                continue;
            const QString text = labelText(item);
            if (!text.isEmpty())
                return text;
            if (item->widget() && !qobject_cast<QAbstractButton *>(item->widget()))
                return {};   // another box stands between: its label is not this one's
        }
        return {};
    }
    if (auto *line = qobject_cast<QBoxLayout *>(layout)) {
        if (line->direction() != QBoxLayout::LeftToRight && line->direction() != QBoxLayout::RightToLeft)
            return {};
        for (int i = index - 1; i >= 0; --i) {
            QLayoutItem *item = line->itemAt(i);
            const QString text = labelText(item);
            if (!text.isEmpty())
                return text;
            if (item->widget() && !qobject_cast<QAbstractButton *>(item->widget()))
                return {};
        }
    }
    return {};
}

QString captionOf(const QWidget *widget)
{
    if (!widget)
        return {};
    const QWidget *window = widget->window();
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        const QWidget *buddy = label->buddy();
        if (buddy && (buddy == widget || widget->isAncestorOf(buddy)))
            return cleanCaption(label->text());
    }
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        QLayout *holder = nullptr;
        int index = -1;
        const QWidget *parent = w->parentWidget();
        if (!parent || !findInLayout(parent->layout(), w, &holder, &index))
            continue;
        // The widget may share a row with buttons or other parts: the row's label is its label.
        for (QLayout *l = holder; l;) {
            const QString text = labelBefore(l, index);
            if (!text.isEmpty())
                return text;
            auto *up = qobject_cast<QLayout *>(l->parent());
            if (!up)
                break;
            index = indexOfLayout(up, l);
            l = up;
        }
        break;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return cleanCaption(button->text());
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return cleanCaption(group->title());
    return {};
}

void selectAllIn(QWidget *w)
{
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        spin->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->selectAll();
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->selectAll();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CheckDateEdit

CheckDateEdit::CheckDateEdit(QWidget *parent) : QWidget(parent), m_check(new QCheckBox(this)), m_edit(new QDateEdit(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    m_edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_edit->setCalendarPopup(true);
    setFocusProxy(m_edit);
    {
        QScopedValueRollback<bool> setting(m_setting, true);
        m_edit->setDate(QDate::currentDate());
    }
    connect(m_check, &QCheckBox::clicked, this, [this] {
        if (!m_setting)
            Q_EMIT edited();
    });
    connect(m_edit, &QDateEdit::dateChanged, this, [this] {
        if (!m_setting && m_edit->hasFocus())
            userChangedDate();
    });
    // A date picked from the calendar is the user's choice too (the picker has no focus then).
    QCalendarWidget *calendar = m_edit->calendarWidget();
    connect(calendar, &QCalendarWidget::clicked, this, [this] {
        if (!m_setting)
            userChangedDate();
    });
    connect(calendar, &QCalendarWidget::activated, this, [this] {
        if (!m_setting)
            userChangedDate();
    });
}

void CheckDateEdit::userChangedDate()
{
    if (m_readOnly)
        return;
    // A date the user chose is meant to be kept: it ticks the box.
    if (!m_check->isChecked()) {
        QScopedValueRollback<bool> setting(m_setting, true);
        m_check->setChecked(true);
    }
    Q_EMIT edited();
}

bool CheckDateEdit::isChecked() const
{
    return m_check->isChecked();
}

void CheckDateEdit::setChecked(bool on)
{
    QScopedValueRollback<bool> setting(m_setting, true);
    m_check->setChecked(on);
}

QDate CheckDateEdit::date() const
{
    return m_edit->date();
}

void CheckDateEdit::setDate(const QDate &date)
{
    QScopedValueRollback<bool> setting(m_setting, true);
    m_edit->setDate(date);
}

QDate CheckDateEdit::value() const
{
    return m_check->isChecked() ? m_edit->date() : QDate();
}

void CheckDateEdit::setValue(const QDate &date)
{
    QScopedValueRollback<bool> setting(m_setting, true);
    const bool has = date.isValid();
    m_edit->setDate(has ? date : QDate::currentDate());
    m_check->setChecked(has);
}

void CheckDateEdit::setReadOnly(bool on)
{
    m_readOnly = on;
    m_edit->setReadOnly(on);
    setTakesInput(m_check, !on, Qt::StrongFocus);
}

// ---------------------------------------------------------------------------------------------
// FieldBinder

FieldBinder::FieldBinder(DataSet &dataSet, const QString &fieldName, QWidget *widget)
    : QObject(widget), m_ds(&dataSet), m_field(fieldName), m_widget(widget)
{
    connect(&dataSet, &DataSet::currentChanged, this, [this] { follow(false); });
    connect(&dataSet, &DataSet::rowsReset, this, [this] { follow(false); });
    connect(&dataSet, &DataSet::stateChanged, this, [this] { follow(true); });
    connect(&dataSet, &DataSet::recordChanged, this, [this] { follow(true); });
    connect(&dataSet, &QObject::destroyed, this, [this] { follow(false); });
    if (widget)
        widget->installEventFilter(this);
}

void FieldBinder::start()
{
    giveLabel();
    refresh();
}

QString FieldBinder::caption() const
{
    return captionOf(m_widget);
}

void FieldBinder::giveLabel()
{
    if (!m_ds)
        return;
    const QString text = caption();
    if (!text.isEmpty() && m_ds->fieldLabel(m_field) != text)
        m_ds->setFieldLabel(m_field, text);
}

// By the time a window shows, its layouts hold the labels the binder could not see at binding.
bool FieldBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Show)
        giveLabel();
    return QObject::eventFilter(watched, event);
}

void FieldBinder::refused()
{
    m_hasRefused = true;
    m_refused = widgetValue();
    QWidget *w = m_widget;
    if (!w)
        return;
    while (w->focusProxy())
        w = w->focusProxy();
    w->setFocus(Qt::OtherFocusReason);
    selectAllIn(w);
}

Field *FieldBinder::field() const
{
    return m_ds && m_ds->isActive() ? m_ds->findField(m_field) : nullptr;
}

bool FieldBinder::hasRecord() const
{
    return field() && (m_ds->isEditing() || m_ds->recordCount() > 0);
}

// Without a current record there is nothing to change: an edit started from the widget would
// append a record nobody asked for.
bool FieldBinder::fieldWritable() const
{
    const Field *f = field();
    return m_writable && f && hasRecord() && !f->isReadOnly() && !m_ds->isReadOnly()
           && (!m_ds->tableName().isEmpty() || !m_ds->updateTable().isEmpty());
}

void FieldBinder::setWritable(bool on)
{
    if (m_writable == on)
        return;
    m_writable = on;
    refresh();
}

bool FieldBinder::isReadOnly() const
{
    return !fieldWritable();
}

bool FieldBinder::isPending() const
{
    return m_widget && widgetValue() != m_shown;
}

void FieldBinder::refresh()
{
    m_hasRefused = false;
    if (!m_widget)
        return;
    {
        QScopedValueRollback<bool> showing(m_showing, true);
        showValue(hasRecord() ? field() : nullptr);
        m_shown = widgetValue();
    }
    const int readOnly = fieldWritable() ? 0 : 1;
    if (readOnly != m_readOnlyShown) {
        m_readOnlyShown = readOnly;
        applyReadOnly(readOnly != 0);
    }
}

// A change of values or state on the same record keeps what the user has not written yet; a
// move to another record drops it.
void FieldBinder::follow(bool keepPending)
{
    if (m_writing || !m_widget)
        return;
    if (keepPending && isPending()) {
        const int readOnly = fieldWritable() ? 0 : 1;
        if (readOnly != m_readOnlyShown) {
            m_readOnlyShown = readOnly;
            applyReadOnly(readOnly != 0);
        }
        return;
    }
    refresh();
}

void FieldBinder::write()
{
    QScopedValueRollback<bool> writing(m_writing, true);
    // The box being written is the one the user reads: a refusal names it.
    giveLabel();
    if (!m_ds->isEditing())
        m_ds->edit();
    writeValue(m_ds->fieldByName(m_field));
    m_shown = widgetValue();
    m_hasRefused = false;
}

void FieldBinder::commit()
{
    if (!m_ds || !isPending())
        return;
    if (!fieldWritable()) {
        // Input into a widget that cannot write (no record, no right) goes nowhere.
        refresh();
        return;
    }
    write();
}

void FieldBinder::userEdited(bool quietParse)
{
    if (m_showing || m_writing || !m_ds || !isPending())
        return;
    if (!fieldWritable()) {
        refresh();
        return;
    }
    if (!m_ds->isEditing()) {
        // An edit the data set refuses (a before-edit event) takes the keystroke back.
        bool started = true;
        QString message;
        {
            QScopedValueRollback<bool> writing(m_writing, true);
            try {
                m_ds->edit();
            } catch (...) {
                started = false;
                message = currentErrorMessage();
            }
        }
        if (!started) {
            refresh();
            report(message);
            return;
        }
    }
    try {
        write();
    } catch (...) {
        if (!quietParse)
            report(currentErrorMessage());
    }
}

void FieldBinder::finishEditing()
{
    // Leaving a box whose input was just refused, unchanged, (also to the message box telling
    // it) does not tell it again; the input stays pending and a save refuses it.
    if (m_hasRefused && widgetValue() == m_refused)
        return;
    try {
        commit();
    } catch (...) {
        report(currentErrorMessage());
    }
}

void FieldBinder::report(const QString &message)
{
    // Before the message: the user answers it and goes on typing where the refused text is.
    refused();
    if (m_errorHandler)
        m_errorHandler(message);
    else
        showErrorBox(m_widget, message);
}

// ---------------------------------------------------------------------------------------------
// LineEditBinder

LineEditBinder::LineEditBinder(DataSet &dataSet, const QString &fieldName, QLineEdit *edit)
    : FieldBinder(dataSet, fieldName, edit), m_edit(edit)
{
    connect(edit, &QLineEdit::textEdited, this, [this] { userEdited(true); });
    connect(edit, &QLineEdit::editingFinished, this, [this] { finishEditing(); });
    start();
}

QVariant LineEditBinder::widgetValue() const
{
    return m_edit ? QVariant(m_edit->text()) : QVariant();
}

void LineEditBinder::showValue(const Field *field)
{
    QString text;
    if (field) {
        try {
            text = field->displayText();
        } catch (...) {
            text.clear();
        }
    }
    const int maxLength = field && field->type() == FieldType::String && field->size() > 0 ? field->size() : 32767;
    if (m_edit->maxLength() != maxLength)
        m_edit->setMaxLength(maxLength);
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void LineEditBinder::writeValue(Field &field)
{
    QString text = m_edit->text();
    if (field.type() == FieldType::Integer || field.type() == FieldType::AutoInc || field.type() == FieldType::Float)
        text.remove(QLocale().groupSeparator());
    field.setAsString(text);
}

void LineEditBinder::applyReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

// ---------------------------------------------------------------------------------------------
// MemoBinder

MemoBinder::MemoBinder(DataSet &dataSet, const QString &fieldName, QPlainTextEdit *edit)
    : FieldBinder(dataSet, fieldName, edit), m_plain(edit)
{
    connect(edit, &QPlainTextEdit::textChanged, this, &MemoBinder::textChanged);
    edit->installEventFilter(this);
    // A memo is one box of a form: Tab goes on to the next box, Enter starts a new line.
    edit->setTabChangesFocus(true);
    start();
}

MemoBinder::MemoBinder(DataSet &dataSet, const QString &fieldName, QTextEdit *edit)
    : FieldBinder(dataSet, fieldName, edit), m_rich(edit)
{
    connect(edit, &QTextEdit::textChanged, this, &MemoBinder::textChanged);
    edit->installEventFilter(this);
    // A memo is one box of a form: Tab goes on to the next box, Enter starts a new line.
    edit->setTabChangesFocus(true);
    start();
}

// Typing and pasting happen in the focused memo; a text set by the program waits.
void MemoBinder::textChanged()
{
    if (isShowing())
        return;
    if (QWidget *w = widget(); w && w->hasFocus())
        userEdited();
}

bool MemoBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == widget())
        finishEditing();
    return FieldBinder::eventFilter(watched, event);
}

QVariant MemoBinder::widgetValue() const
{
    if (m_plain)
        return m_plain->toPlainText();
    if (m_rich)
        return m_rich->toPlainText();
    return {};
}

void MemoBinder::showValue(const Field *field)
{
    QString text;
    if (field) {
        try {
            text = field->asString();
        } catch (...) {
            text.clear();
        }
    }
    if (widgetValue().toString() == text)
        return;
    if (m_plain)
        m_plain->setPlainText(text);
    else if (m_rich)
        m_rich->setPlainText(text);
}

void MemoBinder::writeValue(Field &field)
{
    field.setAsString(widgetValue().toString());
}

void MemoBinder::applyReadOnly(bool readOnly)
{
    if (m_plain)
        m_plain->setReadOnly(readOnly);
    if (m_rich)
        m_rich->setReadOnly(readOnly);
}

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
    refresh();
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

// ---------------------------------------------------------------------------------------------
// DateEditBinder

DateEditBinder::DateEditBinder(DataSet &dataSet, const QString &fieldName, CheckDateEdit *edit)
    : FieldBinder(dataSet, fieldName, edit), m_edit(edit)
{
    connect(edit, &CheckDateEdit::edited, this, [this] { userEdited(); });
    connect(edit->dateEdit(), &QDateEdit::editingFinished, this, [this] { finishEditing(); });
    start();
}

QVariant DateEditBinder::widgetValue() const
{
    return m_edit ? QVariant(m_edit->value()) : QVariant();
}

void DateEditBinder::showValue(const Field *field)
{
    QDate date;
    if (field) {
        try {
            if (!field->isNull())
                date = field->asDate();
        } catch (...) {
            date = QDate();
        }
    }
    if (isZeroDate(date))
        date = QDate();
    if (m_edit->value() != date || (!date.isValid() && m_edit->isChecked()))
        m_edit->setValue(date);
}

void DateEditBinder::writeValue(Field &field)
{
    const QDate date = m_edit->value();
    if (!date.isValid()) {
        field.clear();
        return;
    }
    // A date-time field keeps the time of day it had.
    if (field.type() == FieldType::DateTime && !field.isNull() && field.asDate() == date)
        return;
    field.setValue(date);
}

void DateEditBinder::applyReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

// ---------------------------------------------------------------------------------------------
// BinderGroup

BinderGroup::BinderGroup(QObject *parent) : QObject(parent) {}

void BinderGroup::adopt(FieldBinder *binder)
{
    binder->setParent(this);
    if (m_errorHandler)
        binder->setErrorHandler(m_errorHandler);
    m_binders << binder;
}

LineEditBinder *BinderGroup::lineEdit(QLineEdit *edit, DataSet &dataSet, const QString &field)
{
    return add(new LineEditBinder(dataSet, field, edit));
}

MemoBinder *BinderGroup::memo(QPlainTextEdit *edit, DataSet &dataSet, const QString &field)
{
    return add(new MemoBinder(dataSet, field, edit));
}

MemoBinder *BinderGroup::memo(QTextEdit *edit, DataSet &dataSet, const QString &field)
{
    return add(new MemoBinder(dataSet, field, edit));
}

CheckBoxBinder *BinderGroup::checkBox(QCheckBox *box, DataSet &dataSet, const QString &field,
                                      const QVariant &checkedValue, const QVariant &uncheckedValue)
{
    return add(new CheckBoxBinder(dataSet, field, box, checkedValue, uncheckedValue));
}

RadioGroupBinder *BinderGroup::radioGroup(const QList<RadioGroupBinder::Choice> &choices, DataSet &dataSet,
                                          const QString &field, QWidget *group)
{
    return add(new RadioGroupBinder(dataSet, field, choices, group));
}

LookupComboBinder *BinderGroup::lookupCombo(QComboBox *combo, DataSet &dataSet, const QString &field,
                                            DataSet &lookup, const QString &keyField, const QString &displayField)
{
    return add(new LookupComboBinder(dataSet, field, combo, lookup, keyField, displayField));
}

LookupListBinder *BinderGroup::lookupList(QListWidget *list, DataSet &dataSet, const QString &field,
                                          DataSet &lookup, const QString &keyField, const QString &displayField)
{
    return add(new LookupListBinder(dataSet, field, list, lookup, keyField, displayField));
}

DateEditBinder *BinderGroup::dateEdit(CheckDateEdit *edit, DataSet &dataSet, const QString &field)
{
    return add(new DateEditBinder(dataSet, field, edit));
}

QList<FieldBinder *> BinderGroup::binders() const
{
    QList<FieldBinder *> out;
    for (const auto &b : m_binders)
        if (b)
            out << b;
    return out;
}

void BinderGroup::commitEditors()
{
    for (FieldBinder *b : binders()) {
        try {
            b->commit();
        } catch (...) {
            b->refused();
            throw;
        }
    }
}

QWidget *BinderGroup::widgetOf(const QString &field) const
{
    QWidget *fallback = nullptr;
    for (const FieldBinder *b : binders()) {
        QWidget *w = b->widget();
        if (!w || b->fieldName().compare(field, Qt::CaseInsensitive) != 0 || w->isHidden() || !w->isEnabled())
            continue;
        // A widget made of parts (a date with its check box) takes the focus in its first part.
        if (w->focusPolicy() == Qt::NoFocus && w->focusProxy() == nullptr) {
            const QList<QWidget *> parts = w->findChildren<QWidget *>();
            const auto part = std::find_if(parts.cbegin(), parts.cend(), [](QWidget *p) { return p->focusPolicy() != Qt::NoFocus; });
            if (part == parts.cend())
                continue;
            w = *part;
        }
        if (!b->isReadOnly())
            return w;
        if (!fallback)
            fallback = w;
    }
    return fallback;
}

void BinderGroup::refresh()
{
    for (FieldBinder *b : binders())
        b->refresh();
}

void BinderGroup::setErrorHandler(const ErrorHandler &handler)
{
    m_errorHandler = handler;
    for (FieldBinder *b : binders())
        b->setErrorHandler(handler);
}

}  // namespace ds
