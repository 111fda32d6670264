// The tax-invoice editor: its boxes, performer and customer look-ups, saving, the total, and the
// commands of the list of payment orders it covers.
#include "documents/EdTaxBlank.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "documents/EdTaxBlankLnk.h"
#include "ui/EditorClosing.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupMenu.h"
#include "ui/SingleWindow.h"

using ds::DataSet;

// Empty until set from outside. Every use checks for that, and showEvent disables the button whose
// chooser or opener is empty.
std::function<bool(QWidget *)> TNewTaxBlank::choosePerson;
std::function<bool(QWidget *)> TNewTaxBlank::chooseFirm;
std::function<void(QWidget *)> TNewTaxBlank::openHistory;

namespace {

// The tax-invoice header row that every box of this window binds to. It is reached through DM1()
// on each call, so it needs the data module to exist.
DataSet &tax()
{
    return *DM1()->QbTaxBlank;
}

// Shorthand for the field look-ups below; an unknown name is left to DataSet::fieldByName.
ds::Field &fld(DataSet &set, const char *name)
{
    return set.fieldByName(name);
}

// The single editor window handed out by NewTaxBlank and torn down by DestroyNewTaxBlank.
ui::SingleWindow<TNewTaxBlank> g_taxEditor;

}  // namespace

TNewTaxBlank *NewTaxBlank(QWidget *parent)
{
    return g_taxEditor.get(parent);
}

void DestroyNewTaxBlank()
{
    // The link editor goes first, because the link commands ask for it with this editor as its
    // parent.
    DestroyNewTaxBlankLnk();
    g_taxEditor.destroy();
}

TNewTaxBlank::TNewTaxBlank(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewTaxBlank"));
    // The binders come before buildWindow because the unsaved-changes tracker made there takes
    // them.
    m_binders = editorparts::reportingBinders(this);
    buildWindow();
    ui::bindHelpKey(this, ui::HelpTopic::TaxBlank);
}

TNewTaxBlank::~TNewTaxBlank() = default;

void TNewTaxBlank::runSafely(const std::function<void()> &step)
{
    editorparts::runReporting(this, step);
}

bool TNewTaxBlank::writable() const
{
    // This right gates Save, the link commands and the look-up buttons; with no data module
    // nothing is writable.
    return DM1() && DM1()->Right(72);
}

void TNewTaxBlank::buildWindow()
{
    resize(780, 600);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // The stamp row makes read-only boxes whose object names are the fields ID_AgrTax, Created and
    // Edited, and bindRecord finds them by those names.
    editorparts::addStampRow(top, "Код податкової", "ID_AgrTax", this);
    outer->addLayout(top);

    auto *form = new QGridLayout;
    edDate = new ds::CheckDateEdit(this);
    edNumber = new QLineEdit(this);
    edNumber->setMaxLength(30);
    form->addWidget(new QLabel(QStringLiteral("Дата"), this), 0, 0);
    form->addWidget(edDate, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Номер"), this), 0, 2);
    form->addWidget(edNumber, 0, 3);
    cbRegFirm = new QComboBox(this);
    SpeedButton4 = editorparts::listButton(QStringLiteral("База юридичних осіб"), this);
    auto *performer = new QHBoxLayout;
    performer->addWidget(cbRegFirm, 1);
    performer->addWidget(SpeedButton4);
    cbRegPeople = new QComboBox(this);
    form->addWidget(new QLabel(QStringLiteral("Виконавець"), this), 1, 0);
    form->addLayout(performer, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("Склав"), this), 1, 2);
    form->addWidget(cbRegPeople, 1, 3);
    cbTypeUser = new QComboBox(this);
    cbTypeUser->setMaxVisibleItems(15);
    edCustName = new QLineEdit(this);
    // The customer name is never typed; only the customer list button writes it.
    edCustName->setReadOnly(true);
    sbListUsers = editorparts::listButton(QStringLiteral("Список замовників"), this);
    auto *customer = new QHBoxLayout;
    customer->addWidget(edCustName, 1);
    customer->addWidget(sbListUsers);
    form->addWidget(new QLabel(QStringLiteral("Особа"), this), 2, 0);
    form->addWidget(cbTypeUser, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("Замовник"), this), 2, 2);
    form->addLayout(customer, 2, 3);
    edSumm = new QLineEdit(this);
    // The total is display only; RecalcSumm writes it from the linked orders.
    edSumm->setReadOnly(true);
    form->addWidget(new QLabel(QStringLiteral("Всього"), this), 3, 0);
    form->addWidget(edSumm, 3, 1);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 2);
    outer->addLayout(form);

    TDM1 *dm1 = DM1();
    outer->addWidget(new QLabel(QStringLiteral("Платіжні доручення"), this));
    // Without a data module the grid is built with no model and stays empty.
    DBGridLnk = editorparts::detailGrid(dm1 ? dm1->TbTaxBlankLnk : nullptr,
                     {ds::GridColumn(QStringLiteral("ID_AgrPay"), QStringLiteral("Код"), 60),
                      ds::GridColumn(QStringLiteral("PaymentDate"), QStringLiteral("Дата"), 80),
                      ds::GridColumn(QStringLiteral("Number"), QStringLiteral("Номер"), 80),
                      ds::GridColumn(QStringLiteral("Firm_Name"), QStringLiteral("Платник"), 250),
                      ds::GridColumn(QStringLiteral("Summ"), QStringLiteral("Сума"), 80)},
                     this);
    outer->addWidget(DBGridLnk, 1);
    outer->addWidget(new QLabel(QStringLiteral("Рахунки та угоди"), this));
    DBGridScore = editorparts::detailGrid(dm1 ? dm1->TtPaymentLnk : nullptr,
                       {ds::GridColumn(QStringLiteral("ID_Agreement"), QStringLiteral("Код"), 60),
                        ds::GridColumn(QStringLiteral("Score_Num"), QStringLiteral("Рахунок №"), 90),
                        ds::GridColumn(QStringLiteral("Score_Date"), QStringLiteral("Дата"), 80),
                        ds::GridColumn(QStringLiteral("Agreement_Num"), QStringLiteral("Угода №"), 90),
                        ds::GridColumn(QStringLiteral("Agreement_Date"), QStringLiteral("Дата"), 80),
                        ds::GridColumn(QStringLiteral("Cust_Name"), QStringLiteral("Замовник"), 160),
                        ds::GridColumn(QStringLiteral("Summ"), QStringLiteral("Сума"), 80)},
                       this);
    outer->addWidget(DBGridScore, 1);
    QMenu *menu = ui::attachPopupMenu(DBGridLnk);
    // Each menu command runs through runSafely, so an exception from a link command becomes an
    // error message instead of escaping the slot.
    const auto item = [this, menu](const QString &caption, void (TNewTaxBlank::*command)()) {
        QAction *a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, command] { runSafely([this, command] { (this->*command)(); }); });
        return a;
    };
    nLinkNew = item(QStringLiteral("Створити"), &TNewTaxBlank::nLinkNewClick);
    nLinkEdit = item(QStringLiteral("Змінити"), &TNewTaxBlank::nLinkEditClick);
    nLinkDel = item(QStringLiteral("Видалити"), &TNewTaxBlank::nLinkDelClick);

    auto *buttons = new QHBoxLayout;
    abListEvent = editorparts::listButton(QStringLiteral("Перелік змін запису"), this);
    buttons->addWidget(abListEvent);
    std::tie(SpeedButton1, SpeedButton2) = editorparts::addSaveCancel(buttons, this);
    outer->addLayout(buttons);

    // Ctrl+Enter saves by the same path as the Save button.
    editorparts::addSaveShortcut(this, [this] { runSafely([this] { SpeedButton1Click(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton1Click(); }); });
    // Made after SpeedButton1 exists, since its save callback clicks that button. The data set is
    // fetched lazily because DM1() may be absent when the window is built.
    m_unsaved = new ui::UnsavedChanges(this, [] { return DM1() ? DM1()->QbTaxBlank : nullptr; }, m_binders, [this] { SpeedButton1->click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton2Click(); }); });
    connect(abListEvent, &QToolButton::clicked, this, [this] { runSafely([this] { abListEventClick(); }); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { runSafely([this] { SpeedButton4Click(); }); });
    connect(sbListUsers, &QToolButton::clicked, this, [this] { runSafely([this] { sbListUsersClick(); }); });
}

void TNewTaxBlank::bindRecord()
{
    // Binding waits for a show with both data modules present. If either is missing, m_bound stays
    // false and the next show tries again.
    if (m_bound || !DM1() || !DM2())
        return;
    m_bound = true;
    TDM1 &dm1 = *DM1();
    DataSet &rec = tax();
    // These names match the object names given to the stamp boxes in buildWindow.
    editorparts::bindReadOnly(m_binders, this, rec, {"ID_AgrTax", "Created", "Edited"});
    m_binders->dateEdit(edDate, rec, QStringLiteral("DatePrint"));
    m_binders->lineEdit(edNumber, rec, QStringLiteral("Number"));
    // The performer combo stores ID_Firm from QbFirm into Reg_Firm and shows Name_Who; the two
    // combos after it follow the same key-and-display pattern.
    m_binders->lookupCombo(cbRegFirm, rec, QStringLiteral("Reg_Firm"), *dm1.QbFirm, QStringLiteral("ID_Firm"),
                           QStringLiteral("Name_Who"));
    m_binders->lookupCombo(cbRegPeople, rec, QStringLiteral("Reg_People"), *dm1.TtWorking, QStringLiteral("ID_People"),
                           QStringLiteral("People"));
    m_binders->lookupCombo(cbTypeUser, rec, QStringLiteral("Cust_TypeUser"), *DM2()->TbTypeUser,
                           QStringLiteral("ID_TypeUser"), QStringLiteral("Name"));
    // Bound for display only; sbListUsersClick and RecalcSumm are what set these fields.
    m_binders->lineEdit(edCustName, rec, QStringLiteral("Cust_Name"))->setWritable(false);
    m_binders->lineEdit(edSumm, rec, QStringLiteral("Summ"))->setWritable(false);
}

void TNewTaxBlank::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show by the program rebinds, refreshes, and resets the title and focus.
    if (event->spontaneous())
        return;
    runSafely([this] {
        bindRecord();
        edDate->setFocus();
        // Any other hint leaves the title as it was.
        if (m_hint == QLatin1String("New"))
            setWindowTitle(QStringLiteral("Створення нової податкової накладної"));
        else if (m_hint == QLatin1String("Edit"))
            setWindowTitle(QStringLiteral("Зміна існуючої податкової накладної"));
        // Refreshed on every show because the caller may have moved to, appended or edited another
        // record since the last one.
        m_binders->refresh();
        const bool canWrite = writable();
        SpeedButton1->setEnabled(canWrite);
        // The menu commands depend only on the right, and the commands check it again themselves.
        for (QAction *a : {nLinkNew, nLinkEdit, nLinkDel})
            a->setEnabled(canWrite);
        SpeedButton4->setEnabled(canWrite && bool(chooseFirm));
        // The customer button needs both choosers, because the customer type decides at click time
        // which one is used.
        sbListUsers->setEnabled(canWrite && choosePerson && chooseFirm);
        // History does not need the write right; only a missing opener disables it.
        abListEvent->setEnabled(bool(openHistory));
    });
}

void TNewTaxBlank::SpeedButton4Click()
{
    // A false return means nothing was chosen; the record is then left alone and not even put into
    // edit.
    if (!chooseFirm || !chooseFirm(this))
        return;
    if (!tax().isEditing())
        tax().edit();
    // The key comes from the current row of QbFirm, so whatever row the chooser left current there
    // is stored.
    fld(tax(), "Reg_Firm").setValue(fld(*DM1()->QbFirm, "ID_Firm").value());
    m_binders->refresh();
}

void TNewTaxBlank::sbListUsersClick()
{
    TDM1 &dm1 = *DM1();
    DataSet &rec = tax();
    if (!rec.isEditing())
        rec.edit();
    // Editors are committed first, so a customer type just picked in the combo, and not yet in the
    // record, decides the branch below.
    m_binders->commitEditors();
    // Types below 3 take a person from QbPeople with the family name, and any other type takes a
    // firm from QbFirm with its Name_Who. For example, type 2 opens the person chooser and type 3
    // the firm chooser.
    if (fld(rec, "Cust_TypeUser").asInteger() < 3) {
        if (!choosePerson || !choosePerson(this))
            return;
        fld(rec, "Cust_People").setValue(fld(*dm1.QbPeople, "ID_People").value());
        fld(rec, "Cust_Name").setValue(fld(*dm1.QbPeople, "Family").value());
    } else {
        if (!chooseFirm || !chooseFirm(this))
            return;
        fld(rec, "Cust_Firm").setValue(fld(*dm1.QbFirm, "ID_Firm").value());
        fld(rec, "Cust_Name").setValue(fld(*dm1.QbFirm, "Name_Who").value());
    }
    m_binders->refresh();
}

bool TNewTaxBlank::SaveTaxBlank()
{
    // The right is checked before the editors are committed, so a refused save does not touch the
    // record's fields.
    if (!writable()) {
        ui::showError(QStringLiteral("Немає права змінювати податкові накладні."), this);
        return false;
    }
    TDM1 &dm1 = *DM1();
    DataSet &rec = tax();
    m_binders->commitEditors();
    // The date is tested by its display text. When both fields are empty, the date gets the focus.
    const bool noDate = fld(rec, "DatePrint").displayText().trimmed().isEmpty();
    if (noDate || fld(rec, "Number").asString().trimmed().isEmpty()) {
        ui::refuseUnfilled(QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Дата\" та \"Номер\" !"),
                           m_binders->widgetOf(noDate ? QStringLiteral("DatePrint") : QStringLiteral("Number")), this);
        return false;
    }
    // The customer's name as its record has it now; a customer that cannot be found keeps the name.
    if (fld(rec, "Cust_TypeUser").asInteger() < 3) {
        // locate moves the current row of QsPeople. When the query is not open, or the key is not
        // found, the stored name stays.
        if (dm1.QsPeople->isActive() && dm1.QsPeople->locate(QStringLiteral("ID_People"), fld(rec, "Cust_People").value()))
            fld(rec, "Cust_Name").setValue(fld(*dm1.QsPeople, "Family").value());
    } else if (dm1.QsFirm->isActive() && dm1.QsFirm->locate(QStringLiteral("ID_Firm"), fld(rec, "Cust_Firm").value())) {
        fld(rec, "Cust_Name").setValue(fld(*dm1.QsFirm, "Name_Who").value());
    }
    // post takes the record out of edit; callers that keep editing call edit() again, as
    // saveHeaderFirst does.
    rec.post();
    return true;
}

// Plain addition of the linked orders' sums (an order that no longer exists adds 0). The total is
// stored at once, so that it never disagrees with the stored links.
void TNewTaxBlank::RecalcSumm()
{
    DataSet &links = *DM1()->TbTaxBlankLnk;
    DataSet &rec = tax();
    // The current link key is remembered so that the cursor can be put back after the walk below,
    // which ends past the last row.
    const QVariant current = links.isEmpty() ? QVariant() : fld(links, "ID_AgrPay").value();
    double total = 0.0;
    links.first();
    // An empty set sums to 0 without reading a row. For example, links of 100.50 and 200 give a
    // total of 300.50.
    while (!links.isEmpty() && !links.eof()) {
        total += fld(links, "Summ").asFloat();
        links.next();
    }
    // With no remembered key there is nothing to return to, and the cursor stays where the walk
    // left it.
    if (!current.isNull())
        links.locate(QStringLiteral("ID_AgrPay"), current);
    if (!rec.isEditing())
        rec.edit();
    // The total is posted at once and the record reopened, so the window is still editing after a
    // link command.
    fld(rec, "Summ").setValue(total);
    rec.post();
    rec.edit();
    m_binders->refresh();
}

void TNewTaxBlank::SpeedButton1Click()
{
    if (SaveTaxBlank()) {
        // "Ok" tells done that the record is already posted, so mayClose asks no unsaved-changes
        // question.
        m_hint = QStringLiteral("Ok");
        accept();
    }
}

void TNewTaxBlank::SpeedButton2Click()
{
    editorparts::cancelAndReject(this, m_hint, tax());
}

void TNewTaxBlank::done(int result)
{
    // A close while the hint is still "New" or "Edit", such as by the title bar or Esc, first asks
    // about unsaved changes; refusing keeps the window open.
    if (!editorparts::mayClose(m_unsaved, m_hint))
        return;
    // Only "Cancel" is listed as settled here, so for any other hint a header edit still pending
    // is cancelled before closing.
    editorparts::settleOnClose(m_hint, DM1() ? DM1()->QbTaxBlank : nullptr, {"Cancel"});
    QDialog::done(result);
}

void TNewTaxBlank::abListEventClick()
{
    // Without an opener the click does nothing; showEvent disables the button then.
    if (openHistory)
        openHistory(this);
}

// A link command stores the total with the header, so the header's own edits go first through
// the save's checks: a blank number refuses the command rather than being stored by it.
bool TNewTaxBlank::saveHeaderFirst()
{
    // The right is checked here too, because nLinkNewClick relies on this call alone.
    if (!writable() || !SaveTaxBlank())
        return false;
    // Reopened for edit so that RecalcSumm and the user's further edits work on the same open
    // record.
    tax().edit();
    return true;
}

void TNewTaxBlank::nLinkNewClick()
{
    if (!saveHeaderFirst())
        return;
    // The new link row is appended before the editor opens; the link editor's Cancel cancels that
    // pending append.
    DM1()->TbTaxBlankLnk->append();
    TNewTaxBlankLnk *editor = NewTaxBlankLnk(this);
    editor->setHint(QStringLiteral("New"));
    // Only an accepted link changes the total; a cancelled one leaves the stored total as it was.
    if (editor->exec() == QDialog::Accepted)
        RecalcSumm();
}

void TNewTaxBlank::nLinkEditClick()
{
    DataSet &links = *DM1()->TbTaxBlankLnk;
    // With no links there is no row to edit, so the command does nothing.
    if (!writable() || links.isEmpty() || !saveHeaderFirst())
        return;
    links.edit();
    TNewTaxBlankLnk *editor = NewTaxBlankLnk(this);
    editor->setHint(QStringLiteral("Edit"));
    if (editor->exec() == QDialog::Accepted)
        RecalcSumm();
}

void TNewTaxBlank::nLinkDelClick()
{
    DataSet &links = *DM1()->TbTaxBlankLnk;
    if (!writable() || links.isEmpty())
        return;
    // The question names the order by the number and payment date of the current link row.
    const QString question = QStringLiteral("Ви впевнені, що бажаєте видалити зв`язок з платіжним дорученням - № ")
        + fld(links, "Number").asString() + QLatin1Char(' ') + fld(links, "PaymentDate").displayText() + QStringLiteral(" ?");
    // The confirmation comes before the header save, so declining stores nothing. A header that
    // fails its checks stops the removal even after Ok.
    if (ui::messageBox(question, ui::Icon::Question, ui::Buttons::OkCancel, {}, this) != ui::Answer::Ok
        || !saveHeaderFirst())
        return;
    // remove works on the current link row, the one named in the question.
    links.remove();
    // The total follows the removal at once: a stored total covering a gone link would be wrong.
    RecalcSumm();
}
