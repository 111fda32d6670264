// The statements of the selection by criteria: the selection itself and the choices of the
// selection window's boxes.
#include "data/register/RegisterModule.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "data/references/ReferenceModule.h"
#include "db/dialect/SqlDialect.h"

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// A value as a literal of the statement text the user reads: texts quoted with their quotes
// doubled, dates in the engines' common form, numbers with a point.
QString literal(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return QLatin1Char('\'')
            + QLocale::c().toString(value.toDateTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    default: {
        QString text = value.toString();
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    }
}

// The statement with each ":Name" placeholder of `params` replaced by its literal. One pass
// over the statement, so that nothing inside a value is ever read as a placeholder.
QString withValuesWrittenIn(const QString &sql, const QVariantMap &params)
{
    static const QRegularExpression placeholder(QStringLiteral("(?<!:):([A-Za-z_][A-Za-z0-9_]*)"));
    QString text;
    qsizetype done = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const auto found = params.constFind(match.captured(1));
        if (found == params.constEnd())
            continue;
        text += sql.mid(done, match.capturedStart() - done) + literal(found.value());
        done = match.capturedEnd();
    }
    return text + sql.mid(done);
}

// Builds the conditions of the statement, each on a line of its own, with the values bound.
class Conditions {
public:
    explicit Conditions(TDM2 &dm2) : m_dm2(dm2) {}

    void like(const QString &column, const QString &name, const std::optional<QString> &text)
    {
        if (!text)
            return;
        m_lines << QStringLiteral("And ") + m_dm2.LikeCondition(column, name);
        m_params.insert(name, m_dm2.WildcardPattern(*text, true));
    }
    void dates(const QString &column, const QString &name, const std::optional<std::pair<QDate, QDate>> &range)
    {
        if (range)
            between(column, name, QDateTime(range->first, QTime(0, 0)), QDateTime(range->second, QTime(0, 0)));
    }
    void numbers(const QString &column, const QString &name, const std::optional<std::pair<double, double>> &range)
    {
        if (range)
            between(column, name, range->first, range->second);
    }

    const QStringList &lines() const { return m_lines; }
    const QVariantMap &params() const { return m_params; }

private:
    void between(const QString &column, const QString &name, const QVariant &from, const QVariant &to)
    {
        const QString fromName = name + QStringLiteral("From"), toName = name + QStringLiteral("To");
        m_lines << QStringLiteral("And %1 >= :%2 And %1 <= :%3").arg(column, fromName, toName);
        m_params.insert(fromName, from);
        m_params.insert(toName, to);
    }

    TDM2 &m_dm2;
    QStringList m_lines;
    QVariantMap m_params;
};

// The selection's columns and joins; the conditions follow, one line each. The invoice's area
// unit comes along so the printed list shows each parcel's area as its invoice does.
QStringList selectionHead()
{
    return {QStringLiteral("SELECT S.ID_Agreement, S.Score_Num, S.Score_Date, S.Agreement_Num, S.Agreement_Date, "
                           "S.Cust_Name, S.Summ, S.Payment_Sum, O.ID_Object, O.IKN, O.Address, O.Area, U.NameUser, "
                           "S.Termin_Date, S.Area_Show"),
            QStringLiteral("FROM Agreement S, AgrObject O, AgrUser U"),
            QStringLiteral("WHERE O.ID_Agreement = S.ID_Agreement And U.ID_Agreement = S.ID_Agreement")};
}

void openSelection(ds::DataSet &selection, const QString &sql, const QVariantMap &params)
{
    selection.close();
    selection.clearParams();
    selection.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        selection.setParam(it.key(), it.value());
    selection.open();
}

}  // namespace

QString TDM1::OpenSelection(const SelectionCriteria &criteria)
{
    Conditions where(m_dm2);
    where.like(QStringLiteral("S.Cust_Name"), QStringLiteral("Customer"), criteria.customer);
    where.dates(QStringLiteral("S.Score_Date"), QStringLiteral("Score"), criteria.scoreDate);
    where.dates(QStringLiteral("S.Agreement_Date"), QStringLiteral("Agreement"), criteria.agreementDate);
    where.dates(QStringLiteral("S.Akt_Date"), QStringLiteral("Akt"), criteria.aktDate);
    where.dates(QStringLiteral("S.Payment_Date"), QStringLiteral("Payment"), criteria.paymentDate);
    where.dates(QStringLiteral("S.Termin_Date"), QStringLiteral("Termin"), criteria.terminDate);
    where.numbers(QStringLiteral("S.Summ"), QStringLiteral("Summ"), criteria.sum);
    where.like(QStringLiteral("O.IKN"), QStringLiteral("IKN"), criteria.ikn);
    where.like(QStringLiteral("U.NameUser"), QStringLiteral("NameUser"), criteria.subject);
    where.like(QStringLiteral("O.Address"), QStringLiteral("Address"), criteria.address);
    where.numbers(QStringLiteral("O.Area"), QStringLiteral("Area"), criteria.area);

    QStringList lines = selectionHead();
    lines << where.lines() << QStringLiteral("ORDER BY S.ID_Agreement");
    const QString sql = lines.join(kLineEnd);
    openSelection(*QbSelect, sql, where.params());
    return withValuesWrittenIn(sql, where.params());
}

void TDM1::OpenEmptySelection()
{
    // Left closed, the list's print would open it again on whatever statement it last held.
    QStringList lines = selectionHead();
    lines << QStringLiteral("And 1 = 0");
    openSelection(*QbSelect, lines.join(kLineEnd), {});
}

namespace {

QStringList distinctValues(TDM2 &dm2, const QString &column, const QString &table)
{
    QStringList values;
    dm2.SqlToStrings(QStringLiteral("Select %1 From %2 Group by %1 Order by %3")
                         .arg(column, table, dm2.connection().dialect().collateUkrainian(column)),
                     values);
    return values;
}

}  // namespace

QStringList TDM1::SelectionCustomers()
{
    return distinctValues(m_dm2, QStringLiteral("Cust_Name"), QStringLiteral("Agreement"));
}

QStringList TDM1::SelectionSubjects()
{
    return distinctValues(m_dm2, QStringLiteral("NameUser"), QStringLiteral("AgrUser"));
}

QStringList TDM1::SelectionAddresses()
{
    return distinctValues(m_dm2, QStringLiteral("Address"), QStringLiteral("AgrObject"));
}
