#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "data/register/RegisterModule.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

// The criteria window of the selection: which invoices, parcels and subjects of right the result
// list TListSelect shows. Made once and kept, so that the criteria stay for the whole run.
class TSelect : public QDialog {
    Q_OBJECT
public:
    explicit TSelect(QWidget *parent = nullptr);

    QTabWidget *PageControl1 = nullptr;   // "Рахунки та угоди", "Платіжні доручення", "Податкові накладні"
    QCheckBox *cScoreCust = nullptr, *cScoreScore = nullptr, *cScoreAgreement = nullptr, *cScoreAkt = nullptr,
              *cScorePay = nullptr, *cScoreTermin = nullptr, *cScoreSum = nullptr, *cObjectIKN = nullptr,
              *cObjectUser = nullptr, *cObjectAddress = nullptr, *cObjectArea = nullptr;
    QComboBox *cbScoreCust = nullptr, *cbObjectUser = nullptr, *cbObjectAddress = nullptr;
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr, *DateTimePicker3 = nullptr,
              *DateTimePicker4 = nullptr, *DateTimePicker5 = nullptr, *DateTimePicker6 = nullptr,
              *DateTimePicker9 = nullptr, *DateTimePicker10 = nullptr, *DateTimePicker11 = nullptr,
              *DateTimePicker12 = nullptr;
    QLineEdit *cbScoreSumFrom = nullptr, *cbScoreSumTo = nullptr, *edObjectIKN = nullptr, *edObjAreaFrom = nullptr,
              *edObjAreaTo = nullptr;
    QToolButton *SpeedButton2 = nullptr;   // the firm pick
    QToolButton *SpeedButton3 = nullptr;   // the KOATUU code pick
    QPushButton *sbNew = nullptr, *sbFind = nullptr, *sbCancel = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // The checked criteria of the first tab; numeric bounds read as typed numbers (0 when none).
    TDM1::SelectionCriteria criteria() const;
    // Whether the first tab, the only one with criteria, is the active one.
    bool invoiceTabActive() const;

    void FormShow();
    void sbNewClick();
    void sbFindClick();
    void sbCancelClick();
    void SpeedButton2Click();
    void SpeedButton3Click();

    // Set by the main window, which owns the firm list: shows TListFirm in mode "Edit" and
    // answers whether it closed with "Ok", the chosen firm then being current in TDM1.QbFirm.
    // Without it the firm pick is disabled.
    static inline std::function<bool(QWidget *parent)> chooseFirm;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void runGuarded(const std::function<void()> &step);
    QList<QCheckBox *> checkBoxes() const;

    QAction *aHelp = nullptr;
};

// The single instance: null until EnsureSelect first made it.
TSelect *Select();
// Makes the window on first use as a child of owner (the main window), so that it goes with it.
TSelect *EnsureSelect(QWidget *owner);
