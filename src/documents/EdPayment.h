#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

namespace ds {
class BinderGroup;
class CheckDateEdit;
}  // namespace ds

namespace ui {
class UnsavedChanges;
}  // namespace ui

// The payment-order editor: date, number, payer (a person or a firm), the payer's bank and
// account, the form of payment, the purpose and the sum, and below them the invoices this order
// pays. It edits the current record of TDM1.QbPayment, which the caller has appended or put into
// edit state before writing the mode ("New" or "Edit") into hint() and calling exec(). What a
// link does to the invoice (its paid sum and state) is the data module's work, never this
// window's.
class TNewPayment : public QDialog {
    Q_OBJECT
public:
    explicit TNewPayment(QWidget *parent = nullptr);
    ~TNewPayment() override;

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    // Validates and posts the payment order; false after showing the error message (nothing
    // written), also when the user lacks the payment right.
    bool SavePayment();

    void SpeedButton1Click();   // "Зберегти" (Ctrl+Enter)
    void SpeedButton2Click();   // "Відмінити"
    void abListEventClick();    // "Перелік змін запису"
    void sbListPayerClick();    // "Список платників"
    void sbListBankClick();     // "Список банків"
    void nLinkNewClick();       // invoice list: "Створити"
    void nLinkEditClick();      // "Змінити"
    void nLinkDelClick();       // "Видалити"

    ds::CheckDateEdit *edDate = nullptr;
    QLineEdit *edNumber = nullptr, *edPayer = nullptr, *edMfo = nullptr, *EditBank = nullptr, *edBankScore = nullptr,
              *edSumm = nullptr;
    QList<QRadioButton *> rbTypePayment;
    QComboBox *cbTypeUser = nullptr;
    QPlainTextEdit *mNote = nullptr;
    QToolButton *sbListPayer = nullptr, *sbListBank = nullptr, *abListEvent = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    QTableView *DBGridLnk = nullptr;
    QAction *nLinkNew = nullptr, *nLinkEdit = nullptr, *nLinkDel = nullptr;

    // Set by the main window, which owns the lists and the history viewer: each list answers
    // whether a row was chosen, then current in TDM1.QbPeople, QbFirm or QbBank. Without one the
    // button that needs it is disabled.
    static std::function<bool(QWidget *parent)> choosePerson, chooseFirm, chooseBank;
    static std::function<void(QWidget *parent)> openHistory;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildWindow();
    void bindRecord();
    void FormShow();
    void FormClose();
    void showBankName();
    void edMfoChange();
    bool writable() const;
    void runSafely(const std::function<void()> &step);

    QString m_hint;
    ds::BinderGroup *m_binders = nullptr;
    ui::UnsavedChanges *m_unsaved = nullptr;
    bool m_bound = false;
};

// The single instance, created on first use and owned by the application.
TNewPayment *NewPayment(QWidget *parent = nullptr);
// Frees the window before the data modules it shows go.
void DestroyNewPayment();
