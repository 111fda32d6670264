// Searching the decisions of TDM1.
#include "data/register/RegisterModule.h"

#include <QStringList>

#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"

namespace {

// The hits of a search by one column of a directory table: its key and name, by name.
void seekDirectory(TDM2 &dm2, ds::DataSet &hits, const QString &table, const QString &key, const QString &name,
                   const QString &column, bool anywhere, const QString &text)
{
    // The same data set is reused for each search, so it is closed, then given the connection,
    // statement and parameter before it reopens.
    hits.close();
    hits.setConnection(&dm2.connection());
    // Only the search text is bound, as :Text; the table and column names are written into the
    // statement.
    hits.setSql(QStringList{QStringLiteral("select ") + key + QStringLiteral(", ") + name,
                            QStringLiteral("from ") + table,
                            QStringLiteral("where ") + dm2.LikeCondition(column, QStringLiteral("Text")),
                            QStringLiteral("order by ") + name}
                    .join(QLatin1Char('\n')));
    // Drops any parameter left over from the data set's previous statement before :Text is bound.
    hits.clearParams();
    hits.setParam(QStringLiteral("Text"), dm2.LikePattern(text, anywhere));
    hits.open();
}

}  // namespace

// Picks the column to search; for decisions that same column is also the one shown and sorted, so
// a search by blank number lists and orders blank numbers.
void TDM1::SeekDecisions(ds::DataSet &hits, DecisionSeek by, const QString &text)
{
    QString column;
    bool anywhere = true;
    switch (by) {
    case DecisionSeek::Number:
        column = QStringLiteral("Dec_Num");
        anywhere = false;   // numbers that begin with the text
        break;
    case DecisionSeek::Name:
        column = QStringLiteral("Name");
        break;
    case DecisionSeek::Blank:
        column = QStringLiteral("Blank_Num");
        break;
    }
    seekDirectory(m_dm2, hits, QStringLiteral("Decision"), QStringLiteral("ID_Decision"), column, column, anywhere,
                  text);
}


void TDM1::SeekPeople(ds::DataSet &hits, PeopleSeek by, const QString &text)
{
    // Any choice other than Name or Address searches TaxCode. Only tax codes are matched from the
    // start of the value. The hits are always shown and sorted by Family.
    const QString column = by == PeopleSeek::Name      ? QStringLiteral("Family")
                           : by == PeopleSeek::Address ? QStringLiteral("Address")
                                                       : QStringLiteral("TaxCode");
    seekDirectory(m_dm2, hits, QStringLiteral("People"), QStringLiteral("ID_People"), QStringLiteral("Family"), column,
                  by != PeopleSeek::TaxCode, text);
}

void TDM1::SeekFirms(ds::DataSet &hits, FirmSeek by, const QString &text)
{
    // As for people: ID_Code is matched from its start, names and addresses anywhere in the value,
    // and hits are sorted by Name_Who.
    const QString column = by == FirmSeek::Name      ? QStringLiteral("Name_Who")
                           : by == FirmSeek::Address ? QStringLiteral("Address")
                                                     : QStringLiteral("ID_Code");
    seekDirectory(m_dm2, hits, QStringLiteral("Firm"), QStringLiteral("ID_Firm"), QStringLiteral("Name_Who"), column,
                  by != FirmSeek::Code, text);
}

// Returns an empty string when the key may be saved, otherwise the message to show.
QString TDM1::BankKeyProblem(const ds::DataSet &bank)
{
    db::Connection &db = m_dm2.connection();
    const ds::Field &key = bank.fieldByName(QStringLiteral("ID_Bank"));
    const QVariant now = key.value();
    // In Insert there is no stored row, so `before` stays null.
    const QVariant before = bank.state() == ds::State::Edit ? key.oldValue() : QVariant();
    // For example, an edit that leaves 300001 as 300001 is unchanged and skips every check, while
    // an insert is always checked.
    const bool changed = bank.state() == ds::State::Insert || before.toLongLong() != now.toLongLong();
    if (!changed)
        return {};
    // Zero-padded to six digits for the message, so 5 becomes "000005".
    const QString mfo = QStringLiteral("%1").arg(now.toLongLong(), 6, 10, QLatin1Char('0'));
    // During an edit the stored row still holds the old key, so a real change never counts the row
    // being edited.
    if (db.scalar(QStringLiteral("Select Count(*) From Bank Where ID_Bank = :Mfo"), {{QStringLiteral("Mfo"), now}})
            .toLongLong()
        > 0)
        return QStringLiteral("Банк з МФО %1 вже є у довіднику банків !").arg(mfo);
    // Only an edit of a row that already had a key can leave references to the old key.
    if (bank.state() != ds::State::Edit || before.isNull())
        return {};
    const QVariantMap old{{QStringLiteral("Mfo"), before}};
    // References are counted in BankScore and, where that table exists, in AgrPay; a missing
    // AgrPay counts as 0.
    const qlonglong used =
        db.scalar(QStringLiteral("Select Count(*) From BankScore Where ID_Bank = :Mfo"), old).toLongLong()
        + (db.tableExists(QStringLiteral("AgrPay"))
               ? db.scalar(QStringLiteral("Select Count(*) From AgrPay Where ID_Bank = :Mfo"), old).toLongLong()
               : 0);
    if (used > 0)
        return QStringLiteral("МФО банку не можна змінити: його вказано у розрахункових рахунках та платіжних "
                              "дорученнях (%1). Створіть новий банк з іншим МФО.")
            .arg(used);
    return {};
}

QString TDM1::AccountBankProblem(const ds::DataSet &account)
{
    // Succeeds when a bank with the account's МФО exists; otherwise the message shows the МФО
    // padded to six digits.
    const QVariant mfo = account.fieldByName(QStringLiteral("ID_Bank")).value();
    if (m_dm2.connection()
            .scalar(QStringLiteral("Select Count(*) From Bank Where ID_Bank = :Mfo"), {{QStringLiteral("Mfo"), mfo}})
            .toLongLong()
        > 0)
        return {};
    return QStringLiteral("Банку з МФО %1 немає у довіднику банків ! Оберіть банк зі списку банків.")
        .arg(mfo.toLongLong(), 6, 10, QLatin1Char('0'));
}
