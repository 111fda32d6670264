#pragma once

#include <QUrl>

#include <functional>

#include "documents/AgrDetailEditor.h"

class QLineEdit;
class QToolButton;

// A document received from the customer, optionally tied to a file (table AgrDoc of the current
// agreement).
class TNewAgrDoc : public TAgrDetailEditor {
    Q_OBJECT
public:
    explicit TNewAgrDoc(QWidget *parent = nullptr);

    void sbChooseClick();   // "Обрати документ"
    void sbViewClick();     // "Перегляд документу"

    // The file chosen for "Обрати документ" (empty: none); tests replace the dialog.
    std::function<QString(QWidget *parent)> chooseFile;
    // Where "Перегляд документу" hands an existing file (default: the desktop's handler).
    std::function<void(const QUrl &)> openDocument;

    ds::CheckDateEdit *DateTake = nullptr;
    QLineEdit *edNote = nullptr, *edAttachDoc = nullptr;
    QToolButton *sbChoose = nullptr, *sbView = nullptr;

protected:
    QString missingField() const override;
    QWidget *firstFocus() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

TNewAgrDoc *NewAgrDoc(QWidget *parent = nullptr);
