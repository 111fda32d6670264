#include "ui/EditorClosing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>

#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldBinders.h"
#include "ui/MessageBoxes.h"

namespace ui {

namespace {

// The stored columns of the current record (calculated and looked-up ones follow them).
QVariantList recordValues(const ds::DataSet &set)
{
    QVariantList values;
    for (int i = 0; i < set.fieldCount(); ++i)
        if (set.field(i).kind() == ds::FieldKind::Data)
            values << set.field(i).value();
    return values;
}

// What a box the user types or clicks into shows, as text; a null text for a widget that is no
// such box (a label, a plain button, a grid), is part of one (a combo's or a spin box's line), or
// takes no input now: a read-only box shows what the program worked out (an invoice's totals),
// and a disabled one what nobody can change.
QString boxContent(QWidget *w)
{
    if (!w->isEnabled())
        return {};
    QWidget *parent = w->parentWidget();
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        if (qobject_cast<QComboBox *>(parent) || qobject_cast<QAbstractSpinBox *>(parent) || line->isReadOnly())
            return {};
        return QStringLiteral("t") + line->text();
    }
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return QStringLiteral("t") + combo->currentText();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
        return spin->isReadOnly() ? QString() : QStringLiteral("t") + spin->text();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->isCheckable() ? QString(button->isChecked() ? QStringLiteral("1") : QStringLiteral("0")) : QString();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
        return memo->isReadOnly() ? QString() : QStringLiteral("t") + memo->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(w))
        return rich->isReadOnly() ? QString() : QStringLiteral("t") + rich->toPlainText();
    return {};
}

// The boxes of the window with what they show: its own, not those of another window it holds,
// nor a grid's editor of a cell (rows typed into grids are answered by storeTypedGridsOrAsk).
QHash<QWidget *, QString> boxContents(QWidget *window)
{
    QHash<QWidget *, QString> boxes;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window)
            continue;
        bool inGrid = false;
        for (QWidget *up = w->parentWidget(); up && up != window && !inGrid; up = up->parentWidget())
            inGrid = qobject_cast<QAbstractItemView *>(up) != nullptr;
        if (inGrid)
            continue;
        const QString content = boxContent(w);
        if (!content.isNull())
            boxes.insert(w, content);
    }
    return boxes;
}

// Hides its panel on Esc while the panel shows, whichever box of the window has the focus.
class EscapeCloser : public QObject {
public:
    explicit EscapeCloser(QWidget *panel) : QObject(panel), m_panel(panel) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        if (static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape || !m_panel || !m_panel->isVisible())
            return false;
        for (QListWidget *list : m_panel->findChildren<QListWidget *>())
            list->clear();
        m_panel->hide();
        return true;
    }

private:
    QPointer<QWidget> m_panel;
};

}  // namespace

void refuseUnfilled(const QString &message, QWidget *firstNamed, QWidget *parent)
{
    messageBox(message, Icon::Error, Buttons::Ok, {}, parent);
    ds::focusBox(firstNamed);
}

void closesOnEscape(QWidget *panel)
{
    // A mark on the panel, not a search for the closer among its children: a class without its
    // own meta-object cannot be told apart from any other child (its layout, say).
    static const char *const kMark = "tavoClosesOnEscape";
    if (!panel || panel->property(kMark).toBool())
        return;
    panel->setProperty(kMark, true);
    // Esc goes up from the box that has the focus to the window, which takes it for "close":
    // the window's own filter sees it first.
    panel->window()->installEventFilter(new EscapeCloser(panel));
}

UnsavedChanges::UnsavedChanges(QDialog *window, std::function<ds::DataSet *()> record, ds::BinderGroup *binders,
                               std::function<void()> save)
    : QObject(window), m_window(window), m_record(std::move(record)), m_binders(binders), m_save(std::move(save))
{
    window->installEventFilter(this);
}

bool UnsavedChanges::eventFilter(QObject *watched, QEvent *event)
{
    // Once the window (and whatever shows it) has filled its boxes: the first turn of its loop.
    // The event's type first: the window's children are removed while it is destroyed, and
    // comparing through the guarded pointer then would cast what is no longer a dialog.
    if (event->type() == QEvent::Show && watched == m_window && !static_cast<QShowEvent *>(event)->spontaneous())
        QTimer::singleShot(0, this, [this] { remember(); });
    return QObject::eventFilter(watched, event);
}

void UnsavedChanges::remember()
{
    ds::DataSet *set = m_record ? m_record() : nullptr;
    m_shown = set ? recordValues(*set) : QVariantList();
    m_boxes = m_window ? boxContents(m_window) : QHash<QWidget *, QString>();
    followRecord(set);
}

void UnsavedChanges::followRecord(ds::DataSet *set)
{
    m_wasEditing = set && set->isEditing();
    if (set == m_followed)
        return;
    QObject::disconnect(m_stored);
    m_followed = set;
    if (!set)
        return;
    // A record stored while the window stays open (an invoice stored before its first parcel is
    // added) holds what the boxes show: only what is typed after that is a change.
    m_stored = connect(set, &ds::DataSet::stateChanged, this, [this] {
        const bool editing = m_followed && m_followed->isEditing();
        if (m_wasEditing && !editing && m_window && m_window->isVisible() && !m_asking)
            remember();
        m_wasEditing = editing;
    });
}

bool UnsavedChanges::boxesChanged() const
{
    if (!m_window)
        return false;
    const QHash<QWidget *, QString> now = boxContents(m_window);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto shown = m_boxes.constFind(it.key());
        // A box made after the showing holds what the program put there.
        if (shown != m_boxes.cend() && *shown != it.value())
            return true;
    }
    return false;
}

bool UnsavedChanges::changed() const
{
    if (boxesChanged())
        return true;
    const ds::DataSet *set = m_record ? m_record() : nullptr;
    if (!set || !set->isEditing())
        return false;
    if (m_binders)
        for (const ds::FieldBinder *b : m_binders->binders())
            if (b->dataSet() == set && !b->isReadOnly() && b->isPending())
                return true;
    return set->isModified() && recordValues(*set) != m_shown;
}

bool UnsavedChanges::allowClose()
{
    if (m_asking || !changed())
        return true;
    m_asking = true;
    const Answer answer = messageBox(QStringLiteral("Зберегти зміни?"), Icon::Question, Buttons::YesNoCancel, {}, m_window);
    m_asking = false;
    switch (answer) {
    case Answer::Yes:
        if (m_save)
            m_save();
        return false;
    case Answer::No:
        return true;
    default:
        return false;
    }
}

bool storeTypedGridsOrAsk(QWidget *window)
{
    if (ds::storeTypedGrids(window))
        return true;
    if (messageBox(QStringLiteral("Рядок, набраний у таблиці, не збережено. Закрити вікно без нього?"), Icon::Question,
                   Buttons::YesNo, {}, window)
        != Answer::Yes)
        return false;
    for (ds::DataSetView *v : window->findChildren<ds::DataSetView *>()) {
        ds::DataSet *set = v->model() ? v->model()->dataSet() : nullptr;
        if (!v->view() || v->view()->window() != window || !v->model()->hasEditableColumns() || !set
            || !set->isEditing())
            continue;
        try {
            set->cancel();
        } catch (...) {
            showCurrentException(window);
        }
    }
    return true;
}

}  // namespace ui
