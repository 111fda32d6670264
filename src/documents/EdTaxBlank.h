#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace ds {
class BinderGroup;
class CheckDateEdit;
}  // namespace ds

namespace ui {
class UnsavedChanges;
}  // namespace ui

// The tax-invoice editor: date, number, performer and who drew it up, the customer, the total of
// the linked payment orders, the payment orders it covers and the invoices of the current one.
// It edits the current record of TDM1.QbTaxBlank, appended or put into edit by the caller before
// writing the mode ("New" or "Edit") into hint() and calling exec().
class TNewTaxBlank : public QDialog {
    Q_OBJECT
public:
    explicit TNewTaxBlank(QWidget *parent = nullptr);
    ~TNewTaxBlank() override;

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    // Validates, refreshes the customer name and posts; false after the error message (nothing
    // written), also without the tax-invoice right.
    bool SaveTaxBlank();
    // The total as the sum of the linked payment orders, stored with the tax invoice, which stays
    // open for editing.
    void RecalcSumm();

    void SpeedButton1Click();   // "Зберегти" (Ctrl+Enter)
    void SpeedButton2Click();   // "Відмінити"
    void abListEventClick();
    void SpeedButton4Click();   // "База юридичних осіб"
    void sbListUsersClick();    // "Список замовників"
    void nLinkNewClick();
    void nLinkEditClick();
    void nLinkDelClick();

    ds::CheckDateEdit *edDate = nullptr;
    QLineEdit *edNumber = nullptr, *edCustName = nullptr, *edSumm = nullptr;
    QComboBox *cbRegFirm = nullptr, *cbRegPeople = nullptr, *cbTypeUser = nullptr;
    QToolButton *SpeedButton4 = nullptr, *sbListUsers = nullptr, *abListEvent = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    QTableView *DBGridLnk = nullptr, *DBGridScore = nullptr;
    QAction *nLinkNew = nullptr, *nLinkEdit = nullptr, *nLinkDel = nullptr;

    // Set by the main window (see TNewPayment).
    static std::function<bool(QWidget *parent)> choosePerson, chooseFirm;
    static std::function<void(QWidget *parent)> openHistory;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildWindow();
    void bindRecord();
    bool writable() const;
    // Saves the header through SaveTaxBlank and puts it back into edit state; false when refused.
    bool saveHeaderFirst();
    void runSafely(const std::function<void()> &step);

    QString m_hint;
    ds::BinderGroup *m_binders = nullptr;
    ui::UnsavedChanges *m_unsaved = nullptr;
    bool m_bound = false;
};

TNewTaxBlank *NewTaxBlank(QWidget *parent = nullptr);
void DestroyNewTaxBlank();
