#pragma once

class ListForm;
class QWidget;

// Estimate templates (TListSrv over TDM4.TbListService) and their items (TListSrvLnk over
// TbListServiceLnk), each with its editor. Made on first use and kept for the run.
ListForm *EstimateTemplateList(QWidget *owner = nullptr);
ListForm *EstimateTemplateItemList(QWidget *owner = nullptr);
void DestroyTemplateLists();

// The lists menu's command: choose a template, see its items, back to the templates until the
// template list is closed without choosing.
void RunEstimateTemplates(QWidget *owner);
