#include "ui/EditorClosing.h"

#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QShowEvent>
#include <QStackedWidget>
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

void focusBox(QWidget *box)
{
    if (!box)
        return;
    for (QWidget *w = box; w && !w->isWindow(); w = w->parentWidget())
        if (auto *pages = qobject_cast<QStackedWidget *>(w->parentWidget()))
            pages->setCurrentWidget(w);   // a tab widget's pages are a stacked widget: the tab follows
    box->setFocus(Qt::OtherFocusReason);
}

void refuseUnfilled(const QString &message, QWidget *firstNamed, QWidget *parent)
{
    messageBox(message, Icon::Error, Buttons::Ok, {}, parent);
    focusBox(firstNamed);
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
    const ds::DataSet *set = m_record ? m_record() : nullptr;
    m_shown = set ? recordValues(*set) : QVariantList();
}

bool UnsavedChanges::changed() const
{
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
