// The invoice editor's customer tab at work: showing the customer, its representative and bank
// from the record, the look-ups that fill them as codes and names are typed, the lists they are
// chosen from, and the autocomplete list under the name boxes. Apart from the window's layout
// because this is where the editor's rules about customers live.
#include "documents/EdAgreement.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

#include "core/ZovDeclension.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/dialect/SqlDialect.h"
#include "documents/EdAgreementRecord.h"
#include "documents/EditorParts.h"

using ds::DataSet;
using namespace agreement_editor;

// ---------------------------------------------------------------------------------------------
// The customer tab

bool TNewAgreement::isFirmCustomer() const
{
    // Customer types above 2 are firms, and 2 or below are people. Every show, look-up and list
    // method on this tab branches on this test.
    return intColumn("Cust_TypeUser") > 2;
}

// The change handlers react only to the clerk typing in a visible window. Text set by code into a
// box without focus does not start a look-up.
bool TNewAgreement::typedInto(QWidget *box) const
{
    return isVisible() && box->hasFocus();
}

// Refills the customer boxes from QbPeople or QbFirm, located by the record's Cust_People or
// Cust_Firm. With withCode false the code box keeps what was typed, which is how edUserCodeChange
// calls it.
void TNewAgreement::ShowCustomer(bool withCode)
{
    TDM1 &dm1 = *DM1();
    const bool firm = isFirmCustomer();
    panelFirm->setVisible(firm);
    if (withCode)
        edUserCode->clear();
    // Signals are blocked so that clearing does not start the code look-up or the name
    // autocomplete.
    for (QLineEdit *box : {cbUserName, edFamily2, edFamily3, edUserAddress, edUserPhone}) {
        QSignalBlocker quiet(box);
        box->clear();
    }
    // People and firms keep the code, the name and its two declined forms in columns with
    // different names, so the column names are passed in.
    const auto fill = [&](DataSet *set, const char *code, const char *name, const char *dative, const char *genitive) {
        if (withCode) {
            QSignalBlocker quiet(edUserCode);
            edUserCode->setText(text(set, code));
        }
        QSignalBlocker quiet(cbUserName);
        cbUserName->setText(text(set, name));
        edFamily2->setText(text(set, dative));
        edFamily3->setText(text(set, genitive));
        edUserAddress->setText(text(set, "Address"));
        edUserPhone->setText(text(set, "Phone"));
    };
    if (!firm) {
        if (locate(dm1.QbPeople, "ID_People", column("Cust_People")))
            fill(dm1.QbPeople, "TaxCode", "Family", "Family2", "Family3");
    } else if (locate(dm1.QbFirm, "ID_Firm", column("Cust_Firm"))) {
        // Moving to the firm also moves its staff and accounts, which the next two rely on.
        fill(dm1.QbFirm, "ID_Code", "Name_Who", "Name_Towhom", "Name_Whom");
    }
}

void TNewAgreement::ShowCustRepresentative()
{
    TDM1 &dm1 = *DM1();
    for (QLineEdit *box : {edPeopleCode, edPeopleFamily, edPeopleFamily2, edPeopleFamily3, edWorkingName3}) {
        QSignalBlocker quiet(box);
        box->clear();
    }
    QStringList positions;
    // The list of positions is rebuilt from TypeWorking on every call. It is sorted with the
    // dialect's Ukrainian collation so the order matches the database's rules.
    DM2()->SqlToStrings(QStringLiteral("Select '', Name From TypeWorking Order By ")
                            + DM2()->connection().dialect().collateUkrainian(QStringLiteral("Name")),
                        positions);
    {
        QSignalBlocker quiet(cbWorkingName);
        cbWorkingName->clear();
        cbWorkingName->addItems(positions);
        // The edit text is emptied so that no position shows until the representative's own
        // position is found below.
        cbWorkingName->setEditText(QString());
    }
    // Only a firm has a representative; for a person customer the boxes stay cleared.
    if (!isFirmCustomer())
        return;
    if (locate(dm1.QbPeople, "ID_People", column("Cust_People"))) {
        // Only the code and family boxes are blocked, because those two have change handlers that
        // would start a look-up or the autocomplete.
        QSignalBlocker a(edPeopleCode), b(edPeopleFamily);
        edPeopleCode->setText(text(dm1.QbPeople, "TaxCode"));
        edPeopleFamily->setText(text(dm1.QbPeople, "Family"));
        edPeopleFamily2->setText(text(dm1.QbPeople, "Family2"));
        edPeopleFamily3->setText(text(dm1.QbPeople, "Family3"));
    }
    // The position is found in two steps: the person's TbWorking row gives ID_TypeWorking, which
    // is then located in TbTypeWorking. If either step fails, the position box stays empty.
    if (locate(dm1.TbWorking, "ID_People", column("Cust_People"))
        && locate(DM2()->TbTypeWorking, "ID_TypeWorking", dm1.TbWorking->fieldByName(QStringLiteral("ID_TypeWorking")).value())) {
        QSignalBlocker quiet(cbWorkingName);
        cbWorkingName->setEditText(text(DM2()->TbTypeWorking, "Name"));
        edWorkingName3->setText(text(DM2()->TbTypeWorking, "Name3"));
    }
}

// The bank boxes are filled only for a firm whose Cust_BankScore can be located, and are left
// cleared otherwise.
void TNewAgreement::ShowCustBank()
{
    TDM1 &dm1 = *DM1();
    for (QLineEdit *box : {edBankScore, edBankMfo, edBankName}) {
        QSignalBlocker quiet(box);
        box->clear();
    }
    if (!isFirmCustomer() || !locate(dm1.TbBankScore, "ID_BankScore", column("Cust_BankScore")))
        return;
    QSignalBlocker a(edBankScore), b(edBankMfo);
    edBankScore->setText(text(dm1.TbBankScore, "CountNumber"));
    // The bank key is kept as a raw value for the QbBank look-up, while the MFO box shows the
    // field's display text.
    const QVariant bank = dm1.TbBankScore->fieldByName(QStringLiteral("ID_Bank")).value();
    edBankMfo->setText(dm1.TbBankScore->fieldByName(QStringLiteral("ID_Bank")).displayText());
    if (locate(dm1.QbBank, "ID_Bank", bank))
        edBankName->setText(text(dm1.QbBank, "Name"));
}

// The firm that QbFirm stands on becomes the customer, with its first staff person and account.
void TNewAgreement::chooseFirm()
{
    TDM1 &dm1 = *DM1();
    // Staff and accounts are taken from whatever rows TbWorking and TbBankScore hold for the
    // current firm. A firm with none leaves the link null instead of keeping the previous
    // customer's.
    setColumn("Cust_Firm", dm1.QbFirm->fieldByName(QStringLiteral("ID_Firm")).value());
    dm1.TbWorking->first();
    setColumn("Cust_People", dm1.TbWorking->isEmpty() ? QVariant() : dm1.TbWorking->fieldByName(QStringLiteral("ID_People")).value());
    dm1.TbBankScore->first();
    setColumn("Cust_BankScore",
              dm1.TbBankScore->isEmpty() ? QVariant() : dm1.TbBankScore->fieldByName(QStringLiteral("ID_BankScore")).value());
}

void TNewAgreement::DBLookupComboBox7Click()
{
    DataSet &agr = record();
    // Reacts only to the clerk changing the type while the record is being edited in the active
    // window.
    if (!isActiveWindow() || !agr.isEditing())
        return;
    // Pending editor text is written to the record first, so that Cust_TypeUser holds the value
    // just chosen.
    m_binders->commitEditors();
    // Crossing between a person and a firm drops the links of the other kind: a firm's
    // representative must not stay behind as the person customer, nor a person as the
    // representative of a firm.
    const int kind = intColumn("Cust_TypeUser");
    // m_lastKind remembers the previous type. For example, 1 to 4 crosses from person to firm and
    // clears the links, while 3 to 4 stays among firms and keeps them.
    const bool wasFirm = m_lastKind > 2;
    if ((kind > 2) != wasFirm) {
        for (const char *link : {"Cust_People", "Cust_Firm", "Cust_BankScore"})
            setColumn(link, QVariant());
    }
    m_lastKind = kind;
    ShowCustomer(true);
    ShowCustRepresentative();
    ShowCustBank();
}

void TNewAgreement::edUserCodeChange()
{
    const QString code = edUserCode->text();
    // A look-up runs only at a length of 8 or 10, and only while the name box is empty, so typing
    // a code never replaces a customer already shown.
    if (!typedInto(edUserCode) || (code.size() != 8 && code.size() != 10) || !cbUserName->text().isEmpty())
        return;
    TDM1 &dm1 = *DM1();
    if (!isFirmCustomer()) {
        if (locate(dm1.QbPeople, "TaxCode", code)) {
            setColumn("Cust_People", dm1.QbPeople->fieldByName(QStringLiteral("ID_People")).value());
            // The customer is shown without touching the code box, so the clerk's typed code
            // stays.
            ShowCustomer(false);
        }
    } else if (locate(dm1.QbFirm, "ID_Code", code)) {
        chooseFirm();
        ShowCustomer(false);
        ShowCustRepresentative();
        ShowCustBank();
    }
}

void TNewAgreement::SpeedButton60Click()
{
    // The customer's dative form. A firm's name is copied without declension.
    declineInto(cbUserName, edFamily2, true, !isFirmCustomer());
}

void TNewAgreement::SpeedButton61Click()
{
    declineInto(cbUserName, edFamily3, false, !isFirmCustomer());
}

void TNewAgreement::SpeedButton5Click()
{
    // The representative is always a person, so the name is always declined.
    declineInto(edPeopleFamily, edPeopleFamily2, true, true);
}

void TNewAgreement::SpeedButton9Click()
{
    declineInto(edPeopleFamily, edPeopleFamily3, false, true);
}

void TNewAgreement::sbListUsersClick()
{
    TDM1 &dm1 = *DM1();
    // Pending edits are written first so that the columns set below are not overwritten by stale
    // editor text.
    m_binders->commitEditors();
    if (isFirmCustomer()) {
        // A missing list window counts the same as a cancelled choice: nothing changes.
        if (!chooseFirmFromList || !chooseFirmFromList(this))
            return;
        chooseFirm();
        // A firm also stores its Name_Who as Cust_Name, and a person stores Family.
        setColumn("Cust_Name", dm1.QbFirm->fieldByName(QStringLiteral("Name_Who")).value());
        ShowCustomer(true);
        ShowCustRepresentative();
        ShowCustBank();
        return;
    }
    if (!choosePerson || !choosePerson(this))
        return;
    setColumn("Cust_People", dm1.QbPeople->fieldByName(QStringLiteral("ID_People")).value());
    setColumn("Cust_Name", dm1.QbPeople->fieldByName(QStringLiteral("Family")).value());
    ShowCustomer(true);
}

void TNewAgreement::sbListWorkingClick()
{
    m_binders->commitEditors();
    // The representative is chosen from the same people list as a person customer and is stored in
    // Cust_People.
    if (!choosePerson || !choosePerson(this))
        return;
    setColumn("Cust_People", DM1()->QbPeople->fieldByName(QStringLiteral("ID_People")).value());
    ShowCustRepresentative();
}

void TNewAgreement::sbListBankClick()
{
    // The chosen bank is only shown in the boxes; no record column is set here.
    if (!chooseBank || !chooseBank(this))
        return;
    TDM1 &dm1 = *DM1();
    edBankMfo->setText(dm1.QbBank->fieldByName(QStringLiteral("ID_Bank")).displayText());
    edBankName->setText(text(dm1.QbBank, "Name"));
}

void TNewAgreement::SpeedButton4Click()
{
    TDM1 &dm1 = *DM1();
    m_binders->commitEditors();
    // QbFirm is placed on the current Reg_Firm before the list opens.
    locate(dm1.QbFirm, "ID_Firm", column("Reg_Firm"));
    if (!chooseFirmFromList || !chooseFirmFromList(this))
        return;
    setColumn("Reg_Firm", dm1.QbFirm->fieldByName(QStringLiteral("ID_Firm")).value());
    setColumn("Reg_Name", dm1.QbFirm->fieldByName(QStringLiteral("Name_Who")).value());
    dm1.TbWorking->first();
    // As in chooseFirm, the firm's first staff row and first account become the Reg_ links, or
    // null when there are none.
    setColumn("Reg_People",
              dm1.TbWorking->isEmpty() ? QVariant() : dm1.TbWorking->fieldByName(QStringLiteral("ID_People")).value());
    dm1.TbBankScore->first();
    setColumn("Reg_BankScore", dm1.TbBankScore->isEmpty()
                                   ? QVariant()
                                   : dm1.TbBankScore->fieldByName(QStringLiteral("ID_BankScore")).value());
    // The Reg_ columns were set directly, so the bound editors are refreshed to show them.
    m_binders->refresh();
}

// A declension button fills its box only while that box is blank; a firm's name is not declined.
void TNewAgreement::declineInto(QLineEdit *source, QLineEdit *target, bool dative, bool personName)
{
    m_binders->commitEditors();
    // Text of only spaces counts as blank after TrimText, so such a box is overwritten.
    if (!TrimText(target->text()).isEmpty())
        return;
    const QString name = TrimText(source->text());
    target->setText(!personName ? name : dative ? FullNameDative(name) : FullNameGenitive(name));
}

void TNewAgreement::edPeopleCodeChange()
{
    const QString code = edPeopleCode->text();
    // Unlike the customer code, the representative code is looked up only at exactly 10
    // characters, and only while the family box is empty.
    if (!typedInto(edPeopleCode) || code.size() != 10 || !edPeopleFamily->text().isEmpty())
        return;
    if (locate(DM1()->QbPeople, "TaxCode", code)) {
        setColumn("Cust_People", DM1()->QbPeople->fieldByName(QStringLiteral("ID_People")).value());
        ShowCustRepresentative();
    }
}

void TNewAgreement::cbWorkingNameChange()
{
    const QString name = cbWorkingName->currentText();
    // Names of 3 characters or fewer are not looked up. The trimmed text must match a position's
    // Name for its third form to be filled.
    if (!isVisible() || !cbWorkingName->hasFocus() || name.size() <= 3)
        return;
    if (locate(DM2()->TbTypeWorking, "Name", TrimText(name)))
        edWorkingName3->setText(text(DM2()->TbTypeWorking, "Name3"));
}

void TNewAgreement::edBankMfoChange()
{
    const QString mfo = edBankMfo->text();
    if (!typedInto(edBankMfo) || mfo.size() != 6)
        return;
    // Only a 6-character MFO is looked up, converted to a number with TxtToInt because ID_Bank is
    // compared as a number.
    if (locate(DM1()->QbBank, "ID_Bank", TxtToInt(mfo)))
        edBankName->setText(text(DM1()->QbBank, "Name"));
}

void TNewAgreement::edBankScoreChange()
{
    const QString account = edBankScore->text();
    if (!typedInto(edBankScore) || account.size() != 6)
        return;
    TDM1 &dm1 = *DM1();
    // QbFirm is moved to the customer's firm only when it is elsewhere, because the account rows
    // searched next follow the current firm. If that firm cannot be found, nothing happens.
    if (dm1.QbFirm->isEmpty() || dm1.QbFirm->fieldByName(QStringLiteral("ID_Firm")).value() != column("Cust_Firm")) {
        if (!locate(dm1.QbFirm, "ID_Firm", column("Cust_Firm")))
            return;
    }
    if (!locate(dm1.TbBankScore, "CountNumber", account))
        return;
    const QVariant bank = dm1.TbBankScore->fieldByName(QStringLiteral("ID_Bank")).value();
    // The MFO box is filled with its signal blocked, so its own handler does not run a second bank
    // look-up.
    QSignalBlocker quiet(edBankMfo);
    edBankMfo->setText(dm1.TbBankScore->fieldByName(QStringLiteral("ID_Bank")).displayText());
    if (locate(dm1.QbBank, "ID_Bank", bank))
        edBankName->setText(text(dm1.QbBank, "Name"));
}

// --- autocomplete list ------------------------------------------------------------------------

void TNewAgreement::cbUserNameChange()
{
    // Programmatic fills and an emptied box do not rebuild the list.
    if (!typedInto(cbUserName) || cbUserName->text().isEmpty())
        return;
    fillLookupList(cbUserName, isFirmCustomer());
}

void TNewAgreement::edPeopleFamilyChange()
{
    if (!typedInto(edPeopleFamily) || edPeopleFamily->text().isEmpty())
        return;
    fillLookupList(edPeopleFamily, false);
}

void TNewAgreement::fillLookupList(QLineEdit *box, bool firms)
{
    // Remembers which box the list serves. lbUserNameClick and the panel placement depend on it.
    LookupControl = box;
    editorparts::fillCustomerList(lbUserName, firms, box->text());
    updateLookupPanel();
}

bool TNewAgreement::IsMouseOverLookup(const QPoint &globalPos) const
{
    // The list counts as under the mouse when the cursor is over its box, which counts only on the
    // customer page, or over the visible list itself.
    if (LookupControl && PageControl1->currentWidget() == tsCustomer && editorparts::covers(LookupControl, globalPos))
        return true;
    return PanelListUsers->isVisible() && editorparts::covers(lbUserName, globalPos);
}

void TNewAgreement::updateLookupPanel()
{
    // The panel shows only while the list has lines and the mouse is over the box or the list, so
    // moving the mouse away hides it.
    const bool show = lbUserName->count() > 0 && LookupControl && IsMouseOverLookup(QCursor::pos());
    if (LookupControl)
        editorparts::placeLookupPanel(PanelListUsers, LookupControl, 1, show);
    else
        PanelListUsers->hide();
}

bool TNewAgreement::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse movement and key releases re-check whether the list should show. A double-click is
    // passed to detailDoubleClick and is consumed when that returns true.
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::KeyRelease:
        if (isVisible())
            updateLookupPanel();
        break;
    case QEvent::MouseButtonDblClick:
        if (detailDoubleClick(watched))
            return true;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// A line of the list stands for one person or firm: choosing it takes that very row, whichever of
// its namesakes comes first.
void TNewAgreement::lbUserNameClick(const QListWidgetItem *line)
{
    if (!isVisible() || PageControl1->currentWidget() != tsCustomer)
        return;
    TDM1 &dm1 = *DM1();
    // The line's name and key are both read from the item, so the row is located by key, not by
    // name.
    const QString item = editorparts::customerName(line);
    const int key = editorparts::customerKey(line);
    if (LookupControl == cbUserName) {
        {
            QSignalBlocker quiet(cbUserName);
            cbUserName->setText(item);
        }
        // A name of 3 characters or fewer only fills the box and chooses no customer.
        if (item.size() <= 3)
            return;
        if (!isFirmCustomer()) {
            if (locate(dm1.QbPeople, "ID_People", key)) {
                setColumn("Cust_People", dm1.QbPeople->fieldByName(QStringLiteral("ID_People")).value());
                ShowCustomer(true);
            }
        } else if (locate(dm1.QbFirm, "ID_Firm", key)) {
            chooseFirm();
            ShowCustomer(true);
            ShowCustRepresentative();
            ShowCustBank();
        }
    } else if (LookupControl == edPeopleFamily) {
        {
            QSignalBlocker quiet(edPeopleFamily);
            edPeopleFamily->setText(item);
        }
        if (item.size() > 3 && locate(dm1.QbPeople, "ID_People", key)) {
            setColumn("Cust_People", dm1.QbPeople->fieldByName(QStringLiteral("ID_People")).value());
            ShowCustRepresentative();
        }
    }
    PanelListUsers->hide();
    // The list took the focus when clicked; the clerk goes on from the box it completed.
    if (LookupControl)
        LookupControl->setFocus();
}
