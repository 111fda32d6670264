#pragma once

class ListForm;
class QWidget;
class TSeekDecision;

// The right-establishing decisions: TListDecision with its editor TNewDecision over
// TDM1.QbDecision, and the search window TSeekDecision. Made on first use as children of `owner`
// and kept for the run. The subject-of-right editor opens the list in mode "Select". Needs DM1().
ListForm *DecisionList(QWidget *owner);
// The search window once "Пошук ..." made it; null before.
TSeekDecision *DecisionSeek();
void DestroyDecisionLists();
