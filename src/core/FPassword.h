#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog: server, database (fixed), user and password. The caller fills the boxes,
// shows it modally and reads them back when it closes with "Вхід".
class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;   // server
    QLabel *Label2 = nullptr;   // database
    QLabel *Label3 = nullptr;   // user
    QLabel *Label4 = nullptr;   // password
    QLineEdit *edServerName = nullptr;
    QLineEdit *edDataName = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // Shows the dialog modally; QDialog::Accepted when it closed with "Вхід".
    int ShowModal();

    // The password stored for a login: the password box offers it while the user box names that
    // login (without regard to case, as logins are matched), and loses it as soon as another
    // name is typed, so that one login's password never travels with another's name. A password
    // the user typed is left alone. An empty login or password offers nothing.
    void OfferStoredPassword(const QString &login, const QString &password);
    // Whether a login name is the one a password was stored for.
    static bool SameLogin(const QString &a, const QString &b);

    // For tests: when set, ShowModal calls it instead of showing the dialog; it may change the
    // boxes and answers true for "Вхід", false for "Відміна".
    static std::function<bool(TPasswordDlg &)> TestAnswer;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void userNameChanged();
    void showPassword(const QString &password);

    QString m_storedLogin;
    QString m_storedPassword;
    // The password box shows the stored password, not one the user typed.
    bool m_offered = false;
    bool m_settingPassword = false;
};

// The login dialog of this run; null until one is created.
TPasswordDlg *PasswordDlg();
// Creates a new login dialog into PasswordDlg (freeing the previous one); the application
// frees it when it quits.
TPasswordDlg *CreatePasswordDlg();
