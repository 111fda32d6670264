// TDM1's record events: attaching them to the data sets, the change log, bulk posting, cascades
// of detail rows, and the events of persons, firms and the templates. The invoices' own events
// are in InvoiceEvents.cpp, the payment effect in PaymentEvents.cpp, numbering in
// InvoiceNumbering.cpp.
#include "data/register/RegisterModule.h"

#include <algorithm>
#include <utility>

#include "data/references/ReferenceModule.h"
#include "data/references/RowReferences.h"
#include "data/catalog/CatalogModule.h"
#include "data/register/RegisterEventsShared.h"

using ds::DataSet;
using ds::Field;
using ds::State;
using namespace tdm1events;

namespace {

QString keyFieldOf(const QString &kind)
{
    if (kind == kAgreement)
        return QStringLiteral("ID_Agreement");
    if (kind == kPayment)
        return QStringLiteral("ID_AgrPay");
    return QStringLiteral("ID_AgrTax");
}

// The record's summary in the change log.
QString summaryOf(DataSet &record, const QString &kind)
{
    const QString separator = QStringLiteral(" | ");
    if (kind == kAgreement)
        return fld(record, "Score_Num").asString() + separator + fld(record, "Score_Date").displayText() + separator
            + fld(record, "Cust_Name").displayText();
    if (kind == kPayment)
        return fld(record, "Number").asString() + separator + fld(record, "PaymentDate").displayText();
    return fld(record, "Number").asString() + separator + fld(record, "Cust_Name").asString();
}

// A change of the time stamp (and, for agreements, of the printed mark) alone is no change.
bool recordChanged(DataSet &record, const QString &kind, const QStringList &snapshot)
{
    if (snapshot.size() != record.fieldCount())
        return true;
    for (int i = 0; i < record.fieldCount(); ++i) {
        const Field &f = record.field(i);
        if (f.name().compare(QLatin1String("Edited"), Qt::CaseInsensitive) == 0)
            continue;
        if (kind == kAgreement && f.name().compare(QLatin1String("Flag"), Qt::CaseInsensitive) == 0)
            continue;
        if (f.asString() != snapshot.at(i))
            return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Attaching the events

void TDM1::AttachEvents()
{
    auto bind = [this](void (TDM1::*handler)(DataSet &)) {
        return [this, handler](DataSet &set) { (this->*handler)(set); };
    };

    QbAgreement->onNewRecord = bind(&TDM1::QbAgreementNewRecord);
    QbAgreement->beforeEdit = bind(&TDM1::QbAgreementBeforeEdit);
    QbAgreement->beforePost = bind(&TDM1::QbAgreementBeforePost);
    QbAgreement->afterPost = bind(&TDM1::QbAgreementAfterPost);
    QbAgreement->beforeDelete = bind(&TDM1::QbAgreementBeforeDelete);

    QbPayment->onNewRecord = bind(&TDM1::QbPaymentNewRecord);
    QbPayment->beforeEdit = bind(&TDM1::QbPaymentBeforeEdit);
    QbPayment->beforePost = bind(&TDM1::QbPaymentBeforePost);
    QbPayment->afterPost = bind(&TDM1::QbPaymentAfterPost);
    QbPayment->beforeDelete = bind(&TDM1::QbPaymentBeforeDelete);

    TbPaymentLnk->onNewRecord = bind(&TDM1::TbPaymentLnkNewRecord);
    TbPaymentLnk->beforePost = bind(&TDM1::TbPaymentLnkBeforePost);
    TbPaymentLnk->afterPost = bind(&TDM1::TbPaymentLnkAfterPost);
    TbPaymentLnk->afterRefresh = bind(&TDM1::TbPaymentLnkAfterPost);
    TbPaymentLnk->beforeDelete = bind(&TDM1::TbPaymentLnkBeforeDelete);

    QbTaxBlank->onNewRecord = bind(&TDM1::QbTaxBlankNewRecord);
    QbTaxBlank->beforeEdit = bind(&TDM1::QbTaxBlankBeforeEdit);
    QbTaxBlank->beforePost = bind(&TDM1::QbTaxBlankBeforePost);
    QbTaxBlank->afterPost = bind(&TDM1::QbTaxBlankAfterPost);
    QbTaxBlank->beforeDelete = bind(&TDM1::QbTaxBlankBeforeDelete);

    TbTaxBlankLnk->onNewRecord = bind(&TDM1::TbTaxBlankLnkNewRecord);
    TbTaxBlankLnk->beforePost = bind(&TDM1::TbTaxBlankLnkBeforePost);

    TbAgrObject->onNewRecord = bind(&TDM1::TbAgrObjectNewRecord);
    TbAgrObject->beforePost = bind(&TDM1::TbAgrObjectBeforePost);
    TbAgrObject->afterPost = bind(&TDM1::TbAgrObjectAfterPost);
    TbAgrObject->beforeDelete = bind(&TDM1::TbAgrObjectBeforeDelete);
    TbAgrObject->afterDelete = bind(&TDM1::TbAgrObjectAfterDelete);

    TbAgrUser->onNewRecord = bind(&TDM1::TbAgrUserNewRecord);
    TbAgrUser->beforePost = bind(&TDM1::TbAgrUserBeforePost);
    TbAgrUser->afterPost = bind(&TDM1::TbAgrUserAfterPost);

    TbAgrService->beforeInsert = bind(&TDM1::TbAgrServiceBeforeInsert);
    TbAgrService->onNewRecord = bind(&TDM1::TbAgrServiceNewRecord);
    TbAgrService->beforePost = bind(&TDM1::TbAgrServiceBeforePost);
    TbAgrService->afterPost = bind(&TDM1::TbAgrServiceAfterPost);

    TbAgrVisit->onNewRecord = bind(&TDM1::TbAgrVisitNewRecord);
    TbAgrVisit->beforePost = bind(&TDM1::TbAgrVisitBeforePost);
    TbAgrVisit->afterPost = bind(&TDM1::TbAgrVisitAfterPost);

    TbAgrDoc->onNewRecord = bind(&TDM1::TbAgrDocNewRecord);
    TbAgrDoc->beforePost = bind(&TDM1::TbAgrDocBeforePost);
    TbAgrDoc->afterPost = bind(&TDM1::TbAgrDocAfterPost);

    QbPeople->beforeInsert = bind(&TDM1::QbPeopleBeforeInsert);
    QbPeople->onNewRecord = bind(&TDM1::QbPeopleNewRecord);
    QbPeople->afterPost = bind(&TDM1::QbPeopleAfterPost);

    QbFirm->beforeInsert = bind(&TDM1::QbFirmBeforeInsert);
    QbFirm->onNewRecord = bind(&TDM1::QbFirmNewRecord);
    QbFirm->afterPost = bind(&TDM1::QbFirmAfterPost);
    QbFirm->beforeDelete = bind(&TDM1::QbFirmBeforeDelete);

    TbWorking->onNewRecord = bind(&TDM1::TbWorkingNewRecord);
    TbWorking->afterPost = bind(&TDM1::TbWorkingAfterPost);
    TbBankScore->afterPost = bind(&TDM1::TbBankScoreAfterPost);

    QbListDoc->onNewRecord = bind(&TDM1::QbListDocNewRecord);
    QbListDoc->beforePost = bind(&TDM1::QbListDocBeforePost);
    QbListWork->onNewRecord = bind(&TDM1::QbListWorkNewRecord);
    QbListWork->beforePost = bind(&TDM1::QbListWorkBeforePost);
    QbListDoc->beforeDelete = bind(&TDM1::QbListDocBeforeDelete);
    QbListWork->beforeDelete = bind(&TDM1::QbListWorkBeforeDelete);
    TbListDocLnk->onNewRecord = bind(&TDM1::TbListDocLnkNewRecord);
    TbListDocLnk->beforePost = bind(&TDM1::TbListDocLnkBeforePost);
    TbListWorkLnk->onNewRecord = bind(&TDM1::TbListWorkLnkNewRecord);
    TbListWorkLnk->beforePost = bind(&TDM1::TbListWorkLnkBeforePost);

    // The payment effect writes the agreement through a data set of its own, with the stamp and
    // the change-log row of an agreement post.
    m_payAgreement = std::make_unique<DataSet>(QStringLiteral("PayAgreement"));
    m_payAgreement->setConnection(&m_dm2.connection());
    m_payAgreement->setSql(QStringLiteral("Select * From Agreement Where ID_Agreement = :id"));
    m_payAgreement->setUpdateTable(QStringLiteral("Agreement"), {QStringLiteral("ID_Agreement")});
    for (int i = 0; i < QbAgreement->fieldCount(); ++i) {
        const Field &f = QbAgreement->field(i);
        if (f.kind() == ds::FieldKind::Data)
            m_payAgreement->addField(f.def());
    }
    m_payAgreement->beforeEdit = [this](DataSet &set) { TakeSnapshot(set, m_payAgreementSnapshot); };
    m_payAgreement->beforePost = stampEdited;
    m_payAgreement->afterPost = [this](DataSet &set) { WriteEventFor(set, kAgreement, 2, m_payAgreementSnapshot); };

    GuardReferencedRows(m_dm2.connection(), m_dataSets);
}

// ---------------------------------------------------------------------------------------------
// Scratch reads, the change log, bulk posting and cascades

bool TDM1::ReadIntoQbAdo(const QString &sql)
{
    QbAdo->close();
    QbAdo->setSql(sql);
    QbAdo->clearParams();
    QbAdo->open();
    return !QbAdo->isEmpty();
}

void TDM1::TakeSnapshot(DataSet &set, QStringList &snapshot)
{
    snapshot.clear();
    for (int i = 0; i < set.fieldCount(); ++i)
        snapshot << set.field(i).asString();
}

void TDM1::WriteEvent(const QString &kind, int type)
{
    if (kind == kAgreement)
        WriteEventFor(*QbAgreement, kind, type, AgreementSnapshot);
    else if (kind == kPayment)
        WriteEventFor(*QbPayment, kind, type, PaymentSnapshot);
    else if (kind == kTaxBlank)
        WriteEventFor(*QbTaxBlank, kind, type, TaxBlankSnapshot);
    else
        throw ds::DataSetError(QStringLiteral("Невідомий вид запису журналу змін: %1").arg(kind));
}

void TDM1::WriteEventFor(DataSet &record, const QString &kind, int type, const QStringList &snapshot)
{
    if (type == 2 && !recordChanged(record, kind, snapshot))
        return;
    AppendEventRow(kind, record.fieldByName(keyFieldOf(kind)).value(), type, summaryOf(record, kind));
}

void TDM1::AppendEventRow(const QString &kind, const QVariant &key, int type, const QString &note)
{
    if (!m_dm2.TbEventEdit)
        throw ds::DataSetError(QStringLiteral("Журнал змін недоступний"));
    DataSet &log = *m_dm2.TbEventEdit;
    try {
        log.append();
        // The run's own log-in row, wherever the log-in list stands.
        fld(log, "ID_EventUser").setValue(m_dm2.SessionId > 0 ? QVariant(m_dm2.SessionId) : QVariant());
        fld(log, "ID_TypeEvent").setValue(type);
        fld(log, "DateEdit").setValue(now());
        fld(log, "TableName").setValue(kind);
        fld(log, "ID_Code").setValue(key);
        // The field cuts the summary to the column's size.
        fld(log, "Note").setValue(note);
        log.post();
    } catch (...) {
        if (log.state() == State::Insert)
            log.cancel();
        throw;
    }
}

void TDM1::RequeryShowing(DataSet *set, const QString &field, const QVariant &value)
{
    if (!set || !set->isActive() || set->isEditing())
        return;
    if (!set->lookup(field, value, field).isValid())
        return;
    set->requery();
    m_dm2.connection().enlist(set);
}

void TDM1::RefreshAfterPost(DataSet &set)
{
    if (m_bulkPosting == 0) {
        set.refresh();
        return;
    }
    if (std::find(m_refreshAfterBulk.begin(), m_refreshAfterBulk.end(), &set) == m_refreshAfterBulk.end())
        m_refreshAfterBulk.push_back(&set);
}

void TDM1::BeginBulkPosting()
{
    // The numbering options cannot change while an import holds the screen; reading them for
    // every invoice (the registry file each time) cost more than storing the invoice.
    if (m_bulkPosting++ > 0)
        return;
    m_bulkNumbering = NumberingSettings::Current();
    // A grid told of every row posted draws it, and the register keeps its order on each: that
    // cost more than storing the row. The windows are told once, when the posting ends.
    for (const std::unique_ptr<DataSet> &set : m_dataSets) {
        set->disableControls();
        m_quietAfterBulk << set.get();
    }
}

void TDM1::EndBulkPosting()
{
    if (m_bulkPosting == 0 || --m_bulkPosting > 0)
        return;
    m_bulkNumbering.reset();
    m_newInvoiceTotals.reset();
    std::vector<DataSet *> sets = std::exchange(m_refreshAfterBulk, {});
    // Look-up copies first: the calculated fields of the others read them.
    std::stable_partition(sets.begin(), sets.end(), [this](DataSet *set) { return set == QsPeople || set == QsFirm; });
    const QList<QPointer<DataSet>> quiet = std::exchange(m_quietAfterBulk, {});
    // Told at last even when a re-read fails: the windows then show what the sets hold.
    struct TellWindows {
        const QList<QPointer<DataSet>> &sets;
        ~TellWindows()
        {
            for (const QPointer<DataSet> &set : sets)
                if (set)
                    set->enableControls();
        }
    } tell{quiet};
    for (DataSet *set : sets) {
        // One that is being edited keeps the user's typing; it re-reads on its own post.
        if (set->isActive() && !set->isEditing())
            set->refresh();
    }
}

void TDM1::DeleteDetailRows(DataSet *detail, DataSet &master, const QString &table, const QString &column,
                            const QVariant &key)
{
    if (detail && detail->isActive() && detail->master() == &master) {
        // A pending change of a row about to go is dropped, not stored first.
        detail->cancel();
        while (!detail->isEmpty()) {
            detail->first();
            detail->remove();
        }
        return;
    }
    m_dm2.connection().exec(
        QStringLiteral("Delete From %1 Where %2 = :key").arg(table, column), {{QStringLiteral("key"), key}});
}

void TDM1::DeleteEstimate(const QVariant &agreementId)
{
    // The estimate module deletes sections with their parameters and values when it follows this
    // register; otherwise the rows go by statement.
    TDM4 *dm4 = DM4();
    if (dm4 && dm4->TbCostLnk && dm4->TbCostLnk->isActive() && dm4->TbCostLnk->master() == QbAgreement) {
        DeleteDetailRows(dm4->TbCostLnk, *QbAgreement, QStringLiteral("CostLnk"), QStringLiteral("ID_Agreement"),
                         agreementId);
        return;
    }
    db::Connection &connection = m_dm2.connection();
    // A catalog without estimate tables has no estimate rows.
    if (!connection.tableExists(QStringLiteral("CostLnk")))
        return;
    const QVariantMap key{{QStringLiteral("agreement"), agreementId}};
    for (const char *table : {"CostParam", "CostValue"}) {
        if (connection.tableExists(QLatin1String(table)))
            connection.exec(QStringLiteral("Delete From %1 Where ID_CostLnk In "
                                           "(Select ID_CostLnk From CostLnk Where ID_Agreement = :agreement)")
                                .arg(QLatin1String(table)),
                            key);
    }
    connection.exec(QStringLiteral("Delete From CostLnk Where ID_Agreement = :agreement"), key);
}
// ---------------------------------------------------------------------------------------------
// Persons, firms, staff and accounts

void TDM1::QbPeopleBeforeInsert(DataSet &set)
{
    if (set.indexName().compare(QLatin1String("PR_People"), Qt::CaseInsensitive) == 0) {
        set.setIndexName(QStringLiteral("SE_People_Name"));
        set.requery();
    }
}

void TDM1::QbPeopleNewRecord(DataSet &set)
{
    fld(set, "ID_Country").setValue(804);
    fld(set, "Citizenship").setValue(804);
    fld(set, "ID_TypeDoc").setValue(1);
}

void TDM1::QbPeopleAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::QbFirmBeforeInsert(DataSet &set)
{
    if (set.indexName().compare(QLatin1String("PR_Firm"), Qt::CaseInsensitive) == 0) {
        set.setIndexName(QStringLiteral("SE_Firm_Name"));
        set.requery();
    }
}

void TDM1::QbFirmNewRecord(DataSet &set)
{
    fld(set, "Citizenship").setValue(804);
    fld(set, "ID_TypeFirm").setValue(1);
    fld(set, "ID_TypeDoc").setValue(19);
}

void TDM1::QbFirmAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::QbFirmBeforeDelete(DataSet &set)
{
    const QVariant id = fld(set, "ID_Firm").value();
    DeleteDetailRows(TbWorking, set, QStringLiteral("Working"), QStringLiteral("ID_Firm"), id);
    DeleteDetailRows(TbBankScore, set, QStringLiteral("BankScore"), QStringLiteral("ID_Firm"), id);
}

void TDM1::TbWorkingNewRecord(DataSet &set)
{
    fld(set, "ID_TypeWorking").setValue(0);
}

void TDM1::TbWorkingAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::TbBankScoreAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

// ---------------------------------------------------------------------------------------------
// Document-set and work-schedule templates

void TDM1::QbListDocNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::QbListDocBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::QbListWorkNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::QbListWorkBeforePost(DataSet &set)
{
    stampEdited(set);
}

// A template's items go with it, in the delete's transaction: items of a deleted template would
// never be shown again, and a later template given the same key would inherit them.
void TDM1::QbListDocBeforeDelete(DataSet &set)
{
    DeleteDetailRows(TbListDocLnk, set, QStringLiteral("ListDocLnk"), QStringLiteral("ID_ListDoc"), fld(set, "ID_ListDoc").value());
}

void TDM1::QbListWorkBeforeDelete(DataSet &set)
{
    DeleteDetailRows(TbListWorkLnk, set, QStringLiteral("ListWorkLnk"), QStringLiteral("ID_ListWork"),
                     fld(set, "ID_ListWork").value());
}

void TDM1::TbListDocLnkNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbListDocLnkBeforePost(DataSet &set)
{
    stampEdited(set);
    if (set.state() != State::Insert)
        return;
    // Lines are numbered over the whole table, under the numbering lock of this post.
    m_dm2.connection().lockForNumbering(QStringLiteral("ListDocLnk"));
    fld(set, "Number").setValue(m_dm2.GetNextNumber(QStringLiteral("Select MAX( Number) From ListDocLnk")));
}

void TDM1::TbListWorkLnkNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbListWorkLnkBeforePost(DataSet &set)
{
    stampEdited(set);
    if (set.state() != State::Insert)
        return;
    m_dm2.connection().lockForNumbering(QStringLiteral("ListWorkLnk"));
    fld(set, "Number").setValue(m_dm2.GetNextNumber(QStringLiteral("Select MAX( Number) From ListWorkLnk")));
}
