// Searching the decisions of TDM1.
#include "data/Data1.h"

#include <QStringList>

#include "data/Data2.h"

// Reopens the caller's data set on TDM2's connection as a search over the Decision table. It
// selects each decision's key and the chosen column (Dec_Num, Name or Blank_Num), keeps the rows
// that pass TDM2's LIKE condition on the parameter Text, and sorts them by that column. The
// pattern comes from TDM2::LikePattern, with anywhere cleared only for decision numbers. The set
// is closed and its parameters are cleared before the new statement is set, so no earlier result
// or parameter carries over.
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
    hits.close();
    hits.setConnection(&m_dm2.connection());
    hits.setSql(QStringList{QStringLiteral("select ID_Decision, ") + column, QStringLiteral("from Decision"),
                            QStringLiteral("where ") + m_dm2.LikeCondition(column, QStringLiteral("Text")),
                            QStringLiteral("order by ") + column}
                    .join(QLatin1Char('\n')));
    hits.clearParams();
    hits.setParam(QStringLiteral("Text"), TDM2::LikePattern(text, anywhere));
    hits.open();
}
