#pragma once

#include "documents/AgrDetailEditor.h"

class QLineEdit;

// A step of the work's progress (table AgrService of the current agreement). The agreement
// editor appends the row or puts it into edit before showing the window.
class TNewAgrService : public TAgrDetailEditor {
    Q_OBJECT
public:
    explicit TNewAgrService(QWidget *parent = nullptr);

    ds::CheckDateEdit *DateFirst = nullptr, *DateLast = nullptr;
    QLineEdit *edTermin = nullptr, *edNote = nullptr;
    QComboBox *cbPeople = nullptr, *cbObject = nullptr;

protected:
    QString missingField() const override;
    QWidget *missingBox() const override;
    QWidget *firstFocus() const override;
    void writeExtra() override;
};

TNewAgrService *NewAgrService(QWidget *parent = nullptr);
