#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QPushButton;

namespace ds {
class BinderGroup;
class CheckDateEdit;
}  // namespace ds

namespace ui {
class UnsavedChanges;
}  // namespace ui

// The link of a tax invoice to one payment order; edits the current row of TDM1.TbTaxBlankLnk,
// appended or put into edit by the tax-invoice editor, which recomputes its total afterwards.
class TNewTaxBlankLnk : public QDialog {
    Q_OBJECT
public:
    explicit TNewTaxBlankLnk(QWidget *parent = nullptr);
    ~TNewTaxBlankLnk() override;

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    void SpeedButton1Click();
    void SpeedButton2Click();

    QComboBox *cbPayment = nullptr;
    ds::CheckDateEdit *edDateExecution = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void runSafely(const std::function<void()> &step);

    QString m_hint;
    ds::BinderGroup *m_binders = nullptr;
    ui::UnsavedChanges *m_unsaved = nullptr;
    bool m_bound = false;
};

TNewTaxBlankLnk *NewTaxBlankLnk(QWidget *parent = nullptr);
void DestroyNewTaxBlankLnk();
