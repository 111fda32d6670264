// Statements and writes of printing: the printed mark with its change-log row and the two period
// reports' selections.
#include "data/register/RegisterModule.h"

#include <QDateTime>
#include <QFileInfo>

#include "data/references/ReferenceModule.h"

namespace {

QDateTime dayStart(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

}  // namespace

void TDM1::MarkPrinted(const QString &templateFile)
{
    ds::DataSet &invoice = *QbAgreement;
    if (!invoice.isActive() || invoice.isEmpty())
        return;
    ds::Field &flag = invoice.fieldByName(QStringLiteral("Flag"));
    if (flag.asString() != PrintedFlag()) {
        // The record events log no change for the mark alone.
        invoice.edit();
        try {
            flag.setValue(PrintedFlag());
            invoice.post();
        } catch (...) {
            invoice.cancel();
            throw;
        }
    }
    const QString note = invoice.fieldByName(QStringLiteral("Score_Num")).asString() + QStringLiteral(" | ")
        + invoice.fieldByName(QStringLiteral("Score_Date")).displayText() + QStringLiteral(" | ")
        + QFileInfo(templateFile).fileName();
    AppendEventRow(QStringLiteral("score"), invoice.fieldByName(QStringLiteral("ID_Agreement")).value(), 4, note);
}

void TDM1::OpenInvoicePeriod(const QDate &from, const QDate &to)
{
    QbSelect->close();
    QbSelect->clearParams();
    QbSelect->setSql(QStringLiteral("Select *\nFrom Agreement\n"
                                    "Where Score_Date >= :DateFrom And Score_Date <= :DateTo\n"
                                    "Order By Score_Date, Score_Num"));
    QbSelect->setParam(QStringLiteral("DateFrom"), dayStart(from));
    QbSelect->setParam(QStringLiteral("DateTo"), dayStart(to));
    QbSelect->open();
}

void TDM1::OpenTaxRegisterPeriod(const QDate &from, const QDate &to)
{
    QbSelect->close();
    QbSelect->clearParams();
    // A payment order linked to several agreements still counts once: the agreement links only
    // require that it has one.
    QbSelect->setSql(QStringLiteral(
        "Select T.DatePrint, T.Number, T.Cust_Name, T.Cust_TypeUser, T.Cust_Firm, T.Cust_People,\n"
        "P.ID_TypePayment, Sum(P.Summ) As Summ,\n"
        // The VAT a payment order carries: the share of VAT in the invoices it pays; the tax
        // invoice's template counts its VAT the same way.
        "Sum(P.Summ * (Select Sum(A.Sum_PDV) From AgrPayLnk L, Agreement A Where L.ID_AgrPay = P.ID_AgrPay And A.ID_Agreement = L.ID_Agreement)\n"
        " / NullIf((Select Sum(A.Summ) From AgrPayLnk L, Agreement A Where L.ID_AgrPay = P.ID_AgrPay And A.ID_Agreement = L.ID_Agreement), 0)) As PDV\n"
        "From AgrTax T, AgrTaxLnk B, AgrPay P\n"
        "Where B.ID_AgrTax = T.ID_AgrTax\n"
        "And P.ID_AgrPay = B.ID_AgrPay\n"
        "And Exists (Select 1 From AgrPayLnk L Where L.ID_AgrPay = P.ID_AgrPay)\n"
        "And T.DatePrint >= :DateFrom\n"
        "And T.DatePrint <= :DateTo\n"
        "Group By T.DatePrint, T.Number, T.Cust_Name, T.Cust_TypeUser, T.Cust_Firm, T.Cust_People, P.ID_TypePayment\n"
        "Order By T.DatePrint, T.Number"));
    QbSelect->setParam(QStringLiteral("DateFrom"), dayStart(from));
    QbSelect->setParam(QStringLiteral("DateTo"), dayStart(to));
    QbSelect->open();
}
