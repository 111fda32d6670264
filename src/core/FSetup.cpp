/*
 * Provides the settings dialog: working and templates folders, the department code, three
 * numbering switches, and the automatic-login server, user and password. LoadSave is the single
 * path between the boxes and the stored settings: mode 1 fills the boxes, and any other mode
 * writes them back and updates the templates path. The dialog reloads on creation, on each
 * non-spontaneous show and on every close through done(), so the boxes show what is stored. Only
 * BitBtn1Click saves, and only after the department code passes departmentCodeAccepted. Setup and
 * setSetup keep one registered dialog reachable from elsewhere.
 */
#include "FSetup.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/StoredPassword.h"
#include "core/ZovFunctions.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/MessageBoxes.h"
#include "ui/PasswordEcho.h"


namespace {

const QString kSettingsKey = QStringLiteral("\\SOFTWARE\\Tavo2");
const QString kLoginKey = QStringLiteral("\\Software\\ODBC\\ODBC.INI\\TAVO");

// Set only by setSetup; the destructor clears it, so Setup returns null once the registered dialog
// is freed.
TSetup *g_setup = nullptr;

QString flag(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// The bar code takes (code + 10) as exactly two digits, read from the code's digits alone
// (TxtToInt: "9,0" reads as 90). A negative or fractional code, or one whose digits read as
// another number than the one typed, would give a bar code of the wrong length. A text with no
// number in it reads as 0 and passes. Throws EConvertError for a text that is no number but
// looks like one (a lone separator).
bool departmentCodeAccepted(const QString &code)
{
    // The range test comes first: "45" reads as 45.0 and passes, while "90", "-1" or "12.5" fail
    // before the digits are compared.
    const double value = TxtToFloat(code, 0.0);
    if (value >= 90.0 || value < 0.0 || value != std::floor(value))
        return false;
    // Compares the number the digits alone give with the value read, so a code whose separators
    // change what its digits mean is refused.
    return TxtToInt(code) == static_cast<int>(value);
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame *rule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Caption on the left, box on the right.
QCheckBox *captionLeftCheckBox(const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    // Mirrors the widget through its layout direction instead of placing a separate label.
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

QToolButton *browseButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("..."));
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    // A browse button is clicked, never tabbed to.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TSetup::TSetup(QString &workDir, QString &pathReports, QWidget *parent)
    : QDialog(parent), m_workDir(workDir), m_pathReports(pathReports)
{
    buildControls();
    FormCreate();
}

TSetup::~TSetup()
{
    // Cleared only when this dialog is the registered one, so freeing an older dialog leaves a
    // newer registration in place.
    if (g_setup == this)
        g_setup = nullptr;
}

void TSetup::buildControls()
{
    setObjectName(QStringLiteral("Setup"));
    setWindowTitle(QStringLiteral("Параметри"));
    setModal(true);
    resize(DesignedSize);

    Label1 = boldLabel(QStringLiteral("Робоча папка"), this);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    SpeedButton2 = browseButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));

    Label2 = boldLabel(QStringLiteral("Папка з шаблонами документів"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    SpeedButton1 = browseButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));

    auto *codeLabel = new QLabel(QStringLiteral("Код відділу для рахунку та штрих-коду"), this);
    edUniqueCode = new QLineEdit(this);
    edUniqueCode->setObjectName(QStringLiteral("edUniqueCode"));
    edUniqueCode->setFixedWidth(60);
    codeLabel->setBuddy(edUniqueCode);

    cbCalcNum = captionLeftCheckBox(QStringLiteral("Номери за внутрішнім номером запису"), this);
    cbCalcNum->setObjectName(QStringLiteral("cbCalcNum"));
    cbFormatScore = captionLeftCheckBox(QStringLiteral("Формат номера рохунку 000/00/00"), this);
    cbFormatScore->setObjectName(QStringLiteral("cbFormatScore"));
    cbNumScore = captionLeftCheckBox(QStringLiteral("Однаковий номер рахунку, договору, акту"), this);
    cbNumScore->setObjectName(QStringLiteral("cbNumScore"));
    cbAutoLogin = captionLeftCheckBox(QStringLiteral("Автоматичний вхід в програму"), this);
    cbAutoLogin->setObjectName(QStringLiteral("cbAutoLogin"));

    edServer = new QLineEdit(this);
    edServer->setObjectName(QStringLiteral("edServer"));
    edLogin = new QLineEdit(this);
    edLogin->setObjectName(QStringLiteral("edLogin"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    ui::showStarsFor(edPassword);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));  // '*'

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("Зберегти"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Відмінити"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // With autoDefault off, Enter goes to Зберегти even while Відмінити has focus.
    BitBtn2->setAutoDefault(false);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);

    // Each folder label spans both grid columns, so it sits above its box and browse button.
    auto *folders = new QGridLayout;
    folders->addWidget(Label1, 0, 0, 1, 2);
    folders->addWidget(Edit2, 1, 0);
    folders->addWidget(SpeedButton2, 1, 1);
    folders->addWidget(Label2, 2, 0, 1, 2);
    folders->addWidget(Edit1, 3, 0);
    folders->addWidget(SpeedButton1, 3, 1);

    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(codeLabel);
    codeRow->addWidget(edUniqueCode);
    codeRow->addStretch();

    auto *login = new QFormLayout;
    login->addRow(QStringLiteral("Сервер"), edServer);
    login->addRow(QStringLiteral("Ім'я"), edLogin);
    login->addRow(QStringLiteral("Пароль"), edPassword);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch();

    auto *content = new QVBoxLayout;
    content->setContentsMargins(12, 12, 12, 8);
    content->addLayout(folders);
    content->addWidget(rule(this));
    content->addLayout(codeRow);
    // AlignAbsolute makes Left the physical left edge, whatever layout direction applies.
    content->addWidget(cbCalcNum, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    content->addWidget(cbFormatScore, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    content->addWidget(cbNumScore, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    content->addWidget(rule(this));
    content->addWidget(cbAutoLogin, 0, Qt::AlignLeft | Qt::AlignAbsolute);
    content->addLayout(login);
    content->addStretch();
    content->addLayout(buttons);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(content);
    outer->addWidget(StatusBar1);

    // Tab runs from the folders to the login boxes and buttons, then back up through the numbering
    // options and the code. The loop links 12 widgets in 11 pairs, with i + 1 stopping it before
    // the last.
    QWidget *order[] = {Edit2,   Edit1,      cbAutoLogin, edServer,  edLogin,      edPassword,
                        BitBtn1, BitBtn2,    cbNumScore,  cbCalcNum, edUniqueCode, cbFormatScore};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(BitBtn1, &QPushButton::clicked, this, &TSetup::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TSetup::BitBtn2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TSetup::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TSetup::SpeedButton2Click);

    aHelp = ui::bindHelpKey(this, ui::HelpTopic::Setup);
    aHelp->setObjectName(QStringLiteral("aHelp"));
}

void TSetup::LoadSave(int mode)
{
    // Any mode other than 1 saves.
    if (mode == 1) {
        // The server, login and password boxes keep what was typed into them earlier in the run.
        Edit2->setText(ReadSetting(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("PathWorkFiles"), m_workDir));
        Edit1->setText(ReadSetting(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("PathReports"), m_pathReports));
        const auto checked = [](const QString &name) {
            // A missing setting reads as "1", so each switch starts checked; any stored text other
            // than "1" unchecks it.
            return ReadSetting(HKEY_LOCAL_MACHINE, kSettingsKey, name, QStringLiteral("1")) == QLatin1String("1");
        };
        cbAutoLogin->setChecked(checked(QStringLiteral("LoginPrompt")));
        cbCalcNum->setChecked(checked(QStringLiteral("VariantNumber")));
        cbFormatScore->setChecked(checked(QStringLiteral("FormatScore")));
        cbNumScore->setChecked(checked(QStringLiteral("SplitNumber")));
        // A missing department code reads as "00".
        edUniqueCode->setText(ReadSetting(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("UniqueCode"), QStringLiteral("00")));
        return;
    }

    // Every write is tried; a refused one (a full disk, a read-only file) is told once, not lost
    // without a word.
    bool saved = true;
    // &= rather than && so that a failed write does not skip the later ones.
    saved &= RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("PathWorkFiles"), Edit2->text());
    saved &= RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("PathReports"), Edit1->text());

    // The working folder of the run stays; only the templates folder changes at once.
    QString reports = TrimText(Edit1->text());
    // The stored value is the box as typed; only m_pathReports gets the derived path. With work
    // folder "/data", an empty box gives "/data/Reports", and "/x/rep/" loses one trailing slash
    // to become "/x/rep".
    if (reports.isEmpty())
        reports = m_workDir + QStringLiteral("/Reports");
    if (reports.endsWith(QLatin1Char('/')))
        reports.chop(1);
    m_pathReports = reports;

    saved &= RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt"), flag(cbAutoLogin));
    saved &= RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("VariantNumber"), flag(cbCalcNum));
    saved &= RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("SplitNumber"), flag(cbNumScore));
    saved &= RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("FormatScore"), flag(cbFormatScore));

    // Without both a server and a login, the last user, the server and the stored password all
    // stay as they were, even if the password box changed.
    if (!edServer->text().isEmpty() && !edLogin->text().isEmpty()) {
        saved &= RegWriteString(HKEY_CURRENT_USER, kLoginKey, QStringLiteral("LastUser"), edLogin->text());
        saved &= RegWriteString(HKEY_CURRENT_USER, kLoginKey, QStringLiteral("Server"), edServer->text());
        // Never into the settings file: the stored-password file is readable by its owner only.
        // An empty box removes the stored password, so the next start asks again.
        saved &= WriteStoredPassword(edPassword->text(), edLogin->text());
    }

    saved &= RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("UniqueCode"), edUniqueCode->text());
    if (!saved)
        ui::showError(QStringLiteral("Не вдалося зберегти налаштування: файл налаштувань або пароля недоступний для запису"),
                      this);
}

void TSetup::FormCreate()
{
    LoadSave(1);
}

void TSetup::FormShow()
{
    // Reloads on every show, so edits abandoned in an earlier showing are not kept.
    LoadSave(1);
}

void TSetup::FormClose()
{
    // Runs from done() on every close (Зберегти, Відмінити, Esc or the close box), after any save.
    LoadSave(1);
}

void TSetup::BitBtn1Click()
{
    bool accepted = false;
    try {
        // A thrown EConvertError leaves accepted false, so nothing is saved.
        accepted = departmentCodeAccepted(edUniqueCode->text());
        if (!accepted)
            ui::messageBox(QStringLiteral("Код отдела для счёта и штрих-кода должен быть меньше 90 !"),
                           ui::Icon::None, ui::Buttons::Ok, {}, this);
    } catch (const EConvertError &) {
        ui::showCurrentException(this);
    }
    if (accepted)
        LoadSave(2);
    // Saved or not, the window closes with OK; closing reloads the stored values.
    accept();
}

void TSetup::BitBtn2Click()
{
    // Reloads before rejecting; done() reloads once more through FormClose.
    LoadSave(1);
    reject();
}

void TSetup::SpeedButton1Click()
{
    const QString file = ui::getOpenFileName(this, QStringLiteral("Путь до шаблонів"),
                                             QStringLiteral("Шаблони FastReport 3 (*.fr3)|*.fr3"),
                                             QStringLiteral("fr3"), TrimText(Edit1->text()));
    // A cancelled picker returns an empty name and leaves the box as it was; otherwise only the
    // chosen file's folder is kept.
    if (!file.isEmpty())
        Edit1->setText(QFileInfo(file).absolutePath());
}

void TSetup::SpeedButton2Click()
{
    const QString file = ui::getOpenFileName(this, QStringLiteral("Путь до робочої папки"),
                                             QStringLiteral("Програма tavo2 (tavo2)|tavo2"), {},
                                             TrimText(Edit2->text()));
    // As with the templates, the chosen program file's folder becomes the working folder.
    if (!file.isEmpty())
        Edit2->setText(QFileInfo(file).absolutePath());
}

void TSetup::aHelpExecute()
{
    // Fires the action bound to the help key, the same as pressing the key.
    aHelp->trigger();
}

void TSetup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Not when the window merely comes back from being minimised.
    if (!event->spontaneous())
        FormShow();
}

// Every way of closing a QDialog passes through done, so FormClose cannot be missed.
void TSetup::done(int result)
{
    FormClose();
    QDialog::done(result);
}

TSetup *Setup()
{
    return g_setup;
}

void setSetup(TSetup *form)
{
    // Takes no ownership: the dialog's destructor clears the pointer again.
    g_setup = form;
}
