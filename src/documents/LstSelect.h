#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QStatusBar;
class QTableView;
class QToolBar;

namespace ds {
class DataSetModel;
}  // namespace ds

// The result list of the selection: the rows of TDM1.QbSelect that the criteria of TSelect
// selected, one per parcel and subject of right of each invoice found. Showing it runs the
// selection; the rows stay in TDM1.QbSelect after it closed.
class TListSelect : public QDialog {
    Q_OBJECT
public:
    explicit TListSelect(QWidget *parent = nullptr);
    ~TListSelect() override;

    QToolBar *ToolBar1 = nullptr;
    QAction *aFirst = nullptr, *aPrior = nullptr, *aNext = nullptr, *aLast = nullptr;   // the navigator
    QAction *tbOpen = nullptr;        // "Відбір записів"
    QAction *ToolButton2 = nullptr;   // "Вибір запису"
    QAction *ToolButton8 = nullptr;   // "Друк переліка об'єктів"
    QTableView *DBGrid = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    void FormShow();
    // Runs the selection of the criteria window's first tab, shows its rows and puts the
    // statement, with its values written in, on the clipboard. Throws when the engine refuses
    // it: the list then shows no rows and the status keeps its text.
    void tbOpenClick();
    // Moves the main register to the invoice of the current row; the list stays open.
    void ToolButton2Click();
    void ToolButton8Click();

    // Set by the main window, which owns the report component: previews the list through its
    // template "Список отобранных записей.fr3". Without it the print button is disabled.
    static inline std::function<void(QWidget *parent)> printList;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runGuarded(const std::function<void()> &step);
    void buildColumns(bool parcels);

    QAction *aHelp = nullptr;
    ds::DataSetModel *m_model = nullptr;
};

// The single instance: null until EnsureListSelect first made it.
TListSelect *ListSelect();
// Makes the window on first use as a child of owner (the criteria window), so that it goes with it.
TListSelect *EnsureListSelect(QWidget *owner);
