#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QStatusBar;
class QToolButton;

// The settings window "Параметри": working and templates folders, automatic login, the invoice
// numbering options and the department code. Everything is kept in the registry, except the
// automatic login's password, which goes to the stored-password file. It is created once at start and lives for
// the whole run: the numbering reads cbCalcNum, cbFormatScore, cbNumScore and edUniqueCode
// directly, so their state at any moment is the numbering setting of the run.
class TSetup : public QDialog {
    Q_OBJECT
public:
    // `workDir` and `pathReports` are the main window's folders: the defaults shown for a missing
    // key, and saving sets `pathReports` for the run. Both must outlive the form.
    TSetup(QString &workDir, QString &pathReports, QWidget *parent = nullptr);
    ~TSetup() override;

    // The size the window is designed for; it never opens smaller.
    static constexpr QSize DesignedSize{480, 485};

    // 1 loads the controls from the registry; any other value saves them.
    void LoadSave(int mode);

    // The help topic of the window.

    QLabel *Label1 = nullptr;  // "Робоча папка"
    QLineEdit *Edit2 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QLabel *Label2 = nullptr;  // "Папка з шаблонами документів"
    QLineEdit *Edit1 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QLineEdit *edUniqueCode = nullptr;
    QCheckBox *cbCalcNum = nullptr;
    QCheckBox *cbFormatScore = nullptr;
    QCheckBox *cbNumScore = nullptr;
    QCheckBox *cbAutoLogin = nullptr;
    QLineEdit *edServer = nullptr;
    QLineEdit *edLogin = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *BitBtn1 = nullptr;  // "Зберегти"
    QPushButton *BitBtn2 = nullptr;  // "Відмінити"
    QStatusBar *StatusBar1 = nullptr;
    QAction *aHelp = nullptr;

public Q_SLOTS:
    void FormCreate();
    void FormShow();
    void FormClose();
    void BitBtn1Click();
    void BitBtn2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void aHelpExecute();

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing (the buttons, Esc, the window's close box) ends here.
    void done(int result) override;

private:
    void buildControls();

    QString &m_workDir;
    QString &m_pathReports;
};

// The single instance (null until created).
TSetup *Setup();
void setSetup(TSetup *form);
