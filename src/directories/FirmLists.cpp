/*
 * Builds the firms list and its editor, keeping one list window in a single-window holder that
 * FirmList, OpenFirmList, FirmSeek and DestroyFirmList all go through. makeList fills the list,
 * editor and search descriptors with the firm fields, sorts and messages, and with the data
 * module's seek and refresh calls. The list window puts staff and bank-account grids under the
 * firm grid. Whichever of the three grids last got focus becomes the followed one, and the shared
 * toolbar actions, navigator and button states act on it. The editor adds registration, document
 * and VAT rows to the place editor and shows the VAT code only for payers.
 */
#include "directories/FirmLists.h"

#include <QAction>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/DataSetNavigator.h"
#include "dataset/FieldBinders.h"
#include "directories/DirectoryList.h"
#include "directories/PlaceEditor.h"
#include "directories/StaffLists.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

namespace {

// The one list window the free functions below share; makeList builds it through getMade.
ui::SingleWindow<ListForm> g_list;

// The firm editor: names, registration, codes, VAT, legal address, phone and licence.
class TNewFirm : public PlaceEditor {
public:
    TNewFirm(const EditorDescriptor &descriptor, const Texts &texts, QWidget *parent)
        : PlaceEditor(descriptor, texts, parent)
    {
        ds::DataSet &record = *descriptor.dataSet;
        const QString hint = QStringLiteral("Список видов документов подтверждающих личность");
        // The three list rows go right below the Name_Whom box, in this order: registration
        // country, form of ownership, document kind. If Name_Whom sits in row 3, they take rows 4,
        // 5 and 6.
        int row = rowOf(box(QStringLiteral("Name_Whom"))) + 1;
        addListRow(QStringLiteral("Citizenship"), QStringLiteral("Реєстрація"), SimpleListKind::Country,
                   QStringLiteral("ID_Country"), hint, row);
        addListRow(QStringLiteral("ID_TypeFirm"), QStringLiteral("Форма власності"), SimpleListKind::TypeFirm,
                   QStringLiteral("ID_TypeFirm"), hint, row + 1);
        addListRow(QStringLiteral("ID_TypeDoc"), QStringLiteral("Вид документу"), SimpleListKind::TypeDoc,
                   QStringLiteral("ID_TypeDoc"), hint, row + 2);
        auto *registered = new ds::CheckDateEdit(this);
        registered->setObjectName(QStringLiteral("Date_Reg"));
        binders()->dateEdit(registered, record, QStringLiteral("Date_Reg"));
        // rowOf is read here, after the inserts above have shifted the rows, so the date lands
        // just below the document number box.
        boxLayout()->insertRow(rowOf(box(QStringLiteral("Num_Doc"))) + 1, QStringLiteral("Дата реєстрації"), registered);

        auto *vat = new QWidget(this);
        vat->setObjectName(QStringLiteral("PDV"));
        auto *line = new QHBoxLayout(vat);
        line->setContentsMargins(0, 0, 0, 0);
        m_vatYes = new QRadioButton(QStringLiteral("так"), vat);
        auto *no = new QRadioButton(QStringLiteral("ні"), vat);
        line->addWidget(m_vatYes);
        line->addWidget(no);
        line->addStretch();
        // The VAT flag is stored as 1 for yes and 0 for no.
        binders()->radioGroup({{m_vatYes, 1}, {no, 0}}, record, QStringLiteral("PDV"), vat);
        QLineEdit *vatCode = box(QStringLiteral("ID_Taxpdv"));
        // Inserting at the code box's own row puts the question directly above it.
        boxLayout()->insertRow(rowOf(vatCode), QStringLiteral("Платник ПДВ ?"), vat);
        for (QRadioButton *b : {m_vatYes, no})
            connect(b, &QRadioButton::clicked, this, [this] { ShowPlaceNames(); });
        resize(600, sizeHint().height());
    }

    void ShowPlaceNames() override
    {
        // The base layout runs first; only then is the VAT code row shown or hidden on top of it.
        PlaceEditor::ShowPlaceNames();
        // A code already typed stays in the record while it is hidden.
        showRowInPlace(rowOf(box(QStringLiteral("ID_Taxpdv"))), m_vatYes->isChecked());
    }

    QRadioButton *m_vatYes = nullptr;
};

// The firms list with the staff and the accounts of the current firm below it; one toolbar and
// one navigator serve the grid entered last.
class TListFirm : public DirectoryList {
public:
    TListFirm(const ListDescriptor &descriptor, const Setup &setup, QWidget *parent)
        : DirectoryList(descriptor, setup, parent)
    {
        TDM1 *dm = DM1();
        m_staff = detailGrid(dm->TbWorking, {ds::GridColumn(QStringLiteral("ID_Working"), QStringLiteral("Код"), 50).aligned(Qt::AlignCenter),
                                             ds::GridColumn(QStringLiteral("People"), QStringLiteral("ПІБ"), 220)});
        m_staff->setObjectName(QStringLiteral("DBGridWorking"));
        m_accounts = detailGrid(dm->TbBankScore, {ds::GridColumn(QStringLiteral("ID_BankScore"), QStringLiteral("Код"), 50),
                                                  ds::GridColumn(QStringLiteral("ID_Bank"), QStringLiteral("МФО"), 60),
                                                  ds::GridColumn(QStringLiteral("CountNumber"), QStringLiteral("Рахунок"), 120),
                                                  ds::GridColumn(QStringLiteral("BankName"), QStringLiteral("Найменування банку"), 160)});
        m_accounts->setObjectName(QStringLiteral("DBGridBankScore"));

        // The firm grid moves into a splitter above the two detail grids.
        auto *outer = static_cast<QVBoxLayout *>(layout());
        // The index is taken while the grid still sits in the outer layout. The splitter then
        // takes that place with stretch 1, so it gets the spare height.
        const int at = outer->indexOf(grid());
        auto *vertical = new QSplitter(Qt::Vertical, this);
        vertical->addWidget(grid());
        auto *lower = new QSplitter(Qt::Horizontal, vertical);
        lower->addWidget(m_staff);
        lower->addWidget(m_accounts);
        vertical->addWidget(lower);
        outer->insertWidget(at, vertical, 1);

        // Each detail grid has its own menu; the toolbar's commands go to the grid followed.
        m_staffMenu = detailMenu(m_staff, 1);
        m_accountMenu = detailMenu(m_accounts, 2);
        // The base list's handlers on the three shared actions are dropped, so each action acts
        // only on the followed grid. For the firm grid, command falls back to deleteRow, createRow
        // and changeRow.
        for (QAction *a : {deleteAction(), createAction(), changeAction()})
            disconnect(a, &QAction::triggered, this, nullptr);
        connect(deleteAction(), &QAction::triggered, this, [this] { command(m_followed, 0); });
        connect(createAction(), &QAction::triggered, this, [this] { command(m_followed, 1); });
        connect(changeAction(), &QAction::triggered, this, [this] { command(m_followed, 2); });
        // The firm grid's context menu is enabled by the same rules as the detail menus.
        connect(contextMenu(), &QMenu::aboutToShow, this, [this] { enableMenu(contextMenu(), 0); });

        auto *staffList = new QAction(QStringLiteral("Список працівників"), this);
        auto *accountList = new QAction(QStringLiteral("Список розрахункових рахунків"), this);
        toolBar()->addAction(staffList);
        toolBar()->addAction(accountList);
        // These open the full staff and account lists under the list's parent window, with an
        // empty mode.
        connect(staffList, &QAction::triggered, this, [this] { OpenWorkingList(QString(), parentWidget()); });
        connect(accountList, &QAction::triggered, this, [this] { OpenBankscoresList(QString(), parentWidget()); });

        // Focus on any of the three grids switches the followed grid through eventFilter.
        for (QTableView *g : {grid(), m_staff, m_accounts})
            g->installEventFilter(this);
        // A double-click on a detail grid is the firm's, as on the firm grid.
        for (QTableView *g : {m_staff, m_accounts})
            connect(g, &QAbstractItemView::doubleClicked, this, [this] { gridDoubleClick(); });
        // The base connection on the firm grid is replaced, so all three grids share
        // gridDoubleClick.
        disconnect(grid(), &QAbstractItemView::doubleClicked, this, nullptr);
        connect(grid(), &QAbstractItemView::doubleClicked, this, [this] { gridDoubleClick(); });
        resize(960, 560);
    }

    int exec() override
    {
        // Rebinding before showing keeps the navigator and the buttons on the grid followed last
        // time. For example, it stays on 2 if the accounts grid had focus when the window closed.
        follow(m_followed);
        return DirectoryList::exec();
    }

    // Which grid the toolbar and the navigator serve: 0 firms, 1 staff, 2 accounts.
    void follow(int which)
    {
        m_followed = which;
        navigator()->setDataSet(dataSetOf(which));
        UpdateButtons();
    }
    int followed() const { return m_followed; }

    void UpdateButtons()
    {
        // Create needs firms only on a detail grid, since a worker or account goes with a firm.
        // Change and delete need a row in the followed grid, and rowsIn checks for firms too.
        const bool firms = hasRows();
        createAction()->setEnabled(m_followed == 0 || firms);
        const bool rows = rowsIn(m_followed);
        changeAction()->setEnabled(rows);
        deleteAction()->setEnabled(rows);
    }

    // Create (1), change (2) or delete (0) on a grid, as its menu item does.
    void command(int which, int what)
    {
        const bool firms = hasRows();
        // On the firm grid, the base list's row operations do the work. The buttons are refreshed
        // after a create or a delete, since only these can change whether rows exist.
        if (which == 0) {
            if (what == 0)
                deleteRow();
            else if (what == 1)
                createRow();
            else
                changeRow();
            if (what != 2)
                UpdateButtons();
            return;
        }
        ds::DataSet *set = dataSetOf(which);
        // Detail commands need at least one firm. Change and delete also need a row in that grid,
        // while create does not, so a create on an empty staff grid still goes ahead when firms
        // exist.
        if (!firms || (what != 1 && !rowsIn(which)))
            return;
        if (what == 0) {
            const QString question = which == 1
                                         ? QStringLiteral("Ви впевнені, що бажаєте видалити працівника ")
                                               + set->fieldByName(QStringLiteral("People")).asString() + QStringLiteral(" ?")
                                         : QStringLiteral("Ви впевнені, що бажаєте видалити розрахунковий рахунок - ")
                                               + set->fieldByName(QStringLiteral("CountNumber")).asString()
                                               + QStringLiteral(" ?");
            // Only an Ok answer removes the row. A failure is shown, and the buttons are refreshed
            // either way.
            if (ui::messageBox(question, ui::Icon::Question, ui::Buttons::OkCancel, {}, this) == ui::Answer::Ok) {
                try {
                    set->remove();
                } catch (...) {
                    ui::showCurrentException(this);
                }
            }
            UpdateButtons();
            return;
        }
        // The editor is fetched before the record goes into insert or edit state. If append or
        // edit throws, the error is shown and the editor is not opened.
        EditorForm *editor = which == 1 ? WorkingEditor(parentWidget()) : BankscoresEditor(parentWidget());
        try {
            if (what == 1)
                set->append();
            else
                set->edit();
        } catch (...) {
            ui::showCurrentException(this);
            return;
        }
        // The hint tells the editor whether it creates or changes. After a create, the buttons are
        // refreshed, since the grid may have gained its first row.
        editor->setHint(QLatin1String(what == 1 ? formmode::New : formmode::Edit));
        editor->exec();
        if (what == 1)
            UpdateButtons();
    }

    QTableView *staffGrid() const { return m_staff; }
    QTableView *accountGrid() const { return m_accounts; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Focus is only noted here; the event always goes on to the base list's filter.
        if (event->type() == QEvent::FocusIn) {
            if (watched == grid())
                follow(0);
            else if (watched == m_staff)
                follow(1);
            else if (watched == m_accounts)
                follow(2);
        }
        return DirectoryList::eventFilter(watched, event);
    }

private:
    ds::DataSet *dataSetOf(int which) const
    {
        TDM1 *dm = DM1();
        // Any value other than 1 or 2, including 0, gives the firm data set from the descriptor.
        return which == 1 ? dm->TbWorking : which == 2 ? dm->TbBankScore : descriptor().dataSet;
    }

    bool rowsIn(int which) const
    {
        ds::DataSet *set = dataSetOf(which);
        // Detail rows count only when the firm list has rows as well.
        return hasRows() && set->isActive() && !set->isEmpty();
    }

    void gridDoubleClick()
    {
        // In select mode a double-click picks the firm. Otherwise it changes the current firm, or
        // creates one when the list is empty. It acts on the firm even when the click was on a
        // detail grid.
        if (openMode() == QLatin1String(formmode::Select))
            chooseRow();
        else if (hasRows())
            changeRow();
        else
            createRow();
    }

    QTableView *detailGrid(ds::DataSet *set, const QList<ds::GridColumn> &columns)
    {
        // Detail grids are read-only and select one whole row. Errors reported by the model are
        // shown as messages over this list.
        auto *view = new QTableView(this);
        auto *model = new ds::DataSetModel(set, view);
        model->setColumns(columns);
        model->setErrorHandler([this](const QString &message) { ui::showError(message, this); });
        new ds::DataSetView(view, model, view);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        return view;
    }

    // The menu pops up at the clicked point, mapped from viewport to global coordinates.
    // aboutToShow refreshes which items are enabled each time it opens.
    QMenu *detailMenu(QTableView *view, int which)
    {
        auto *menu = new QMenu(this);
        QAction *create = menu->addAction(QStringLiteral("Створити"));
        QAction *change = menu->addAction(QStringLiteral("Змінити"));
        QAction *remove = menu->addAction(QStringLiteral("Видалити"));
        connect(create, &QAction::triggered, this, [this, which] { command(which, 1); });
        connect(change, &QAction::triggered, this, [this, which] { command(which, 2); });
        connect(remove, &QAction::triggered, this, [this, which] { command(which, 0); });
        connect(menu, &QMenu::aboutToShow, this, [this, menu, which] { enableMenu(menu, which); });
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [menu, view](const QPoint &pos) { menu->popup(view->viewport()->mapToGlobal(pos)); });
        return menu;
    }

    void enableMenu(QMenu *menu, int which)
    {
        // Items are matched by their caption text, so the captions here and in detailMenu must
        // stay equal. On the firm grid, create is always on and change and delete need firms. On a
        // detail grid, create needs firms, and change and delete need rows there.
        const QList<QAction *> items = menu->actions();
        const bool firms = hasRows();
        for (QAction *a : items) {
            if (a->text() == QLatin1String("Створити"))
                a->setEnabled(which == 0 || firms);
            else if (a->text() == QLatin1String("Змінити") || a->text() == QLatin1String("Видалити"))
                a->setEnabled(which == 0 ? firms : rowsIn(which));
        }
    }

    QTableView *m_staff = nullptr, *m_accounts = nullptr;
    QMenu *m_staffMenu = nullptr, *m_accountMenu = nullptr;
    // Starts at 0, the firm grid; exec rebinds to whatever was followed when the window last
    // closed.
    int m_followed = 0;
};

ListForm *makeList(QWidget *owner)
{
    // dm is used without a check, so the data module must exist before the list is first made.
    TDM1 *dm = DM1();
    ListDescriptor l;
    l.caption = QStringLiteral("Список юридичних осіб");
    l.dataSet = dm->QbFirm;
    l.columns = {ds::GridColumn(QStringLiteral("ID_Code"), QStringLiteral("Код"), 90).aligned(Qt::AlignCenter),
                 ds::GridColumn(QStringLiteral("Name_Who"), QStringLiteral("Найменування"), 320),
                 ds::GridColumn(QStringLiteral("Address"), QStringLiteral("Адреса"), 300)};
    l.showRule = ListShowRule::OpensEditorKeepsMode;
    l.doubleClickRule = DoubleClickRule::ByMode;
    l.closeRule = ListCloseRule::CancelUnlessOk;
    l.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити юридичну особу - ");
    l.deleteQuestionField = QStringLiteral("Name_Who");
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = ui::HelpTopic::User;

    EditorDescriptor e;
    e.dataSet = dm->QbFirm;
    e.createCaption = QStringLiteral("Створення юридичної особи");
    e.changeCaption = QStringLiteral("Зміна юридичної особи");
    e.boxes = {{QStringLiteral("Name_Who"), QStringLiteral("Найменування"), {}, false},
               {QStringLiteral("Name_Small"), QStringLiteral("скорочено"), {}, false},
               {QStringLiteral("Name_Towhom"), QStringLiteral("кому ?"), {}, false},
               {QStringLiteral("Name_Whom"), QStringLiteral("кого ?"), {}, false},
               {QStringLiteral("Num_Doc"), QStringLiteral("Серія/номер документу"), {}, false},
               {QStringLiteral("Agreement"), QStringLiteral("Місце реєстрації"), {}, false},
               // The registration code (ЄДРПОУ) is the one the invoice editor, the imports and the
               // printed documents use; the second number box keeps what the old version stored
               // there (its certificate number).
               {QStringLiteral("ID_Code"), QStringLiteral("Код ЄДРПОУ"), {}, false},
               {QStringLiteral("ID_Number"), QStringLiteral("Номер свідоцтва"), {}, false},
               {QStringLiteral("ID_Taxpdv"), QStringLiteral("Код платника ПДВ"), {}, false},
               {QStringLiteral("ID_Ukud"), QStringLiteral("Код УКУД"), {}, false},
               {QStringLiteral("ID_Kuatu"), QStringLiteral("Код КУАТУ"), {}, false},
               {QStringLiteral("ID_Region"), QStringLiteral("Код области"), {}, false},
               {QStringLiteral("ID_Street"), QStringLiteral("Вулиця"), {}, false},
               {QStringLiteral("Num_House"), QStringLiteral("Будинок"), {}, false},
               {QStringLiteral("Num_GrpHouse"), QStringLiteral("Корпус"), {}, false},
               {QStringLiteral("Num_Flat"), QStringLiteral("Квартира"), {}, false},
               {QStringLiteral("Address"), QStringLiteral("Юридична адреса"), {}, false},
               {QStringLiteral("Phone"), QStringLiteral("Телефон"), {}, false},
               {QStringLiteral("License"), QStringLiteral("Ліцензія Держкомзему"), {}, false}};
    const QString message =
        QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Найменування\" та \"скорочено\" !");
    // Both required fields share one message that names them both.
    e.required = {{QStringLiteral("Name_Who"), message}, {QStringLiteral("Name_Small"), message}};
    e.postingRule = PostingRule::Post;
    e.closeRule = EditorCloseRule::Abandon;
    e.helpTopic = l.helpTopic;
    e.afterSave = [dm] { dm->QsFirm->refresh(); };
    PlaceEditor::Texts texts{QStringLiteral("Список населённых пунктов"), QStringLiteral("Список проездов"),
                             QStringLiteral("Перед тим як обрати вулицю необхідно озаповнити поле \"Код КУАТУ\" !"),
                             QStringLiteral("Сформировать адрес из внесённой улицы, дома, корпуса и квартиры"),
                             QStringLiteral("Виконати формування значення для поля \"Юридична адреса\" ?")};
    // e and texts are captured by value, so each editor made later gets its own copy.
    l.createEditor = [e, texts](QWidget *parent) -> EditorForm * {
        auto *editor = new TNewFirm(e, texts, parent);
        editor->setObjectName(QStringLiteral("TNewFirm"));
        return editor;
    };

    DirectoryList::Setup s;
    s.key = QStringLiteral("ID_Firm");
    s.sorts = {{QStringLiteral("Сортування за порядком"), QStringLiteral("Код запису"), QStringLiteral("PR_Firm")},
               {QStringLiteral("Сортування по коду підприємства"), QStringLiteral("Код підприємства"),
                QStringLiteral("SE_Firm_ID")},
               {QStringLiteral("Сортування по найменуванню"), QStringLiteral("Найменування"), QStringLiteral("SE_Firm_Name")}};
    s.firstSort = 2;
    s.seek.caption = QStringLiteral("Пошук юридичної особи");
    s.seek.captions[0] = QStringLiteral("Найменування");
    s.seek.captions[1] = QStringLiteral("Адреса");
    s.seek.captions[2] = QStringLiteral("Код підприємства");
    s.seek.target = dm->QbFirm;
    s.seek.key = s.key;
    // Kind 0 maps to name and 1 to address, and anything else to code, following the order of the
    // captions above.
    s.seek.seek = [dm](ds::DataSet &hits, int kind, const QString &text) {
        dm->SeekFirms(hits, kind == 0 ? TDM1::FirmSeek::Name : kind == 1 ? TDM1::FirmSeek::Address : TDM1::FirmSeek::Code,
                      text);
    };
    s.seekName = QStringLiteral("TSeekFirm");
    s.quickCaption = QStringLiteral("Знайти юридичну особу");
    s.codeField = QStringLiteral("ID_CODE");
    s.codeMissing = QStringLiteral("Код підприємства %1 не знайдено у базі !");
    s.nameMissing = QStringLiteral("Юридичної особи %1 не знайдено у базі !");
    s.reread = [dm] { dm->QsFirm->refresh(); };
    auto *list = new TListFirm(l, s, owner);
    list->setObjectName(QStringLiteral("TListFirm"));
    return list;
}

}  // namespace

ListForm *FirmList(QWidget *owner)
{
    // owner is used only when getMade has to make the list.
    return g_list.getMade([owner] { return makeList(owner); });
}

void OpenFirmList(const QString &mode, QWidget *owner)
{
    ListForm *list = FirmList(owner);
    // The mode is set as the hint before every exec, so each opening uses the mode asked for.
    list->setHint(mode);
    list->exec();
}

TSeekDirectory *FirmSeek()
{
    // Returns null until the list exists and never makes it. The cast also gives null if the
    // window is not a DirectoryList.
    auto *list = qobject_cast<DirectoryList *>(g_list.existing());
    return list ? list->seekWindow() : nullptr;
}

void DestroyFirmList()
{
    g_list.destroy();
}
