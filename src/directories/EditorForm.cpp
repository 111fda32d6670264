/*
 * Implements a generic record editor driven by an EditorDescriptor: one bound line edit per
 * EditorBox, a save and cancel panel and a status bar, with protected helpers that let subclasses
 * add rows. exec refreshes the binders and sets the caption from the hint. Each non-spontaneous
 * show reorders the Tab stops, bolds the required captions, marks empty lookup lists and centres
 * the window. save commits the editors, checks the required fields in descriptor order and then
 * the check rule, posts according to the posting rule and runs afterSave. m_byButton tells done
 * whether a button has already decided the outcome; otherwise done asks UnsavedChanges and
 * abandons the pending record.
 */
#include "directories/EditorForm.h"

#include <QComboBox>

#include <algorithm>

#include <QFont>
#include <QToolButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "ui/EditorClosing.h"
#include "ui/HelpViewer.h"
#include "ui/WindowPlacement.h"
#include "ui/MessageBoxes.h"

namespace {

// The widgets of a form row's item that Tab stops at, left to right; of a widget made of others,
// its own parts (not their inner pieces, such as a date box's text).
void collectTabStops(QLayoutItem *item, QList<QWidget *> &stops)
{
    // Empty cells of the form contribute no stops.
    if (!item)
        return;
    if (QWidget *w = item->widget()) {
        // A widget that takes Tab focus itself is a single stop, and its children are not visited.
        if (w->focusPolicy() & Qt::TabFocus) {
            stops << w;
            return;
        }
        // Otherwise only its direct children count, skipping separate windows; grandchildren are
        // never searched.
        for (QWidget *part : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!part->isWindow() && (part->focusPolicy() & Qt::TabFocus))
                stops << part;
        return;
    }
    // A nested layout is walked item by item, left to right, recursing into inner layouts.
    if (QLayout *line = item->layout())
        for (int i = 0; i < line->count(); ++i)
            collectTabStops(line->itemAt(i), stops);
}

// Marks the widget showRowInPlace puts in a form row to hold the row's own widgets.
constexpr char kRowHolder[] = "tavoRowHolder";

// Blanks and control characters: what a trim takes off either end.
bool isTrimmed(QChar c)
{
    // Code units up to 0x20 (space and control characters) and any Unicode whitespace count as
    // trimmable.
    return c.unicode() <= 0x20 || c.isSpace();
}

}  // namespace

QList<RequiredField> requiredWith(const QStringList &fields, const QString &message)
{
    // Each field gets its own entry carrying the same message and an empty filledIn.
    QList<RequiredField> list;
    for (const QString &f : fields)
        list.append({f, message});
    return list;
}

EditorForm::EditorForm(EditorDescriptor descriptor, QWidget *parent)
    : QDialog(parent), m_desc(std::move(descriptor))
{
    // The data set is required: every binder, the checks and the posting use it.
    Q_ASSERT(m_desc.dataSet);
    m_binders = new ds::BinderGroup(this);
    m_binders->setErrorHandler([this](const QString &message) { ui::showError(message, this); });

    auto *outer = new QVBoxLayout(this);
    m_form = new QFormLayout;
    outer->addLayout(m_form);
    for (const EditorBox &b : std::as_const(m_desc.boxes)) {
        auto *label = new QLabel(b.label, this);
        auto *edit = new QLineEdit(this);
        // The object name carries the field name; box() looks it up ignoring case.
        edit->setObjectName(b.field);
        edit->setReadOnly(b.readOnly);
        // Makes the label's mnemonic move the focus to this box.
        label->setBuddy(edit);
        m_binders->lineEdit(edit, *m_desc.dataSet, b.field);
        m_boxes.append(edit);
        // A box with a note shares its row with a label holding the note.
        if (b.note.isEmpty()) {
            m_form->addRow(label, edit);
        } else {
            auto *row = new QHBoxLayout;
            row->addWidget(edit);
            row->addWidget(new QLabel(b.note, this));
            m_form->addRow(label, row);
        }
    }

    auto *panel = new QHBoxLayout;   // Panel1
    panel->addStretch();
    m_save = new QPushButton(QStringLiteral("Зберегти"), this);
    m_cancel = new QPushButton(QStringLiteral("Відмінити"), this);
    // Enter in a box must not press a button behind the user's back.
    for (QPushButton *b : {m_save, m_cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        panel->addWidget(b);
    }
    outer->addLayout(panel);
    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    outer->addWidget(m_status);

    // UnsavedChanges reads the data set through a lambda and is handed save as the action it may
    // run; done consults it only for closes not made by a button.
    m_unsaved = new ui::UnsavedChanges(this, [this] { return m_desc.dataSet; }, m_binders, [this] { save(); });
    connect(m_save, &QPushButton::clicked, this, &EditorForm::save);
    connect(m_cancel, &QPushButton::clicked, this, &EditorForm::cancelEdit);
    if (m_desc.helpTopic != ui::HelpTopic::None)
        ui::bindHelpKey(this, m_desc.helpTopic);
}

EditorForm::~EditorForm() = default;

// Finds the first box whose object name matches `field` ignoring case, or returns null. Boxes from
// the descriptor and from addLookupRow are searched; widgets a subclass adds directly are not.
QLineEdit *EditorForm::box(const QString &field) const
{
    for (QLineEdit *e : m_boxes)
        if (e->objectName().compare(field, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

int EditorForm::exec()
{
    // The caption changes only for "New" or "Edit"; any other hint keeps the previous title.
    m_byButton = false;
    m_binders->refresh();
    if (!m_boxes.isEmpty())
        m_boxes.first()->setFocus();
    if (m_hint == QLatin1String(formmode::New))
        setWindowTitle(m_desc.createCaption);
    else if (m_hint == QLatin1String(formmode::Edit))
        setWindowTitle(m_desc.changeCaption);
    return QDialog::exec();
}

int EditorForm::extendBoxRow(QWidget *box, const QList<QWidget *> &before, const QList<QWidget *> &after)
{
    int row = -1;
    QFormLayout::ItemRole role;
    // The row stays -1 when the box is not a direct item of the form (for example, it already sits
    // inside a row layout); then nothing changes and -1 is returned.
    m_form->getWidgetPosition(box, &row, &role);
    if (row < 0)
        return row;
    // takeRow detaches the row without deleting its widgets. The label widget is reinserted, the
    // two layout items are deleted, and the box moves into the new line with stretch 1 so it takes
    // the spare width.
    const QFormLayout::TakeRowResult taken = m_form->takeRow(row);
    auto *line = new QHBoxLayout;
    for (QWidget *w : before)
        line->addWidget(w);
    line->addWidget(box, 1);
    for (QWidget *w : after)
        line->addWidget(w);
    m_form->insertRow(row, taken.labelItem ? taken.labelItem->widget() : nullptr, line);
    delete taken.labelItem;
    delete taken.fieldItem;
    return row;
}

bool EditorForm::isFilled(const ds::DataSet &dataSet, const QString &field)
{
    const ds::Field &f = dataSet.fieldByName(field);
    // Strings and memos are filled when any character is not trimmable, so "  \t" is empty.
    // Numeric types go through asFloat, so 0 and 0.0 are empty. Any other type is filled when not
    // null.
    switch (f.type()) {
    case ds::FieldType::String:
    case ds::FieldType::Memo: {
        const QString text = f.asString();
        for (QChar c : text)
            if (!isTrimmed(c))
                return true;
        return false;
    }
    case ds::FieldType::Integer:
    case ds::FieldType::AutoInc:
    case ds::FieldType::Float:
        return f.asFloat() != 0.0;
    default:
        return !f.isNull();
    }
}

void EditorForm::save()
{
    ds::DataSet &d = *m_desc.dataSet;
    try {
        // Commits first so that the checks see the values just typed.
        m_binders->commitEditors();
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    // The first failing entry refuses the save. When it names a filledIn list and its drop-down
    // has no items, the message gains a sentence saying where that list is filled.
    for (const RequiredField &r : std::as_const(m_desc.required)) {
        if (!isFilled(d, r.field)) {
            QString message = r.message;
            if (const QComboBox *combo = emptyChoice(r))
                message += QStringLiteral("\n\n") + emptyChoiceText(r, combo);
            ui::refuseUnfilled(message, m_binders->widgetOf(r.field), this);
            return;
        }
    }
    // Runs only once every required field passes. An empty message allows the save; a non-empty
    // field name sends the focus to that column's widget.
    if (m_desc.check) {
        const RecordRefusal refusal = m_desc.check(d);
        if (!refusal.message.isEmpty()) {
            ui::refuseUnfilled(refusal.message,
                               refusal.field.isEmpty() ? nullptr : m_binders->widgetOf(refusal.field), this);
            return;
        }
    }
    try {
        switch (m_desc.postingRule) {
        case PostingRule::Post:
            d.post();
            break;
        // Posts an insert or a modified record; an unchanged edit is cancelled so nothing is
        // written, and both paths then reread the record.
        case PostingRule::PostAndReread:
            if (d.state() == ds::State::Insert || d.isModified())
                d.post();
            else
                d.cancel();   // nothing changed: leave edit state without writing
            d.refresh();
            break;
        }
    } catch (...) {
        // The record stays pending with what was typed; the user may correct it or cancel.
        ui::showCurrentException(this);
        return;
    }
    // The record is already stored, so an afterSave error is shown but the dialog still accepts.
    if (m_desc.afterSave) {
        try {
            m_desc.afterSave();
        } catch (...) {
            ui::showCurrentException(this);
        }
    }
    m_hint = QLatin1String(formmode::Ok);
    // Set before accept, so done neither asks about unsaved changes nor abandons the stored
    // record.
    m_byButton = true;
    accept();
}

void EditorForm::cancelEdit()
{
    m_hint = QLatin1String(formmode::Cancel);
    m_byButton = true;
    // Abandons before reject; since m_byButton is set, done skips its own prompt and cancel.
    abandonPending();
    reject();
}

void EditorForm::abandonPending()
{
    ds::DataSet &d = *m_desc.dataSet;
    // In browse state there is nothing to drop. A failing cancel is shown, and the dialog still
    // closes.
    if (!d.isEditing())
        return;
    try {
        d.cancel();
    } catch (...) {
        ui::showCurrentException(this);
    }
}

void EditorForm::done(int result)
{
    // Close box, Esc, Alt+F4: what was typed is not dropped unasked. The rule *none* would leave
    // the change pending on a data set that other windows share, where the next move would store
    // it unseen; it abandons it as well.
    if (!m_byButton && !m_unsaved->allowClose())
        return;
    if (!m_byButton) {
        switch (m_desc.closeRule) {
        // Both handled rules abandon the pending record.
        case EditorCloseRule::Abandon:
        case EditorCloseRule::None:
            abandonPending();
            break;
        }
    }
    // Reset so the next close is judged afresh.
    m_byButton = false;
    QDialog::done(result);
}

// Centred on the screen each time it is shown, also when it opens before its own list does.
void EditorForm::showEvent(QShowEvent *event)
{
    // Runs only for shows caused by exec, so rows a subclass added after construction are
    // included, while a restore from the window system changes nothing.
    if (!event->spontaneous()) {
        orderTabs();
        markRequiredCaptions();
        markEmptyChoices();
        ui::centreOnScreen(this);
    }
    QDialog::showEvent(event);
}

void EditorForm::keepTabOrder(QWidget *first, QWidget *second)
{
    // Pairs are applied after the row order, in the order they were added, so a later pair can
    // override an earlier one.
    m_keptTabOrder.append(qMakePair(first, second));
}

void EditorForm::orderTabs()
{
    QList<QWidget *> stops;
    // Rows go top to bottom, and within each row the label, field and spanning cells in that
    // order.
    for (int row = 0; row < m_form->rowCount(); ++row)
        for (QFormLayout::ItemRole role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
            collectTabStops(m_form->itemAt(row, role), stops);
    // The buttons always close the chain.
    stops << m_save << m_cancel;
    // Consecutive duplicates are skipped; each setTabOrder links one stop to the next.
    for (qsizetype i = 1; i < stops.size(); ++i)
        if (stops[i - 1] != stops[i])
            setTabOrder(stops[i - 1], stops[i]);
    for (const auto &[first, second] : std::as_const(m_keptTabOrder))
        setTabOrder(first, second);
}

QComboBox *EditorForm::choiceOf(const QString &field) const
{
    // The first binder whose widget is a combo and whose field matches ignoring case.
    for (const ds::FieldBinder *b : m_binders->binders())
        if (auto *combo = qobject_cast<QComboBox *>(b->widget()))
            if (b->fieldName().compare(field, Qt::CaseInsensitive) == 0)
                return combo;
    return nullptr;
}

QComboBox *EditorForm::emptyChoice(const RequiredField &required) const
{
    // Only fields that name a filledIn list are considered, and only a combo with zero items
    // qualifies.
    QComboBox *combo = required.filledIn.isEmpty() ? nullptr : choiceOf(required.field);
    return combo && combo->count() == 0 ? combo : nullptr;
}

QString EditorForm::emptyChoiceText(const RequiredField &required, const QComboBox *combo) const
{
    QString caption;
    // The caption is the row label's text when that label is a QLabel; otherwise it stays empty.
    const int row = rowOf(const_cast<QComboBox *>(combo));
    if (QLayoutItem *item = m_form->itemAt(row, QFormLayout::LabelRole))
        if (auto *label = qobject_cast<QLabel *>(item->widget()))
            caption = label->text();
    return QStringLiteral("Список \"%1\" порожній: його заповнюють у меню %2.").arg(caption, required.filledIn);
}

void EditorForm::markEmptyChoices()
{
    for (const RequiredField &r : std::as_const(m_desc.required)) {
        QComboBox *combo = r.filledIn.isEmpty() ? nullptr : choiceOf(r.field);
        if (!combo)
            continue;
        const bool empty = combo->count() == 0;
        // When the list has items, the placeholder and tooltip are cleared, so the marks vanish at
        // the next show after the list is filled.
        combo->setPlaceholderText(empty ? QStringLiteral("список порожній: ") + r.filledIn : QString());
        combo->setToolTip(empty ? emptyChoiceText(r, combo) : QString());
    }
}

void EditorForm::markRequiredCaptions()
{
    // Matches a field against the descriptor's required list ignoring case.
    const auto required = [this](const QString &field) {
        for (const RequiredField &r : std::as_const(m_desc.required))
            if (r.field.compare(field, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const QList<ds::FieldBinder *> binders = m_binders->binders();
    for (int row = 0; row < m_form->rowCount(); ++row) {
        QLayoutItem *labelItem = m_form->itemAt(row, QFormLayout::LabelRole);
        QLayoutItem *fieldItem = m_form->itemAt(row, QFormLayout::FieldRole);
        auto *caption = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
        if (!caption || !fieldItem)
            continue;
        // The widgets of the row, a box alone or a line of them.
        QList<QWidget *> widgets;
        // A field cell holds either one widget or a layout; of a layout, only its direct widget
        // items are taken.
        if (fieldItem->widget())
            widgets << fieldItem->widget();
        if (QLayout *line = fieldItem->layout())
            for (int i = 0; i < line->count(); ++i)
                if (QWidget *w = line->itemAt(i)->widget())
                    widgets << w;
        bool bound = false, isRequired = false;
        for (const ds::FieldBinder *b : binders) {
            // A binder belongs to the row when its widget is one of the row's widgets or lies
            // inside one, such as a holder made by showRowInPlace.
            const bool inRow = std::any_of(widgets.cbegin(), widgets.cend(), [b](QWidget *w) {
                return b->widget() && (b->widget() == w || w->isAncestorOf(b->widget()));
            });
            if (!inRow)
                continue;
            bound = true;
            isRequired = isRequired || required(b->fieldName());
        }
        // Rows without any binder keep their font. Bound rows are set bold or plain on every show,
        // so a row no longer required loses its bold.
        if (!bound)
            continue;
        QFont font = caption->font();
        font.setBold(isRequired);
        caption->setFont(font);
    }
}

void EditorForm::tint(QWidget *box, const char *colour)
{
    QPalette p = box->palette();
    // Only the Base role changes, which is the background of a text box; the colour text is parsed
    // by QColor.
    p.setColor(QPalette::Base, QColor(QLatin1String(colour)));
    box->setPalette(p);
}

QToolButton *EditorForm::sideButton(QLineEdit *box, const QString &name, const QString &text, const QString &hint)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    // NoFocus keeps the button out of the Tab chain, and collectTabStops skips it.
    button->setFocusPolicy(Qt::NoFocus);
    extendBoxRow(box, {}, {button});
    return button;
}

QComboBox *EditorForm::addLookupRow(const QString &field, const QString &label, ds::DataSet &lookup,
                                    const QString &lookupKey, const QString &displayField, const QString &hint,
                                    std::function<QVariant()> choose, int row)
{
    ds::DataSet &record = *m_desc.dataSet;
    auto *number = new QLineEdit(this);
    number->setObjectName(field);
    number->setMaximumWidth(60);
    tint(number, "#EDF4FC");
    // The number box and the combo bind the same column, so typing a key or choosing a name
    // changes one value. Adding the number box to m_boxes lets box(field) find it.
    m_binders->lineEdit(number, record, field);
    m_boxes.append(number);
    auto *combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("cb") + field);
    combo->setMaxVisibleItems(20);
    m_binders->lookupCombo(combo, record, field, lookup, lookupKey, displayField);
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("sb") + field);
    button->setText(QStringLiteral("..."));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    auto *line = new QHBoxLayout;
    line->addWidget(number);
    line->addWidget(combo, 1);
    line->addWidget(button);
    auto *caption = new QLabel(label, this);
    caption->setBuddy(number);
    // A negative row appends at the end of the form.
    m_form->insertRow(row < 0 ? m_form->rowCount() : row, caption, line);
    connect(button, &QToolButton::clicked, this, [this, field, choose] {
        try {
            // Typed input is committed first so the chooser sees the current values; an invalid
            // QVariant means nothing was chosen and the record is left as it is.
            if (!commitInput())
                return;
            const QVariant key = choose();
            if (key.isValid())
                setColumn(field, key);
        } catch (...) {
            ui::showCurrentException(this);
        }
    });
    return combo;
}

void EditorForm::setColumn(const QString &field, const QVariant &value)
{
    ds::DataSet &record = *m_desc.dataSet;
    // A record in browse state is put into edit before the write.
    if (!record.isEditing())
        record.edit();
    record.fieldByName(field).setValue(value);
    // Refreshes the widgets so they show the value just written.
    m_binders->refresh();
}

bool EditorForm::commitInput()
{
    try {
        m_binders->commitEditors();
        return true;
    } catch (...) {
        ui::showCurrentException(this);
        return false;
    }
}

int EditorForm::rowOf(QWidget *widget) const
{
    // Returns the first row whose field cell is the widget or an ancestor of it, or whose layout
    // holds it directly. Otherwise it returns the last row, which is -1 on an empty form.
    for (int r = 0; r < m_form->rowCount(); ++r) {
        QLayoutItem *item = m_form->itemAt(r, QFormLayout::FieldRole);
        if (!item)
            continue;
        if (QWidget *w = item->widget(); w && (w == widget || (widget && w->isAncestorOf(widget))))
            return r;
        if (QLayout *l = item->layout())
            if (l->indexOf(widget) >= 0)
                return r;
    }
    return m_form->rowCount() - 1;
}

void EditorForm::showRowInPlace(int row, bool shown)
{
    // A form row whose widgets all hide gives up its height; a holder that stays shown keeps it,
    // while what it holds hides in place (its own layout honours the kept size).
    QLayoutItem *field = m_form->itemAt(row, QFormLayout::FieldRole);
    if (!field)
        return;
    QWidget *holder = field->widget();
    // The first toggle of a row wraps its field cell in a holder widget marked with kRowHolder;
    // later toggles reuse that holder.
    if (!holder || !holder->property(kRowHolder).toBool()) {
        // removeItem detaches the cell without deleting its widget. A widget item is deleted once
        // its widget has moved into the holder, while a layout cell is itself the layout and is
        // moved into the line.
        m_form->removeItem(field);
        holder = new QWidget(this);
        holder->setProperty(kRowHolder, true);
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        if (QWidget *w = field->widget()) {
            line->addWidget(w);
            delete field;
        } else if (QLayout *l = field->layout()) {
            line->addLayout(l);
        }
        m_form->setWidget(row, QFormLayout::FieldRole, holder);
        // Every descendant keeps its size while hidden, so the holder's layout still reserves
        // their space.
        for (QWidget *w : holder->findChildren<QWidget *>()) {
            QSizePolicy policy = w->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            w->setSizePolicy(policy);
        }
    }
    // Only the holder's direct children are toggled; the holder itself stays visible, so the row
    // keeps its height.
    for (QWidget *w : holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setVisible(shown);
    // The label is hidden or shown together with its widgets.
    if (QLayoutItem *label = m_form->itemAt(row, QFormLayout::LabelRole))
        if (QWidget *w = label->widget())
            w->setVisible(shown);
}
