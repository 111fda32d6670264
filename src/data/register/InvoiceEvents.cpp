// TDM1's events of the invoice itself, its tax invoices and its details (parcels, owners,
// services, visits, documents): defaults of new rows, time stamps, cascades on delete, and the
// invoice's totals following its parcels.
#include "data/register/RegisterModule.h"

#include <utility>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterEventsShared.h"
#include "db/dialect/SqlDialect.h"

using ds::DataSet;
using ds::Field;
using ds::State;
using namespace tdm1events;

namespace {

const QString kLastTaxBlankSql =
    QStringLiteral("Select * From AgrTax Where ID_AgrTax = (Select Max(ID_AgrTax) From AgrTax)");

// Whether an edit changes the colour mark and nothing else: the mark is the register's, not an
// edit of the invoice, so its time of last post stays (and the mark is all that a user without
// the invoices' rule may write to an invoice).
bool onlyColourMarked(DataSet &set)
{
    if (set.state() != State::Edit)
        return false;
    bool colour = false;
    for (int i = 0; i < set.fieldCount(); ++i) {
        const Field &f = set.field(i);
        if (f.kind() != ds::FieldKind::Data || f.oldValue() == f.value())
            continue;
        if (f.name().compare(QLatin1String("Color"), Qt::CaseInsensitive) != 0)
            return false;
        colour = true;
    }
    return colour;
}

// What a new invoice takes from the last one.
const char *const kInheritedFromLast[] = {"Reg_Firm", "Reg_BankScore", "Reg_People", "Reg_Writeing", "Cust_TypeUser",
                                          "Termin"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Agreements (the invoice register)

void TDM1::QbAgreementNewRecord(DataSet &set)
{
    // Only these columns of the last invoice are wanted: one query, not a data set opened (and
    // its fields built) for every new invoice of an import.
    static const QString lastInvoice = [] {
        QStringList columns;
        for (const char *name : kInheritedFromLast)
            columns << QLatin1String(name);
        return QStringLiteral("Select %1 From Agreement Where ID_Agreement = (Select Max(ID_Agreement) From Agreement)")
            .arg(columns.join(QStringLiteral(", ")));
    }();
    const LastInvoice *kept = ProvablyLastInvoice();
    const QVariantList last = kept ? kept->inherited : m_dm2.connection().firstRowValues(lastInvoice);
    const bool hasLast = !last.isEmpty();
    stampCreated(set);
    fld(set, "Score_Date").setValue(today());
    fld(set, "Agreement_Date").setValue(today());
    fld(set, "Area_Show").setValue(0);
    fld(set, "fAutoCalc").setValue(true);
    // "1" only for the very first invoice of the catalog, whatever the register's filter shows.
    m_firstNumberPreset.clear();
    if (hasLast) {
        for (int i = 0; i < int(std::size(kInheritedFromLast)); ++i) {
            const QVariant value = last.value(i);
            if (!value.isNull())
                fld(set, kInheritedFromLast[i]).setValue(value);
        }
    } else {
        // The first invoice is numbered as every later one will be.
        const NumberingSettings settings = m_bulkNumbering ? *m_bulkNumbering : NumberingSettings::Current();
        const QString first = settings.FormatScore
                                  ? NextDocumentNumber(QString(), fld(set, "Score_Date").displayText(), 0, settings)
                                  : QStringLiteral("1");
        fld(set, "Score_Num").setValue(first);
        fld(set, "Agreement_Num").setValue(first);
        // Only shown: the save gives it under the numbering lock (see NumberNewInvoice).
        m_firstNumberPreset = first;
        fld(set, "Cust_TypeUser").setValue(3);
    }
}

const TDM1::LastInvoice *TDM1::ProvablyLastInvoice() const
{
    if (!m_lastInvoice)
        return nullptr;
    // The invoice kept is the one the statement would find only while nothing else can be
    // later: its insert still held (no commit or rollback since, so the numbering lock that
    // keeps other workstations from storing an invoice is held too) and nothing written to the
    // invoices after it.
    db::Connection &connection = m_dm2.connection();
    const quint64 keptInsert =
        connection.insertedAt(QStringLiteral("Agreement"), QStringLiteral("ID_Agreement"), m_lastInvoice->agreement);
    if (keptInsert == 0 || connection.lastWriteTo(QStringLiteral("Agreement")) != keptInsert)
        return nullptr;
    return &*m_lastInvoice;
}

void TDM1::QbAgreementBeforeEdit(DataSet &set)
{
    TakeSnapshot(set, AgreementSnapshot);
}

void TDM1::QbAgreementBeforePost(DataSet &set)
{
    if (!onlyColourMarked(set))
        stampEdited(set);
    AgreementPostState = set.state();
    // An edit never renumbers and never changes the bar code.
    if (set.state() == State::Insert)
        NumberAgreement(set);
    // A running number typed over moves the greatest one that new invoices count on from: under
    // the numbering lock it waits for a transaction that numbers on from the greatest one it
    // already knows (an import's group), rather than changing it underneath.
    else if (set.state() == State::Edit && fld(set, "Number").value() != fld(set, "Number").oldValue())
        m_dm2.connection().lockForNumbering(QStringLiteral("Agreement"));
    // Last, after whatever gave the number; only a number given or changed is folded again: a
    // fold another tool wrote is left as it is, and a colour or printed mark writes nothing more
    // than the mark (a clerk may not write the number's fold).
    Field *fold = set.findField(QStringLiteral("Score_Fold"));
    if (fold && (set.state() == State::Insert || fld(set, "Score_Num").value() != fld(set, "Score_Num").oldValue())) {
        const QVariant number = fld(set, "Score_Num").value();
        const QVariant folded =
            number.isNull() ? QVariant() : QVariant(m_dm2.connection().dialect().foldCase(number.toString()));
        if (fold->value() != folded)
            fold->setValue(folded);
    }
}

void TDM1::QbAgreementAfterPost(DataSet &set)
{
    m_newInvoiceTotals.reset();
    m_lastInvoice.reset();
    const qint64 posted = fld(set, "ID_Agreement").value().toLongLong();
    // A key below one the numbering saw (given by hand, or a sequence set back) is not the last.
    if (AgreementPostState == State::Insert && posted > m_numberedAfter) {
        LastInvoice kept{posted, {}, {}};
        for (const char *name : kInheritedFromLast)
            kept.inherited.append(fld(set, name).value());
        kept.numbers.Id = posted;
        kept.numbers.Score_Num = fld(set, "Score_Num").asString();
        // A bar code the numbering gave is above every code of its range; one put in its place
        // afterwards may not be, and leaves the range to the statement.
        if (fld(set, "Barcode").asString() == m_numberedBarcode)
            kept.numbers.Barcode = m_numberedBarcode;
        const Field &number = fld(set, "Number");
        if (!number.isNull() && number.asInteger() >= m_numberedGreatest)
            kept.numbers.Number = number.asInteger();
        m_lastInvoice = std::move(kept);
    }
    // A row another workstation cannot see before the commit: no parcel of it is stored but the
    // ones this posting adds (the key was never given before, nor are parcels kept without
    // their invoice).
    if (m_bulkPosting > 0 && AgreementPostState == State::Insert)
        m_newInvoiceTotals = NewInvoiceTotals{fld(set, "ID_Agreement").value().toLongLong(), fld(set, "Area").value(),
                                              fld(set, "Perimeter").value(), fld(set, "CountObjects").value()};
    WriteEventFor(set, kAgreement, AgreementPostState == State::Insert ? 1 : 2, AgreementSnapshot);
}

void TDM1::QbAgreementBeforeDelete(DataSet &set)
{
    m_newInvoiceTotals.reset();
    // Logged first, so that the summary still describes the agreement.
    WriteEventFor(set, kAgreement, 3, AgreementSnapshot);
    const QVariant id = fld(set, "ID_Agreement").value();
    const QString column = QStringLiteral("ID_Agreement");
    m_deletingAgreement = id;
    try {
        DeleteDetailRows(TbAgrObject, set, QStringLiteral("AgrObject"), column, id);
    } catch (...) {
        m_deletingAgreement = QVariant();
        throw;
    }
    m_deletingAgreement = QVariant();
    DeleteDetailRows(TbAgrUser, set, QStringLiteral("AgrUser"), column, id);
    DeleteDetailRows(TbAgrService, set, QStringLiteral("AgrService"), column, id);
    DeleteDetailRows(TbAgrVisit, set, QStringLiteral("AgrVisit"), column, id);
    DeleteDetailRows(TbAgrDoc, set, QStringLiteral("AgrDoc"), column, id);
    DeleteEstimate(id);
    // Links to an agreement that is gone would pay nothing and confuse the payment orders.
    m_dm2.connection().exec(QStringLiteral("Delete From AgrPayLnk Where ID_Agreement = :agreement"),
                            {{QStringLiteral("agreement"), id}});
    RequeryShowing(TbPaymentLnk, column, id);
    RequeryShowing(TtPaymentLnk, column, id);
}

// ---------------------------------------------------------------------------------------------
// Tax invoices and their links

void TDM1::QbTaxBlankNewRecord(DataSet &set)
{
    const bool hasLast = ReadIntoQbAdo(kLastTaxBlankSql);
    CloseAtEnd closer{QbAdo};
    stampCreated(set);
    fld(set, "DatePrint").setValue(today());
    fld(set, "Original").setValue(false);
    if (hasLast) {
        fld(set, "Reg_Firm").setValue(fld(*QbAdo, "Reg_Firm").asInteger());
        fld(set, "Reg_People").setValue(fld(*QbAdo, "Reg_People").asInteger());
    } else {
        fld(set, "Number").setValue(QStringLiteral("1"));
        if (hasRow(QbAgreement)) {
            fld(set, "Reg_Firm").setValue(fld(*QbAgreement, "Reg_Firm").value());
            fld(set, "Reg_People").setValue(fld(*QbAgreement, "Reg_People").value());
        }
    }
}

void TDM1::QbTaxBlankBeforeEdit(DataSet &set)
{
    TakeSnapshot(set, TaxBlankSnapshot);
}

void TDM1::QbTaxBlankBeforePost(DataSet &set)
{
    stampEdited(set);
    TaxBlankPostState = set.state();
    if (set.state() != State::Insert || !isBlank(fld(set, "Number").asString()))
        return;
    m_dm2.connection().lockForNumbering(QStringLiteral("AgrTax"));
    const bool hasLast = ReadIntoQbAdo(kLastTaxBlankSql);
    CloseAtEnd closer{QbAdo};
    fld(set, "Number").setValue(IncNumberString(hasLast ? fld(*QbAdo, "Number").asString() : QString()));
}

void TDM1::QbTaxBlankAfterPost(DataSet &set)
{
    WriteEventFor(set, kTaxBlank, TaxBlankPostState == State::Insert ? 1 : 2, TaxBlankSnapshot);
}

void TDM1::QbTaxBlankBeforeDelete(DataSet &set)
{
    WriteEventFor(set, kTaxBlank, 3, TaxBlankSnapshot);
    DeleteDetailRows(TbTaxBlankLnk, set, QStringLiteral("AgrTaxLnk"), QStringLiteral("ID_AgrTax"),
                     fld(set, "ID_AgrTax").value());
}

void TDM1::TbTaxBlankLnkNewRecord(DataSet &set)
{
    stampCreated(set);
    if (hasRow(QbTaxBlank))
        fld(set, "DateExecution").setValue(fld(*QbTaxBlank, "DatePrint").value());
}

void TDM1::TbTaxBlankLnkBeforePost(DataSet &set)
{
    stampEdited(set);
}

// ---------------------------------------------------------------------------------------------
// Details of an agreement

void TDM1::TbAgrObjectNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbAgrObjectBeforePost(DataSet &set)
{
    stampEdited(set);
    m_parcelAgreement = set.state() == State::Edit ? fld(set, "ID_Agreement").oldValue() : QVariant();
    m_parcelInserted = set.state() == State::Insert;
}

// The agreement's totals are stored with every change of its parcels, whichever window or import
// made it, so that nothing printed from the agreement waits for its estimate to be opened.
void TDM1::TbAgrObjectAfterPost(DataSet &set)
{
    const QVariant previous = std::exchange(m_parcelAgreement, QVariant());
    const QVariant agreement = fld(set, "ID_Agreement").value();
    const std::optional<NewInvoiceTotals> fresh = std::exchange(m_newInvoiceTotals, std::nullopt);
    // The statement's own rules: a parcel counts at least once, an area or perimeter not given
    // counts nothing, and a total not stored is written.
    const auto given = [](const Field &field) { return field.isNull() ? 0.0 : field.asFloat(); };
    const int objects = fld(set, "ObjectCount").isNull() ? 1 : std::max(fld(set, "ObjectCount").asInteger(), 1);
    const bool storedAlready = std::exchange(m_parcelInserted, false) && fresh && !agreement.isNull()
        && fresh->agreement == agreement.toLongLong() && !fresh->area.isNull() && !fresh->perimeter.isNull()
        && !fresh->objects.isNull() && fresh->area.toDouble() == given(fld(set, "Area"))
        && fresh->perimeter.toDouble() == given(fld(set, "Perimeter")) && fresh->objects.toInt() == objects;
    // A parcel moved to another agreement changes the totals of both.
    const bool moved = !previous.isNull() && previous.toLongLong() != agreement.toLongLong();
    if (moved)
        LockAgreements({agreement.toLongLong(), previous.toLongLong()});
    FollowParcelTotals(agreement, storedAlready);
    if (moved)
        FollowParcelTotals(previous);
    RefreshAfterPost(set);
}

void TDM1::TbAgrObjectBeforeDelete(DataSet &set)
{
    m_parcelAgreement = fld(set, "ID_Agreement").value();
}

void TDM1::TbAgrObjectAfterDelete(DataSet &)
{
    FollowParcelTotals(std::exchange(m_parcelAgreement, QVariant()));
}

void TDM1::LockAgreements(const QList<qint64> &agreements)
{
    QList<qint64> keys;
    for (const qint64 key : agreements)
        if (key > 0 && !keys.contains(key))
            keys << key;
    // One alone needs no order: the change that follows locks it anyway.
    if (keys.size() > 1)
        m_dm2.connection().lockRows(QStringLiteral("Agreement"), QStringLiteral("ID_Agreement"), keys);
}

void TDM1::FollowParcelTotals(const QVariant &agreementId, bool storedAlready)
{
    if (agreementId.isNull() || agreementId.toLongLong() <= 0)
        return;
    if (!m_deletingAgreement.isNull() && m_deletingAgreement.toLongLong() == agreementId.toLongLong())
        return;
    db::Connection &connection = m_dm2.connection();
    const QVariantMap key{{QStringLiteral("agreement"), agreementId}};
    // One statement per parcel post: an import stores thousands of them. Each parcel counts at
    // least once and an agreement without parcels counts one, as the estimate counts them; a row
    // that already holds the totals is not written again. The parcels are summed once the
    // agreement's row is locked: two workstations adding parcels to one agreement at once each
    // count the other's.
    static const QString totals = QStringLiteral(
        "Select Coalesce(Sum(Area), 0) As Area, Coalesce(Sum(Perimeter), 0) As Perimeter, "
        "Coalesce(Sum(Case When ObjectCount >= 1 Then ObjectCount Else 1 End), 1) As Objects "
        "From AgrObject Where ID_Agreement = :key");
    static const QString follow =
        QStringLiteral("Update Agreement Set (Area, Perimeter, CountObjects) = (%1) "
                       "Where ID_Agreement = :key And Not Exists (Select 1 From (%1) T "
                       "Where T.Area = Agreement.Area And T.Perimeter = Agreement.Perimeter "
                       "And T.Objects = Agreement.CountObjects)")
            .arg(totals);
    if (!storedAlready
        && !connection.writeLockedRow(QStringLiteral("Agreement"), QStringLiteral("ID_Agreement"),
                                      agreementId.toLongLong(), follow))
        return;
    if (!hasRow(QbAgreement) || QbAgreement->state() == State::Insert
        || fld(*QbAgreement, "ID_Agreement").value().toLongLong() != agreementId.toLongLong())
        return;
    // An import's register row that nobody edits is read again once the import ends.
    if (m_bulkPosting > 0 && !QbAgreement->isEditing()) {
        RefreshAfterPost(*QbAgreement);
        return;
    }
    const QVariantList stored = connection.firstRowValues(
        QStringLiteral("Select Area, Perimeter, CountObjects From Agreement Where ID_Agreement = :agreement"), key);
    if (stored.isEmpty())
        return;
    QbAgreement->adoptStoredValues({{QStringLiteral("Area"), stored.value(0)},
                                    {QStringLiteral("Perimeter"), stored.value(1)},
                                    {QStringLiteral("CountObjects"), stored.value(2)}});
    connection.enlist(QbAgreement);
}

void TDM1::TbAgrUserNewRecord(DataSet &set)
{
    stampCreated(set);
    fld(set, "DateFirst").setValue(today());
    if (!hasRow(QbAgreement))
        return;
    DataSet &agreement = *QbAgreement;
    fld(set, "NameUser").setValue(fld(agreement, "Cust_Name").value());
    const int kind = fld(agreement, "Cust_TypeUser").asInteger();
    fld(set, "ID_TypeOwner").setValue(kind > 2 ? 4 : 1);
    const QVariant person = fld(agreement, "Cust_People").value();
    const QVariant firm = fld(agreement, "Cust_Firm").value();
    if (kind < 3 && !person.isNull() && QbPeople->isActive()
        && QbPeople->locate(QStringLiteral("ID_People"), person, ds::CaseInsensitive)) {
        fld(set, "NameUser").setValue(fld(*QbPeople, "Family").value());
        fld(set, "ID_People").setValue(person);
    }
    if (kind > 2 && !firm.isNull() && QbFirm->isActive()
        && QbFirm->locate(QStringLiteral("ID_Firm"), firm, ds::CaseInsensitive)) {
        fld(set, "NameUser").setValue(fld(*QbFirm, "Name_Who").value());
        fld(set, "ID_Firm").setValue(firm);
    }
}

void TDM1::TbAgrUserBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::TbAgrUserAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::TbAgrServiceBeforeInsert(DataSet &set)
{
    if (set.isEmpty())
        ServicePerson = hasRow(QbAgreement) ? fld(*QbAgreement, "Reg_People").value() : QVariant();
    else
        ServicePerson = fld(set, "ID_People").value();
}

void TDM1::TbAgrServiceNewRecord(DataSet &set)
{
    stampCreated(set);
    fld(set, "ID_People").setValue(ServicePerson);
    const bool hasParcel = TbAgrObject->isActive() && !TbAgrObject->isEmpty();
    fld(set, "ID_AgrObject").setValue(hasParcel ? fld(*TbAgrObject, "ID_AgrObject").value() : QVariant(0));
}

void TDM1::TbAgrServiceBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::TbAgrServiceAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::TbAgrVisitNewRecord(DataSet &set)
{
    stampCreated(set);
    fld(set, "DateInput").setValue(today());
    if (!hasRow(QbAgreement))
        return;
    DataSet &agreement = *QbAgreement;
    fld(set, "Reg_People").setValue(fld(agreement, "Reg_People").value());
    if (fld(agreement, "Cust_TypeUser").asInteger() > 2) {
        // The first staff member of the customer firm (by date of entry).
        const QVariant firm = fld(agreement, "Cust_Firm").value();
        if (!firm.isNull() && QbFirm->isActive() && QbFirm->locate(QStringLiteral("ID_Firm"), firm, ds::CaseInsensitive)
            && TbWorking->isActive() && !TbWorking->isEmpty())
            fld(set, "Cust_People").setValue(fld(*TbWorking, "ID_People").value());
    } else {
        fld(set, "Cust_People").setValue(fld(agreement, "Cust_People").value());
    }
}

void TDM1::TbAgrVisitBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::TbAgrVisitAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::TbAgrDocNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbAgrDocBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::TbAgrDocAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}
