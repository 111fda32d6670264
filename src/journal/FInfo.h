#pragma once

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QToolButton;
class QUrl;

// The info panel of "О программе": a borderless picture with links to the maker's web pages and
// mail addresses. The main window's status bar reuses its two link routines.
class TInfo : public QDialog {
    Q_OBJECT
public:
    // Version and edition go into the subject of the mails written from the panel.
    TInfo(const QString &version, const QString &edition, QWidget *parent = nullptr);

    // The maker's addresses; the web site's home page and the administrator's mail are the ones
    // the main window's status bar shows.
    static QString homePage();
    static QString newsPage();
    static QString changesPage();
    static QString updatesPage();
    static QString orderPage();
    static QString adminMail();
    static QString managerMail();

    // Opens an address in the desktop's browser; a failure is reported in a message box.
    void OpenUrl(const QString &address);
    // Opens a new mail in the user's mail program, with the greeting in its text. Without a mail
    // program "Auto method failed." is shown.
    void SendMail(const QString &address, const QString &subject, const QString &greetingName);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr, *Label14 = nullptr;
    QLabel *Label7 = nullptr, *Label8 = nullptr;
    QToolButton *SpeedButton7 = nullptr;
    QAction *KeyPressESC = nullptr;

    // The label's handler as a click on it runs it.
    void clickLabel(QLabel *label);

    // Where addresses go (default: the desktop's handler); tests replace it. False when nothing
    // could open the address.
    std::function<bool(const QUrl &)> openUrl;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *addLink(QWidget *parent, const QString &text, const QString &address, void (TInfo::*handler)());
    QPixmap picture() const;

    void Image1Click();
    void SpeedButton7Click();
    void KeyPressESCExecute();
    void Label3Click();
    void Label4Click();
    void Label5Click();
    void Label6Click();
    void Label14Click();
    void Label2Click();
    void Label7Click();
    void Label8Click();

    QString m_version;
    QString m_edition;
    QHash<QObject *, void (TInfo::*)()> m_handlers;
};

// The single instance: null until EnsureInfo first made it.
TInfo *Info();
// Makes the panel once, as a child of `owner` (the main window), with the owner's version.
TInfo *EnsureInfo(QWidget *owner, const QString &version, const QString &edition);
