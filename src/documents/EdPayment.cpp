// The payment-order editor: its boxes, the payer and bank look-ups, saving, and the commands of
// the list of invoices the order pays.
#include "documents/EdPayment.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "documents/EdPaymentLnk.h"
#include "ui/EditorClosing.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupMenu.h"
#include "ui/SingleWindow.h"

using ds::DataSet;

// These static hooks start empty, and FormShow reads them each time the window is shown, so a hook
// assigned after the first showing takes effect the next time the window opens.
std::function<bool(QWidget *)> TNewPayment::choosePerson;
std::function<bool(QWidget *)> TNewPayment::chooseFirm;
std::function<bool(QWidget *)> TNewPayment::chooseBank;
std::function<void(QWidget *)> TNewPayment::openHistory;

namespace {

// The three fields are named in the same order in which SavePayment checks them, and the first
// empty one gets the focus.
const QString kRequired =
    QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Дата\", \"Платник\", \"Сума\" !");

// Dereferences DM1() without a check, so it may only be called while the data module exists.
DataSet &payment()
{
    return *DM1()->QbPayment;
}

ds::Field &fld(DataSet &set, const char *name)
{
    return set.fieldByName(name);
}

// Holds the one payment editor; NewPayment hands it out and DestroyNewPayment frees it.
ui::SingleWindow<TNewPayment> g_editor;

}  // namespace

TNewPayment *NewPayment(QWidget *parent)
{
    return g_editor.get(parent);
}

void DestroyNewPayment()
{
    // The link editor goes first, because the link commands open it with this window as its parent
    // (NewPaymentLnk(this)).
    DestroyNewPaymentLnk();
    g_editor.destroy();
}

TNewPayment::TNewPayment(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewPayment"));
    // The binder group must exist before buildWindow, because the unsaved-changes guard built
    // there takes m_binders.
    m_binders = editorparts::reportingBinders(this);
    buildWindow();
    ui::bindHelpKey(this, ui::HelpTopic::Payment);
}

TNewPayment::~TNewPayment() = default;

// Every button, menu and edit handler is routed through here, so all of them share the same
// reporting wrapper.
void TNewPayment::runSafely(const std::function<void()> &step)
{
    editorparts::runReporting(this, step);
}

// Creating, changing and linking payment orders is the payment right's: without it the window
// only shows.
bool TNewPayment::writable() const
{
    // Also false when the data module is absent, so every write command is then disabled or
    // refused.
    return DM1() && DM1()->Right(71);
}

void TNewPayment::buildWindow()
{
    resize(780, 600);
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    editorparts::addStampRow(top, "Код платежу", "ID_AgrPay", this);
    outer->addLayout(top);

    auto *form = new QGridLayout;
    edDate = new ds::CheckDateEdit(this);
    edDate->setObjectName(QStringLiteral("edDate"));
    edNumber = new QLineEdit(this);
    edNumber->setObjectName(QStringLiteral("edNumber"));
    edNumber->setMaxLength(10);
    form->addWidget(new QLabel(QStringLiteral("Дата"), this), 0, 0);
    form->addWidget(edDate, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Номер"), this), 0, 2);
    form->addWidget(edNumber, 0, 3);

    cbTypeUser = new QComboBox(this);
    cbTypeUser->setObjectName(QStringLiteral("cbTypeUser"));
    cbTypeUser->setMaxVisibleItems(15);
    form->addWidget(new QLabel(QStringLiteral("Особа"), this), 1, 0);
    form->addWidget(cbTypeUser, 1, 1);
    edPayer = editorparts::readOnlyBox("edPayer", this);
    sbListPayer = editorparts::listButton(QStringLiteral("Список платників"), this);
    sbListPayer->setObjectName(QStringLiteral("sbListPayer"));
    auto *payer = new QHBoxLayout;
    payer->addWidget(edPayer, 1);
    payer->addWidget(sbListPayer);
    form->addWidget(new QLabel(QStringLiteral("Платник"), this), 1, 2);
    form->addLayout(payer, 1, 3);

    edMfo = new QLineEdit(this);
    edMfo->setObjectName(QStringLiteral("edMfo"));
    sbListBank = editorparts::listButton(QStringLiteral("Список банків"), this);
    sbListBank->setObjectName(QStringLiteral("sbListBank"));
    auto *mfo = new QHBoxLayout;
    mfo->addWidget(edMfo, 1);
    mfo->addWidget(sbListBank);
    EditBank = new QLineEdit(this);
    EditBank->setObjectName(QStringLiteral("EditBank"));
    form->addWidget(new QLabel(QStringLiteral("МФО банку"), this), 2, 0);
    form->addLayout(mfo, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Банк"), this), 2, 2);
    form->addWidget(EditBank, 2, 3);

    edBankScore = new QLineEdit(this);
    edBankScore->setObjectName(QStringLiteral("edBankScore"));
    edBankScore->setMaxLength(TDM1::AccountNumberLength);
    edSumm = new QLineEdit(this);
    edSumm->setObjectName(QStringLiteral("edSumm"));
    form->addWidget(new QLabel(QStringLiteral("Рахунок"), this), 3, 0);
    form->addWidget(edBankScore, 3, 1);
    form->addWidget(new QLabel(QStringLiteral("Сума"), this), 3, 2);
    form->addWidget(edSumm, 3, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 2);
    outer->addLayout(form);

    auto *kinds = new QGroupBox(QStringLiteral("Форма проведених розрахунків"), this);
    auto *kindGrid = new QGridLayout(kinds);
    // The order of these five captions fixes the stored value: bindRecord binds button i to
    // ID_TypePayment = i, so "готівка" stores 1 and "інше" stores 4.
    const char *kindNames[] = {"оплата з р/р", "готівка", "чек", "бартер", "інше"};
    for (int i = 0; i < 5; ++i) {
        auto *rb = new QRadioButton(QString::fromUtf8(kindNames[i]), kinds);
        rbTypePayment << rb;
        // The buttons fill three columns: i / 3 is the row and i % 3 the column, so i = 4 lands in
        // row 1, column 1.
        kindGrid->addWidget(rb, i / 3, i % 3);
    }
    outer->addWidget(kinds);

    outer->addWidget(new QLabel(QStringLiteral("Призначення платежу"), this));
    mNote = new QPlainTextEdit(this);
    mNote->setObjectName(QStringLiteral("mNote"));
    mNote->setMaximumHeight(70);
    outer->addWidget(mNote);

    // Without a data module the grid gets no dataset; it otherwise shows the current order's rows
    // of TbPaymentLnk.
    DBGridLnk = editorparts::detailGrid(
        DM1() ? DM1()->TbPaymentLnk : nullptr,
        {ds::GridColumn(QStringLiteral("ID_Agreement"), QStringLiteral("Код"), 60),
         ds::GridColumn(QStringLiteral("Score_num"), QStringLiteral("Рахунок №"), 90),
         ds::GridColumn(QStringLiteral("Score_date"), QStringLiteral("Дата"), 80),
         ds::GridColumn(QStringLiteral("Agreement_num"), QStringLiteral("Угода №"), 90),
         ds::GridColumn(QStringLiteral("Agreement_date"), QStringLiteral("Дата"), 80),
         ds::GridColumn(QStringLiteral("Cust_Name"), QStringLiteral("Замовник"), 160),
         ds::GridColumn(QStringLiteral("Summ"), QStringLiteral("Сума"), 80)},
        this);
    DBGridLnk->setObjectName(QStringLiteral("DBGridLnk"));
    outer->addWidget(DBGridLnk, 1);
    QMenu *menu = ui::attachPopupMenu(DBGridLnk);
    // Each menu command runs its member function through runSafely, like the buttons do.
    const auto item = [this, menu](const QString &caption, void (TNewPayment::*command)()) {
        QAction *a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, command] { runSafely([this, command] { (this->*command)(); }); });
        return a;
    };
    nLinkNew = item(QStringLiteral("Створити"), &TNewPayment::nLinkNewClick);
    nLinkEdit = item(QStringLiteral("Змінити"), &TNewPayment::nLinkEditClick);
    nLinkDel = item(QStringLiteral("Видалити"), &TNewPayment::nLinkDelClick);

    auto *buttons = new QHBoxLayout;
    abListEvent = editorparts::listButton(QStringLiteral("Перелік змін запису"), this);
    abListEvent->setObjectName(QStringLiteral("abListEvent"));
    buttons->addWidget(abListEvent);
    std::tie(SpeedButton1, SpeedButton2) = editorparts::addSaveCancel(buttons, this);
    outer->addLayout(buttons);

    // Ctrl+Enter takes the same path as the save button.
    editorparts::addSaveShortcut(this, [this] { runSafely([this] { SpeedButton1Click(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton1Click(); }); });
    // The dataset is passed as a getter that is read later, because DM1() may not exist yet when
    // the window is built. A save asked for on close clicks SpeedButton1, so it goes through
    // SpeedButton1Click, and QAbstractButton::click does nothing while the button is disabled.
    m_unsaved = new ui::UnsavedChanges(this, [] { return DM1() ? DM1()->QbPayment : nullptr; }, m_binders, [this] { SpeedButton1->click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton2Click(); }); });
    connect(abListEvent, &QToolButton::clicked, this, [this] { runSafely([this] { abListEventClick(); }); });
    connect(sbListPayer, &QToolButton::clicked, this, [this] { runSafely([this] { sbListPayerClick(); }); });
    connect(sbListBank, &QToolButton::clicked, this, [this] { runSafely([this] { sbListBankClick(); }); });
    // textEdited fires only on the user's own typing, never on setText or a binder refresh.
    connect(edMfo, &QLineEdit::textEdited, this, [this] { runSafely([this] { edMfoChange(); }); });
}

void TNewPayment::bindRecord()
{
    // Binding waits for the first showing because both data modules must exist. When either is
    // missing, m_bound stays false and the next showing tries again.
    if (m_bound || !DM1() || !DM2())
        return;
    m_bound = true;
    DataSet &pay = payment();
    editorparts::bindReadOnly(m_binders, this, pay, {"ID_AgrPay", "Created", "Edited"});
    m_binders->dateEdit(edDate, pay, QStringLiteral("PaymentDate"));
    m_binders->lineEdit(edNumber, pay, QStringLiteral("Number"));
    // The payer box only displays Firm_Name; the name is written by sbListPayerClick.
    m_binders->lineEdit(edPayer, pay, QStringLiteral("Firm_Name"))->setWritable(false);
    m_binders->lineEdit(edMfo, pay, QStringLiteral("ID_Bank"));
    m_binders->lineEdit(edBankScore, pay, QStringLiteral("ID_BankScore"));
    m_binders->lineEdit(edSumm, pay, QStringLiteral("Summ"));
    m_binders->memo(mNote, pay, QStringLiteral("Note"));
    QList<ds::RadioGroupBinder::Choice> choices;
    for (int i = 0; i < rbTypePayment.size(); ++i)
        choices.append({rbTypePayment[i], i});
    m_binders->radioGroup(choices, pay, QStringLiteral("ID_TypePayment"));
    // The person-type combo stores ID_TypeUser and shows the Name of the matching TbTypeUser row.
    m_binders->lookupCombo(cbTypeUser, pay, QStringLiteral("ID_TypeUser"), *DM2()->TbTypeUser,
                           QStringLiteral("ID_TypeUser"), QStringLiteral("Name"));
}

void TNewPayment::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for, such as each exec(), runs FormShow; a show the window
    // system sends on its own does not.
    if (!event->spontaneous())
        runSafely([this] { FormShow(); });
}

void TNewPayment::FormShow()
{
    bindRecord();
    edDate->setFocus();
    // Only "New" and "Edit" set a title; any other hint keeps the title from the previous showing.
    if (m_hint == QLatin1String("New"))
        setWindowTitle(QStringLiteral("Створення нового платіжного доручення"));
    else if (m_hint == QLatin1String("Edit"))
        setWindowTitle(QStringLiteral("Зміна існуючої платіжного доручення"));
    m_binders->refresh();
    showBankName();
    const bool canWrite = writable();
    SpeedButton1->setEnabled(canWrite);
    for (QAction *a : {nLinkNew, nLinkEdit, nLinkDel})
        a->setEnabled(canWrite);
    // Both choosers are required, because the click decides between them by ID_TypeUser only when
    // it happens.
    sbListPayer->setEnabled(canWrite && choosePerson && chooseFirm);
    sbListBank->setEnabled(canWrite && bool(chooseBank));
    abListEvent->setEnabled(bool(openHistory));
}

// Shows the name for the stored ID_Bank rather than for the typed text. When ID_Bank is 0 or less,
// or the bank is not in QbBank, the box is cleared; a successful locate also makes that bank
// QbBank's current row.
void TNewPayment::showBankName()
{
    DataSet &banks = *DM1()->QbBank;
    const int mfo = fld(payment(), "ID_Bank").asInteger();
    if (mfo > 0 && banks.isActive() && banks.locate(QStringLiteral("ID_Bank"), mfo))
        EditBank->setText(fld(banks, "Name").asString());
    else
        EditBank->clear();
}

// Only the user's own typing looks the bank up, and only while the record is being edited.
void TNewPayment::edMfoChange()
{
    // The lookup runs only while this window is active and edMfo has focus, and only while the
    // order is in edit state, so a refresh or a chooser never triggers it.
    if (!isActiveWindow() || !edMfo->hasFocus() || !payment().isEditing())
        return;
    DataSet &banks = *DM1()->QbBank;
    const int mfo = TxtToInt(edMfo->text());
    if (banks.isActive() && banks.locate(QStringLiteral("ID_Bank"), mfo))
        EditBank->setText(fld(banks, "Name").asString());
    else
        EditBank->clear();
}

void TNewPayment::sbListBankClick()
{
    // When the chooser returns true, the chosen bank is QbBank's current row, and its MFO and name
    // are copied from there.
    if (!chooseBank || !chooseBank(this))
        return;
    DataSet &banks = *DM1()->QbBank;
    if (!payment().isEditing())
        payment().edit();
    fld(payment(), "ID_Bank").setValue(fld(banks, "ID_Bank").value());
    EditBank->setText(fld(banks, "Name").asString());
    // The refresh brings the new ID_Bank into edMfo.
    m_binders->refresh();
}

void TNewPayment::sbListPayerClick()
{
    TDM1 &dm1 = *DM1();
    DataSet &pay = payment();
    if (!pay.isEditing())
        pay.edit();
    // Commits the editors first, so a person type just picked in the combo decides which list
    // opens.
    m_binders->commitEditors();
    // An ID_TypeUser below 3 opens the people list and fills ID_People. Any other value opens the
    // firm list and fills ID_Firm. SavePayment checks the same split.
    if (fld(pay, "ID_TypeUser").asInteger() < 3) {
        if (!choosePerson || !choosePerson(this))
            return;
        fld(pay, "ID_People").setValue(fld(*dm1.QbPeople, "ID_People").value());
        fld(pay, "Firm_Name").setValue(fld(*dm1.QbPeople, "Family").value());
    } else {
        if (!chooseFirm || !chooseFirm(this))
            return;
        fld(pay, "ID_Firm").setValue(fld(*dm1.QbFirm, "ID_Firm").value());
        fld(pay, "Firm_Name").setValue(fld(*dm1.QbFirm, "Name_Who").value());
        DataSet &accounts = *dm1.TbBankScore;
        // Copies the bank and account number from TbBankScore's current row when it has one. The
        // name is shown only when QbBank knows that bank; otherwise EditBank keeps its previous
        // text.
        if (accounts.isActive() && !accounts.isEmpty()) {
            fld(pay, "ID_Bank").setValue(fld(accounts, "ID_Bank").value());
            fld(pay, "ID_BankScore").setValue(fld(accounts, "CountNumber").displayText());
            DataSet &banks = *dm1.QbBank;
            if (banks.isActive() && banks.locate(QStringLiteral("ID_Bank"), fld(accounts, "ID_Bank").value()))
                EditBank->setText(fld(banks, "Name").asString());
        }
    }
    m_binders->refresh();
}

// The steps run in this order: right, commit, required fields, new bank, post, list refresh. Any
// refusal returns before anything is written.
bool TNewPayment::SavePayment()
{
    if (!writable()) {
        ui::showError(QStringLiteral("Немає права змінювати платіжні доручення."), this);
        return false;
    }
    TDM1 &dm1 = *DM1();
    DataSet &pay = payment();
    m_binders->commitEditors();
    const bool person = fld(pay, "ID_TypeUser").asInteger() < 3;
    // The first of them the user has left empty, in the message's order.
    QWidget *unfilled = nullptr;
    // The date counts as empty by its trimmed display text. The checks stop at the first gap: for
    // example, with a date set but ID_People (or ID_Firm) at 0, edPayer gets the focus.
    if (fld(pay, "PaymentDate").displayText().trimmed().isEmpty())
        unfilled = m_binders->widgetOf(QStringLiteral("PaymentDate"));
    else if (fld(pay, person ? "ID_People" : "ID_Firm").asInteger() == 0)
        unfilled = edPayer;
    else if (fld(pay, "Summ").asFloat() == 0)
        unfilled = edSumm;
    if (unfilled) {
        ui::refuseUnfilled(kRequired, unfilled, this);
        return false;
    }
    // A bank typed by MFO and name that the directory lacks joins it; a known bank's name is
    // never changed from here.
    const QVariant mfo = fld(pay, "ID_Bank").value();
    DataSet &banks = *dm1.QbBank;
    // The bank is added only when all three hold: ID_Bank above 0, a non-empty typed name, and no
    // QbBank row with that MFO.
    if (fld(pay, "ID_Bank").asInteger() > 0 && !EditBank->text().trimmed().isEmpty()
        && !banks.locate(QStringLiteral("ID_Bank"), mfo)) {
        banks.append();
        fld(banks, "ID_Bank").setValue(mfo);
        fld(banks, "Name").setValue(EditBank->text());
        banks.post();
    }
    // The order is posted only after any new bank has been posted.
    pay.post();
    // Only the payment lists that are open are refreshed.
    for (DataSet *set : {dm1.TsPayment, dm1.TtPayment})
        if (set->isActive())
            set->refresh();
    return true;
}

void TNewPayment::SpeedButton1Click()
{
    if (SavePayment()) {
        // The hint becomes "Ok" before accept(), so done() and settleOnClose see a saved order.
        m_hint = QStringLiteral("Ok");
        accept();
    }
}

void TNewPayment::SpeedButton2Click()
{
    editorparts::cancelAndReject(this, m_hint, payment());
}

// Every way of closing passes through done(), whether accept, reject, Esc or the close box. When
// mayClose keeps the window open, FormClose does not run.
void TNewPayment::done(int result)
{
    if (!editorparts::mayClose(m_unsaved, m_hint))
        return;
    FormClose();
    QDialog::done(result);
}

void TNewPayment::FormClose()
{
    // Only "Cancel" is listed here, while the link editor lists both "Ok" and "Cancel".
    editorparts::settleOnClose(m_hint, DM1() ? DM1()->QbPayment : nullptr, {"Cancel"});
}

void TNewPayment::abListEventClick()
{
    if (openHistory)
        openHistory(this);
}

// ---------------------------------------------------------------------------------------------
// The invoices this order pays

void TNewPayment::nLinkNewClick()
{
    // A link can only be added to a stored order. If saving fails, no link is created.
    if (!writable() || !SavePayment())
        return;
    // The order is stored now; the user goes on editing it.
    payment().edit();
    DataSet &links = *DM1()->TbPaymentLnk;
    // The appended row is what the link editor edits; its own save posts it or its cancel drops
    // it.
    links.append();
    TNewPaymentLnk *editor = NewPaymentLnk(this);
    editor->setHint(QStringLiteral("New"));
    editor->exec();
    m_binders->refresh();
}

void TNewPayment::nLinkEditClick()
{
    DataSet &links = *DM1()->TbPaymentLnk;
    // Editing and deleting act on TbPaymentLnk's current row, and need at least one row.
    if (!writable() || links.isEmpty())
        return;
    links.edit();
    TNewPaymentLnk *editor = NewPaymentLnk(this);
    editor->setHint(QStringLiteral("Edit"));
    editor->exec();
    m_binders->refresh();
}

void TNewPayment::nLinkDelClick()
{
    DataSet &links = *DM1()->TbPaymentLnk;
    if (!writable() || links.isEmpty())
        return;
    // The question names the agreement number and date of the current link row.
    const QString question = QStringLiteral("Ви впевнені, що бажаєте видалити зв`язок з угодами - № ")
        + fld(links, "Agreement_num").asString() + QLatin1Char(' ') + fld(links, "Agreement_date").displayText()
        + QStringLiteral(" ?");
    // The row is removed only on Ok; Cancel leaves the link as it is.
    if (ui::messageBox(question, ui::Icon::Question, ui::Buttons::OkCancel, {}, this) == ui::Answer::Ok)
        links.remove();
}
