// The main window's register tabs as its parts share them (FMain.cpp, FMainLayout.cpp,
// FMainRegisters.cpp): private to the journal's main window, nothing else includes it.
#pragma once

#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

#include <functional>

#include "FMain.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldBinders.h"

namespace fmain {

// Pixels between the status bar's panels.
constexpr int kStatusPanelGap = 2;

}  // namespace fmain

// One register tab: its data set, grid, sort strip and detail panel.
struct TMain::Register {
    struct Sort {
        QToolButton **button;
        QString hint;
        QString order;
        int firstColumn;   // -1: the row indicator
        int lastColumn;
    };
    int tab = 0;
    QString keyField;
    QString table;
    std::function<ds::DataSet *(TDM1 &)> dataSetOf;
    QList<ds::GridColumn> columns;
    QList<Sort> sorts;
    int initialSort = 0;
    struct Detail {
        QString label;
        QString field;
        int row;   // boxes of one row stand side by side
    };
    QList<Detail> details;
    QString memoField;
    QPlainTextEdit **memo = nullptr;
    int noteRule = 0;
    bool multiSelect = false;
    bool indicator = false;
    QString digitCaption;
    QString otherCaption;
    // Quick search of the register's own hit list (payment orders, tax invoices).
    QString numberColumn;
    QString nameColumn;

    QTableView *grid = nullptr;
    QWidget *strip = nullptr;
    QButtonGroup *sortGroup = nullptr;
    ds::DataSet *set = nullptr;
    ds::DataSetModel *model = nullptr;
    ds::DataSetView *view = nullptr;
    QList<QLineEdit *> detailBoxes;
    ds::FieldBinder *memoBinder = nullptr;   // owned by the memo
};
