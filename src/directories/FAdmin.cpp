/*
 * Builds the modal dialog for administering accounts, groups and group rules over the shared data
 * module's data sets, and the entry point that opens it. RunAdministration asks for credentials
 * and checks the login with IsActiveAdministrator. It then opens the administrator's connection
 * with BeginAdministration, shows one reused TAdmin, and a scope guard calls EndAdministration
 * however exec ends. Inside the dialog, focus on a grid retargets the single navigator, and
 * opening a menu or focusing a grid refreshes the action states through UpdateButtons. The data
 * sets' currentChanged and recordChanged signals refill the read-only panels. Create and edit
 * handlers put a data set into append or edit state before running a form with the matching mode
 * hint, and done refuses to close while no account belongs to the administrators group.
 */
#include "directories/FAdmin.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/FPassword.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/DataSetNavigator.h"
#include "directories/EdAccess.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowPlacement.h"

namespace {

// The single administration window, kept and reused between runs; being a QPointer it becomes null
// if the dialog is deleted with its owner, and RunAdministration then builds a new one.
QPointer<TAdmin> g_admin;

// Key fields shared by several data sets: the group key appears in accounts and groups, the rule
// key in rule kinds and group-rule links, so lookups and locates match across them by these names.
const QString kRole = QStringLiteral("ID_Role");
const QString kTypeRole = QStringLiteral("ID_TypeRole");
// Key of the administrators group: its accounts and the group itself are refused deletion, and
// done keeps the dialog open unless some account has this key.
constexpr int kAdministratorsGroup = 1;
// Rule key that nRoleDelClick refuses to unlink from the administrators group.
constexpr int kAdministrationRule = 60;

// Builds a read-only grid with single-row selection over set, with its model parented to the grid;
// viewOut receives the DataSetView when the caller needs its selection later, as RoleLnkView does.
QTableView *makeGrid(QWidget *parent, ds::DataSet *set, const QList<ds::GridColumn> &columns, ds::DataSetView **viewOut = nullptr)
{
    auto *grid = new QTableView(parent);
    auto *model = new ds::DataSetModel(set, grid);
    model->setColumns(columns);
    // Errors raised by the model are reported as a message over parent, the dialog, rather than
    // left to propagate out of the view.
    model->setErrorHandler([parent](const QString &message) { ui::showError(message, parent); });
    auto *view = new ds::DataSetView(grid, model);
    view->applyColumnWidths();
    // Grids never edit in place: every change goes through the handlers and their forms, reached
    // by menus, toolbar and double-clicks.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setStretchLastSection(true);
    if (viewOut)
        *viewOut = view;
    return grid;
}

// A grey, read-only, unfocusable line edit for the display panels; only showAccount and showGroup
// set its text.
QLineEdit *shownValue(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: #E9E9E9; }"));
    return edit;
}

}  // namespace

// The actions are created before the menus, pop-ups and toolbar mirrors that share them, so every
// place that shows a command uses the same QAction and its enabled state.
TAdmin::TAdmin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Admin"));
    setWindowTitle(QStringLiteral("Адміністрування"));
    setModal(true);
    resize(768, 515);
    // Every grid binds to one of this module's data sets, so the module must exist before the
    // dialog is built; RunAdministration checks that.
    TDM2 *dm = DM2();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);

    auto *toolBar = new QToolBar(this);
    // The navigator starts on accounts and eventFilter moves it to whichever grid gains focus; it
    // shows no insert or delete buttons, so rows are only created and removed through the handlers
    // and their checks.
    Navigator = new ds::DataSetNavigator(dm->TbAccess, toolBar);
    Navigator->setVisibleButtons(ds::DataSetNavigator::MoveButtons | ds::DataSetNavigator::Edit
                                 | ds::DataSetNavigator::Refresh);
    toolBar->addWidget(Navigator);
    toolBar->addSeparator();
    layout->addWidget(toolBar);

    // Users
    nAccessNew = new QAction(QStringLiteral("Створити"), this);
    nAccessEdit = new QAction(QStringLiteral("Змінити"), this);
    nAccessDel = new QAction(QStringLiteral("Видалити"), this);
    connect(nAccessNew, &QAction::triggered, this, &TAdmin::nAccessNewClick);
    connect(nAccessEdit, &QAction::triggered, this, &TAdmin::nAccessEditClick);
    connect(nAccessDel, &QAction::triggered, this, &TAdmin::nAccessDelClick);
    // These are separate QAction objects from nAccessNew and the others; the edit and delete
    // buttons mirror their menu actions through the connects below, while the create button has no
    // mirror and stays enabled.
    auto *tbAccessNew = toolBar->addAction(QStringLiteral("Створення кристувача"), this, &TAdmin::nAccessNewClick);
    auto *tbAccessEdit = toolBar->addAction(QStringLiteral("Зміна параметрів кристувача"), this, &TAdmin::nAccessEditClick);
    auto *tbAccessDel = toolBar->addAction(QStringLiteral("Видалення кристувача"), this, &TAdmin::nAccessDelClick);
    tbAccessNew->setObjectName(QStringLiteral("tbAccessNew"));
    tbAccessEdit->setObjectName(QStringLiteral("tbAccessEdit"));
    tbAccessDel->setObjectName(QStringLiteral("tbAccessDel"));
    // The toolbar's buttons follow the menu's state.
    connect(nAccessEdit, &QAction::changed, tbAccessEdit, [this, tbAccessEdit] { tbAccessEdit->setEnabled(nAccessEdit->isEnabled()); });
    connect(nAccessDel, &QAction::changed, tbAccessDel, [this, tbAccessDel] { tbAccessDel->setEnabled(nAccessDel->isEnabled()); });

    // Groups and rules
    nGroupNew = new QAction(QStringLiteral("Створити"), this);
    nGroupEdit = new QAction(QStringLiteral("Змінити"), this);
    nGroupDel = new QAction(QStringLiteral("Видалити"), this);
    // Rules have only create and delete commands: links are added by nRoleNewClick and removed by
    // nRoleDelClick, never edited.
    nRoleNew = new QAction(QStringLiteral("Створити"), this);
    nRoleDel = new QAction(QStringLiteral("Видалити"), this);
    connect(nGroupNew, &QAction::triggered, this, &TAdmin::nGroupNewClick);
    connect(nGroupEdit, &QAction::triggered, this, &TAdmin::nGroupEditClick);
    connect(nGroupDel, &QAction::triggered, this, &TAdmin::nGroupDelClick);
    connect(nRoleNew, &QAction::triggered, this, &TAdmin::nRoleNewClick);
    connect(nRoleDel, &QAction::triggered, this, &TAdmin::nRoleDelClick);

    QMenu *users = menuBar->addMenu(QStringLiteral("Користувачі"));
    users->addActions({nAccessNew, nAccessEdit, nAccessDel});
    QMenu *groups = menuBar->addMenu(QStringLiteral("Группа"));
    groups->addActions({nGroupNew, nGroupEdit, nGroupDel});
    QMenu *rules = menuBar->addMenu(QStringLiteral("Правила"));
    rules->addActions({nRoleNew, nRoleDel});
    QMenu *help = menuBar->addMenu(QStringLiteral("?"));
    QAction *helpItem = help->addAction(QStringLiteral("Помощь"), this,
                                        [this] { ui::showHelp(ui::HelpTopic::Administrator, this); });
    // The item is also added to the dialog itself so the F1 shortcut works in the dialog's window.
    helpItem->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(helpItem);
    // States are recomputed whenever one of these menus opens, so they reflect the data sets at
    // that moment rather than at the last focus change.
    for (QMenu *menu : {users, groups, rules})
        connect(menu, &QMenu::aboutToShow, this, &TAdmin::UpdateButtons);

    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl, 1);

    // Tab "Користувачі": the accounts and the current one beside them.
    auto *usersPage = new QWidget(PageControl);
    auto *usersRow = new QHBoxLayout(usersPage);
    // makeGrid gets the dialog so model errors appear over it; adding the grid to the page's
    // layout then reparents it to the page.
    DBGridAccess = makeGrid(this, dm->TbAccess,
                            {{QStringLiteral("Login"), QStringLiteral("Ім'я"), 120},
                             {QStringLiteral("Name"), QStringLiteral("Користувач"), 220}});
    usersRow->addWidget(DBGridAccess, 1);
    // Created without a parent; addLayout on usersRow takes ownership of it.
    auto *panel = new QFormLayout;
    edLogin = shownValue(usersPage);
    edName = shownValue(usersPage);
    edGroup = shownValue(usersPage);
    edStatus = shownValue(usersPage);
    edDateCreate = shownValue(usersPage);
    edDateEdit = shownValue(usersPage);
    panel->addRow(QStringLiteral("І'мя"), edLogin);
    panel->addRow(QStringLiteral("Користувач"), edName);
    panel->addRow(QStringLiteral("Група"), edGroup);
    panel->addRow(QStringLiteral("Статус користувача"), edStatus);
    panel->addRow(QStringLiteral("Дата створення"), edDateCreate);
    panel->addRow(QStringLiteral("Дата зміни"), edDateEdit);
    usersRow->addLayout(panel, 1);
    PageControl->addTab(usersPage, QStringLiteral("Користувачі"));

    // Tab "Групи": the groups, the current one and its rules.
    auto *groupsPage = new QWidget(PageControl);
    auto *groupsRow = new QHBoxLayout(groupsPage);
    auto *groupsColumn = new QVBoxLayout;
    DBGridRole = makeGrid(this, dm->TbRole, {{QStringLiteral("Name"), QStringLiteral("Група"), 200}});
    groupsColumn->addWidget(DBGridRole, 1);
    auto *groupPanel = new QFormLayout;
    auto *groupName = shownValue(groupsPage);
    auto *groupNote = shownValue(groupsPage);
    groupPanel->addRow(QStringLiteral("Група"), groupName);
    groupPanel->addRow(QStringLiteral("Коментарі"), groupNote);
    groupsColumn->addLayout(groupPanel);
    groupsRow->addLayout(groupsColumn, 1);
    // RoleLnkView is kept because nRoleDelClick reads its selected bookmarks; multi-select lets
    // one delete remove several links.
    DBGridRoleLnk = makeGrid(this, dm->TbRoleLnk, {{QStringLiteral("NameTypeRole"), QStringLiteral("Правила"), 300}},
                             &RoleLnkView);
    RoleLnkView->setMultiSelect(true);
    groupsRow->addWidget(DBGridRoleLnk, 1);
    PageControl->addTab(groupsPage, QStringLiteral("Групи"));

    // Stored as members because showGroup fills them later, and the local pointers end with this
    // constructor.
    m_groupName = groupName;
    m_groupNote = groupNote;
    // Both moving to another row and changing the current record refill the panels; showEvent
    // fills them as well, for a dialog that opens without any row change.
    connect(dm->TbRole, &ds::DataSet::currentChanged, this, &TAdmin::showGroup);
    connect(dm->TbRole, &ds::DataSet::recordChanged, this, &TAdmin::showGroup);
    connect(dm->TbAccess, &ds::DataSet::currentChanged, this, &TAdmin::showAccount);
    connect(dm->TbAccess, &ds::DataSet::recordChanged, this, &TAdmin::showAccount);

    // Pop-up menus of the three grids carry the same commands.
    const auto popup = [this](QTableView *grid, const QList<QAction *> &actions) {
        auto *menu = new QMenu(grid);
        menu->addActions(actions);
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, menu](const QPoint &pos) {
            // Refreshed here because these pop-up menus have no aboutToShow connection, unlike the
            // menu bar's menus.
            UpdateButtons();
            menu->popup(grid->viewport()->mapToGlobal(pos));
        });
    };
    popup(DBGridAccess, {nAccessNew, nAccessEdit, nAccessDel});
    popup(DBGridRole, {nGroupNew, nGroupEdit, nGroupDel});
    popup(DBGridRoleLnk, {nRoleNew, nRoleDel});

    // Double-clicks change the current row, or create one where there is none.
    connect(DBGridAccess, &QAbstractItemView::doubleClicked, this, &TAdmin::nAccessEditClick);
    connect(DBGridRole, &QAbstractItemView::doubleClicked, this, &TAdmin::nGroupEditClick);
    // A double-click on the rules grid opens the rule picker to add links rather than an editor.
    connect(DBGridRoleLnk, &QAbstractItemView::doubleClicked, this, &TAdmin::nRoleNewClick);
    // The view itself receives FocusIn, while mouse double-clicks arrive at its viewport, so both
    // are filtered.
    for (QTableView *grid : {DBGridAccess, DBGridRole, DBGridRoleLnk}) {
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
    }
}

// Handles FocusIn on the grids and double-clicks on the viewports of empty grids; every other
// event, including a double-click on a grid with rows, goes on to QDialog so the view still emits
// doubleClicked.
bool TAdmin::eventFilter(QObject *watched, QEvent *event)
{
    TDM2 *dm = DM2();
    if (event->type() == QEvent::FocusIn) {
        // Entering a grid points the navigator at that grid's data.
        if (watched == DBGridAccess)
            Navigator->setDataSet(dm->TbAccess);
        else if (watched == DBGridRole)
            Navigator->setDataSet(dm->TbRole);
        else if (watched == DBGridRoleLnk)
            Navigator->setDataSet(dm->TbRoleLnk);
        // Run on every FocusIn reaching the filter, so the action states follow the data set the
        // user has just moved to.
        UpdateButtons();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // An empty grid shows no row to double-click: it creates.
        if (watched == DBGridAccess->viewport() && dm->TbAccess->isEmpty()) {
            nAccessNewClick();
            // Consumed: an empty grid has no row index, so this is the only place its double-click
            // leads to a create.
            return true;
        }
        if (watched == DBGridRole->viewport() && dm->TbRole->isEmpty()) {
            nGroupNewClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Centres only on a programmatic show such as exec, not a spontaneous one from the window system,
// then refreshes actions and both panels, since data can change while the reused dialog is hidden
// between runs.
void TAdmin::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        ui::centreOnScreen(this);
    QDialog::showEvent(event);
    UpdateButtons();
    showAccount();
    showGroup();
}

void TAdmin::showGroup()
{
    // An inactive or empty set clears both boxes instead of reading fields from a missing row.
    const ds::DataSet &groups = *DM2()->TbRole;
    const bool rows = groups.isActive() && !groups.isEmpty();
    m_groupName->setText(rows ? groups.fieldByName(QStringLiteral("Name")).asString() : QString());
    m_groupNote->setText(rows ? groups.fieldByName(QStringLiteral("Note")).asString() : QString());
}

void TAdmin::showAccount()
{
    TDM2 *dm = DM2();
    ds::DataSet &account = *dm->TbAccess;
    const bool rows = account.isActive() && !account.isEmpty();
    // displayText gives each field's display form, so dates appear as the data set formats them;
    // with no row every box is cleared.
    auto text = [&](const QString &field) { return rows ? account.fieldByName(field).displayText() : QString(); };
    edLogin->setText(text(QStringLiteral("Login")));
    edName->setText(text(QStringLiteral("Name")));
    edDateCreate->setText(text(QStringLiteral("DateCreate")));
    edDateEdit->setText(text(QStringLiteral("DateEdit")));
    QString group, status;
    if (rows) {
        // Looked up without moving the groups' grid.
        group = dm->TbRole->lookup(kRole, account.fieldByName(kRole).value(), QStringLiteral("Name")).toString();
        // Status code 1 shows as active and 0 as passive; any other code leaves the box empty, for
        // example 2 gives an empty box.
        const int state = account.fieldByName(QStringLiteral("ID_Status")).asInteger();
        status = state == 1 ? QStringLiteral("Активно") : state == 0 ? QStringLiteral("Пасивно") : QString();
    }
    edGroup->setText(group);
    edStatus->setText(status);
}

// Edit and delete need a current row in their own data set, and both rule actions also need a
// current group. For example, with no groups both rule actions are disabled even if TbRoleLnk has
// rows; the create actions for accounts and groups are never disabled here.
void TAdmin::UpdateButtons()
{
    TDM2 *dm = DM2();
    const bool accounts = dm->TbAccess->isActive() && !dm->TbAccess->isEmpty();
    const bool groups = dm->TbRole->isActive() && !dm->TbRole->isEmpty();
    const bool rules = groups && dm->TbRoleLnk->isActive() && !dm->TbRoleLnk->isEmpty();
    nAccessEdit->setEnabled(accounts);
    nAccessDel->setEnabled(accounts);
    nGroupEdit->setEnabled(groups);
    nGroupDel->setEnabled(groups);
    nRoleNew->setEnabled(groups);
    nRoleDel->setEnabled(rules);
}

// --- users ----------------------------------------------------------------------------------

void TAdmin::nAccessNewClick()
{
    TDM2 *dm = DM2();
    try {
        // The data set is put into append state before the form opens; if that throws, the error
        // is shown and no form opens.
        dm->TbAccess->append();
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    // Hint tells the form which mode it runs in; UpdateButtons follows because a new account can
    // make edit and delete available.
    TNewAccess *editor = NewAccess(this);
    editor->Hint = QLatin1String(formmode::New);
    editor->exec();
    UpdateButtons();
    showAccount();
}

void TAdmin::nAccessEditClick()
{
    TDM2 *dm = DM2();
    // With no account to edit, the command falls back to creating one.
    if (!dm->TbAccess->isActive() || dm->TbAccess->isEmpty()) {
        nAccessNewClick();
        return;
    }
    try {
        dm->TbAccess->edit();
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    TNewAccess *editor = NewAccess(this);
    editor->Hint = QLatin1String(formmode::Edit);
    editor->exec();
    // Only the panel is refreshed: editing one row does not change whether rows exist, so the
    // action states stay valid.
    showAccount();
}

void TAdmin::nAccessDelClick()
{
    TDM2 *dm = DM2();
    ds::DataSet &account = *dm->TbAccess;
    if (!account.isActive() || account.isEmpty())
        return;
    const int group = account.fieldByName(kRole).asInteger();
    // Accounts in the administrators group are refused with a warning, and group keys below it
    // return silently. For example, group 1 warns, group 0 returns and group 3 goes on to the
    // confirmation.
    if (group == kAdministratorsGroup) {
        ui::messageBox(QStringLiteral("Удалять пользователя с правами администратора не рекомендуется !\n"
                                      "Скорректируйте группу для текущего пользователя и тогда сможете его удалить."),
                       ui::Icon::Warning, ui::Buttons::Ok, {}, this);
        return;
    }
    if (group < kAdministratorsGroup)
        return;
    // The question names both login and name so the user confirms the right row; any answer but Ok
    // leaves it.
    if (ui::messageBox(QStringLiteral("Вы уверены, что хотите удалить пользователя %1 - %2 ?")
                           .arg(account.fieldByName(QStringLiteral("Login")).asString(),
                                account.fieldByName(QStringLiteral("Name")).asString()),
                       ui::Icon::Question, ui::Buttons::OkCancel, {}, this)
        != ui::Answer::Ok)
        return;
    try {
        // Deletion goes through the data module's DeleteAccount; a failure is shown, and the
        // buttons and panel are refreshed either way.
        dm->DeleteAccount();
    } catch (...) {
        ui::showCurrentException(this);
    }
    UpdateButtons();
    showAccount();
}

// --- groups ---------------------------------------------------------------------------------

EditorForm *TAdmin::RoleEditor()
{
    // Built on the first call and reused; the descriptor defines both the boxes and the required
    // fields, the two sharing one message.
    if (!m_roleEditor) {
        EditorDescriptor e;
        e.dataSet = DM2()->TbRole;
        e.createCaption = QStringLiteral("Створення нової группи");
        e.changeCaption = QStringLiteral("Зміна параметрів групи");
        e.boxes = {{QStringLiteral("Name"), QStringLiteral("Група"), {}, false},
                   {QStringLiteral("Note"), QStringLiteral("Коментарі"), {}, false}};
        const QString message = QStringLiteral("Перед збереженням необхідно заповнити поля \"Група\" та \"Коментарі\" !");
        e.required = {{QStringLiteral("Name"), message}, {QStringLiteral("Note"), message}};
        e.postingRule = PostingRule::Post;
        e.closeRule = EditorCloseRule::Abandon;
        e.helpTopic = ui::HelpTopic::Administrator;
        // Parented to the dialog, so it lives as long as the dialog and is reused across runs.
        m_roleEditor = new EditorForm(e, this);
        m_roleEditor->setObjectName(QStringLiteral("NewRole"));
        m_roleEditor->resize(443, 260);
    }
    return m_roleEditor;
}

// Shared tail of group create and edit: the caller has already put TbRole into append or edit
// state, and mode only sets the editor's hint.
void TAdmin::runGroupEditor(const char *mode)
{
    EditorForm *editor = RoleEditor();
    editor->setHint(QLatin1String(mode));
    editor->exec();
    // The group panel is not refreshed here; it relies on TbRole's currentChanged and
    // recordChanged connections.
    UpdateButtons();
}

void TAdmin::nGroupNewClick()
{
    try {
        DM2()->TbRole->append();
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    runGroupEditor(formmode::New);
}

void TAdmin::nGroupEditClick()
{
    ds::DataSet &groups = *DM2()->TbRole;
    if (!groups.isActive() || groups.isEmpty()) {
        nGroupNewClick();
        return;
    }
    try {
        groups.edit();
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    runGroupEditor(formmode::Edit);
}

void TAdmin::nGroupDelClick()
{
    ds::DataSet &groups = *DM2()->TbRole;
    if (!groups.isActive() || groups.isEmpty())
        return;
    // The administrators group is refused with a warning; any other group is removed without a
    // confirmation question.
    if (groups.fieldByName(kRole).asInteger() == kAdministratorsGroup) {
        ui::messageBox(QStringLiteral("Удалять группу администратор не рекомендуется !"), ui::Icon::Warning,
                       ui::Buttons::Ok, {}, this);
        return;
    }
    try {
        // The data module deletes the group's rules first, in the same transaction.
        groups.remove();
    } catch (...) {
        ui::showCurrentException(this);
    }
    UpdateButtons();
}

// --- rules of the current group -------------------------------------------------------------

ListForm *TAdmin::TypeRoleList()
{
    // Built on first use: a list of rule kinds over TbTypeRole that creates its own editor through
    // createEditor, with its columns and delete question set in the descriptor.
    if (!m_typeRoleList) {
        ds::DataSet *kinds = DM2()->TbTypeRole;
        EditorDescriptor e;
        e.dataSet = kinds;
        e.createCaption = QStringLiteral("Створення нового правила доступу");
        e.changeCaption = QStringLiteral("Зміна правила доступу");
        // The server numbers a new rule: the code is shown, not typed.
        e.boxes = {{QStringLiteral("ID_TypeRole"), QStringLiteral("Код запису"), {}, true},
                   {QStringLiteral("Name"), QStringLiteral("Найменування"), {}, false},
                   {QStringLiteral("Note"), QStringLiteral("Коментарі"), {}, false}};
        e.required = {{QStringLiteral("Name"),
                       QStringLiteral("Перед збереженням необхідно заповнити поле \"Код запису\" та \"Найменування\" !")}};
        e.postingRule = PostingRule::Post;
        e.closeRule = EditorCloseRule::Abandon;
        e.helpTopic = ui::HelpTopic::Administrator;

        ListDescriptor l;
        l.caption = QStringLiteral("Види прав доступу");
        l.dataSet = kinds;
        l.columns = {{kTypeRole, QStringLiteral("Код"), 60}, {QStringLiteral("Name"), QStringLiteral("Найменування"), 287}};
        // The lambda captures the descriptor e by value, because e goes out of scope when this
        // branch ends and the list calls the factory later.
        l.createEditor = [e](QWidget *parent) {
            auto *editor = new EditorForm(e, parent);
            editor->setObjectName(QStringLiteral("NewTypeRole"));
            editor->resize(461, 239);
            return editor;
        };
        l.showRule = ListShowRule::OpensEditorKeepsMode;
        l.doubleClickRule = DoubleClickRule::ByMode;
        l.closeRule = ListCloseRule::None;
        l.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вид прав доступу ");
        l.deleteQuestionField = QStringLiteral("Name");
        l.deleteQuestionEnd = QStringLiteral(" ?");
        l.helpTopic = ui::HelpTopic::Administrator;
        m_typeRoleList = new ListForm(l, this);
        m_typeRoleList->setObjectName(QStringLiteral("ListTypeRole"));
        // Multi-select lets nRoleNewClick link several rule kinds from one pick.
        m_typeRoleList->dataSetView()->setMultiSelect(true);
    }
    return m_typeRoleList;
}

// Opens the rule list in Select mode and, only if it returns the Ok hint, links each chosen rule
// kind to the current group, skipping kinds already linked; no current group means nothing opens.
void TAdmin::nRoleNewClick()
{
    TDM2 *dm = DM2();
    if (!dm->TbRole->isActive() || dm->TbRole->isEmpty())
        return;
    ListForm *list = TypeRoleList();
    list->setHint(QLatin1String(formmode::Select));
    list->exec();
    if (list->hint() != QLatin1String(formmode::Ok)) {
        UpdateButtons();
        return;
    }
    ds::DataSet &kinds = *dm->TbTypeRole;
    QList<ds::Bookmark> chosen = list->dataSetView()->selectedBookmarks();
    // No selection means the list's current row is the one chosen.
    if (chosen.isEmpty())
        chosen.append(kinds.bookmark());
    ds::DataSet &links = *dm->TbRoleLnk;
    try {
        for (const ds::Bookmark &mark : std::as_const(chosen)) {
            // A bookmark that no longer resolves is skipped rather than linking whatever row is
            // current.
            if (!kinds.gotoBookmark(mark))
                continue;
            const QVariant rule = kinds.fieldByName(kTypeRole).value();
            // A valid, non-null lookup means TbRoleLnk already holds this rule key, so it is
            // skipped. For example, picking rules 10 and 60 when 60 is already linked appends only
            // 10.
            if (links.lookup(kTypeRole, rule, kTypeRole).isValid() && !links.lookup(kTypeRole, rule, kTypeRole).isNull())
                continue;
            links.append();
            links.fieldByName(kTypeRole).setValue(rule);
            // Each link is posted before the next is appended, so a failure partway leaves the
            // earlier links saved.
            links.post();
        }
    } catch (...) {
        // A failure during append or post cancels the open row, so the data set is not left in
        // edit state for the next command.
        if (links.isEditing())
            links.cancel();
        ui::showCurrentException(this);
    }
    UpdateButtons();
}

// Rule keys are gathered first and each row is then found again with locate, so the removals do
// not rely on bookmarks staying valid once rows start going.
void TAdmin::nRoleDelClick()
{
    TDM2 *dm = DM2();
    ds::DataSet &links = *dm->TbRoleLnk;
    if (!links.isActive() || links.isEmpty())
        return;
    QList<QVariant> rules;
    QList<ds::Bookmark> marks = RoleLnkView->selectedBookmarks();
    if (marks.isEmpty())
        marks.append(links.bookmark());
    for (const ds::Bookmark &mark : std::as_const(marks))
        if (links.gotoBookmark(mark))
            rules.append(links.fieldByName(kTypeRole).value());
    // Read from the current group before the loop; it decides whether rule 60 is protected for
    // every selected link.
    const bool administrators = dm->TbRole->fieldByName(kRole).asInteger() == kAdministratorsGroup;
    try {
        for (const QVariant &rule : std::as_const(rules)) {
            if (!links.locate(kTypeRole, rule))
                continue;
            // The protected link gets a warning and is kept, while the other selected links are
            // still removed. For example, selecting 60 and 12 in the administrators group removes
            // 12 and warns about 60.
            if (administrators && rule.toInt() == kAdministrationRule) {
                ui::messageBox(QStringLiteral("Внимание ! Администратор должен иметь право "
                                              "\"Администрирование доступа пользователей\"."),
                               ui::Icon::Warning, ui::Buttons::Ok, {}, this);
                continue;
            }
            links.remove();
        }
    } catch (...) {
        ui::showCurrentException(this);
    }
    UpdateButtons();
}

// Every way of closing the dialog ends here; it stays open until some account in TbAccess has the
// administrators group key.
void TAdmin::done(int result)
{
    TDM2 *dm = DM2();
    const QVariant administrator = dm->TbAccess->lookup(kRole, kAdministratorsGroup, kRole);
    // An invalid or null lookup result means no account row carries that group key.
    if (!administrator.isValid() || administrator.isNull()) {
        ui::messageBox(QStringLiteral("Вы списке пользователей как минимум один пользователь должен иметь права "
                                      "администратора !"),
                       ui::Icon::Warning, ui::Buttons::Ok, {}, this);
        return;
    }
    QDialog::done(result);
}

// --- the administration entry ---------------------------------------------------------------

void RunAdministration(QWidget *owner)
{
    // Without the data module there is nothing to administer, so the entry does nothing.
    TDM2 *dm = DM2();
    if (!dm)
        return;
    // Reuses the password dialog if one exists; the server box shows the current server and is
    // locked, so the credentials apply to that server.
    TPasswordDlg *dialog = PasswordDlg() ? PasswordDlg() : CreatePasswordDlg();
    dialog->edServerName->setText(dm->ServerName);
    dialog->edServerName->setEnabled(false);
    // The automatic login's password never opens the administration: it is typed.
    dialog->OfferStoredPassword({}, {});
    dialog->edUserName->clear();
    dialog->edPassword->clear();
    // The fields are read right after the dialog closes, before the password box is cleared below.
    const bool confirmed = dialog->ShowModal() == QDialog::Accepted;
    const QString login = dialog->edUserName->text().trimmed();
    const QString password = dialog->edPassword->text();
    // The typed password serves the administration's connection only.
    dialog->edPassword->clear();
    // Unlocked again for the dialog's other uses, whatever the answer was.
    dialog->edServerName->setEnabled(true);
    // IsActiveAdministrator judges the login alone; the password is proven only when
    // BeginAdministration connects. The next line reads the stored login from TbAccess's current
    // row, the account that was matched.
    if (!confirmed || !dm->IsActiveAdministrator(login))
        return;
    // The account was found without regard to case; the engine knows its login as stored.
    const QString accountLogin = dm->TbAccess->fieldByName(QStringLiteral("Login")).asString().trimmed();
    try {
        dm->BeginAdministration(accountLogin, password);
    } catch (...) {
        // A failed connection is reported twice: as a wrong-credentials warning and with the
        // exception's own message.
        ui::messageBox(QStringLiteral("Неверное имя пользователя или пароль !"), ui::Icon::Warning, ui::Buttons::Ok,
                       {}, owner);
        ui::showCurrentException(owner);
        return;
    }
    // Set up only after BeginAdministration succeeded, so EndAdministration runs once for each
    // started session, including when building or running the dialog throws; its own errors are
    // shown, not rethrown.
    auto end = qScopeGuard([dm] {
        try {
            dm->EndAdministration();
        } catch (...) {
            ui::showCurrentException();
        }
    });
    // Built once with the first owner and reused on later runs.
    if (!g_admin)
        g_admin = new TAdmin(owner);
    g_admin->exec();
}

void DestroyAdministration()
{
    // Deleting through the QPointer is harmless when it is already null; the editor and list forms
    // parented to the dialog are deleted with it.
    delete g_admin.data();
    DestroyNewAccess();
}
