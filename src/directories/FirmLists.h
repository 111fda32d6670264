#pragma once

#include <QString>

class ListForm;
class QWidget;
class TSeekDirectory;

// The firms list TListFirm (firms above, the current firm's staff and bank accounts below) with
// its editor TNewFirm and its search window TSeekFirm over TDM1.QbFirm, made on first use as a
// child of `owner` and kept for the run. "Обрати" answers "Ok" with the firm current in
// TDM1.QbFirm and, under the cursor of the staff grid, its staff member in TDM1.TbWorking.
ListForm *FirmList(QWidget *owner);
void OpenFirmList(const QString &mode, QWidget *owner);
TSeekDirectory *FirmSeek();
void DestroyFirmList();
