#pragma once

class QWidget;

// The persons, firms, staff and banks lists as other windows open them to choose a row: each
// shows its list in mode "Select" (the staff list: of the current firm of TDM1.QbFirm) and
// answers whether a row was chosen, which is then the current row of TDM1.QbPeople, QbFirm,
// TbWorking or QbBank. The lists are made as children of `owner` (the main window).
bool ChoosePerson(QWidget *owner);
bool ChooseFirm(QWidget *owner);
bool ChooseStaff(QWidget *owner);
bool ChooseBank(QWidget *owner);

// Installs the firm and staff choosers of the territorial and decision editors.
void InstallFirmStaffChoosers(QWidget *owner);
// Drops the persons, firms, staff, accounts and banks lists with their editors and the choosers
// (the main window, before the data modules go).
void DestroyPersonFirmLists();
