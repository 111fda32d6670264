#pragma once

#include <QString>

class EditorForm;
class ListForm;
class QWidget;

// The staff (TDM1.TbWorking) and the bank accounts (TDM1.TbBankScore) of the current firm of
// TDM1.QbFirm: the lists TListWorking and TListBankscores and their editors TNewWorking and
// TNewBankscores, each made on first use as a child of `owner` and kept for the run. The firms
// list opens the same editors for its lower grids; the caller appends or edits the row first.
ListForm *WorkingList(QWidget *owner);
void OpenWorkingList(const QString &mode, QWidget *owner);
EditorForm *WorkingEditor(QWidget *owner);
ListForm *BankscoresList(QWidget *owner);
void OpenBankscoresList(const QString &mode, QWidget *owner);
EditorForm *BankscoresEditor(QWidget *owner);
void DestroyStaffLists();
