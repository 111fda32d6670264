#pragma once

class ListForm;
class QWidget;

// The two twin kinds of agreement templates: document sets (TListDoc over TDM1.QbListDoc, items
// TListDocLnk over TbListDocLnk) and work schedules (TListWork over QbListWork, items
// TListWorkLnk over TbListWorkLnk).
enum class TemplateSet { Documents, Works };

// The template list with its editor, and the items list whose rows are made by choosing a
// document or work kind. Made on first use as children of the first owner given and kept for
// the run.
ListForm *TemplateSetList(TemplateSet set, QWidget *owner = nullptr);
ListForm *TemplateSetItemList(TemplateSet set, QWidget *owner = nullptr);
void DestroyTemplateSetLists();

// The lists menu's command: the template list opened for maintenance, its answer ignored. Both
// show the list as a child of the window that opens it.
void OpenTemplateSetList(TemplateSet set, QWidget *owner);
// The agreement editor's choice: the template list in mode "Select"; true when a template was
// chosen, its items then being the rows of TbListDocLnk or TbListWorkLnk.
bool ChooseTemplateSet(TemplateSet set, QWidget *owner);
