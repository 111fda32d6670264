#pragma once

#include <QList>

#include <functional>

class QPoint;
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

// Whether the point (screen coordinates) lies on the widget, its edges included.
bool covers(const QWidget *widget, const QPoint &globalPos);

// Shows or hides a floating completion panel; shown, it lies just under `anchor`, its left edge
// `leftShift` pixels left of the anchor's, at least 200 pixels wide.
void placeLookupPanel(QWidget *panel, const QWidget *anchor, int leftShift, bool show);

}  // namespace editorparts
