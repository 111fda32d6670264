// The binder every widget's binder is made of: following the data set, pending input, writing it
// and telling a refusal, with the caption a message names the field by; and the group of a form's
// binders. The binders of each kind of widget are in EditBoxBinders.cpp (boxes one types into)
// and ChoiceBinders.cpp (check boxes, radio buttons, look-up lists).

#include "FieldBinders.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include "dataset/FieldBindersImpl.h"

namespace ds {

namespace detail {

void setTakesInput(QWidget *w, bool on, Qt::FocusPolicy policy)
{
    if (!w)
        return;
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    w->setFocusPolicy(on ? policy : Qt::NoFocus);
}

}  // namespace detail

namespace {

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

void focusBox(QWidget *box)
{
    if (!box)
        return;
    for (QWidget *w = box; w && !w->isWindow(); w = w->parentWidget()) {
        auto *pages = qobject_cast<QStackedWidget *>(w->parentWidget());
        // The current page while the strip already names another: the turn away from it is under
        // way, and turning back from inside it would leave the strip and the page apart.
        if (!pages || pages->currentWidget() == w)
            continue;
        // A tab widget's pages are a stacked widget of its own: turned behind the tab widget's
        // back, the page changes and the strip stays on the old tab.
        auto *tabs = qobject_cast<QTabWidget *>(pages->parentWidget());
        if (tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
        else
            pages->setCurrentWidget(w);
    }
    box->setFocus(Qt::OtherFocusReason);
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
    focusBox(w);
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
    // Input left as the user turned to another tab is refused while the turn is under way (the
    // box loses the focus as its page goes); once the other page shows, the user is sent back to
    // the box, still holding the refused text.
    QTimer::singleShot(0, this, [this] {
        QWidget *w = m_widget;
        if (!w || !m_hasRefused || widgetValue() != m_refused || w->isHidden() || w->isVisible() || !w->window()->isVisible())
            return;
        refused();
    });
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

QWidget *BinderGroup::boxOf(QWidget *window, const DataSet *dataSet, const QString &field)
{
    if (!window || !dataSet || field.isEmpty())
        return nullptr;
    for (const BinderGroup *group : window->findChildren<BinderGroup *>()) {
        QWidget *box = group->widgetOf(field, dataSet);
        // Not a box of another window the window holds (an editor opened over it).
        if (box && box->window() == window)
            return box;
    }
    return nullptr;
}

QWidget *BinderGroup::widgetOf(const QString &field, const DataSet *dataSet) const
{
    QWidget *fallback = nullptr;
    for (const FieldBinder *b : binders()) {
        QWidget *w = b->widget();
        if (!w || b->fieldName().compare(field, Qt::CaseInsensitive) != 0 || w->isHidden() || !w->isEnabled()
            || (dataSet && b->dataSet() != dataSet))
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
