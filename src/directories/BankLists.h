#pragma once

#include <QString>

class ListForm;
class QWidget;

// The bank list TListBank with its editor TNewBank over TDM1.QbBank, made on first use as a child
// of `owner` and kept for the run. "Обрати" answers "Ok" with the bank current in TDM1.QbBank.
ListForm *BankList(QWidget *owner);
void OpenBankList(const QString &mode, QWidget *owner);
void DestroyBankList();
