#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class ListForm;
class QPlainTextEdit;
class QWidget;

namespace ds {
class DataSet;
}

// The price catalog: collections (TListService over TDM4.TbService), the top sections of the
// current collection (TListServiceLst over TbServiceLst) and the sub-sections of a section
// (TListServiceLnk over TbServiceLnk), each with its editor. Made on first use as children of
// the first owner given and kept for the run.
ListForm *ServiceList(QWidget *owner = nullptr);
ListForm *ServiceLstList(QWidget *owner = nullptr);
ListForm *ServiceLnkList(QWidget *owner = nullptr);
void DestroyCatalogLists();

// The catalog drill-down of the lists menu and of the agreement editor: collections, their
// sections, and three levels of sub-sections, editing the catalog on the way; adds nothing.
void RunCatalogDrillDown(QWidget *owner);

// The estimate's "Додати розділ": the same lists in mode "Select"; a chosen section without
// sub-sections (down to the third level) is handed to `add`, and the sub-sections of the chosen
// top section are shown again, until the collection list is closed.
void RunCatalogPicker(QWidget *owner,
                      const std::function<void(const QString &name, const QVariant &id, const QVariant &type)> &add);

// Shows the text of a column of the list's current row in a read-only memo behind a splitter
// below the grid.
QPlainTextEdit *AttachNoteMemo(ListForm *list, ds::DataSet *set, const QString &field);
