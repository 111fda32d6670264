#include "documents/EditorParts.h"

#include <QHeaderView>
#include <QPoint>
#include <QTableView>

#include "dataset/DataSetModel.h"
#include "ui/MessageBoxes.h"

namespace editorparts {

void runReporting(QWidget *window, const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        ui::showCurrentException(window);
    }
}

QTableView *detailGrid(ds::DataSet *set, const QList<ds::GridColumn> &columns, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setVisible(false);
    view->horizontalHeader()->setStretchLastSection(true);
    if (set) {
        auto *model = new ds::DataSetModel(set, view);
        model->setColumns(columns);
        new ds::DataSetView(view, model, view);
    }
    return view;
}

bool covers(const QWidget *widget, const QPoint &globalPos)
{
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    return globalPos.x() >= topLeft.x() && globalPos.x() <= topLeft.x() + widget->width() && globalPos.y() >= topLeft.y()
           && globalPos.y() <= topLeft.y() + widget->height();
}

void placeLookupPanel(QWidget *panel, const QWidget *anchor, int leftShift, bool show)
{
    if (show && !panel->isVisible()) {
        panel->move(anchor->mapTo(panel->parentWidget(), QPoint(-leftShift, anchor->height() - 1)));
        panel->resize(std::max(anchor->width(), 200), panel->height());
        panel->raise();
    }
    panel->setVisible(show);
}

}  // namespace editorparts
