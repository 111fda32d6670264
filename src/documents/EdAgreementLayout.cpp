// The invoice editor's window as it is built: the top strip, the invoice tab, the customer tab,
// the detail tabs with their grids and pop-up menus, and the binding of every box to the record.
// Kept apart from what the window does, which the other EdAgreement files hold.
#include "documents/EdAgreement.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

#include "core/ZovDeclension.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "ui/EditorClosing.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupMenu.h"
#include "ui/SystemInfo.h"

using ds::DataSet;

namespace {

// The background of the read-only boxes of the top strip.
const QColor kReadOnlyBox(232, 239, 247);

// Makes a tool button with its caption and tooltip. The parent takes ownership through Qt's
// parent-child tree, so the button is deleted with it. The object name is left for the caller to
// set where the button must be found again.
QToolButton *toolButton(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    return b;
}

// Makes a box the user cannot type into, with its Base palette role set to kReadOnlyBox so it
// stands apart from editable boxes. The top strip and the totals use it; bindRecord binds those
// same boxes as not writable, so neither the user nor the binder changes the record through them.
QLineEdit *readOnlyBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setReadOnly(true);
    // The palette is copied, changed in the one role that paints the text area, and set back.
    // Every other colour keeps the style's default.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kReadOnlyBox);
    box->setPalette(palette);
    return box;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout

void TNewAgreement::buildWindow()
{
    // This is only the starting size; the layouts below may still make the window grow to fit
    // their contents.
    resize(860, 640);
    // The outer layout is installed on the window itself and stacks, from top to bottom: the key
    // strip, the tabs, the totals and the buttons.
    auto *outer = new QVBoxLayout(this);

    // Top strip: the record's key, bar code and time stamps.
    auto *top = new QHBoxLayout;
    // Each pair is a caption and a field name. The field name becomes the box's object name, and
    // bindRecord finds the box again with findChild by that name to bind it to the same field of
    // QbAgreement. Renaming one side without the other leaves the box unbound.
    for (const auto &[caption, field] : {std::pair{"Код запису", "ID_Agreement"}, std::pair{"Штрих-код", "Barcode"},
                                         std::pair{"Дата створення", "Created"}, std::pair{"Дата зміни", "Edited"}}) {
        QLineEdit *box = readOnlyBox(this);
        box->setObjectName(QLatin1String(field));
        top->addWidget(new QLabel(QString::fromUtf8(caption), this));
        // Stretch factor 1 on each box and none on the labels: labels keep their natural width and
        // the four boxes share the extra width equally.
        top->addWidget(box, 1);
    }
    outer->addLayout(top);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Both builders also fill the member pointers of every box they create, which bindRecord uses
    // later.
    tsScore = buildScoreTab();
    tsCustomer = buildCustomerTab();
    PageControl1->addTab(tsScore, QStringLiteral("Рахунок"));
    PageControl1->addTab(tsCustomer, QStringLiteral("Замовник"));
    // DM1 may not exist yet when the window is built. A null set then reaches buildDetailTab,
    // which leaves that grid without a model; binding the boxes waits in bindRecord for the same
    // reason.
    TDM1 *dm1 = DM1();
    // Each column is a pair of field name and header title, in the order the columns appear.
    // buildDetailTab gives every column a width of 120.
    tsObjects = buildDetailTab(DBGridObject, dm1 ? dm1->TbAgrObject : nullptr,
                               {{QStringLiteral("IKN"), QStringLiteral("Кад. №")},
                                {QStringLiteral("Address"), QStringLiteral("Адреса ділянки")},
                                {QStringLiteral("PointsCount"), QStringLiteral("Кількість точок")},
                                {QStringLiteral("Area"), QStringLiteral("Площа, кв.м.")},
                                {QStringLiteral("Summ"), QStringLiteral("Сума")}});
    tsUsers = buildDetailTab(DBGridUser, dm1 ? dm1->TbAgrUser : nullptr,
                             {{QStringLiteral("DateFirst"), QStringLiteral("Дата")},
                              {QStringLiteral("NameUser"), QStringLiteral("Суб'єкт права")},
                              {QStringLiteral("NameDec"), QStringLiteral("Підстава права")},
                              {QStringLiteral("Part"), QStringLiteral("Частина")}});
    // The cost tab has its own builder and is not one of the grid tabs built by buildDetailTab.
    tsCost = buildCostTab();
    tsService = buildDetailTab(DBGridService, dm1 ? dm1->TbAgrService : nullptr,
                               {{QStringLiteral("DateFirst"), QStringLiteral("Передано")},
                                {QStringLiteral("DateLast"), QStringLiteral("Виконано")},
                                {QStringLiteral("NamePeople"), QStringLiteral("Виконавець")},
                                {QStringLiteral("NameTypeWork"), QStringLiteral("Вид робіт")}});
    tsDoc = buildDetailTab(DBGridDoc, dm1 ? dm1->TbAgrDoc : nullptr,
                           {{QStringLiteral("Flag"), QStringLiteral("*")},
                            {QStringLiteral("DateTake"), QStringLiteral("Дата")},
                            {QStringLiteral("NOTE"), QStringLiteral("Документ")},
                            {QStringLiteral("AttachDoc"), QStringLiteral("Зв'язок з документом")}});
    tsVisit = buildDetailTab(DBGridVisit, dm1 ? dm1->TbAgrVisit : nullptr,
                             {{QStringLiteral("DateInput"), QStringLiteral("Дата")},
                              {QStringLiteral("Note"), QStringLiteral("Ціль візиту")}});
    // Finished work is drawn in the desktop colour.
    if (auto *model = qobject_cast<ds::DataSetModel *>(DBGridService->model())) {
        // qobject_cast gives null when the service grid got no DataSetModel because DM1 was
        // missing, so the painter is only set on a real model. A row whose DateLast shows
        // non-blank text after trimming gets the desktop colour as foreground. A DateLast shown as
        // spaces only counts as empty, and that row keeps the default style.
        model->setRowPainter([](DataSet &set, int, ds::RowStyle &style) {
            if (!set.fieldByName(QStringLiteral("DateLast")).displayText().trimmed().isEmpty())
                style.foreground = platform::desktopBackgroundColour();
        });
    }
    // Tabs are added in this order, so their indexes run: invoice 0, customer 1, parcels 2, right
    // holders 3, cost 4, progress 5, documents 6, visits 7.
    PageControl1->addTab(tsObjects, QStringLiteral("Земельні ділянки"));
    PageControl1->addTab(tsUsers, QStringLiteral("Суб'єкти права"));
    PageControl1->addTab(tsCost, QStringLiteral("Кошторис"));
    PageControl1->addTab(tsService, QStringLiteral("Хід виконання"));
    PageControl1->addTab(tsDoc, QStringLiteral("Документи"));
    PageControl1->addTab(tsVisit, QStringLiteral("Візити"));
    // Stretch 1 gives the tab widget all spare height; the strips above and below keep their
    // natural height.
    outer->addWidget(PageControl1, 1);

    // Bottom strip: totals, then the buttons.
    auto *totals = new QHBoxLayout;
    // The totals' object names get the prefix total_ because some field names are also used by
    // boxes on the invoice tab: edSumPDV is named Sum_PDV there. Without the prefix, bindRecord's
    // findChild could return the wrong box.
    for (const auto &[caption, field] : {std::pair{"Всього до сплати", "Summ"}, std::pair{"Сума ПДВ", "Sum_PDV"},
                                         std::pair{"Площа земель", "Area"}, std::pair{"Периметр земель", "Perimeter"},
                                         std::pair{"Кількість ділянок", "CountObjects"}}) {
        QLineEdit *box = readOnlyBox(this);
        box->setObjectName(QStringLiteral("total_") + QLatin1String(field));
        totals->addWidget(new QLabel(QString::fromUtf8(caption), this));
        totals->addWidget(box, 1);
    }
    outer->addLayout(totals);
    auto *buttons = new QHBoxLayout;
    abListEvent = toolButton(QStringLiteral("…"), QStringLiteral("Перелік змін запису"), this);
    abListEvent->setObjectName(QStringLiteral("abListEvent"));
    buttons->addWidget(abListEvent);
    // addSaveCancel returns the two buttons as a pair, which std::tie splits into the members.
    // Their object names are only set afterwards.
    std::tie(SpeedButton1, SpeedButton2) = editorparts::addSaveCancel(buttons, this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    outer->addLayout(buttons);

    // The save shortcut and the save button both reach SpeedButton1Click through runSafely, so
    // they behave the same.
    editorparts::addSaveShortcut(this, [this] { runSafely([this] { SpeedButton1Click(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton1Click(); }); });
    // The getter is called lazily and yields null while DM1 does not exist, so the guard can be
    // built before the data module. Its save callback clicks SpeedButton1, which sends a save
    // asked for on closing down the same path as the button, runSafely included.
    m_unsaved = new ui::UnsavedChanges(this, [] { return DM1() ? DM1()->QbAgreement : nullptr; }, m_binders, [this] { SpeedButton1->click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton2Click(); }); });
    connect(abListEvent, &QToolButton::clicked, this, [this] { runSafely([this] { abListEventClick(); }); });
    // openHistory is read once, here. Assigning it after the window is built does not enable the
    // button.
    abListEvent->setEnabled(bool(openHistory));

    // The detail tabs' pop-up commands. Those whose editor or template list is not built yet stay
    // disabled.
    const auto popup = [](QTableView *grid) { return ui::attachPopupMenu(grid); };
    // Adds one menu command. A given command is connected through runSafely. A missing one leaves
    // the action disabled. A key sequence is also added to the grid itself with the
    // WidgetWithChildrenShortcut context, so the key fires only while focus is in that grid. For
    // example, F5 in the documents grid opens MenuItem8, but F5 elsewhere in the window does not.
    const auto item = [this](QMenu *menu, QTableView *grid, const QString &caption,
                             std::function<void()> command = {}, const QKeySequence &keys = {}) {
        QAction *a = menu->addAction(caption);
        if (command)
            connect(a, &QAction::triggered, this, [this, command = std::move(command)] { runSafely(command); });
        else
            a->setEnabled(false);
        // Only commands with keys are added to the grid; the others can be reached only from the
        // menu.
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            grid->addAction(a);
        }
        return a;
    };
    // Each detail grid gets its own pop-up menu, attached through ui::attachPopupMenu.
    QMenu *objects = popup(DBGridObject);
    MenuItem1 = item(objects, DBGridObject, QStringLiteral("Створити"), [this] { MenuItem1Click(); });
    MenuItem2 = item(objects, DBGridObject, QStringLiteral("Змінити"), [this] { MenuItem2Click(); });
    MenuItem3 = item(objects, DBGridObject, QStringLiteral("Видалити"), [this] { MenuItem3Click(); });
    QMenu *users = popup(DBGridUser);
    nUserAdd = item(users, DBGridUser, QStringLiteral("Створити"), [this] { nUserAddClick(); });
    nUserEdit = item(users, DBGridUser, QStringLiteral("Змінити"), [this] { nUserEditClick(); });
    nUserDel = item(users, DBGridUser, QStringLiteral("Видалити"), [this] { nUserDelClick(); });
    QMenu *service = popup(DBGridService);
    // N2 gets a command but is then enabled only if chooseWorkTemplate is already set, read at
    // build time. N2Click also checks the same callback before it runs.
    N2 = item(service, DBGridService, QStringLiteral("Створити з шаблону"), [this] { N2Click(); });
    N2->setEnabled(bool(chooseWorkTemplate));
    nServiceAdd = item(service, DBGridService, QStringLiteral("Створити"), [this] { nServiceAddClick(); });
    nServiceEdit = item(service, DBGridService, QStringLiteral("Змінити"), [this] { nServiceEditClick(); });
    nServiceDel = item(service, DBGridService, QStringLiteral("Видалити"), [this] { nServiceDelClick(); });
    QMenu *docs = popup(DBGridDoc);
    // Same pattern as N2, with chooseDocTemplate.
    N3 = item(docs, DBGridDoc, QStringLiteral("Створити з шаблону"), [this] { N3Click(); });
    N3->setEnabled(bool(chooseDocTemplate));
    // Because of the widget-with-children context, Ctrl+A inside the documents grid runs N5
    // instead of the view's own select-all.
    N5 = item(docs, DBGridDoc, QStringLiteral("Подставить дату"), [this] { N5Click(); }, QKeySequence(Qt::CTRL | Qt::Key_A));
    docs->addSeparator();
    nAppendListDoc = item(docs, DBGridDoc, QStringLiteral("Создать"), [this] { nAppendListDocClick(); });
    nEditListDoc = item(docs, DBGridDoc, QStringLiteral("Изменить"), [this] { nEditListDocClick(); });
    nDeleteListDoc = item(docs, DBGridDoc, QStringLiteral("Удалить"), [this] { nDeleteListDocClick(); });
    docs->addSeparator();
    MenuItem8 = item(docs, DBGridDoc, QStringLiteral("Просмотр документа"), [this] { MenuItem8Click(); },
                     QKeySequence(Qt::Key_F5));
    QMenu *visits = popup(DBGridVisit);
    nAppendVisit = item(visits, DBGridVisit, QStringLiteral("Создать"), [this] { nAppendVisitClick(); });
    nEditVisit = item(visits, DBGridVisit, QStringLiteral("Изменить"), [this] { nEditVisitClick(); });
    nDeleteVisit = item(visits, DBGridVisit, QStringLiteral("Удалить"), [this] { nDeleteVisitClick(); });

    // The autocomplete list floats over the window, under the box that filled it.
    PanelListUsers = new QWidget(this);
    PanelListUsers->setObjectName(QStringLiteral("PanelListUsers"));
    auto *panelLayout = new QVBoxLayout(PanelListUsers);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    lbUserName = new QListWidget(PanelListUsers);
    lbUserName->setObjectName(QStringLiteral("lbUserName"));
    panelLayout->addWidget(lbUserName);
    PanelListUsers->resize(320, 140);
    PanelListUsers->hide();
    // The clicked item is passed into runSafely as the Qt pointer it arrives as.
    connect(lbUserName, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { runSafely([this, it] { lbUserNameClick(it); }); });
}

// Builds the invoice tab on a grid layout. Column 0 holds captions, 1 numbers, 2 the fill buttons,
// 3 dates, and 5 and 6 the right-hand caption and value. Each helper lambda creates a widget,
// stores it through the member-pointer reference, names it and returns it, so one call can both
// fill a member and sit inside addWidget.
QWidget *TNewAgreement::buildScoreTab()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsScore"));
    auto *grid = new QGridLayout(page);
    const auto picker = [page](ds::CheckDateEdit *&edit, const char *name) {
        edit = new ds::CheckDateEdit(page);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    const auto box = [page](QLineEdit *&edit, const char *name) {
        edit = new QLineEdit(page);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    // An editable combo with NoInsert keeps the typed text in the edit field without adding it to
    // the list of items.
    const auto combo = [page](QComboBox *&c, const char *name, bool editable) {
        c = new QComboBox(page);
        c->setObjectName(QLatin1String(name));
        c->setEditable(editable);
        if (editable)
            c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    const auto label = [page](const QString &text) { return new QLabel(text, page); };

    // Numbers and dates of the three documents.
    grid->addWidget(label(QStringLiteral("номер")), 0, 1);
    grid->addWidget(label(QStringLiteral("дата")), 0, 3);
    grid->addWidget(label(QStringLiteral("Рахунок")), 1, 0);
    grid->addWidget(box(edScoreNum, "Score_Num"), 1, 1);
    grid->addWidget(picker(pScore_date, "pScore_date"), 1, 3);
    grid->addWidget(label(QStringLiteral("Угода")), 2, 0);
    grid->addWidget(box(edAgreementNum, "Agreement_Num"), 2, 1);
    // SpeedButton3 and SpeedButton6 sit in column 2 between the number and date of their own
    // document row; their clicks are connected at the end of this method.
    SpeedButton3 = toolButton(QStringLiteral("№"), QStringLiteral("Заповнити дату акту"), page);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    grid->addWidget(SpeedButton3, 2, 2);
    grid->addWidget(picker(pAgreement_date, "pAgreement_date"), 2, 3);
    grid->addWidget(label(QStringLiteral("Акт")), 3, 0);
    grid->addWidget(box(edAktNum, "Akt_Num"), 3, 1);
    SpeedButton6 = toolButton(QStringLiteral("№"), QStringLiteral("Заповнити дату акту"), page);
    SpeedButton6->setObjectName(QStringLiteral("SpeedButton6"));
    grid->addWidget(SpeedButton6, 3, 2);
    grid->addWidget(picker(pAkt_Date, "pAkt_Date"), 3, 3);
    grid->addWidget(label(QStringLiteral("Зареєстровано за №")), 4, 0);
    grid->addWidget(box(edNumber, "Number"), 4, 1);

    // Performer.
    grid->addWidget(label(QStringLiteral("Виконавець")), 5, 0);
    // The combo spans columns 1 to 3, so SpeedButton4 sits in column 4 beside it.
    grid->addWidget(combo(cbRegFirm, "Reg_Firm", false), 5, 1, 1, 3);
    SpeedButton4 = toolButton(QStringLiteral("…"), QStringLiteral("База юридичних осіб"), page);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    // chooseFirmFromList is read once, when the tab is built.
    SpeedButton4->setEnabled(bool(chooseFirmFromList));
    grid->addWidget(SpeedButton4, 5, 4);
    grid->addWidget(label(QStringLiteral("р/рахунок")), 6, 0);
    grid->addWidget(combo(cbRegBankScore, "Reg_BankScore", false), 6, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("представник")), 7, 0);
    grid->addWidget(combo(cbRegPeople, "Reg_People", false), 7, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("бухгалтер")), 8, 0);
    grid->addWidget(combo(cbRegWriteing, "Reg_Writeing", false), 8, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Предмет договору")), 9, 0);
    grid->addWidget(combo(cbTypeAgreement, "cbTypeAgreement", true), 9, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Состояние договора")), 10, 0);
    grid->addWidget(combo(cbTypeAgrState, "cbTypeAgrState", true), 10, 1, 1, 3);

    // Sums and dates of the work, on the right.
    int row = 0;
    // row is captured by reference and advanced by each call, so the order of the calls below is
    // the order of the rows from the top of the right-hand columns.
    const auto right = [&](const QString &caption, QWidget *w) {
        grid->addWidget(label(caption), row, 5);
        grid->addWidget(w, row, 6);
        ++row;
    };
    right(QStringLiteral("Сума за кошторисом"), box(edSumFull, "Sum_Full"));
    right(QStringLiteral("Договірна ціна"), box(edSumReal, "Sum_Real"));
    right(QStringLiteral("Сума ПДВ"), box(edSumPDV, "Sum_PDV"));
    right(QStringLiteral("Дата початку робіт"), picker(pDate_Start, "pDate_Start"));
    right(QStringLiteral("Строк здачі робіт, діб"), box(edTermin, "Termin"));
    right(QStringLiteral("Дата здачі робіт"), picker(pTermin_Date, "pTermin_Date"));
    right(QStringLiteral("Дата оплати"), picker(pPayment_Date, "pPayment_Date"));
    right(QStringLiteral("Сума оплати"), box(edPaymentSum, "Payment_Sum"));
    right(QStringLiteral("Сума інших робіт"), box(edSumOther, "Sum_Other"));
    right(QStringLiteral("Передано на експертизу"), picker(pDate_Expert, "pDate_Expert"));
    right(QStringLiteral("Передано на реєстрацію"), picker(pDate_Registr, "pDate_Registr"));
    right(QStringLiteral("Дата видачі матеріалів"), picker(pDate_Finish, "pDate_Finish"));

    // Flags, area unit, comments.
    auto *flags = new QHBoxLayout;
    // A checkable tool button keeps its pressed state, so it acts as a toggle and not a one-shot
    // command.
    tbPrinted = toolButton(QStringLiteral("Друк"), QStringLiteral("Віддруковано"), page);
    tbPrinted->setObjectName(QStringLiteral("tbPrinted"));
    tbPrinted->setCheckable(true);
    flags->addWidget(tbPrinted);
    cbComplite = new QCheckBox(QStringLiteral("Повнистю виконано"), page);
    cbPay = new QCheckBox(QStringLiteral("Оплачено"), page);
    cbTake = new QCheckBox(QStringLiteral("Передано замовнику"), page);
    for (QCheckBox *c : {cbComplite, cbPay, cbTake})
        flags->addWidget(c);
    flags->addStretch(1);
    grid->addLayout(flags, 11, 0, 1, 7);
    // The two radio buttons share the group box as their parent, which makes them mutually
    // exclusive. bindRecord stores meters as 0 and hectares as 1 in Area_Show.
    auto *unit = new QGroupBox(QStringLiteral("Единица измерения площади"), page);
    auto *unitLayout = new QHBoxLayout(unit);
    rbAreaMeters = new QRadioButton(QStringLiteral("квадратные метры"), unit);
    rbAreaHectares = new QRadioButton(QStringLiteral("гектары"), unit);
    unitLayout->addWidget(rbAreaMeters);
    unitLayout->addWidget(rbAreaHectares);
    grid->addWidget(unit, 12, 0, 1, 4);
    cbAutoCalc = new QCheckBox(QStringLiteral("Автоматичне заповнененя параметрів кошториса"), page);
    grid->addWidget(cbAutoCalc, 12, 5, 1, 2);
    grid->addWidget(label(QStringLiteral("Коментарі")), 13, 0);
    mNote = new QPlainTextEdit(page);
    mNote->setObjectName(QStringLiteral("Note"));
    grid->addWidget(mNote, 14, 0, 1, 7);
    // The comment memo's row takes all spare height; columns 1 and 6, the number and value
    // columns, take the spare width.
    grid->setRowStretch(14, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(6, 1);

    // Pairs each date picker with its record field. A picker's object name is not its field name
    // (pScore_date against Score_Date), so this table, not findChild, links the two.
    m_datePickers = {{pScore_date, QStringLiteral("Score_Date")},       {pAgreement_date, QStringLiteral("Agreement_Date")},
                     {pAkt_Date, QStringLiteral("Akt_Date")},           {pTermin_Date, QStringLiteral("Termin_Date")},
                     {pPayment_Date, QStringLiteral("Payment_Date")},   {pDate_Expert, QStringLiteral("Date_Expert")},
                     {pDate_Registr, QStringLiteral("Date_Registr")},   {pDate_Finish, QStringLiteral("Date_Finish")},
                     {pDate_Start, QStringLiteral("Date_Start")}};

    connect(SpeedButton3, &QToolButton::clicked, this, [this] { runSafely([this] { SpeedButton3Click(); }); });
    connect(SpeedButton6, &QToolButton::clicked, this, [this] { runSafely([this] { SpeedButton6Click(); }); });
    return page;
}

// Builds the customer tab from two grid layouts. The first holds the person fields; the second
// sits in panelFirm and holds the representative, position and bank fields. Buttons are enabled
// according to which chooser callbacks exist when the tab is built. Each box's change signal is
// routed through runSafely to its handler.
QWidget *TNewAgreement::buildCustomerTab()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsCustomer"));
    auto *outer = new QVBoxLayout(page);
    auto *form = new QGridLayout;
    const auto line = [page](QLineEdit *&edit, const char *name) {
        edit = new QLineEdit(page);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    const auto button = [page](QToolButton *&b, const char *name, const QString &text, const QString &hint) {
        b = toolButton(text, hint, page);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    const QString decline = QStringLiteral("Склонение фамилии");
    int row = 0;
    // The label takes the widget's own parent, so captions of the firm fields land inside
    // panelFirm and the others on the page. This needs every widget to be created with a parent.
    // The shared row counter is advanced by each call.
    const auto add = [&](QGridLayout *g, const QString &caption, QWidget *w, QToolButton *b = nullptr) {
        g->addWidget(new QLabel(caption, w->parentWidget()), row, 0);
        g->addWidget(w, row, 1);
        if (b)
            g->addWidget(b, row, 2);
        ++row;
    };
    // bindRecord later binds this combo to Cust_TypeUser through DM2's TbTypeUser.
    DBLookupComboBox7 = new QComboBox(page);
    DBLookupComboBox7->setObjectName(QStringLiteral("DBLookupComboBox7"));
    add(form, QStringLiteral("Особа"), DBLookupComboBox7);
    add(form, QStringLiteral("Індивідуальний номер/код"), line(edUserCode, "edUserCode"));
    add(form, QStringLiteral("Суб'єкт права"), line(cbUserName, "cbUserName"),
        button(sbListUsers, "sbListUsers", QStringLiteral("…"), QStringLiteral("Список суб'єктів права")));
    add(form, QStringLiteral("Суб'єкту права (кому ?)"), line(edFamily2, "edFamily2"),
        button(SpeedButton60, "SpeedButton60", QStringLiteral("кому ?"), decline));
    add(form, QStringLiteral("Суб'єкта права (кого ?)"), line(edFamily3, "edFamily3"),
        button(SpeedButton61, "SpeedButton61", QStringLiteral("кого ?"), decline));
    add(form, QStringLiteral("Адреса "), line(edUserAddress, "edUserAddress"));
    add(form, QStringLiteral("Телефон"), line(edUserPhone, "edUserPhone"));
    outer->addLayout(form);

    panelFirm = new QGroupBox(page);
    panelFirm->setObjectName(QStringLiteral("panelFirm"));
    auto *firm = new QGridLayout(panelFirm);
    const auto fline = [this](QLineEdit *&edit, const char *name) {
        edit = new QLineEdit(panelFirm);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    const auto fbutton = [this](QToolButton *&b, const char *name, const QString &text, const QString &hint) {
        b = toolButton(text, hint, panelFirm);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    // The firm grid is a separate layout, so its rows start again from the top.
    row = 0;
    add(firm, QStringLiteral("Індивідуальний номер"), fline(edPeopleCode, "edPeopleCode"));
    add(firm, QStringLiteral("Представник"), fline(edPeopleFamily, "edPeopleFamily"),
        fbutton(sbListWorking, "sbListWorking", QStringLiteral("…"), QStringLiteral("Список фізичних осіб")));
    add(firm, QStringLiteral("Представнику"), fline(edPeopleFamily2, "edPeopleFamily2"),
        fbutton(SpeedButton5, "SpeedButton5", QStringLiteral("кому ?"), decline));
    add(firm, QStringLiteral("Представника"), fline(edPeopleFamily3, "edPeopleFamily3"),
        fbutton(SpeedButton9, "SpeedButton9", QStringLiteral("кого ?"), decline));
    cbWorkingName = new QComboBox(panelFirm);
    cbWorkingName->setObjectName(QStringLiteral("cbWorkingName"));
    cbWorkingName->setEditable(true);
    cbWorkingName->setInsertPolicy(QComboBox::NoInsert);
    add(firm, QStringLiteral("Посада"), cbWorkingName);
    add(firm, QStringLiteral("Посади"), fline(edWorkingName3, "edWorkingName3"));
    add(firm, QStringLiteral("Розрахунковий рахунок"), fline(edBankScore, "edBankScore"));
    // Typing is capped at TDM1::AccountNumberLength characters; longer pasted text is cut to that
    // length by QLineEdit.
    edBankScore->setMaxLength(TDM1::AccountNumberLength);
    add(firm, QStringLiteral("МФО"), fline(edBankMfo, "edBankMfo"),
        fbutton(sbListBank, "sbListBank", QStringLiteral("…"), QStringLiteral("Список банків")));
    add(firm, QStringLiteral("Назва банку"), fline(edBankName, "edBankName"));
    outer->addWidget(panelFirm);
    outer->addStretch(1);

    // The customer button needs both lists: the customer kind decides which one it opens.
    sbListUsers->setEnabled(choosePerson && chooseFirmFromList);
    sbListWorking->setEnabled(bool(choosePerson));
    sbListBank->setEnabled(bool(chooseBank));
    connect(sbListUsers, &QToolButton::clicked, this, [this] { runSafely([this] { sbListUsersClick(); }); });
    connect(sbListWorking, &QToolButton::clicked, this, [this] { runSafely([this] { sbListWorkingClick(); }); });
    connect(sbListBank, &QToolButton::clicked, this, [this] { runSafely([this] { sbListBankClick(); }); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { runSafely([this] { SpeedButton4Click(); }); });

    connect(SpeedButton60, &QToolButton::clicked, this, [this] { runSafely([this] { SpeedButton60Click(); }); });
    connect(SpeedButton61, &QToolButton::clicked, this, [this] { runSafely([this] { SpeedButton61Click(); }); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { runSafely([this] { SpeedButton5Click(); }); });
    connect(SpeedButton9, &QToolButton::clicked, this, [this] { runSafely([this] { SpeedButton9Click(); }); });
    // activated fires only on a user's choice, not when the combo is changed from code.
    connect(DBLookupComboBox7, &QComboBox::activated, this, [this] { runSafely([this] { DBLookupComboBox7Click(); }); });
    // textChanged also fires on setText, so these handlers run when values are loaded into the
    // boxes from code, not only when the user types.
    connect(edUserCode, &QLineEdit::textChanged, this, [this] { runSafely([this] { edUserCodeChange(); }); });
    connect(cbUserName, &QLineEdit::textChanged, this, [this] { runSafely([this] { cbUserNameChange(); }); });
    connect(edPeopleCode, &QLineEdit::textChanged, this, [this] { runSafely([this] { edPeopleCodeChange(); }); });
    connect(edPeopleFamily, &QLineEdit::textChanged, this, [this] { runSafely([this] { edPeopleFamilyChange(); }); });
    connect(cbWorkingName, &QComboBox::editTextChanged, this, [this] { runSafely([this] { cbWorkingNameChange(); }); });
    connect(edBankMfo, &QLineEdit::textChanged, this, [this] { runSafely([this] { edBankMfoChange(); }); });
    connect(edBankScore, &QLineEdit::textChanged, this, [this] { runSafely([this] { edBankScoreChange(); }); });
    return page;
}

// Builds one grid tab. The grid pointer is taken by reference, so this call is what fills members
// such as DBGridObject. The popup menus and the double-click handling read those members, so they
// must come after. Rows are selected whole, cells cannot be edited in place, the row header is
// hidden, and the last column stretches to the edge.
QWidget *TNewAgreement::buildDetailTab(QTableView *&grid, DataSet *set, const QList<QPair<QString, QString>> &columns)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    grid = new QTableView(page);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid);
    // With a null set the grid stays without a model and shows nothing.
    if (set) {
        // The model and the DataSetView are both parented to the grid, so they live and die with
        // it; the view's pointer is not kept.
        auto *model = new ds::DataSetModel(set, grid);
        QList<ds::GridColumn> cols;
        for (const auto &[field, title] : columns)
            cols << ds::GridColumn(field, title, 120);
        model->setColumns(cols);
        new ds::DataSetView(grid, model, grid);
    }
    return page;
}

// The boxes bound to the record, bound once the business module exists.
void TNewAgreement::bindRecord()
{
    // Binding happens at most once. If DM1 or DM2 is missing it returns without setting m_bound,
    // so a later call can still bind. For example, a first call with DM2 null does nothing, and a
    // second call after both modules exist binds every box.
    if (m_bound || !DM1() || !DM2())
        return;
    m_bound = true;
    TDM1 &dm1 = *DM1();
    DataSet &agr = *dm1.QbAgreement;
    // findChild uses the object names set in buildWindow. setWritable(false) keeps these key and
    // time-stamp boxes from writing back into the record.
    for (const char *field : {"ID_Agreement", "Barcode", "Created", "Edited"})
        m_binders->lineEdit(findChild<QLineEdit *>(QLatin1String(field)), agr, QLatin1String(field))->setWritable(false);
    // The total_ prefix must match the one buildWindow puts on the totals' object names.
    for (const char *field : {"Summ", "Sum_PDV", "Area", "Perimeter", "CountObjects"})
        m_binders->lineEdit(findChild<QLineEdit *>(QStringLiteral("total_") + QLatin1String(field)), agr, QLatin1String(field))
            ->setWritable(false);
    m_binders->lineEdit(edScoreNum, agr, QStringLiteral("Score_Num"));
    m_binders->lineEdit(edAgreementNum, agr, QStringLiteral("Agreement_Num"));
    m_binders->lineEdit(edAktNum, agr, QStringLiteral("Akt_Num"));
    m_binders->lineEdit(edNumber, agr, QStringLiteral("Number"));
    // The combo stores the lookup set's key field (ID_Firm) in the record field and shows the
    // display field (Name_Small). Reg_People and Reg_Writeing below both look up TrWorking by
    // ID_People.
    m_binders->lookupCombo(cbRegFirm, agr, QStringLiteral("Reg_Firm"), *dm1.QbFirm, QStringLiteral("ID_Firm"),
                           QStringLiteral("Name_Small"));
    m_binders->lookupCombo(cbRegBankScore, agr, QStringLiteral("Reg_BankScore"), *dm1.TrBankScore,
                           QStringLiteral("ID_BankScore"), QStringLiteral("CountNumber"));
    m_binders->lookupCombo(cbRegPeople, agr, QStringLiteral("Reg_People"), *dm1.TrWorking, QStringLiteral("ID_People"),
                           QStringLiteral("People"));
    m_binders->lookupCombo(cbRegWriteing, agr, QStringLiteral("Reg_Writeing"), *dm1.TrWorking,
                           QStringLiteral("ID_People"), QStringLiteral("People"));
    m_binders->lineEdit(edSumFull, agr, QStringLiteral("Sum_Full"));
    m_binders->lineEdit(edSumReal, agr, QStringLiteral("Sum_Real"));
    m_binders->lineEdit(edSumPDV, agr, QStringLiteral("Sum_PDV"));
    m_binders->lineEdit(edTermin, agr, QStringLiteral("Termin"));
    m_binders->lineEdit(edPaymentSum, agr, QStringLiteral("Payment_Sum"));
    m_binders->lineEdit(edSumOther, agr, QStringLiteral("Sum_Other"));
    m_binders->checkBox(cbComplite, agr, QStringLiteral("fComplite"));
    m_binders->checkBox(cbPay, agr, QStringLiteral("fPay"));
    m_binders->checkBox(cbTake, agr, QStringLiteral("fTake"));
    m_binders->checkBox(cbAutoCalc, agr, QStringLiteral("fAutoCalc"));
    // Checking a radio button writes its number into Area_Show: 0 for meters, 1 for hectares.
    m_binders->radioGroup({{rbAreaMeters, 0}, {rbAreaHectares, 1}}, agr, QStringLiteral("Area_Show"));
    m_binders->memo(mNote, agr, QStringLiteral("Note"));
    // This is the only binding that needs DM2, which is why the method waits for it as well as for
    // DM1.
    m_binders->lookupCombo(DBLookupComboBox7, agr, QStringLiteral("Cust_TypeUser"), *DM2()->TbTypeUser,
                           QStringLiteral("ID_TypeUser"), QStringLiteral("Name"));
}
