/*
 * Builds the login dialog with fixed geometry and keeps one instance of it reachable through a
 * self-clearing pointer. The user name and password boxes are linked: OfferStoredPassword records
 * a login and its password, and userNameChanged fills or empties the password box as the name
 * changes. The m_offered and m_settingPassword flags let the dialog tell a password it offered
 * from one the user typed. ShowModal either runs the dialog or hands it to the test hook.
 */
#include "core/FPassword.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "ui/PasswordEcho.h"

// Empty by default, so ShowModal runs the real dialog.
std::function<bool(TPasswordDlg &)> TPasswordDlg::TestAnswer;

namespace {

// The inactive-caption gradient colour of the classic desktop palette.
const QColor kInactiveCaptionGradient(215, 228, 242);

QLabel *label(QWidget *parent, const QString &text, int y)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(8, y, 88, 16);
    return l;
}

// Boxes start 3 pixels above their label's row so their centres line up: a label at y 14 spans
// 14–30 (centre 22), and the 21-high box spans 11–32 (centre 21.5).
QLineEdit *edit(QWidget *parent, const QString &name, int y)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(100, y - 3, 162, 21);
    return e;
}

// A QPointer becomes null when the dialog is destroyed, so PasswordDlg never hands out a freed
// dialog.
QPointer<TPasswordDlg> &instance()
{
    static QPointer<TPasswordDlg> dialog;
    return dialog;
}

}  // namespace

TPasswordDlg::TPasswordDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("З'єднання з базою даних"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(270, 178);

    Label1 = label(this, QStringLiteral("І'мя серверу:"), 14);
    edServerName = edit(this, QStringLiteral("edServerName"), 14);
    edServerName->setFrame(false);
    edServerName->setAutoFillBackground(true);
    QPalette serverPalette = edServerName->palette();
    serverPalette.setColor(QPalette::Base, kInactiveCaptionGradient);
    edServerName->setPalette(serverPalette);
    edServerName->setText(QStringLiteral("(local)"));

    Label2 = label(this, QStringLiteral("База даних:"), 42);
    edDataName = edit(this, QStringLiteral("edDataName"), 42);
    edDataName->setFrame(false);
    edDataName->setReadOnly(true);
    edDataName->setText(QStringLiteral("ZOV6"));

    Label3 = label(this, QStringLiteral("Користувач:"), 76);
    edUserName = edit(this, QStringLiteral("edUserName"), 76);

    Label4 = label(this, QStringLiteral("Пароль:"), 106);
    edPassword = edit(this, QStringLiteral("edPassword"), 106);
    ui::showStarsFor(edPassword);

    OKBtn = new QPushButton(QStringLiteral("Вхід"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(106, 142, 75, 25);
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelBtn = new QPushButton(QStringLiteral("Відміна"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(187, 142, 75, 25);
    CancelBtn->setAutoDefault(false);
    // Esc closes the dialog with Cancel (QDialog's own handling of the key).
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    connect(edUserName, &QLineEdit::textChanged, this, &TPasswordDlg::userNameChanged);
    // Only a change the user makes clears m_offered; showPassword sets m_settingPassword around
    // its own setText so that its change is not taken for typing.
    connect(edPassword, &QLineEdit::textChanged, this, [this] {
        if (!m_settingPassword)
            m_offered = false;
    });

    setTabOrder(edUserName, edPassword);
    setTabOrder(edPassword, OKBtn);
    setTabOrder(OKBtn, CancelBtn);
    setTabOrder(CancelBtn, edServerName);
    setTabOrder(edServerName, edDataName);
    edUserName->setFocus();
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres the whole frame, title bar included, on the primary screen's free area; with no
    // screen the position is left as it is.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    edUserName->setFocus();
}

bool TPasswordDlg::SameLogin(const QString &a, const QString &b)
{
    // " Admin " and "admin" match.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

void TPasswordDlg::OfferStoredPassword(const QString &login, const QString &password)
{
    m_storedLogin = login.trimmed();
    m_storedPassword = m_storedLogin.isEmpty() ? QString() : password;
    // A password offered for the previous pair is withdrawn first, then the new pair is applied to
    // whatever name the user box already holds.
    if (m_offered)
        showPassword(QString());
    m_offered = false;
    userNameChanged();
}

void TPasswordDlg::showPassword(const QString &password)
{
    m_settingPassword = true;
    edPassword->setText(password);
    m_settingPassword = false;
    m_offered = !password.isEmpty();
}

void TPasswordDlg::userNameChanged()
{
    // With nothing stored, name changes leave the password box untouched.
    if (m_storedPassword.isEmpty())
        return;
    if (SameLogin(edUserName->text(), m_storedLogin)) {
        // A password the user has typed is never overwritten, even for the matching name.
        if (edPassword->text().isEmpty())
            showPassword(m_storedPassword);
    } else if (m_offered) {
        showPassword(QString());
    }
}

int TPasswordDlg::ShowModal()
{
    if (TestAnswer)
        return TestAnswer(*this) ? QDialog::Accepted : QDialog::Rejected;
    return exec();
}

TPasswordDlg *PasswordDlg()
{
    return instance().data();
}

TPasswordDlg *CreatePasswordDlg()
{
    // Deleting a null pointer does nothing, so the first call only creates.
    delete instance().data();
    auto *dialog = new TPasswordDlg;
    instance() = dialog;
    if (qApp)
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog, &QObject::deleteLater);
    return dialog;
}
