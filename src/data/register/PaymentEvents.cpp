// TDM1's payment orders and their links, and the payment effect: an agreement's paid sum, date,
// due date and paid mark follow the orders linked to it, whichever side of a link changes.
#include "data/register/RegisterModule.h"

#include <QSqlQuery>

#include <cmath>
#include <utility>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterEventsShared.h"
#include "dataset/ValueConvert.h"

using ds::DataSet;
using ds::Field;
using ds::State;
using namespace tdm1events;

namespace {

// Two stored values of the payment fields are the same (sums to far below a kopeck).
bool sameStored(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    if (a.metaType().id() == QMetaType::QDateTime || b.metaType().id() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
}

// The agreements a payment order is linked to.
QList<qint64> agreementsPaidBy(db::Connection &connection, const QVariant &payment)
{
    QList<qint64> agreements;
    QSqlQuery query = connection.exec(
        QStringLiteral("Select Distinct ID_Agreement From AgrPayLnk Where ID_AgrPay = :payment"),
        {{QStringLiteral("payment"), payment}});
    while (query.next())
        agreements << query.value(0).toLongLong();
    return agreements;
}

}  // namespace

void TDM1::ApplyPayments(const QVariant &agreementId, const QVariant &excludedPayment)
{
    if (agreementId.isNull() || agreementId.toLongLong() <= 0)
        return;

    // The agreement's linked payment orders, as they stand inside this transaction, read once
    // its row is locked: two workstations changing orders of one agreement at once each count
    // the other's change.
    m_dm2.connection().lockRow(QStringLiteral("Agreement"), QStringLiteral("ID_Agreement"), agreementId);
    int links = 0;
    double total = 0.0;
    QVariant latest;
    {
        QString sql = QStringLiteral(
            "Select Count(*), Sum(P.Summ), Max(P.PaymentDate) From AgrPayLnk L "
            "Inner Join AgrPay P On P.ID_AgrPay = L.ID_AgrPay Where L.ID_Agreement = :agreement");
        QVariantMap params{{QStringLiteral("agreement"), agreementId}};
        if (!excludedPayment.isNull()) {
            sql += QStringLiteral(" And L.ID_AgrPay <> :payment");
            params.insert(QStringLiteral("payment"), excludedPayment);
        }
        QSqlQuery query = m_dm2.connection().exec(sql, params);
        if (query.next()) {
            links = query.value(0).toInt();
            // Money adds up in kopecks.
            total = std::round(query.value(1).toDouble() * 100.0) / 100.0;
            latest = ds::toFieldType(ds::FieldType::DateTime, query.value(2));
        }
    }

    DataSet &agreement = *m_payAgreement;
    CloseAtEnd closer{&agreement};
    agreement.close();
    // Writes to agreements need the same right as the agreement look-ups.
    agreement.setReadOnly(TsAgreement->isReadOnly());
    agreement.setParam(QStringLiteral("id"), agreementId);
    agreement.open();
    if (agreement.isEmpty())
        return;

    QVariant paymentSum, paymentDate, terminDate;
    bool paid = false;
    if (links > 0) {
        const double sumFull = fld(agreement, "Sum_Full").asFloat();
        if (sumFull > total) {
            paymentSum = total;
        } else {
            paymentSum = sumFull;
            paid = true;
        }
        const QDateTime date = latest.toDateTime();
        if (!latest.isNull() && date.isValid()) {
            paymentDate = date;
            terminDate = date.addDays(fld(agreement, "Termin").asInteger());
        }
    }
    const bool unchanged = sameStored(fld(agreement, "Payment_Sum").value(), paymentSum)
        && sameStored(fld(agreement, "Payment_Date").value(), paymentDate)
        && sameStored(fld(agreement, "Termin_Date").value(), terminDate)
        && (!paid || fld(agreement, "fPay").asBoolean());
    if (unchanged)
        return;

    agreement.edit();
    fld(agreement, "Payment_Sum").setValue(paymentSum);
    fld(agreement, "Payment_Date").setValue(paymentDate);
    fld(agreement, "Termin_Date").setValue(terminDate);
    // Paid stays paid, also when a link goes.
    if (paid)
        fld(agreement, "fPay").setValue(true);
    agreement.post();
    agreement.close();

    RequeryShowing(QbAgreement, QStringLiteral("ID_Agreement"), agreementId);
}

// ---------------------------------------------------------------------------------------------
// Payment orders and their links

void TDM1::QbPaymentNewRecord(DataSet &set)
{
    stampCreated(set);
    fld(set, "PaymentDate").setValue(today());
    fld(set, "ID_TypePayment").setValue(0);
    fld(set, "ID_TypeUser").setValue(3);
}

void TDM1::QbPaymentBeforeEdit(DataSet &set)
{
    TakeSnapshot(set, PaymentSnapshot);
}

void TDM1::QbPaymentBeforePost(DataSet &set)
{
    stampEdited(set);
    PaymentPostState = set.state();
}

void TDM1::QbPaymentAfterPost(DataSet &set)
{
    WriteEventFor(set, kPayment, PaymentPostState == State::Insert ? 1 : 2, PaymentSnapshot);
    if (PaymentPostState != State::Edit)
        return;
    // A changed sum or date is carried onto every agreement the order pays, not only the one
    // whose link is on screen.
    const QList<qint64> agreements = agreementsPaidBy(m_dm2.connection(), fld(set, "ID_AgrPay").value());
    LockAgreements(agreements);
    for (const qint64 agreement : agreements)
        ApplyPayments(agreement);
}

void TDM1::QbPaymentBeforeDelete(DataSet &set)
{
    WriteEventFor(set, kPayment, 3, PaymentSnapshot);
    const QVariant id = fld(set, "ID_AgrPay").value();
    if (TbPaymentLnk->isActive() && TbPaymentLnk->master() == &set) {
        // Each link's own delete event takes this payment off its agreement.
        DeleteDetailRows(TbPaymentLnk, set, QStringLiteral("AgrPayLnk"), QStringLiteral("ID_AgrPay"), id);
    } else {
        const QList<qint64> agreements = agreementsPaidBy(m_dm2.connection(), id);
        LockAgreements(agreements);
        m_dm2.connection().exec(QStringLiteral("Delete From AgrPayLnk Where ID_AgrPay = :payment"),
                                {{QStringLiteral("payment"), id}});
        for (const qint64 agreement : agreements)
            ApplyPayments(agreement);
    }
    // A tax invoice cannot cover a payment order that is gone.
    m_dm2.connection().exec(QStringLiteral("Delete From AgrTaxLnk Where ID_AgrPay = :payment"),
                            {{QStringLiteral("payment"), id}});
    RequeryShowing(TbTaxBlankLnk, QStringLiteral("ID_AgrPay"), id);
}

void TDM1::TbPaymentLnkNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbPaymentLnkBeforePost(DataSet &set)
{
    stampEdited(set);
    m_linkOldAgreement = set.state() == State::Edit ? fld(set, "ID_Agreement").oldValue() : QVariant();
}

void TDM1::TbPaymentLnkAfterPost(DataSet &set)
{
    const QVariant previous = m_linkOldAgreement;
    m_linkOldAgreement = QVariant();
    if (set.isEmpty())
        return;
    const QVariant agreement = fld(set, "ID_Agreement").value();
    // A link moved to another agreement no longer pays the one it named; both are locked in the
    // order of their keys (see LockAgreements).
    const bool moved = !previous.isNull() && previous.toLongLong() != agreement.toLongLong();
    if (moved)
        LockAgreements({agreement.toLongLong(), previous.toLongLong()});
    ApplyPayments(agreement);
    if (moved)
        ApplyPayments(previous);
}

void TDM1::TbPaymentLnkBeforeDelete(DataSet &set)
{
    ApplyPayments(fld(set, "ID_Agreement").value(), fld(set, "ID_AgrPay").value());
}
