#pragma once

#include <QString>

class ListForm;
class QWidget;

// The street list TListStreet with its editor TNewStreet over TDM2.TbStreet, made on first use as
// a child of `owner` and kept for the run. In mode "ShowAll" it shows every street; in any other
// mode the filter text the caller set on TbStreet ("ID_Kuatu = '<code>'") is switched on.
ListForm *StreetList(QWidget *owner);
void OpenStreetList(const QString &mode, QWidget *owner);
void DestroyStreetList();

// The modes of the street list besides those of every list.
namespace formmode {
inline constexpr const char *ShowAll = "ShowAll";
}
