#pragma once

#include <QString>

class ListForm;
class QWidget;

// What a sub-section of the price catalog carries (the current row of TDM4.TbServiceLnk): its
// parameters (TListSrvParam), categories (TListSrvCat), price table (TListSrvTable, edited in the
// grid, with paste) and notes (TListSrvNote); and the parameter kinds (TListTypeParameter over
// TDM2.TbTypeParameter). Made on first use and kept for the run.
ListForm *SrvParamList(QWidget *owner = nullptr);
ListForm *SrvCatList(QWidget *owner = nullptr);
ListForm *SrvNoteList(QWidget *owner = nullptr);
ListForm *SrvTableList(QWidget *owner = nullptr);
ListForm *TypeParameterList(QWidget *owner = nullptr);
void DestroySrvDetailLists();

// Turns pasted text into price rows of the current sub-section: lines (LF or CRLF) of cells
// separated by "|", each cell "days/price" one row (B and DaysB); cells without "/" are skipped.
// All rows or none: a cell whose days or price is no number stores nothing, and the answer names
// its line and cell. Empty when the rows were stored.
QString PastePriceRows(const QString &text);
