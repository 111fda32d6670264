#include "documents/EditorParts.h"

#include <QHeaderView>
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

}  // namespace editorparts
