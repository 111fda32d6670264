/*
 * A modal list window over one data set: a toolbar with delete, record navigation, create, change
 * and choose, a read-only grid, a context menu with the same actions, and a status bar. Create and
 * change move the set into append or edit, then run one editor made lazily from the descriptor's
 * factory with New or Edit as its hint. The hint string is the window's answer: chooseRow writes
 * Ok, subclasses may write other modes, and done applies the descriptor's close rule to turn other
 * answers into Cancel. exec copies the incoming hint into m_openMode, which the double-click rule
 * reads later.
 */
#include "directories/ListForm.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "dataset/DataSet.h"
#include "dataset/DataSetNavigator.h"
#include "directories/EditorForm.h"
#include "ui/EditorClosing.h"
#include "ui/HelpViewer.h"
#include "ui/WindowPlacement.h"
#include "ui/MessageBoxes.h"

ListForm::ListForm(ListDescriptor descriptor, QWidget *parent)
    : QDialog(parent), m_desc(std::move(descriptor))
{
    // Every method dereferences the data set, so a descriptor needs one.
    Q_ASSERT(m_desc.dataSet);
    setWindowTitle(m_desc.caption);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto makeAction = [this](const QString &text, const QList<QKeySequence> &keys) {
        auto *a = new QAction(text, this);
        a->setToolTip(text);
        a->setShortcuts(keys);
        // The shortcuts act while the grid has the focus, not while a box of another window does.
        a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    m_delete = makeAction(QStringLiteral("Видалити"), {QKeySequence(Qt::CTRL | Qt::Key_D)});
    m_create = makeAction(QStringLiteral("Створити"), {QKeySequence(Qt::CTRL | Qt::Key_N)});
    m_change = makeAction(QStringLiteral("Змінити"), {QKeySequence(Qt::CTRL | Qt::Key_E)});
    // Both Return keys choose the row.
    m_choose = makeAction(QStringLiteral("Обрати"), {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    if (!m_desc.chooseHint.isEmpty())
        m_choose->setToolTip(m_desc.chooseHint);
    connect(m_delete, &QAction::triggered, this, &ListForm::deleteRow);
    connect(m_create, &QAction::triggered, this, &ListForm::createRow);
    connect(m_change, &QAction::triggered, this, &ListForm::changeRow);
    connect(m_choose, &QAction::triggered, this, &ListForm::chooseRow);

    m_toolBar = new QToolBar(this);   // ToolBar6
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->addAction(m_delete);
    m_navigator = new ds::DataSetNavigator(m_desc.dataSet, this);
    m_navigator->setVisibleButtons(ds::DataSetNavigator::MoveButtons);
    m_toolBar->addWidget(m_navigator);
    m_toolBar->addAction(m_create);
    m_toolBar->addAction(m_change);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_choose);
    layout->addWidget(m_toolBar);

    m_grid = new QTableView(this);   // DBGrid1
    // Parented to the grid, so it is deleted with it.
    m_model = new ds::DataSetModel(m_desc.dataSet, m_grid);
    m_model->setColumns(m_desc.columns);
    m_model->setErrorHandler([this](const QString &message) { ui::showError(message, this); });
    m_view = new ds::DataSetView(m_grid, m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->setShowGrid(true);
    // Adding the actions to the grid is what lets their widget-context shortcuts fire while the
    // grid has focus.
    m_grid->addActions({m_create, m_change, m_delete, m_choose});
    layout->addWidget(m_grid, 1);

    m_menu = new QMenu(this);   // PopupMenu1
    m_menu->addAction(m_create);
    m_menu->addAction(m_change);
    m_menu->addAction(m_delete);
    m_menu->addSeparator();
    m_menu->addAction(m_choose);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &ListForm::gridDoubleClicked);

    m_status = new QStatusBar(this);   // StatusBar1
    layout->addWidget(m_status);

    if (m_desc.helpTopic != ui::HelpTopic::None)
        ui::bindHelpKey(this, m_desc.helpTopic);
    resize(480, 360);
}

ListForm::~ListForm() = default;

void ListForm::addHeaderWidget(QWidget *widget)
{
    auto *box = static_cast<QVBoxLayout *>(layout());
    // Inserted directly above the grid, below the toolbar.
    box->insertWidget(box->indexOf(m_grid), widget);
}

bool ListForm::hasRows() const
{
    return m_desc.dataSet->isActive() && !m_desc.dataSet->isEmpty();
}

int ListForm::exec()
{
    // What other workstations added or changed since the list was read, before it is asked
    // whether the list is empty.
    if (m_desc.dataSet)
        m_desc.dataSet->refreshIfChangedElsewhere();
    // Saved before a show rule can clear m_hint, so the double-click rule still knows the mode the
    // list was opened in.
    m_openMode = m_hint;
    switch (m_desc.showRule) {
    case ListShowRule::OpensEditorClearsAnswer:
        // An empty list goes straight to the editor for a new row, before the window is shown.
        if (!hasRows())
            createRow();
        m_hint.clear();
        break;
    case ListShowRule::OpensEditorKeepsMode:
        if (!hasRows())
            createRow();
        break;
    case ListShowRule::ClearsAnswerOnly:
        m_hint.clear();
        break;
    }
    m_grid->setFocus();
    ui::belongToOpener(this);
    return QDialog::exec();
}

void ListForm::done(int result)
{
    // A row typed into a grid edited in place is stored before the list closes, however it
    // closes; when it cannot be, the list stays open with the message unless the user gives the
    // row up.
    if (!ui::storeTypedGridsOrAsk(this))
        return;
    // Under CancelUnlessOkOrSelected, a list opened with Select and closed by Escape ends with
    // Cancel, while one accepted with Selected keeps that answer.
    const bool ok = m_hint == QLatin1String(formmode::Ok);
    switch (m_desc.closeRule) {
    case ListCloseRule::None:
        break;
    case ListCloseRule::CancelUnlessOkOrSelected:
        if (!ok && m_hint != QLatin1String(formmode::Selected))
            m_hint = QLatin1String(formmode::Cancel);
        break;
    case ListCloseRule::CancelUnlessOk:
        if (!ok)
            m_hint = QLatin1String(formmode::Cancel);
        break;
    }
    QDialog::done(result);
}

EditorForm *ListForm::ensureEditor()
{
    // Made once and reused; stays null when the descriptor has no factory, and create and change
    // then do nothing.
    if (!m_editor && m_desc.createEditor)
        m_editor = m_desc.createEditor(this);
    return m_editor;
}

void ListForm::runEditor(const QString &mode)
{
    // Callers check ensureEditor first, so m_editor is set here.
    EditorForm *e = m_editor;
    e->setHint(mode);
    e->exec();
}

void ListForm::deleteRow()
{
    if (!hasRows())
        return;
    ds::DataSet &d = *m_desc.dataSet;
    // The question is the prefix, the named field of the current row and the ending, e.g. "Ви
    // впевнені, що бажаєте видалити область - " followed by the name and " ?".
    QString question = m_desc.deleteQuestion;
    if (!m_desc.deleteQuestionField.isEmpty())
        question += d.fieldByName(m_desc.deleteQuestionField).asString();
    question += m_desc.deleteQuestionEnd;
    if (ui::messageBox(question, ui::Icon::Question, ui::Buttons::OkCancel, {}, this) != ui::Answer::Ok)
        return;
    try {
        d.remove();
    } catch (...) {
        ui::showCurrentException(this);
    }
}

void ListForm::createRow()
{
    if (!ensureEditor())
        return;
    try {
        m_desc.dataSet->append();
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    runEditor(QLatin1String(formmode::New));
}

void ListForm::changeRow()
{
    if (!hasRows() || !ensureEditor())
        return;
    try {
        m_desc.dataSet->edit();
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    runEditor(QLatin1String(formmode::Edit));
}

void ListForm::chooseRow()
{
    if (!hasRows())
        return;
    m_hint = QLatin1String(formmode::Ok);
    accept();
}

void ListForm::gridDoubleClicked()
{
    // Under ByMode a double click edits the row unless the list was opened for Select; in that
    // case, and under any other rule, it chooses the row.
    if (m_desc.doubleClickRule == DoubleClickRule::ByMode && m_openMode != QLatin1String(formmode::Select))
        changeRow();
    else
        chooseRow();
}

// A command behind the toolbar's "»" is one the user does not find: the window is made wide
// enough for every toolbar's commands, as far as the screen allows.
void ListForm::fitToolBars()
{
    // Only visible toolbars count; the window only grows, never beyond the screen's available
    // width.
    int wanted = 0;
    for (const QToolBar *bar : findChildren<QToolBar *>())
        if (!bar->isHidden())
            wanted = std::max(wanted, bar->sizeHint().width());
    const QMargins margins = layout()->contentsMargins();
    wanted += margins.left() + margins.right();
    if (const QScreen *s = screen())
        wanted = std::min(wanted, s->availableGeometry().width());
    if (wanted > width())
        resize(wanted, height());
}

// Centred on the screen each time it is shown, also when it opens before its own list does.
void ListForm::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and are skipped, so the window is not re-centred or re-read then.
    if (!event->spontaneous()) {
        fitToolBars();
        ui::centreOnScreen(this);
        // What other workstations added or changed since the list was read.
        if (m_desc.dataSet)
            m_desc.dataSet->refreshIfChangedElsewhere();
    }
    QDialog::showEvent(event);
}
