/*
 * Builds and drives a modal dialog that edits the current record of TDM2's TbAccess, with one
 * shared instance kept in a guarded pointer and handed out by NewAccess. The constructor binds
 * each widget to a column through a BinderGroup. Each non-spontaneous showing sets the caption and
 * password rows from Hint, clears the password boxes and snapshots the record's status, role and
 * lowered login before refreshing the widgets. Saving commits the editors, checks the required
 * columns and any administrator change, then passes old values and passwords to TDM2::SaveAccount.
 * done abandons the pending insert or edit on any close not preceded by a successful save.
 */
#include "directories/EdAccess.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "directories/ListRules.h"
#include "ui/EditorClosing.h"
#include "ui/MessageBoxes.h"
#include "ui/PasswordEcho.h"

namespace {

// The shared editor; QPointer turns null when the dialog is deleted, so NewAccess builds a fresh
// one after DestroyNewAccess.
QPointer<TNewAccess> g_editor;

// A password box: its echo is set by ui::showStarsFor and its text is capped at 128 characters.
QLineEdit *passwordBox(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    ui::showStarsFor(edit);
    edit->setMaxLength(128);
    return edit;
}

}  // namespace

// Only the first call uses `owner` as the Qt parent; later calls return the existing dialog and
// ignore it.
TNewAccess *NewAccess(QWidget *owner)
{
    if (!g_editor)
        g_editor = new TNewAccess(owner);
    return g_editor;
}

void DestroyNewAccess()
{
    // Deleting a null pointer does nothing in C++, so this may be called before NewAccess or twice
    // in a row.
    delete g_editor.data();
}

TNewAccess::TNewAccess(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewAccess"));
    setModal(true);
    resize(448, 376);
    TDM2 *dm = DM2();
    // All bindings refer to the data set held by DM2 at construction; every later showing reuses
    // these same binders.
    ds::DataSet &account = *dm->TbAccess;

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_binders = new ds::BinderGroup(this);
    // Conversion or write errors raised by the binders appear as an error box over this dialog.
    m_binders->setErrorHandler([this](const QString &message) { ui::showError(message, this); });

    edDateCreate = new QLineEdit(this);
    edDateEdit = new QLineEdit(this);
    for (QLineEdit *date : {edDateCreate, edDateEdit}) {
        date->setReadOnly(true);
        date->setFocusPolicy(Qt::NoFocus);
        // Wide enough for a full date and time stamp plus 12 pixels, so the stamp is not cut off.
        date->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 12);
    }
    // setWritable(false) keeps the binder from writing the stamp back into the record.
    m_binders->lineEdit(edDateCreate, account, QStringLiteral("DateCreate"))->setWritable(false);
    m_binders->lineEdit(edDateEdit, account, QStringLiteral("DateEdit"))->setWritable(false);
    auto *dates = new QHBoxLayout;
    dates->addWidget(edDateCreate);
    dates->addWidget(new QLabel(QStringLiteral("Дата зміни"), this));
    dates->addWidget(edDateEdit);
    form->addRow(QStringLiteral("Дата створення"), dates);

    edLogin = new QLineEdit(this);
    m_binders->lineEdit(edLogin, account, QStringLiteral("Login"));
    form->addRow(QStringLiteral("І'мя"), edLogin);

    edName = new QPlainTextEdit(this);
    // Tab moves on to the next box instead of typing a tab character into the name.
    edName->setTabChangesFocus(true);
    edName->setMaximumHeight(60);
    m_binders->memo(edName, account, QStringLiteral("Name"));
    form->addRow(QStringLiteral("Користувач"), edName);

    cbRole = new QComboBox(this);
    // Lists TbRole's Name values and writes the chosen row's ID_Role into the account's ID_Role.
    m_binders->lookupCombo(cbRole, account, QStringLiteral("ID_Role"), *dm->TbRole, QStringLiteral("ID_Role"),
                           QStringLiteral("Name"));
    form->addRow(QStringLiteral("Група"), cbRole);

    auto *states = new QWidget(this);
    auto *statesRow = new QHBoxLayout(states);
    statesRow->setContentsMargins(0, 0, 0, 0);
    rbActive = new QRadioButton(QStringLiteral("Активно"), states);
    rbPassive = new QRadioButton(QStringLiteral("Пасивно"), states);
    statesRow->addWidget(rbActive);
    statesRow->addWidget(rbPassive);
    // ID_Status 1 checks "Активно" and 0 checks "Пасивно".
    m_binders->radioGroup({{rbActive, 1}, {rbPassive, 0}}, account, QStringLiteral("ID_Status"), states);
    form->addRow(QStringLiteral("Статус користувача"), states);

    edPassword = passwordBox(this);
    edPassword1 = passwordBox(this);
    edPassword2 = passwordBox(this);
    form->addRow(QStringLiteral("Пароль"), edPassword);
    m_newLabel = new QLabel(QStringLiteral("Новий пароль"), this);
    m_confirmLabel = new QLabel(QStringLiteral("Підтвердження"), this);
    form->addRow(m_newLabel, edPassword1);
    form->addRow(m_confirmLabel, edPassword2);

    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SpeedButton1 = new QPushButton(QStringLiteral("Зберегти"), this);
    SpeedButton2 = new QPushButton(QStringLiteral("Відмінити"), this);
    // With auto-default off, Enter in a box presses neither button.
    SpeedButton1->setAutoDefault(false);
    SpeedButton2->setAutoDefault(false);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    layout->addLayout(buttons);
    connect(SpeedButton1, &QPushButton::clicked, this, &TNewAccess::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TNewAccess::SpeedButton2Click);
}

int TNewAccess::exec()
{
    // Reset on every run, so a close that is not a successful save is treated by done as
    // abandoning the record.
    m_closing = false;
    return QDialog::exec();
}

void TNewAccess::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the show caused by exec reinitialises the form; a spontaneous one from the window
    // system keeps what was typed.
    if (event->spontaneous())
        return;
    const bool isNew = Hint == QLatin1String(formmode::New);
    setWindowTitle(isNew ? QStringLiteral("Створення нового користувача") : QStringLiteral("Зміна параметрів користувача"));
    // A new account shows only the single password box; editing adds the new-password and
    // confirmation rows.
    for (QWidget *w : std::initializer_list<QWidget *>{m_newLabel, edPassword1, m_confirmLabel, edPassword2})
        w->setVisible(!isNew);
    edPassword->clear();
    edPassword1->clear();
    edPassword2->clear();
    const ds::DataSet &account = *DM2()->TbAccess;
    // Snapshots taken before any typing: SaveAccount receives them as the old values, and the
    // administrator check compares against them. The login is lowercased and cut to 255
    // characters.
    OldStatus = account.fieldByName(QStringLiteral("ID_Status")).asInteger();
    OldRole = account.fieldByName(QStringLiteral("ID_Role")).asInteger();
    OldLogin = account.fieldByName(QStringLiteral("Login")).asString().toLower().left(255);
    // Loads the widgets from whatever record the caller positioned and put into insert or edit.
    m_binders->refresh();
    edLogin->setFocus();
}

void TNewAccess::SpeedButton1Click()
{
    TDM2 *dm = DM2();
    ds::DataSet &account = *dm->TbAccess;
    try {
        // Pushes the pending text of every bound widget into the record; a conversion failure
        // keeps the dialog open and stores nothing.
        m_binders->commitEditors();
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    const int role = account.fieldByName(QStringLiteral("ID_Role")).asInteger();
    const int status = account.fieldByName(QStringLiteral("ID_Status")).asInteger();
    // The first of them the user has left empty, in the message's order.
    QWidget *unfilled = nullptr;
    // Checked in the message's order: with both login and name empty, focus goes to edLogin only.
    // A role of 0 counts as unchosen.
    if (account.fieldByName(QStringLiteral("Login")).asString().trimmed().isEmpty())
        unfilled = edLogin;
    else if (account.fieldByName(QStringLiteral("Name")).asString().trimmed().isEmpty())
        unfilled = edName;
    else if (role == 0)
        unfilled = cbRole;
    if (unfilled) {
        ui::refuseUnfilled(QStringLiteral("Перед збереженням необхідно заповнити поля \"І'мя\", \"Користувач\" и \"Група\" !"),
                           unfilled, this);
        return;
    }
    // Asks only when the record had role 1 and its role or status changed; for example, OldRole 1
    // and OldStatus 1 with the status now 0 asks. Any answer but Ok leaves the dialog open with
    // nothing stored.
    if (OldRole == 1 && (role != OldRole || status != OldStatus)
        && ui::messageBox(QStringLiteral("Ви впевнені, що бажаєте змінити параметри адміністратора ?\n"
                                         "Будьте уважні, що як мінімум один користувач повинен мати параметри "
                                         "адміністратора !"),
                          ui::Icon::Error, ui::Buttons::OkCancel, {}, this)
               != ui::Answer::Ok)
        return;

    TDM2::AccountSave save;
    // The old password is trimmed, while the new password and its confirmation are passed exactly
    // as typed.
    save.isNew = Hint == QLatin1String(formmode::New);
    save.oldLogin = OldLogin;
    save.oldStatus = OldStatus;
    save.oldRole = OldRole;
    save.password = edPassword->text().trimmed();
    save.newPassword = edPassword1->text();
    save.confirmation = edPassword2->text();
    try {
        dm->SaveAccount(save);
    } catch (...) {
        // Nothing was stored: the record keeps what was typed, so the user can mend and retry.
        ui::showCurrentException(this);
        // Reloads the widgets from the record, which still holds the typed values.
        m_binders->refresh();
        return;
    }
    // The passwords are not kept beyond the save.
    edPassword->clear();
    edPassword1->clear();
    edPassword2->clear();
    // Setting m_closing before accept makes done keep the pending record untouched and leave Hint
    // as "Ok".
    Hint = QLatin1String(formmode::Ok);
    m_closing = true;
    accept();
}

void TNewAccess::SpeedButton2Click()
{
    // Hint is set before done, so the caller reads "Cancel"; done then cancels the pending edit,
    // because m_closing is false.
    Hint = QLatin1String(formmode::Cancel);
    done(QDialog::Rejected);
}

void TNewAccess::done(int result)
{
    // Esc and the close box also arrive here, without either button having run.
    if (!m_closing) {
        // However it closes without a save, the pending insert or edit is abandoned.
        ds::DataSet &account = *DM2()->TbAccess;
        if (account.isEditing())
            account.cancel();
        // "Ok" is kept; any other mode becomes "Cancel".
        if (Hint != QLatin1String(formmode::Ok))
            Hint = QLatin1String(formmode::Cancel);
    }
    // The password boxes are emptied on every close, whether saved or not.
    edPassword->clear();
    edPassword1->clear();
    edPassword2->clear();
    m_closing = false;
    QDialog::done(result);
}
