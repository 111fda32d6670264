#pragma once

#include <QString>

#include "data/references/ReferenceModule.h"

class ListForm;
class QWidget;

// The four lists of the territorial directory (TListArea, TListRegion, TListAdvice, TListPlace)
// with their editors. Each is made on first use as a child of `owner` (the main window; may be
// null) and kept for the run. Needs DM2().
ListForm *KuatuList(TDM2::KuatuList level, QWidget *owner);

// Writes the mode into the list's hint and shows it modally, as the main menu does.
void OpenKuatuList(TDM2::KuatuList level, const QString &mode, QWidget *owner);

// Makes the lists TDM2::SelectKuatu's chooser, so that it walks area, district, council and
// settlement; lists it makes go to `owner`.
void InstallKuatuChooser(QWidget *owner);

// Drops the lists with their editors (the main window, before the data modules go) and the
// chooser that shows them.
void DestroyKuatuLists();
