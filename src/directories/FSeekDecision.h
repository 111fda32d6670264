#pragma once

#include "directories/FSeekDirectory.h"

// The search window of the decision list: by number (numbers that begin with the text), by name
// or by blank number (that contain it). Its hits stay open after it closes, so that F3 of the
// list steps through them.
class TSeekDecision : public TSeekDirectory {
    Q_OBJECT
public:
    explicit TSeekDecision(QWidget *parent = nullptr);

    void sbFindNextClick();

    // The boxes and buttons under the names the decision windows use.
    QRadioButton *const &RadioNumber = RadioButton1, *const &RadioName = RadioButton2, *const &RadioBlank = RadioButton3;
    QLineEdit *const &EditNumber = Edit1, *const &EditName = Edit2, *const &EditBlank = Edit3;
    QPushButton *const &sbFind = SpeedButton3;
};
