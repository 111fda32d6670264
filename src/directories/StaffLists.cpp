/*
 * Builds the staff list and the bank-account list of the firm that is current in TDM1.QbFirm,
 * along with their two editors. Each of the four forms is built on first request, held through a
 * QPointer and reused until DestroyStaffLists deletes it. Both lists are FirmDetailList objects:
 * they show the current firm, let the user switch to another firm, and turn off creation while
 * QbFirm has no row. A list's createEditor hands back the shared WorkingEditor or
 * BankscoresEditor, so list and editor work on the same TbWorking or TbBankScore row. After a
 * save, each editor refreshes the matching Tc and Tr datasets if they are open.
 */
#include "directories/StaffLists.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "directories/BankLists.h"
#include "directories/EditorForm.h"
#include "directories/FirmLists.h"
#include "directories/ListForm.h"
#include "directories/PeopleLists.h"
#include "directories/SimpleLists.h"
#include "ui/MessageBoxes.h"

namespace {

// QPointer turns null when the form it points to is deleted elsewhere, for example together with
// its owner widget. The accessors below then build a new form instead of handing back a dangling
// pointer.
QPointer<ListForm> g_working, g_accounts;
QPointer<EditorForm> g_workingEditor, g_accountEditor;
constexpr ui::HelpTopic kHelpTopic = ui::HelpTopic::User;

// Returns an empty string when QbFirm is closed or has no rows, so no field is read from a missing
// record.
QString firmName()
{
    TDM1 *dm = DM1();
    return dm->QbFirm->isActive() && !dm->QbFirm->isEmpty()
               ? dm->QbFirm->fieldByName(QStringLiteral("Name_Small")).asString()
               : QString();
}

// The box is read-only and takes focus only on click, so Tab skips it. The parent owns the box.
QLineEdit *firmBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QStringLiteral("EditFirm"));
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

// The staff editor: the firm, the person and the position, the dates in and out.
class TNewWorking : public EditorForm {
public:
    // The firm row goes in at index 0, above the rows built from the descriptor's boxes, and is
    // filled in again on each exec.
    TNewWorking(const EditorDescriptor &descriptor, QWidget *parent) : EditorForm(descriptor, parent)
    {
        TDM1 *dm = DM1();
        m_firm = firmBox(this);
        boxLayout()->insertRow(0, QStringLiteral("Підприємство"), m_firm);
        addLookupRow(QStringLiteral("ID_People"), QStringLiteral("Працівник"), *dm->QbPeople, QStringLiteral("ID_People"),
                     QStringLiteral("Family"), QStringLiteral("Список фізичних осіб"), [this]() -> QVariant {
                         // The people list opens in Select mode. Only an Ok answer returns the key
                         // of QbPeople's current row; closing the list any other way returns an
                         // invalid QVariant.
                         ListForm *list = PeopleList(parentWidget());
                         list->setHint(QLatin1String(formmode::Select));
                         list->exec();
                         if (list->hint() != QLatin1String(formmode::Ok))
                             return {};
                         return DM1()->QbPeople->fieldByName(QStringLiteral("ID_People")).value();
                     });
        addLookupRow(QStringLiteral("ID_TypeWorking"), QStringLiteral("Посада"), *DM2()->TbTypeWorking,
                     QStringLiteral("ID_TypeWorking"), QStringLiteral("Name"), QStringLiteral("Список посад"),
                     [this]() -> QVariant {
                         ListForm *list = SimpleList(SimpleListKind::TypeWorking, parentWidget());
                         list->setHint(QLatin1String(formmode::Select));
                         list->exec();
                         if (list->hint() != QLatin1String(formmode::Ok))
                             return {};
                         return DM2()->TbTypeWorking->fieldByName(QStringLiteral("ID_TypeWorking")).value();
                     });
        // Each date field gets its own CheckDateEdit bound to the same record. The label is picked
        // by comparing the field name, so any field other than "DateIn" gets the dismissal label.
        for (const char *field : {"DateIn", "DateOut"}) {
            auto *date = new ds::CheckDateEdit(this);
            date->setObjectName(QLatin1String(field));
            binders()->dateEdit(date, *descriptor.dataSet, QLatin1String(field));
            boxLayout()->addRow(qstrcmp(field, "DateIn") == 0 ? QStringLiteral("Дата прийняття на работу")
                                                               : QStringLiteral("Дата звільнення"),
                                date);
        }
        setMinimumWidth(480);
    }

    int exec() override
    {
        // The firm can change between openings through the list header's button, so its name is
        // read again each time.
        m_firm->setText(firmName());
        return EditorForm::exec();
    }

private:
    QLineEdit *m_firm = nullptr;
};

// The account editor: the bank by МФО with its name, the number and the currency.
class TNewBankscores : public EditorForm {
public:
    TNewBankscores(const EditorDescriptor &descriptor, QWidget *parent) : EditorForm(descriptor, parent)
    {
        ds::DataSet &record = *descriptor.dataSet;
        // The МФО box is one of the descriptor's boxes. The bank-name row and the picker are
        // placed relative to its row.
        QLineEdit *mfo = box(QStringLiteral("ID_Bank"));
        m_bank = new QLineEdit(this);
        m_bank->setObjectName(QStringLiteral("EditBank"));
        m_bank->setReadOnly(true);
        m_bank->setFocusPolicy(Qt::ClickFocus);
        auto *pick = new QToolButton(this);
        pick->setObjectName(QStringLiteral("sbListBank"));
        pick->setText(QStringLiteral("..."));
        pick->setToolTip(QStringLiteral("Список банків"));
        pick->setFocusPolicy(Qt::NoFocus);
        const int row = rowOf(mfo);
        // Placing the row at row + 1 puts the bank name directly under the МФО box.
        boxLayout()->insertRow(row + 1, QStringLiteral("Назва банку"), [&] {
            auto *line = new QHBoxLayout;
            line->addWidget(m_bank, 1);
            line->addWidget(pick);
            return line;
        }());
        connect(pick, &QToolButton::clicked, this, [this] { pickBank(); });
        // The name follows the МФО as it is typed, as the list behind shows it once stored.
        connect(mfo, &QLineEdit::textChanged, this, [this](const QString &text) {
            // Only text that parses as a whole integer looks up a bank. For example, " 123456 " is
            // trimmed and looks up 123456, while "12a" passes a null value and leaves the name
            // empty.
            bool number = false;
            const int code = text.trimmed().toInt(&number);
            showBank(number ? QVariant(code) : QVariant());
        });

        auto *currency = new QWidget(this);
        currency->setObjectName(QStringLiteral("ID_Val"));
        auto *line = new QHBoxLayout(currency);
        line->setContentsMargins(0, 0, 0, 0);
        // Each radio button stores its index in ID_Val, so UAH is 0, USD is 1 and EUR is 2.
        QList<ds::RadioGroupBinder::Choice> choices;
        const char *names[] = {"UAH", "USD", "EUR"};
        for (int i = 0; i < 3; ++i) {
            auto *b = new QRadioButton(QLatin1String(names[i]), currency);
            line->addWidget(b);
            choices.append({b, i});
        }
        binders()->radioGroup(choices, record, QStringLiteral("ID_Val"), currency);
        // The currency row is placed directly under the account-number row.
        boxLayout()->insertRow(rowOf(box(QStringLiteral("CountNumber"))) + 1, QStringLiteral("Валюта"), currency);
        setMinimumWidth(460);
    }

    int exec() override
    {
        // The name is taken from the stored ID_Bank before the dialog opens. This way it matches
        // the row even when the МФО text is never edited.
        showBank(descriptor().dataSet->fieldByName(QStringLiteral("ID_Bank")).value());
        return EditorForm::exec();
    }

    // The bank list moves with the account's bank; a МФО no bank has leaves the name empty.
    void showBank(const QVariant &mfo)
    {
        TDM1 *dm = DM1();
        // The name is cleared first, so a null МФО, a failed locate or an exception leaves it
        // empty and never shows the previous bank.
        m_bank->clear();
        try {
            if (!mfo.isNull() && dm->QbBank->locate(QStringLiteral("ID_Bank"), mfo))
                m_bank->setText(dm->QbBank->fieldByName(QStringLiteral("Name")).asString());
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    void pickBank()
    {
        // Typed values are written to the record before the bank list opens. If that write fails,
        // the list does not open.
        if (!commitInput())
            return;
        TDM1 *dm = DM1();
        try {
            ListForm *list = BankList(parentWidget());
            list->setHint(QLatin1String(formmode::Select));
            list->exec();
            if (list->hint() != QLatin1String(formmode::Ok))
                return;
            // The chosen key goes into the record through setColumn, and the name is set directly,
            // because QbBank is already on the chosen row.
            setColumn(QStringLiteral("ID_Bank"), dm->QbBank->fieldByName(QStringLiteral("ID_Bank")).value());
            m_bank->setText(dm->QbBank->fieldByName(QStringLiteral("Name")).asString());
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

private:
    QLineEdit *m_bank = nullptr;
};

// The header of either list: the current firm and the button that moves to another one.
class FirmDetailList : public ListForm {
public:
    // The header holds the caption, the firm box and a button that opens the firms list.
    FirmDetailList(const ListDescriptor &descriptor, const QString &caption, QWidget *parent)
        : ListForm(descriptor, parent)
    {
        auto *header = new QWidget(this);
        auto *line = new QHBoxLayout(header);
        line->setContentsMargins(6, 4, 6, 4);
        line->addWidget(new QLabel(caption, header));
        m_firm = firmBox(header);
        line->addWidget(m_firm, 1);
        auto *other = new QToolButton(header);
        other->setObjectName(QStringLiteral("sbFirm"));
        other->setText(QStringLiteral("..."));
        other->setToolTip(QStringLiteral("Список юридичних осіб"));
        line->addWidget(other);
        addHeaderWidget(header);
        // Whatever the firms list answers, its current firm is this list's from then on.
        connect(other, &QToolButton::clicked, this, [this] {
            // The firms list opens with an empty mode. Afterwards the firm name and whether
            // creation is allowed are both read again.
            OpenFirmList(QString(), parentWidget());
            m_firm->setText(firmName());
            updateCreate();
        });
        resize(520, 380);
    }

    int exec() override
    {
        // The firm and the create action are refreshed on every opening, because QbFirm may have
        // moved or emptied since the last one.
        m_firm->setText(firmName());
        updateCreate();
        // When there is no firm and the show rule is OpensEditorClearsAnswer (the staff list),
        // ListForm::exec is skipped. The hint is cleared and the form runs as a plain QDialog, so
        // ListForm::exec's handling for that rule does not run.
        if (!createAction()->isEnabled() && descriptor().showRule == ListShowRule::OpensEditorClearsAnswer) {
            setHint(QString());
            return QDialog::exec();
        }
        return ListForm::exec();
    }

private:
    // Rows belong to a firm: without one nothing can be created.
    void updateCreate()
    {
        TDM1 *dm = DM1();
        // Creation is enabled only when QbFirm is open and has a current row.
        createAction()->setEnabled(dm->QbFirm->isActive() && !dm->QbFirm->isEmpty());
    }

    QLineEdit *m_firm = nullptr;
};

EditorForm *makeWorkingEditor(QWidget *owner)
{
    TDM1 *dm = DM1();
    EditorDescriptor e;
    e.dataSet = dm->TbWorking;
    e.createCaption = QStringLiteral("Створити нового працівника");
    e.changeCaption = QStringLiteral("Редагування параметрів працівника");
    // The record-code box is the only box defined here. The person, position and date rows are
    // added by TNewWorking itself.
    e.boxes = {{QStringLiteral("ID_Working"), QStringLiteral("Код запису"), {}, true}};
    const QString message = QStringLiteral("Перед збереженням необхідно заповнити поля \"Працівник\" та \"Посада\" !");
    // Both required fields share one message. The position field also carries the menu path of the
    // positions list.
    e.required = {{QStringLiteral("ID_People"), message},
                  {QStringLiteral("ID_TypeWorking"), message, QStringLiteral("\"Списки\" → \"Видів посад працівників\"")}};
    e.postingRule = PostingRule::Post;
    e.closeRule = EditorCloseRule::None;
    e.helpTopic = kHelpTopic;
    // The staff of the current agreement's customer and performer show the change.
    e.afterSave = [dm] {
        for (ds::DataSet *set : {dm->TcWorking, dm->TrWorking})
            if (set->isActive())
                set->refresh();
    };
    auto *editor = new TNewWorking(e, owner);
    editor->setObjectName(QStringLiteral("TNewWorking"));
    return editor;
}

// Builds the account editor over TbBankScore. The МФО and account number are required, and the
// check rejects an account whose bank is a problem according to AccountBankProblem.
EditorForm *makeAccountEditor(QWidget *owner)
{
    TDM1 *dm = DM1();
    EditorDescriptor e;
    e.dataSet = dm->TbBankScore;
    e.createCaption = QStringLiteral("Створення розрахункового рахунку");
    e.changeCaption = QStringLiteral("Зміна розрахункового рахунку");
    e.boxes = {{QStringLiteral("ID_BankScore"), QStringLiteral("Код запису"), {}, true},
               {QStringLiteral("ID_Bank"), QStringLiteral("МФО банку"), {}, false},
               {QStringLiteral("CountNumber"), QStringLiteral("Рахунок номер"), {}, false},
               {QStringLiteral("Created"), QStringLiteral("Дата створення"), {}, true},
               {QStringLiteral("Edited"), QStringLiteral("Дата зміни"), {}, true}};
    const QString message = QStringLiteral("Перед збереженням заповніть поля \"МФО банку\" та \"Рахунок номер\" !");
    e.required = {{QStringLiteral("ID_Bank"), message}, {QStringLiteral("CountNumber"), message}};
    // An account of a bank the directory lacks would print no bank name on any document.
    e.check = [dm](const ds::DataSet &account) { return dm->AccountBankProblem(account); };
    e.postingRule = PostingRule::Post;
    e.closeRule = EditorCloseRule::Abandon;
    e.helpTopic = kHelpTopic;
    e.afterSave = [dm] {
        for (ds::DataSet *set : {dm->TcBankScore, dm->TrBankScore})
            if (set->isActive())
                set->refresh();
    };
    // The display format is set on the TbBankScore field, so the zero-padding to six digits (for
    // example 1234 shown as 001234) also applies in the list that shares that table.
    dm->TbBankScore->fieldByName(QStringLiteral("ID_Bank")).setDisplayFormat(QStringLiteral("000000"));
    auto *editor = new TNewBankscores(e, owner);
    editor->setObjectName(QStringLiteral("TNewBankscores"));
    return editor;
}

ListForm *makeWorkingList(QWidget *owner)
{
    TDM1 *dm = DM1();
    ListDescriptor l;
    l.caption = QStringLiteral("Список працівників");
    l.dataSet = dm->TbWorking;
    l.columns = {ds::GridColumn(QStringLiteral("ID_Working"), QStringLiteral("Код"), 60).aligned(Qt::AlignCenter),
                 ds::GridColumn(QStringLiteral("People"), QStringLiteral("ПІБ"), 320)};
    // With this rule, FirmDetailList::exec takes its plain-dialog branch whenever no firm is
    // current.
    l.showRule = ListShowRule::OpensEditorClearsAnswer;
    l.doubleClickRule = DoubleClickRule::Choose;
    l.closeRule = ListCloseRule::None;
    l.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити працівника ");
    l.deleteQuestionField = QStringLiteral("People");
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = kHelpTopic;
    // The editor comes from the shared accessor, so this list and the firms list open the same
    // TNewWorking.
    l.createEditor = [](QWidget *parent) { return WorkingEditor(parent); };
    auto *list = new FirmDetailList(l, QStringLiteral("Предприяние"), owner);
    list->setObjectName(QStringLiteral("TListWorking"));
    return list;
}

ListForm *makeAccountList(QWidget *owner)
{
    TDM1 *dm = DM1();
    ListDescriptor l;
    l.caption = QStringLiteral("Список розрахункових рахунків");
    l.dataSet = dm->TbBankScore;
    l.columns = {ds::GridColumn(QStringLiteral("ID_BankScore"), QStringLiteral("Код"), 60),
                 ds::GridColumn(QStringLiteral("ID_Bank"), QStringLiteral("МФО"), 70),
                 ds::GridColumn(QStringLiteral("CountNumber"), QStringLiteral("Рахунок"), 140),
                 ds::GridColumn(QStringLiteral("BankName"), QStringLiteral("Найменування банку"), 220)};
    // Unlike the staff list, the account list never takes the plain-dialog branch in
    // FirmDetailList::exec, because its show rule is OpensEditorKeepsMode.
    l.showRule = ListShowRule::OpensEditorKeepsMode;
    l.doubleClickRule = DoubleClickRule::ByMode;
    l.closeRule = ListCloseRule::None;
    l.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити розрахунковий рахунок - ");
    l.deleteQuestionField = QStringLiteral("CountNumber");
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = kHelpTopic;
    // The editor comes from the shared accessor, so every caller edits TbBankScore through the
    // same TNewBankscores.
    l.createEditor = [](QWidget *parent) { return BankscoresEditor(parent); };
    auto *list = new FirmDetailList(l, QStringLiteral("Підприємство"), owner);
    list->setObjectName(QStringLiteral("TListBankscores"));
    return list;
}

}  // namespace

// Only the owner passed on the first call becomes the parent. Owners passed later are ignored
// while the editor exists.
EditorForm *WorkingEditor(QWidget *owner)
{
    if (!g_workingEditor)
        g_workingEditor = makeWorkingEditor(owner);
    return g_workingEditor;
}

EditorForm *BankscoresEditor(QWidget *owner)
{
    if (!g_accountEditor)
        g_accountEditor = makeAccountEditor(owner);
    return g_accountEditor;
}

ListForm *WorkingList(QWidget *owner)
{
    if (!g_working)
        g_working = makeWorkingList(owner);
    return g_working;
}

// The mode is set as the hint before exec, where the list's exec and ListForm read it.
void OpenWorkingList(const QString &mode, QWidget *owner)
{
    ListForm *list = WorkingList(owner);
    list->setHint(mode);
    list->exec();
}

ListForm *BankscoresList(QWidget *owner)
{
    if (!g_accounts)
        g_accounts = makeAccountList(owner);
    return g_accounts;
}

void OpenBankscoresList(const QString &mode, QWidget *owner)
{
    ListForm *list = BankscoresList(owner);
    list->setHint(mode);
    list->exec();
}

// Each form is deleted and its pointer reset, so the next accessor call builds a fresh form. A
// form that is already gone gives a null pointer, and deleting null does nothing.
void DestroyStaffLists()
{
    for (QPointer<ListForm> *list : {&g_working, &g_accounts}) {
        delete list->data();
        *list = nullptr;
    }
    for (QPointer<EditorForm> *editor : {&g_workingEditor, &g_accountEditor}) {
        delete editor->data();
        *editor = nullptr;
    }
}
