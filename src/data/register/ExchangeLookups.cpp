// Statements of the main window's Excel import and parcel-list export.
#include "data/register/RegisterModule.h"

#include "data/references/ReferenceModule.h"
#include "db/dialect/SqlDialect.h"
#include "dataset/DataSet.h"

QVariant TDM1::FindAgreementByScoreNum(const QString &scoreNum)
{
    db::Connection &connection = m_dm2.connection();
    const db::SqlDialect &dialect = connection.dialect();
    const QString folded = dialect.equalsInsensitive(QStringLiteral("Score_Num"), QStringLiteral(":num"));
    // The stored folded number and its index, where the catalog keeps them. A row written
    // without it (by another program, or a workstation not yet upgraded) is still found by its
    // number: such rows are few, and the index finds them too (a missing value).
    if (m_dm2.ScoreFoldKept)
        return connection.scalar(QStringLiteral("SELECT ID_Agreement FROM Agreement WHERE Score_Fold = :fold "
                                                "OR (Score_Fold IS NULL AND ")
                                     + folded + QStringLiteral(") ORDER BY ID_Agreement"),
                                 {{QStringLiteral("fold"), dialect.foldCase(scoreNum)}, {QStringLiteral("num"), scoreNum}});
    return connection.scalar(QStringLiteral("SELECT ID_Agreement FROM Agreement WHERE ") + folded
                                 + QStringLiteral(" ORDER BY ID_Agreement"),
                             {{QStringLiteral("num"), scoreNum}});
}

QString TDM1::ImportedCodeProblem(const ds::DataSet &set, const QString &field, const QString &code, bool digits)
{
    const int room = set.fieldByName(field).size();
    if (room > 0 && code.size() > room)
        return QStringLiteral("код \"%1\" не вміщується в поле: його довжина %2, а поле вміщує %3").arg(code).arg(code.size()).arg(room);
    if (digits)
        for (const QChar c : code)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QStringLiteral("\"%1\" не є кодом: код складається лише з цифр").arg(code);
    return {};
}

QVariant TDM1::PerformerToTake()
{
    const QVariant firm = m_dm2.connection().scalar(
        QStringLiteral("Select Reg_Firm From Agreement Where ID_Agreement = (Select Max(ID_Agreement) From Agreement)"));
    return firm.isNull() || firm.toLongLong() <= 0 ? QVariant() : firm;
}

QVariantMap TDM1::PerformerColumns(const QVariant &firmId)
{
    if (firmId.isNull() || !QbFirm->locate(QStringLiteral("ID_Firm"), firmId))
        return {};
    // The staff and the accounts follow the firm as its details.
    TbWorking->first();
    TbBankScore->first();
    return {{QStringLiteral("Reg_Firm"), QbFirm->fieldByName(QStringLiteral("ID_Firm")).value()},
            {QStringLiteral("Reg_Name"), QbFirm->fieldByName(QStringLiteral("Name_Who")).value()},
            {QStringLiteral("Reg_People"),
             TbWorking->isEmpty() ? QVariant() : TbWorking->fieldByName(QStringLiteral("ID_People")).value()},
            {QStringLiteral("Reg_BankScore"),
             TbBankScore->isEmpty() ? QVariant() : TbBankScore->fieldByName(QStringLiteral("ID_BankScore")).value()}};
}

void TDM1::OpenObjectList(const QString &orderColumn)
{
    // The order is one of three fixed columns, never a text from outside.
    QString order;
    const db::SqlDialect &dialect = m_dm2.connection().dialect();
    if (orderColumn.compare(QLatin1String("IKN"), Qt::CaseInsensitive) == 0)
        order = QStringLiteral("O.IKN");
    else if (orderColumn.compare(QLatin1String("NameUser"), Qt::CaseInsensitive) == 0)
        order = dialect.collateUkrainian(QStringLiteral("U.NameUser"));
    else if (orderColumn.compare(QLatin1String("Address"), Qt::CaseInsensitive) == 0)
        order = dialect.collateUkrainian(QStringLiteral("O.Address"));
    else
        throw ds::DataSetError(QStringLiteral("Невідомий порядок переліку об'єктів: %1").arg(orderColumn));
    QbSelect->close();
    QbSelect->clearParams();
    // The parcels' own columns where the invoice has one of the same name (Summ, Address).
    QbSelect->setSql(QStringLiteral("Select S.Score_Num, S.Score_Date, S.Payment_Date, O.IKN, O.Address, U.NameUser, "
                                    "O.Area, O.Summ From AgrObject O, Agreement S, AgrUser U "
                                    "Where S.ID_Agreement = O.ID_Agreement And U.ID_Agreement = S.ID_Agreement "
                                    "Order by ")
                     + order + QStringLiteral(", O.ID_AgrObject, U.ID_AgrUser"));
    QbSelect->open();
}
