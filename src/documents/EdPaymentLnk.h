#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ds {
class BinderGroup;
}

namespace ui {
class UnsavedChanges;
}  // namespace ui

// The link of a payment order to one invoice: the invoice is chosen in the combo box or by
// typing its number. Edits the current row of TDM1.TbPaymentLnk, appended or put into edit by
// the payment-order editor.
class TNewPaymentLnk : public QDialog {
    Q_OBJECT
public:
    explicit TNewPaymentLnk(QWidget *parent = nullptr);
    ~TNewPaymentLnk() override;

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    void SpeedButton1Click();   // "Зберегти"
    void SpeedButton2Click();   // "Відмінити"

    QComboBox *cbAgreement = nullptr;
    QLineEdit *EditScore = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void cbAgreementClick();
    void EditScoreChange();
    bool typedInto(QWidget *box) const;
    void runSafely(const std::function<void()> &step);

    QString m_hint;
    ds::BinderGroup *m_binders = nullptr;
    ui::UnsavedChanges *m_unsaved = nullptr;
    bool m_bound = false;
};

TNewPaymentLnk *NewPaymentLnk(QWidget *parent = nullptr);
void DestroyNewPaymentLnk();
