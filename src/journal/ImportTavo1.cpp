/*
 * Imports invoices (agreements) from an older program's tables into the current database. Run
 * opens the old tables through m_dm3 and walks each old agreement. One whose score number already
 * exists is counted as present; for each other one it calls ImportAgreement, which appends the
 * invoice and finds or creates the firms, persons, staff rows, banks, accounts, decisions and work
 * kinds it refers to, then adds its subject, parcels and services. Records are committed in
 * groups: a failure inside one agreement cancels the open edits, rolls back that record and lists
 * it, while a refused group commit stops the import. Look-up copies and after-post re-reads are
 * suspended for the run and restored once at its end.
 */
#include "journal/ImportTavo1.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#include "core/FGreed.h"
#include "core/ZovDeclension.h"
#include "core/ZovFunctions.h"
#include "data/legacy/PreviousVersionTables.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSetError.h"
#include "db/Connection.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

// Turns a UTF-8 literal into a QString; the file's field names and Ukrainian texts go through it.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A number as plain decimal text (old codes and accounts are stored as floating numbers).
QString plainNumber(const ds::Field &field)
{
    if (field.isNull())
        return {};
    const double v = field.asFloat();
    // Whole values lose the fraction (1234567.0 gives "1234567"); any other value keeps 15
    // significant digits (12.5 gives "12.5").
    return v == double(qint64(v)) ? QString::number(qint64(v)) : QString::number(v, 'g', 15);
}

bool locateOld(DataSet *set, const QString &field, const QVariant &value)
{
    // A closed set or a null value reads as "not found" without a lookup, so a missing old
    // reference just skips its step.
    return set->isActive() && !value.isNull() && set->locate(field, value);
}

// Copies a value when the old row holds one (an empty old date stays "no date").
void copyValue(DataSet *target, const QString &to, const ds::Field &from)
{
    if (!from.isNull())
        target->fieldByName(to).setValue(from.value());
}

// An old date goes over as it is: an empty one leaves the invoice without that date rather than
// with the new record's default of today.
void copyDate(DataSet *target, const QString &to, const ds::Field &from)
{
    target->fieldByName(to).setValue(from.isNull() ? QVariant() : from.value());
}

// An old code goes in whole or not at all (see TDM1::ImportedCodeProblem): the agreement that
// brings one that does not fit is not imported, and the summary says why.
void requireCode(const DataSet &set, const char *field, const QString &code, bool digits, const QString &what)
{
    // An empty problem text means the code fits; any other text becomes the message Run lists
    // against the agreement's number, e.g. "номер рахунку: <problem>".
    const QString problem = TDM1::ImportedCodeProblem(set, s(field), code, digits);
    if (!problem.isEmpty())
        throw ds::DataSetError(what + QStringLiteral(": ") + problem);
}

QString errorText()
{
    // Rethrows the exception being handled, so it may only be called from inside a catch block; an
    // exception of any other type propagates out of errorText itself.
    try {
        throw;
    } catch (const db::DbError &e) {
        return e.message();
    } catch (const ds::DataSetError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
}

}  // namespace

QString TImportTavo1::Summary::text() const
{
    QStringList lines;
    lines << s("Імпортовано рахунків: %1.").arg(imported);
    // Each fact adds one line only when it applies; imported is repeated on the "stopped" line as
    // the count actually kept.
    if (present > 0)
        lines << s("Вже були у базі (пропущено): %1.").arg(present);
    if (stopped)
        lines << s("Імпорт зупинено користувачем; збережено рахунків: %1.").arg(imported);
    if (!lost.isEmpty()) {
        lines << s("База даних не підтвердила останню групу записів (%1), тому ці рахунки не збережено "
                   "і імпорт зупинено:")
                     .arg(lostBecause);
        // The lost record labels follow their explanation, one per line, as the group commit
        // reported them.
        lines << lost;
        lines << s("Запустіть імпорт ще раз, коли причину усунено: збережені рахунки буде пропущено.");
    }
    if (!skipped.isEmpty()) {
        lines << s("Не імпортовано через помилки: %1:").arg(skipped.size());
        lines << skipped;
    }
    return lines.join(QLatin1Char('\n'));
}

// The reference module is the one dm1 holds, so both work on the same connection.
TImportTavo1::TImportTavo1(TDM1 &dm1, TDM3 &dm3) : m_dm1(dm1), m_dm2(dm1.dm2()), m_dm3(dm3) {}

QString TImportTavo1::OldFullName() const
{
    const DataSet &p = *m_dm3.TbPeople;
    // Parts are trimmed and joined so empty ones leave no double spaces: family "F", name "",
    // parent "P" gives "F P".
    const QString head = (p[s("Family")].asString().trimmed() + QLatin1Char(' ') + p[s("Name")].asString().trimmed()).trimmed();
    return (head + QLatin1Char(' ') + p[s("Parent")].asString().trimmed()).trimmed();
}

QString TImportTavo1::OldPlaceKuatu(const QVariant &placeCode) const
{
    DataSet *place = m_dm3.TiPlace;
    // Empty when the old place row is not found or the code is null, which callers treat as "no
    // place".
    if (!locateOld(place, s("Code"), placeCode))
        return {};
    // The place code is the region, district and place parts' display texts written one after
    // another.
    return (*place)[s("Code_Obl")].displayText() + (*place)[s("Code_Ray")].displayText()
           + (*place)[s("Code_Place")].displayText();
}

int TImportTavo1::ImportOldPeople()
{
    DataSet &old = *m_dm3.TbPeople;
    const QString fullName = OldFullName();
    const QString taxCode = old[s("TaxCode")].asString();
    // The tax code is checked before anything is written, so a code that does not fit throws with
    // no person added.
    requireCode(*m_dm1.QbPeople, "Taxcode", TrimText(taxCode), true, s("ідентифікаційний код особи \"%1\"").arg(fullName));
    const int key = m_dm1.FindOrAddPeople(taxCode, old[s("ID_Kuatu")].isNull() ? QString() : old[s("ID_Kuatu")].asString(),
                                          fullName, old[s("Address")].asString(), old[s("Pas_Serial")].asString(),
                                          old[s("Pas_Number")].asString(), old[s("Pas_Take")].asString(),
                                          old[s("Phone")].asString());
    // FindOrAddPeople gave no key; the caller then leaves that person field unset.
    if (key == 0)
        return 0;
    DataSet &people = *m_dm1.QbPeople;
    // The current person row must match the old one by tax code or by full name; otherwise nothing
    // is edited and 0 is returned.
    if (people[s("Taxcode")].asString() != taxCode && people[s("Family")].asString() != fullName)
        return 0;
    people.edit();
    // The dative and genitive forms are written on every import, so a found person gets them too.
    people[s("Family2")].setValue(FullNameDative(fullName));
    people[s("Family3")].setValue(FullNameGenitive(fullName));
    people[s("Citizenship")].setValue(old[s("Citizenship")].value());
    people[s("DateBirthes")].setValue(old[s("DateBirthes")].value());
    people[s("Pas_Date")].setValue(old[s("Pas_Date")].value());
    people.post();
    return people[s("ID_People")].asInteger();
}

void TImportTavo1::AddWorkingIfAbsent(int personKey)
{
    DataSet &staff = *m_dm1.TbWorking;
    // A key of zero or less, as a failed person import gives, adds nothing, and a person already
    // on the staff is not added twice.
    if (personKey <= 0 || staff.locate(s("ID_People"), personKey))
        return;
    staff.append();
    staff[s("ID_People")].setValue(personKey);
    staff.post();
}

int TImportTavo1::ImportOldBankScore()
{
    const DataSet &oldBank = *m_dm3.TbBank;
    const QVariant bankId = oldBank[s("ID_Bank")].value();
    DataSet &banks = *m_dm1.QbBank;
    // A bank found by its old key is reused; a new one keeps the old key, so later accounts that
    // refer to it find it.
    if (!banks.locate(s("ID_Bank"), bankId)) {
        banks.append();
        banks[s("ID_Bank")].setValue(bankId);
        banks[s("Name")].setValue(oldBank[s("Name")].asString());
        banks.post();
    }
    // Reads the old account row that accountOf in ImportAgreement positioned.
    const QString account = plainNumber((*m_dm3.TbBankscores)[s("CountNumber")]);
    DataSet &accounts = *m_dm1.TbBankScore;
    requireCode(accounts, "CountNumber", account, false, s("розрахунковий рахунок"));
    // An account with the same number is reused, matched case-insensitively, whichever bank it is
    // tied to.
    if (!accounts.locate(s("CountNumber"), account, ds::CaseInsensitive)) {
        accounts.append();
        accounts[s("ID_Bank")].setValue(bankId);
        accounts[s("CountNumber")].setValue(account);
        accounts.post();
    }
    // The current row is either the one located or the one just posted, so both paths return its
    // key.
    return accounts[s("ID_BankScore")].asInteger();
}

int TImportTavo1::ImportOldFirm()
{
    const DataSet &old = *m_dm3.TbFirms;
    const QString code = plainNumber(old[s("ID_Number")]);
    const QString name = old[s("Name_who")].asString();
    const QString vatCode = old[s("ID_TaxPDV")].isNull() ? QString() : old[s("ID_TaxPDV")].displayText();
    // Both codes are checked before the firm is touched; a firm without a VAT code checks an empty
    // one.
    requireCode(*m_dm1.QbFirm, "ID_Code", code, true, s("код ЄДРПОУ фірми \"%1\"").arg(name));
    requireCode(*m_dm1.QbFirm, "ID_Taxpdv", vatCode, false, s("код платника ПДВ фірми \"%1\"").arg(name));
    // Its result is not used: the check on the current firm row below decides.
    m_dm1.FindOrAddFirm(code, QString(), name, old[s("Address")].asString(), old[s("Phone")].asString());
    DataSet &firm = *m_dm1.QbFirm;
    // An empty set or a current row matching neither code nor name returns 0, and the invoice
    // keeps that firm field unset.
    if (firm.isEmpty() || (firm[s("ID_Code")].asString() != code && firm[s("Name_Who")].asString() != name))
        return 0;
    firm.edit();
    // A firm found by its name keeps a stored code of full length and a code the old row lacks.
    if (!code.isEmpty() && !TDM1::IsFullLengthCode(true, firm[s("ID_Code")].asString()))
        firm[s("ID_Code")].setValue(code);
    firm[s("ID_Number")].setValue(old[s("ID_Certificate")].value());
    // Stored as 1 or 0 rather than as a boolean.
    firm[s("PDV")].setValue(old[s("PDV")].asBoolean() ? 1 : 0);
    firm[s("ID_Taxpdv")].setValue(vatCode);
    const QString kuatu = OldPlaceKuatu(old[s("ID_Region")].value());
    if (!kuatu.isEmpty())
        firm[s("ID_Kuatu")].setValue(kuatu);
    firm[s("License")].setValue(old[s("Agreement")].asString());
    firm.post();
    return firm[s("ID_Firm")].asInteger();
}

void TImportTavo1::CancelPending()
{
    // A failed agreement can leave any of these sets mid-edit; cancelling them keeps those edits
    // out of the next agreement's rows. Null sets are skipped.
    for (DataSet *set : {m_dm1.QbAgreement, m_dm1.TbAgrUser, m_dm1.TbAgrObject, m_dm1.TbAgrService, m_dm1.QbPeople,
                         m_dm1.QbFirm, m_dm1.TbWorking, m_dm1.QbBank, m_dm1.TbBankScore, m_dm1.QbDecision,
                         m_dm2.TbTypeWork})
        if (set && set->isEditing())
            set->cancel();
}

void TImportTavo1::ImportAgreement()
{
    const DataSet &old = *m_dm3.TbAgreements;
    const auto o = [&](const char *name) -> const ds::Field & { return old[s(name)]; };
    DataSet &inv = *m_dm1.QbAgreement;
    // The score number is checked before append, so a number that does not fit leaves no
    // half-built invoice.
    requireCode(inv, "Score_Num", o("Score_num").asString(), false, s("номер рахунку"));

    inv.append();
    copyValue(&inv, s("Created"), o("Created"));
    copyValue(&inv, s("Edited"), o("Edited"));
    // The application number is stored as its display text.
    if (!o("Application_Num").isNull())
        inv[s("Application_Num")].setValue(o("Application_Num").displayText());
    copyDate(&inv, s("Application_Date"), o("Application_Date"));
    inv[s("Score_Num")].setValue(o("Score_num").asString());
    copyDate(&inv, s("Score_Date"), o("Score_date"));
    if (!o("Agreement_num").isNull())
        inv[s("Agreement_Num")].setValue(o("Agreement_num").asString());
    copyDate(&inv, s("Agreement_Date"), o("Agreement_date"));
    if (!o("Akt_Number").isNull())
        inv[s("Akt_Num")].setValue(o("Akt_Number").asString());
    copyDate(&inv, s("Akt_Date"), o("Akt_Date"));
    copyValue(&inv, s("Termin"), o("Termin"));
    copyDate(&inv, s("Termin_Date"), o("Termin_Date"));
    copyValue(&inv, s("Sum_Full"), o("Sum_Full"));
    copyValue(&inv, s("Note"), o("Note"));
    // Paid in full sets fPay, otherwise it keeps the new record's default: sum 1000, paid 1000
    // sets it; paid 600 leaves it; both 0 also set it.
    if (o("Payment_Sum").asFloat() >= o("Sum").asFloat())
        inv[s("fPay")].setValue(true);
    copyValue(&inv, s("Payment_Sum"), o("Payment_Sum"));
    copyDate(&inv, s("Payment_Date"), o("Payment_Date"));
    inv[s("fTake")].setValue(o("FTake").asBoolean());
    inv[s("fComplite")].setValue(o("FComplit").asBoolean());
    copyDate(&inv, s("Date_Expert"), o("Date_Expert"));
    copyDate(&inv, s("Date_Registr"), o("Date_Registr"));
    copyDate(&inv, s("Date_Finish"), o("Date_Finish"));

    DataSet &oldFirms = *m_dm3.TbFirms, &oldStaff = *m_dm3.TbWorking, &oldPeople = *m_dm3.TbPeople;
    DataSet &oldAccounts = *m_dm3.TbBankscores, &oldBanks = *m_dm3.TbBank;
    // True only when both the old staff row and its person are found, which leaves them current
    // for ImportOldPeople.
    const auto personOfStaffRow = [&](const QVariant &staffId) {
        return locateOld(&oldStaff, s("ID_Working"), staffId)
               && locateOld(&oldPeople, s("ID_People"), oldStaff[s("ID_People")].value());
    };
    // Positions the old account and its bank for ImportOldBankScore.
    const auto accountOf = [&](const QVariant &accountId) {
        return locateOld(&oldAccounts, s("ID_BankScores"), accountId)
               && locateOld(&oldBanks, s("ID_Bank"), oldAccounts[s("ID_Bank")].value());
    };

    // Performer firm with its person, signer and account.
    int performerFirm = 0;
    // performerFirm stays 0 when the old firm is missing or its import fails; the services loop
    // below relies on that value.
    if (locateOld(&oldFirms, s("ID_Firm"), o("Registrator").value()) && (performerFirm = ImportOldFirm()) > 0) {
        inv[s("Reg_Firm")].setValue(performerFirm);
        // QbFirm's current row is the firm ImportOldFirm just posted.
        inv[s("Reg_Name")].setValue((*m_dm1.QbFirm)[s("Name_Who")].asString());
        if (personOfStaffRow(o("Reg_Working").value())) {
            const int person = ImportOldPeople();
            if (person > 0)
                inv[s("Reg_People")].setValue(person);
            // A person import that gave 0 adds no staff row, so the call needs no check.
            AddWorkingIfAbsent(person);
        }
        if (personOfStaffRow(o("Reg_Writeing").value())) {
            const int person = ImportOldPeople();
            if (person > 0)
                inv[s("Reg_Writeing")].setValue(person);
            AddWorkingIfAbsent(person);
        }
        if (accountOf(o("Reg_Bankscores").value()))
            inv[s("Reg_BankScore")].setValue(ImportOldBankScore());
    }

    // Customer.
    const int custType = o("Cust_Type").asInteger();
    // An old type 0, a person, becomes 1; any other type becomes 3.
    inv[s("Cust_TypeUser")].setValue(custType == 0 ? 1 : 3);
    bool subject = false;
    if (custType == 0) {
        // For a person customer, Cust_Working is looked up directly as an old person key.
        if (locateOld(&oldPeople, s("ID_People"), o("Cust_Working").value())) {
            const int person = ImportOldPeople();
            if (person > 0) {
                inv[s("Cust_People")].setValue(person);
                inv[s("Cust_Name")].setValue((*m_dm1.QbPeople)[s("Family")].asString());
                subject = true;
            }
        }
    } else if (custType == 1) {
        int customerFirm = 0;
        if (locateOld(&oldFirms, s("ID_Firm"), o("Customer").value()) && (customerFirm = ImportOldFirm()) > 0) {
            inv[s("Cust_Firm")].setValue(customerFirm);
            inv[s("Cust_Name")].setValue((*m_dm1.QbFirm)[s("Name_Who")].asString());
            // For a firm customer, the old staff row is looked up by the person key in
            // Cust_Working before its person is read.
            if (locateOld(&oldStaff, s("ID_People"), o("Cust_Working").value())
                && locateOld(&oldPeople, s("ID_People"), oldStaff[s("ID_People")].value())) {
                const int person = ImportOldPeople();
                if (person > 0)
                    inv[s("Cust_People")].setValue(person);
                AddWorkingIfAbsent(person);
            }
            if (accountOf(o("Cust_Bankscores").value()))
                inv[s("Cust_BankScore")].setValue(ImportOldBankScore());
            // The firm alone makes a subject, with or without a person.
            subject = true;
        }
    }
    // The invoice is posted before its subject, parcels and services are added.
    inv.post();

    // Subject of right with the decision of the first old object.
    DataSet &oldObjects = *m_dm3.TbObjects;
    // A subject row is added only when a customer was imported; it gets a decision only when the
    // first old object has an act number and date.
    if (subject) {
        DataSet &user = *m_dm1.TbAgrUser;
        user.append();
        oldObjects.first();
        if (!oldObjects.isEmpty() && !oldObjects[s("Akt_Number")].asString().trimmed().isEmpty()
            && !oldObjects[s("Akt_Date")].isNull()) {
            DataSet &dec = *m_dm1.QbDecision;
            const QString number = oldObjects[s("Akt_Number")].asString();
            const QDate date = oldObjects[s("Akt_Date")].asDate();
            // A decision with the same number and date is reused, the number compared
            // case-insensitively.
            if (!dec.locate(QStringList{s("Dec_Num"), s("Dec_Date")}, {number, date}, ds::CaseInsensitive)) {
                dec.append();
                const QString kuatu = OldPlaceKuatu(oldObjects[s("ID_Region")].value());
                // Without an old place the decision falls back to a fixed place code.
                dec[s("ID_Kuatu")].setValue(kuatu.isEmpty() ? s("35") : kuatu);
                DataSet &ministry = *m_dm3.TbMinistry;
                // The name comes from the old ministry row when it is found; otherwise it is built
                // from the act number and date.
                dec[s("Name")].setValue(locateOld(&ministry, s("Code"), oldObjects[s("ID_Decision")].value())
                                            ? ministry[s("Name")].asString()
                                            : s("документ № ") + number + s(" від ") + oldObjects[s("Akt_Date")].displayText());
                dec[s("Dec_Date")].setValue(date);
                dec[s("Dec_Num")].setValue(number);
                dec[s("Blank_Num")].setValue(oldObjects[s("Akt_BlankNum")].asString());
                dec.post();
            }
            // dec's current row is the decision located or just posted.
            user[s("ID_Decision")].setValue(dec[s("ID_Decision")].value());
        }
        user.post();
    }

    // Parcels.
    DataSet &parcels = *m_dm1.TbAgrObject;
    for (oldObjects.first(); !oldObjects.eof(); oldObjects.next()) {
        const auto ob = [&](const char *name) -> const ds::Field & { return oldObjects[s(name)]; };
        // A negative area throws for the whole agreement: Run then cancels the open edits and
        // rolls back the record. A zero area passes.
        if (ob("LandArea").asFloat() < 0)
            throw ds::DataSetError(s("від'ємна площа ділянки \"%1\": %2").arg(ob("LandAddress").asString(), ob("LandArea").displayText()));
        parcels.append();
        // IKN receives the place code built from the old region.
        parcels[s("IKN")].setValue(OldPlaceKuatu(ob("ID_Region").value()));
        parcels[s("Address")].setValue(ob("LandAddress").asString());
        copyValue(&parcels, s("Area"), ob("LandArea"));
        copyValue(&parcels, s("PointsCount"), ob("PointsCount"));
        copyValue(&parcels, s("Summ"), ob("Summ"));
        copyValue(&parcels, s("Lease_Term"), ob("Lease_Term"));
        copyValue(&parcels, s("Lease_DateFirst"), ob("Lease_DateFirst"));
        copyValue(&parcels, s("Lease_DateLast"), ob("Lease_DateLast"));
        copyValue(&parcels, s("Rating_Date"), ob("Tax_Date"));
        copyValue(&parcels, s("Rating_Sum"), ob("Tax_Sum"));
        parcels.post();
    }

    // Work progress. A performer joins the staff of the agreement's performer firm, whichever
    // firm the customer step left current.
    DataSet &oldServices = *m_dm3.TbServices, &services = *m_dm1.TbAgrService;
    for (oldServices.first(); !oldServices.eof(); oldServices.next()) {
        services.append();
        copyValue(&services, s("DateFirst"), oldServices[s("DateGo")]);
        copyValue(&services, s("DateLast"), oldServices[s("DateEnd")]);
        // The old performer firm must still be found, and the service's person is reached through
        // an old staff row.
        if (locateOld(&oldFirms, s("ID_Firm"), o("Registrator").value())
            && personOfStaffRow(oldServices[s("ID_Working")].value())) {
            const int person = ImportOldPeople();
            if (person > 0) {
                services[s("ID_People")].setValue(person);
                services[s("NamePeople")].setValue(OldFullName());
                if (performerFirm > 0 && m_dm1.QbFirm->locate(s("ID_Firm"), performerFirm))
                    AddWorkingIfAbsent(person);
            }
        }
        DataSet &works = *m_dm3.TbWorks;
        // Work kinds are matched by name case-insensitively and added when missing; the service
        // keeps both the name and the kind's key.
        if (locateOld(&works, s("ID_Works"), oldServices[s("ID_Works")].value())) {
            const QString work = works[s("Name")].asString();
            DataSet &kinds = *m_dm2.TbTypeWork;
            if (!kinds.locate(s("Name"), work, ds::CaseInsensitive)) {
                kinds.append();
                kinds[s("Name")].setValue(work);
                kinds.post();
            }
            services[s("NameTypeWork")].setValue(work);
            services[s("ID_TypeWork")].setValue(kinds[s("ID_TypeWork")].value());
        }
        services[s("NOTE")].setValue(oldServices[s("Note")].asString());
        services.post();
    }
}

TImportTavo1::Summary TImportTavo1::Run(const QString &folder, TGreed *progress)
{
    Summary summary;
    DataSet &inv = *m_dm1.QbAgreement;
    QVariant current;
    // The look-up copies of persons and firms would be read anew for every person and firm the
    // import adds; they are closed while it runs and read once at its end.
    QList<DataSet *> lookupCopies;
    for (DataSet *copy : {m_dm1.QsPeople, m_dm1.QsFirm})
        if (copy && copy->isActive()) {
            copy->close();
            lookupCopies << copy;
        }
    // Persons and firms re-read their whole table after each post, for the windows that show
    // them; during the import nobody looks, and the posted row stays current without it. They
    // are re-read once at the end instead.
    const DataSet::Event peopleAfterPost = std::exchange(m_dm1.QbPeople->afterPost, nullptr);
    // std::exchange leaves null handlers for the run; reopenCopies puts them back on both the
    // normal and the failing path.
    const DataSet::Event firmAfterPost = std::exchange(m_dm1.QbFirm->afterPost, nullptr);
    const auto reopenCopies = [&] {
        m_dm1.QbPeople->afterPost = peopleAfterPost;
        m_dm1.QbFirm->afterPost = firmAfterPost;
        for (DataSet *set : {m_dm1.QbPeople, m_dm1.QbFirm})
            if (set->isActive() && !set->isEditing())
                set->refresh();
        for (DataSet *copy : lookupCopies)
            copy->open();
    };
    try {
        // A failure here already lands in the outer catch, which closes the old tables and
        // restores the copies.
        m_dm3.OpenLegacy(folder);
        if (progress) {
            progress->show();
            // The bar counts every old agreement; each loop pass below advances it, skipped ones
            // included.
            progress->PBar->showRows(m_dm3.TbAgreements->recordCount());
        }
        // The details of the invoices are re-read once at the end, not after every post.
        m_dm1.BeginBulkPosting();
        struct EndBulk {
            TDM1 &dm1;
            // Runs on every way out of the try block, the breaks and exceptions included; an
            // exception from a destructor during unwinding would end the program, hence the
            // swallowing catch.
            ~EndBulk()
            {
                try {
                    dm1.EndBulkPosting();
                } catch (...) {
                    // The sets re-read on their next refresh.
                }
            }
        } endBulk{m_dm1};
        // A refused group commit took back agreements already counted: they leave the count and
        // are named, and the import stops (what refused one commit refuses the next as well).
        const auto groupLost = [&](const db::GroupNotStored &error) {
            // E.g. 57 counted and a refused group of 7 leaves 50. current is cleared because it
            // may name one of the lost agreements.
            summary.imported -= int(error.records().size());
            summary.lost = error.records();
            summary.lostBecause = error.message();
            current = QVariant();
        };
        db::GroupedCommits commits(m_dm2.connection());
        DataSet &old = *m_dm3.TbAgreements;
        for (old.first(); !old.eof(); old.next()) {
            const QString number = old[s("Score_num")].asString();
            // The whole table counts, not only what the register's filter shows: an agreement
            // hidden by "за станом" is there all the same.
            if (const QVariant present = m_dm1.FindAgreementByScoreNum(number); present.isValid()) {
                ++summary.present;
                // An agreement already present becomes current, so the register ends on the last
                // one seen.
                current = present;
            } else {
                bool counted = false;
                try {
                    // Each agreement is bracketed as one record of the group; commitRecord names
                    // it for a possible lost list.
                    commits.beginRecord();
                    ImportAgreement();
                    // Counted before its group may commit, so that a refused commit takes it out.
                    ++summary.imported;
                    counted = true;
                    current = inv[s("ID_Agreement")].value();
                    commits.commitRecord(s("рахунок № %1").arg(number));
                } catch (const db::GroupNotStored &lost) {
                    groupLost(lost);
                    break;
                } catch (...) {
                    // The message is taken while the exception is still current, before the
                    // clean-up. A failing rollback is ignored so the next agreement still runs,
                    // and counted undoes the count only when the failure came after it.
                    const QString why = errorText();
                    CancelPending();
                    try {
                        commits.rollbackRecord();
                    } catch (...) {
                    }
                    if (counted)
                        --summary.imported;
                    summary.skipped << s("рахунок № %1: %2").arg(number, why);
                }
            }
            try {
                // May commit the group gathered so far; a refusal stops the loop like one inside
                // the record.
                commits.commitIfDue();
            } catch (const db::GroupNotStored &lost) {
                groupLost(lost);
                break;
            }
            if (progress) {
                progress->PBar->addProgress();
                if (progress->stopRequested()) {
                    // stopped is set only when rows remain after the current one; old.last() makes
                    // the loop's next() reach eof, so the loop ends.
                    summary.stopped = !old.eof() && old.recNo() < old.recordCount() - 1;
                    old.last();
                }
            }
        }
        // After a loss the loop broke, and nothing more is committed.
        if (summary.lost.isEmpty()) {
            try {
                commits.commitGroup();
            } catch (const db::GroupNotStored &lost) {
                groupLost(lost);
            }
        }
        // With nothing current, the invoice set's current row is used, unless records were lost.
        if (!current.isValid() && !inv.isEmpty() && summary.lost.isEmpty())
            current = inv[s("ID_Agreement")].value();
    } catch (...) {
        m_dm3.CloseLegacy();
        if (progress)
            progress->close();
        reopenCopies();
        throw;
    }
    m_dm3.CloseLegacy();
    reopenCopies();
    if (progress)
        progress->close();
    // Reopening shows the imported invoices; the register then returns to the last current
    // agreement.
    inv.close();
    inv.open();
    if (current.isValid())
        inv.locate(s("ID_Agreement"), current);
    return summary;
}

void TImportTavo1::TAVO11Click(QWidget *parent)
{
    const QString file = ui::getOpenFileName(parent, QStringLiteral("Імпорт даних з програми TAVO 1"), s("База данных программы TAVO 1 (Agreements.DB)|Agreements.DB"),
                                             s("Agreements.DB"), s("."));
    // A cancelled dialog, a path that is not a file or a missing data module returns without a
    // message.
    if (file.isEmpty() || !QFileInfo(file).isFile() || !DM1())
        return;
    try {
        TImportTavo1 import(*DM1(), *DM3());
        // Run receives the folder, and OpenLegacy reads the old tables from it.
        const Summary summary = import.Run(QFileInfo(file).absolutePath(), Greed());
        // The information icon is used only when nothing was skipped or lost; otherwise a warning.
        ui::messageBox(summary.text(), summary.skipped.isEmpty() && summary.lost.isEmpty() ? ui::Icon::Information : ui::Icon::Warning,
                       ui::Buttons::Ok, QString(), parent);
    } catch (...) {
        ui::showCurrentException(parent);
    }
}
