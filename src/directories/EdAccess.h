#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QLabel;

namespace ds {
class BinderGroup;
}

// The account editor of the administration: login, name, group, state and passwords of
// TDM2.TbAccess's current record. The caller puts the record into insert or edit state and
// writes "New" or "Edit" into Hint; "Зберегти" stores it with its login (TDM2::SaveAccount).
class TNewAccess : public QDialog {
    Q_OBJECT
public:
    explicit TNewAccess(QWidget *parent = nullptr);

    QString Hint;
    int OldStatus = 0;
    int OldRole = 0;
    QString OldLogin;

    QLineEdit *edDateCreate = nullptr;
    QLineEdit *edDateEdit = nullptr;
    QLineEdit *edLogin = nullptr;
    QPlainTextEdit *edName = nullptr;
    QComboBox *cbRole = nullptr;
    QRadioButton *rbActive = nullptr;
    QRadioButton *rbPassive = nullptr;
    QLineEdit *edPassword = nullptr;
    QLineEdit *edPassword1 = nullptr;
    QLineEdit *edPassword2 = nullptr;
    QPushButton *SpeedButton1 = nullptr;   // "Зберегти"
    QPushButton *SpeedButton2 = nullptr;   // "Відмінити"

    int exec() override;
    void done(int result) override;
    void SpeedButton1Click();
    void SpeedButton2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ds::BinderGroup *m_binders = nullptr;
    QLabel *m_newLabel = nullptr;
    QLabel *m_confirmLabel = nullptr;
    bool m_closing = false;
};

// The single account editor (made on first use, kept for the run).
TNewAccess *NewAccess(QWidget *owner);
void DestroyNewAccess();
