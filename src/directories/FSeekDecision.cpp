/*
 * Sets up the shared three-way search window for decisions. The setup maps the ticked kind 0, 1 or
 * 2 to the data module's number, name or blank search, and moves its decision set by ID_Decision.
 * The find-next button runs a full search when no hits are open, and otherwise steps to the next
 * hit.
 */
#include "directories/FSeekDecision.h"

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"

namespace {

TSeekDirectory::Setup decisionSearch()
{
    TSeekDirectory::Setup s;
    s.caption = QStringLiteral("Пошук");
    s.captions[0] = QStringLiteral("Номер рішення");
    s.captions[1] = QStringLiteral("Найменування");
    s.captions[2] = QStringLiteral("Серія і номер бланку");
    TDM1 *dm1 = DM1();
    // Without a data module the target stays null, and the seek below leaves the hits closed as
    // well.
    s.target = dm1 ? dm1->QbDecision : nullptr;
    s.key = QStringLiteral("ID_Decision");
    s.seek = [](ds::DataSet &hits, int kind, const QString &text) {
        TDM1 *dm = DM1();
        // An empty box searches nothing: the hits stay closed.
        if (!dm || text.isEmpty())
            return;
        dm->SeekDecisions(hits, kind == 0   ? TDM1::DecisionSeek::Number
                                : kind == 1 ? TDM1::DecisionSeek::Name
                                            : TDM1::DecisionSeek::Blank,
                          text);
    };
    return s;
}

}  // namespace

TSeekDecision::TSeekDecision(QWidget *parent) : TSeekDirectory(decisionSearch(), parent)
{
    setObjectName(QStringLiteral("TSeekDecision"));
}

void TSeekDecision::sbFindNextClick()
{
    if (!QbSelect->isActive())
        sbFindClick();   // which steps once itself
    else
        FindNext();
}
