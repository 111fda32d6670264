#pragma once

#include <QString>

class ListForm;
class QWidget;
class TSeekDirectory;

// The persons list TListPeople with its editor TNewPeople and its search window TSeekPeople over
// TDM1.QbPeople, made on first use as a child of `owner` and kept for the run. Opened with
// "Select" it answers "Ok" with the chosen person current in TDM1.QbPeople.
ListForm *PeopleList(QWidget *owner);
void OpenPeopleList(const QString &mode, QWidget *owner);
// The list's search window, once the list made it (null before).
TSeekDirectory *PeopleSeek();
void DestroyPeopleList();
