#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ds {
class DataSet;
}

// The search window of the decision list: by number (numbers that begin with the text), by name
// or by blank number (that contain it). Its hits stay open after it closes, so that F3 of the
// list steps through them.
class TSeekDecision : public QDialog {
    Q_OBJECT
public:
    explicit TSeekDecision(QWidget *parent = nullptr);

    void sbFindClick();
    void sbFindNextClick();

    ds::DataSet *QbSelect = nullptr;
    QRadioButton *RadioNumber = nullptr, *RadioName = nullptr, *RadioBlank = nullptr;
    QLineEdit *EditNumber = nullptr, *EditName = nullptr, *EditBlank = nullptr;
    QPushButton *sbFind = nullptr, *sbFindNext = nullptr, *sbCancel = nullptr;

    int exec() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
