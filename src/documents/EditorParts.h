#pragma once

#include <QList>

#include <functional>

class QTableView;
class QWidget;

namespace ds {
class DataSet;
struct GridColumn;
}  // namespace ds

// Pieces the document editors share.
namespace editorparts {

// Runs a command of a window; what it throws is shown in the application's error box.
void runReporting(QWidget *window, const std::function<void()> &step);

// A read-only detail list over `set`: titles, whole-row selection, no in-place editing.
QTableView *detailGrid(ds::DataSet *set, const QList<ds::GridColumn> &columns, QWidget *parent);

}  // namespace editorparts
