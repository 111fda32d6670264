#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ds {
class BinderGroup;
class CheckDateEdit;
class DataSet;
}  // namespace ds

namespace ui {
class UnsavedChanges;
}  // namespace ui

// One land parcel of the current agreement (TDM1.TbAgrObject), typed in or picked from the land
// base. The caller has appended the row ("New") or put it into edit ("Edit") and written the
// mode into hint() before exec(); afterwards it reads "Ok" or "Cancel".
class TNewAgrObject : public QDialog {
    Q_OBJECT
public:
    explicit TNewAgrObject(QWidget *parent = nullptr);

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    // The land-use list in mode "Select", set by the main window: answers whether a row was
    // chosen (then current in DM2's TbUses). Without it the button is disabled.
    static std::function<bool(QWidget *parent)> chooseUses;

    void SetDefaults();
    void sbObjectClick();   // "Вибір земельної ділянки"
    void sbUsesClick();     // the land-use list
    // "Зберегти": false when refused or the duplicate question was answered No (window open).
    bool Save();
    void CancelEdit();

    QLineEdit *edObject = nullptr, *edIKN = nullptr, *edAddress = nullptr, *edObjectCount = nullptr,
              *edPointsCount = nullptr, *edArea = nullptr, *edPerimeter = nullptr, *edSumm = nullptr,
              *edLeaseTerm = nullptr, *edLeaseCost = nullptr, *edRatingSum = nullptr;
    QToolButton *sbObject = nullptr, *sbUses = nullptr;
    QComboBox *cbUses = nullptr;
    ds::CheckDateEdit *pLeaseFirst = nullptr, *pLeaseLast = nullptr, *pRatingDate = nullptr;
    QPushButton *btSave = nullptr, *btCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildWindow();
    void run(const std::function<void()> &step);

    ds::DataSet *m_set;
    ds::BinderGroup *m_binders = nullptr;
    ui::UnsavedChanges *m_unsaved = nullptr;
    QString m_hint;
};

TNewAgrObject *NewAgrObject(QWidget *parent = nullptr);
