// Storing the agreement of the invoice editor with its customer, and the agreement and act number
// buttons.
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/Connection.h"
#include "documents/EdAgreement.h"
#include "ui/EditorClosing.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

const char *const kRequiredMessage = "Перед тим, як зберегти необхідно заповнити поле \"Виконавець\" та \"Замовник\" !";

bool locate(DataSet *set, const QString &field, const QVariant &value)
{
    return set->locate(field, value, ds::CaseInsensitive);
}

void put(DataSet *set, const char *field, const QVariant &value)
{
    set->fieldByName(QLatin1String(field)).setValue(value);
}

QVariant get(DataSet *set, const char *field)
{
    return set->fieldByName(QLatin1String(field)).value();
}

// Edits the row the set stands on when it was found, else appends one.
void editOrAppend(DataSet *set, bool found)
{
    if (found)
        set->edit();
    else
        set->append();
}

// The agreement's caption in the lists of other windows.
void writeListName(DataSet &agr)
{
    const auto shown = [&agr](const char *field) { return agr.fieldByName(QLatin1String(field)).displayText(); };
    put(&agr, "ListName", QStringLiteral("Рахунок № ") + shown("Score_Num") + QStringLiteral(" від ") + shown("Score_Date")
                              + QStringLiteral(" - угода № ") + shown("Agreement_Num") + QStringLiteral(" від ")
                              + shown("Agreement_Date"));
}

QDateTime today()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

}  // namespace

struct TNewAgreement::CustomerIds {
    QVariant people = 0;
    QVariant firm = 0;
    QVariant score = 0;
    bool personAdded = false;
    bool firmAdded = false;
};

bool TNewAgreement::SaveAgreement()
{
    TDM1 &dm1 = *DM1();
    DataSet &agr = *dm1.QbAgreement;

    // What is being typed reaches the record.
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
        focused->setFocus();
    }
    m_binders->commitEditors();
    dm1.QbFirm->setFiltered(false);
    dm1.QbPeople->setFiltered(false);
    if (!agr.isEditing())
        agr.edit();

    // The required fields are checked before anything is written, so that a refused save leaves
    // no person, firm, bank or account behind. A name box of blanks names no customer; any
    // other name finds or creates one.
    if (agr.fieldByName(QStringLiteral("Reg_Firm")).asInteger() <= 0 || TrimText(cbUserName->text()).isEmpty()) {
        ui::refuseUnfilled(QString::fromUtf8(kRequiredMessage),
                           agr.fieldByName(QStringLiteral("Reg_Firm")).asInteger() <= 0 ? static_cast<QWidget *>(cbRegFirm)
                                                                                        : cbUserName,
                           this);
        return false;
    }

    const QVariantList before{get(&agr, "Cust_People"), get(&agr, "Cust_Firm"), get(&agr, "Cust_BankScore")};
    CustomerIds ids;
    try {
        // One transaction: the customer rows, the new type names and the agreement land together.
        db::Transaction transaction(DM2()->connection());
        saveCustomer(ids);
        put(&agr, "Cust_People", ids.people);
        put(&agr, "Cust_Firm", ids.firm);
        put(&agr, "Cust_BankScore", ids.score);
        writeUnboundColumns();
        const QStringList renumbered = checkGivenNumbers();
        writeDerivedColumns();
        // A new invoice gets its numbers in the record's own before-post: its list caption is
        // written after them, so that it names the numbers the invoice is stored with.
        const DataSet::Event numbering = agr.beforePost;
        agr.beforePost = [numbering](DataSet &set) {
            if (numbering)
                numbering(set);
            writeListName(set);
        };
        try {
            agr.post();
        } catch (...) {
            agr.beforePost = numbering;
            throw;
        }
        agr.beforePost = numbering;
        transaction.commit();
        m_givenNumbers.clear();
        for (const QString &text : renumbered)
            ui::messageBox(text, ui::Icon::Information, ui::Buttons::Ok, {}, this);
    } catch (...) {
        cancelPendingLookups();
        if (agr.isEditing()) {
            put(&agr, "Cust_People", before[0]);
            put(&agr, "Cust_Firm", before[1]);
            put(&agr, "Cust_BankScore", before[2]);
        }
        throw;
    }
    // The look-up copies serve other data sets' calculated names; they must know new rows.
    if (ids.personAdded && dm1.QsPeople->isActive())
        dm1.QsPeople->refresh();
    if (ids.firmAdded && dm1.QsFirm->isActive())
        dm1.QsFirm->refresh();
    if (dm1.TsAgreement->isActive())
        dm1.TsAgreement->refresh();
    return true;
}

bool TNewAgreement::SaveFirst()
{
    return hint() == QLatin1String("Edit") || SaveAgreement();
}

void TNewAgreement::cancelPendingLookups()
{
    TDM1 &dm1 = *DM1();
    for (DataSet *set : {dm1.QbPeople, dm1.QbFirm, dm1.TbWorking, dm1.QbBank, dm1.TbBankScore, DM2()->TbTypeWorking,
                         DM2()->TbTypeAgreement, DM2()->TbTypeAgrState}) {
        if (set && set->isEditing())
            set->cancel();
    }
}

// The customer person or firm, and for a firm its representative with position and staff row,
// its bank and account, found or created from the customer tab by the register's one rule for
// typed customers: a name never takes over a namesake of another code, and a blank box never
// erases what a stored person or firm holds.
void TNewAgreement::saveCustomer(CustomerIds &ids)
{
    TDM1 &dm1 = *DM1();
    DataSet &agr = *dm1.QbAgreement;
    const bool firmCustomer = isFirmCustomer();
    DataSet *customer = firmCustomer ? dm1.QbFirm : dm1.QbPeople;
    TDM1::TypedCustomer typed{get(&agr, firmCustomer ? "Cust_Firm" : "Cust_People"), edUserCode->text(),
                              cbUserName->text(),
                              {{firmCustomer ? QStringLiteral("Name_Towhom") : QStringLiteral("Family2"), edFamily2->text()},
                               {firmCustomer ? QStringLiteral("Name_Whom") : QStringLiteral("Family3"), edFamily3->text()},
                               {QStringLiteral("Address"), edUserAddress->text()},
                               {QStringLiteral("Phone"), edUserPhone->text()}}};
    const bool added = dm1.PostTypedCustomer(firmCustomer, typed) == TDM1::CustomerFound::Added;
    if (!firmCustomer) {
        ids.personAdded = added;
        ids.people = get(customer, "ID_People");
        put(&agr, "Cust_Name", get(customer, "Family"));
        return;
    }
    ids.firmAdded = added;
    ids.firm = get(customer, "ID_Firm");
    put(&agr, "Cust_Name", get(customer, "Name_Who"));

    // The representative, with the position and the firm's staff row.
    if (!TrimText(edPeopleFamily->text()).isEmpty()) {
        DataSet *people = dm1.QbPeople;
        const TDM1::TypedCustomer representative{get(&agr, "Cust_People"), edPeopleCode->text(), edPeopleFamily->text(),
                                                 {{QStringLiteral("Family2"), edPeopleFamily2->text()},
                                                  {QStringLiteral("Family3"), edPeopleFamily3->text()}}};
        ids.personAdded = dm1.PostTypedCustomer(false, representative) == TDM1::CustomerFound::Added;
        const QVariant person = get(people, "ID_People");

        const QString position = cbWorkingName->currentText();
        if (!TrimText(position).isEmpty()) {
            DataSet *positions = DM2()->TbTypeWorking;
            editOrAppend(positions, locate(positions, QStringLiteral("Name"), position));
            put(positions, "Name", position);
            put(positions, "Name3", edWorkingName3->text());
            positions->post();
            // The staff rows follow QbFirm, which stands on the customer firm since its post.
            DataSet *staff = dm1.TbWorking;
            editOrAppend(staff, locate(staff, QStringLiteral("ID_People"), person));
            put(staff, "ID_People", person);
            put(staff, "ID_TypeWorking", get(positions, "ID_TypeWorking"));
            staff->post();
        }
        ids.people = person;
    }

    // The bank and the firm's account, only when all three boxes are filled.
    const QString account = TrimText(edBankScore->text());
    const QString mfo = TrimText(edBankMfo->text());
    const QString bankName = TrimText(edBankName->text());
    if (!account.isEmpty() && !mfo.isEmpty() && !bankName.isEmpty()) {
        DataSet *banks = dm1.QbBank;
        editOrAppend(banks, locate(banks, QStringLiteral("ID_Bank"), TxtToInt(mfo)));
        put(banks, "ID_Bank", TxtToInt(mfo));
        put(banks, "Name", bankName);
        banks->post();
        DataSet *accounts = dm1.TbBankScore;
        editOrAppend(accounts, locate(accounts, QStringLiteral("CountNumber"), account));
        put(accounts, "CountNumber", account);
        put(accounts, "ID_Bank", get(banks, "ID_Bank"));
        accounts->post();
        ids.score = get(accounts, "ID_BankScore");
    }
}

// The controls that are not bound: the printed toggle, the nine dates, the type and state.
void TNewAgreement::writeUnboundColumns()
{
    DataSet &agr = *DM1()->QbAgreement;
    put(&agr, "Flag", tbPrinted->isChecked() ? QVariant(TDM1::PrintedFlag()) : QVariant());
    for (const auto &[picker, field] : std::as_const(m_datePickers)) {
        const QDate date = picker->value();
        agr.fieldByName(field).setValue(date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant());
    }
    const auto type = [&agr](QComboBox *combo, DataSet *types, const char *idField) {
        const QString name = TrimText(combo->currentText());
        if (name.isEmpty()) {
            put(&agr, idField, QVariant());
            return;
        }
        if (!locate(types, QStringLiteral("Name"), name)) {
            types->append();
            put(types, "Name", name);
            types->post();
        }
        put(&agr, idField, get(types, idField));
    };
    type(cbTypeAgreement, DM2()->TbTypeAgreement, "ID_TypeAgreement");
    type(cbTypeAgrState, DM2()->TbTypeAgrState, "ID_TypeAgrState");
}

// Performer and customer names, due date, list caption, paid and completed flags.
void TNewAgreement::writeDerivedColumns()
{
    TDM1 &dm1 = *DM1();
    DataSet &agr = *dm1.QbAgreement;
    if (dm1.QsFirm->isActive() && locate(dm1.QsFirm, QStringLiteral("ID_Firm"), get(&agr, "Reg_Firm")))
        put(&agr, "Reg_Name", get(dm1.QsFirm, "Name_Who"));

    const QDateTime termin = get(&agr, "Termin_Date").toDateTime();
    const QDateTime payment = get(&agr, "Payment_Date").toDateTime();
    if (!termin.isValid() && payment.isValid())
        put(&agr, "Termin_Date", payment.addDays(agr.fieldByName(QStringLiteral("Termin")).asInteger()));

    writeListName(agr);
    if (agr.fieldByName(QStringLiteral("Payment_Sum")).asFloat() > 0)
        put(&agr, "fPay", true);
    if (get(&agr, "Akt_Date").toDateTime().isValid() && !TrimText(agr.fieldByName(QStringLiteral("Akt_Num")).asString()).isEmpty())
        put(&agr, "fComplite", true);
}

// A number a button gave is only read from the newest agreement: another workstation may have
// stored the same number since. Under the numbering lock, which the save's transaction holds until
// it ends, such a number is given again; a number the user typed over is left as typed. Returns
// the messages that tell the user, shown once the save has landed.
QStringList TNewAgreement::checkGivenNumbers()
{
    DataSet &agr = *DM1()->QbAgreement;
    db::Connection &connection = DM2()->connection();
    QStringList messages;
    for (auto it = m_givenNumbers.begin(); it != m_givenNumbers.end(); ++it) {
        ds::Field &number = agr.fieldByName(it.key());
        if (number.asString() != it.value())
            continue;
        connection.lockForNumbering(QStringLiteral("Agreement"));
        if (!TDM1::AgreementNumberTaken(connection, it.key(), it.value(), get(&agr, "ID_Agreement")))
            continue;
        const bool act = it.key() == QLatin1String("Akt_Num");
        const QString next = TDM1::NextAgreementNumber(connection, it.key(),
                                                       agr.fieldByName(act ? QStringLiteral("Akt_Date")
                                                                           : QStringLiteral("Agreement_Date"))
                                                           .displayText(),
                                                       TDM1::NumberingSettings::Current());
        messages << (act ? QStringLiteral("Номер акту %1 тим часом отримав інший договір: акт збережено з номером %2.")
                         : QStringLiteral("Номер договору %1 тим часом отримав інший договір: договір збережено з "
                                          "номером %2."))
                            .arg(it.value(), next);
        number.setValue(next);
        it.value() = next;
    }
    return messages;
}

// ---------------------------------------------------------------------------------------------
// Number buttons

void TNewAgreement::SpeedButton3Click()
{
    numberButton(QStringLiteral("Agreement_Num"), QStringLiteral("Agreement_Date"),
                 QStringLiteral("Договор уже имеет номер !"));
}

void TNewAgreement::SpeedButton6Click()
{
    numberButton(QStringLiteral("Akt_Num"), QStringLiteral("Akt_Date"), QStringLiteral("Акт уже имеет номер !"));
}

// The next number after the newest stored agreement's, by the numbering settings; either button
// then dates the act today, as its hint says.
void TNewAgreement::numberButton(const QString &numberField, const QString &dateField, const QString &message)
{
    TDM1 &dm1 = *DM1();
    DataSet &agr = *dm1.QbAgreement;
    m_binders->commitEditors();
    if (!agr.isEditing())
        agr.edit();
    // The date pickers are written at save; the number follows the date the user sees.
    ds::CheckDateEdit *picker = numberField == QLatin1String("Agreement_Num") ? pAgreement_date : pAkt_Date;
    if (!TrimText(agr.fieldByName(numberField).asString()).isEmpty()) {
        ui::messageBox(message, ui::Icon::None, ui::Buttons::Ok, {}, this);
    } else {
        if (!picker->isChecked())
            picker->setValue(QDate::currentDate());
        agr.fieldByName(dateField).setValue(QDateTime(picker->value(), QTime(0, 0)));
        // Read under the numbering lock, so that the number does not follow an invoice another
        // workstation is storing at this moment; the save checks it again (checkGivenNumbers).
        db::Transaction transaction(DM2()->connection());
        const QString number = TDM1::NextAgreementNumber(DM2()->connection(), numberField,
                                                         agr.fieldByName(dateField).displayText(),
                                                         TDM1::NumberingSettings::Current());
        transaction.commit();
        agr.fieldByName(numberField).setValue(number);
        m_givenNumbers.insert(numberField, number);
    }
    agr.fieldByName(QStringLiteral("Akt_Date")).setValue(today());
    pAkt_Date->setValue(QDate::currentDate());
}
