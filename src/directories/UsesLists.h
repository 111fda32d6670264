#pragma once

class ListForm;
class QWidget;

// The land-use kinds (TListUses with TNewUses over TDM2.TbUses and its links TbUsesLnk) and the
// target uses they cover (TListTypeUses with TNewTypeUses over TDM2.TbTypeUses). The parcel
// editor opens UsesList in mode "Select"; TNewUses opens the target uses itself. Made on first
// use as children of `owner` and kept for the run.
ListForm *UsesList(QWidget *owner);
ListForm *TypeUsesList(QWidget *owner);
void DestroyUsesLists();
