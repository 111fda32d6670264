#pragma once

#include "documents/AgrDetailEditor.h"

class QLineEdit;
class QToolButton;

// A customer's visit to the office (table AgrVisit of the current agreement).
class TNewAgrVisit : public TAgrDetailEditor {
    Q_OBJECT
public:
    explicit TNewAgrVisit(QWidget *parent = nullptr);

    void SpeedButton2Click();   // "Список суб'єктів права"

    ds::CheckDateEdit *DateInput = nullptr;
    QComboBox *cbRegPeople = nullptr;
    QLineEdit *edCustPeople = nullptr, *edNote = nullptr;
    QToolButton *SpeedButton2 = nullptr;

protected:
    QString missingField() const override;
    void showExtra() override;
};

TNewAgrVisit *NewAgrVisit(QWidget *parent = nullptr);
