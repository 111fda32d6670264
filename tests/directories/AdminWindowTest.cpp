// The administration window and its account editor as a user drives them: refused saves keep the
// editor open with a message and store nothing; the administrator's protections show their
// messages; the window cannot be left without an administrator.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "ModalDriver.h"
#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "directories/EdAccess.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"
#include "directories/FAdmin.h"
#include "ui/MessageBoxes.h"

namespace {

// Runs `fill` on the account editor once it is up, then clicks "Зберегти"; answers whether the
// editor was still open after the click (it is then cancelled).
struct EditorRun {
    // True when the editor was still visible right after the save click, meaning the save was
    // refused and the editor had to be cancelled with SpeedButton2.
    bool stayedOpen = false;
    // The editor's caption, read before `fill` types anything.
    QString title;
};

// `user` is built before `command` runs, so its handler is in place when the editor comes up. That
// handler fills `run`, which is returned only after `command` has returned.
EditorRun driveEditor(const std::function<void()> &command, const std::function<void(TNewAccess &)> &fill)
{
    EditorRun run;
    testsupport::ModalAnswer<TNewAccess> user([&](TNewAccess *editor) {
        run.title = editor->windowTitle();
        fill(*editor);
        // SpeedButton1 is the save button. A save the editor refuses leaves it visible, which the
        // next line records.
        editor->SpeedButton1->click();
        run.stayedOpen = editor->isVisible();
        // A refused editor is cancelled so that it is not left open for the next step of the test.
        if (run.stayedOpen)
            editor->SpeedButton2->click();
    });
    command();
    return run;
}

// Selects a group by its shown text. A name not in the list makes findText return -1, and
// setCurrentIndex(-1) leaves no group chosen.
void chooseGroup(TNewAccess &editor, const QString &name)
{
    editor.cbRole->setCurrentIndex(editor.cbRole->findText(name));
}

}  // namespace

// Each test gets a fresh sqlite module fixture, an administration session opened as "sa" and a new
// TAdmin window. The temporary settings and quick-login hashes last for the whole run.
class AdminWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;
    std::unique_ptr<testsupport::QuickLoginHashes> m_quickHashes;
    std::unique_ptr<testsupport::ModuleFixture> m_fixture;
    // The window under test. It is reset first in cleanup, before the session and fixture it works
    // on are torn down.
    std::unique_ptr<TAdmin> m_admin;

private Q_SLOTS:
    void initTestCase()
    {
        // Made before any test's fixture and released in cleanupTestCase, after every fixture is
        // gone.
        m_settings = std::make_unique<testsupport::TempSettings>();
        m_quickHashes = std::make_unique<testsupport::QuickLoginHashes>();
    }
    void cleanupTestCase()
    {
        m_quickHashes.reset();
        m_settings.reset();
    }
    void init()
    {
        // A fresh database per test, so accounts and groups made by one test never reach another.
        m_fixture = std::make_unique<testsupport::ModuleFixture>(QStringLiteral("sqlite"));
        m_fixture->dm2().BeginAdministration(QStringLiteral("sa"), QStringLiteral("pwmoq"));
        m_admin = std::make_unique<TAdmin>();
    }
    void cleanup()
    {
        // Teardown reverses init: the window goes first, then the account editor that NewAccess
        // keeps between calls, then the session, and last the fixture.
        m_admin.reset();
        DestroyNewAccess();
        m_fixture->dm2().EndAdministration();
        m_fixture.reset();
    }

    void accountEditor_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");   // empty: saved and closed
        // One message covers any of the three required fields. The "no name" row sends a single
        // space, so a blank-only name is expected to count as empty.
        const QString required = QStringLiteral("Перед збереженням необхідно заповнити поля \"І'мя\", \"Користувач\" и \"Група\" !");
        // The login is typed with a capital, yet the checks below look for 'olena', so this row
        // expects the login to be found in lower case.
        QTest::newRow("new, saved") << "New" << "Olena" << "Олена" << "Pass-1" << "" << "" << "";
        QTest::newRow("new, no name") << "New" << "olena" << " " << "Pass-1" << "" << "" << required;
        QTest::newRow("new, no password") << "New" << "olena" << "Олена" << "" << "" << ""
                                          << "Перед збереженням необхідно ввести пароль нового користувача !";
        // For the Edit rows, "olena" is first created below with Pass-1; these rows then change
        // her through the new-password pair.
        QTest::newRow("edit, new password") << "Edit" << "olena" << "Олена" << "" << "Pass-2" << "Pass-2" << "";
        // Both new-password boxes are left empty: the name is saved and the password stays Pass-1.
        QTest::newRow("edit, boxes empty") << "Edit" << "olena" << "Олена К." << "" << "" << "" << "";
        QTest::newRow("edit, mismatch") << "Edit" << "olena" << "Олена К." << "" << "Pass-2" << "Pass-3"
                                        << "Новий пароль і підтвердження не збігаються: пароль не змінено, користувача не збережено.";
    }
    void accountEditor()
    {
        QFETCH(QString, mode);
        QFETCH(QString, login);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        TDM2 &dm = m_fixture->dm2();
        ds::DataSet &accounts = *dm.TbAccess;
        // An edit needs an existing current account. It is made through the same editor, with any
        // message box taken by `quiet`, and located so that nAccessEditClick opens on it.
        if (mode == QLatin1String("Edit")) {
            ui::MessageBoxScript quiet;
            driveEditor([this] { m_admin->nAccessNewClick(); }, [](TNewAccess &e) {
                e.edLogin->setText(QStringLiteral("olena"));
                e.edName->setPlainText(QStringLiteral("Олена"));
                chooseGroup(e, QStringLiteral("Адміністратори"));
                e.edPassword->setText(QStringLiteral("Pass-1"));
            });
            QVERIFY(accounts.locate(QStringLiteral("Login"), QStringLiteral("olena")));
        }
        // Counted after any setup account, so a refused save must leave exactly this many rows.
        const int rowsBefore = accounts.recordCount();

        ui::MessageBoxScript boxes;
        const EditorRun run = driveEditor(
            [&] { mode == QLatin1String("New") ? m_admin->nAccessNewClick() : m_admin->nAccessEditClick(); },
            [&](TNewAccess &e) {
                // The new-password boxes show only when an existing account is edited.
                QCOMPARE(e.edPassword1->isVisible(), mode == QLatin1String("Edit"));
                e.edLogin->setText(login);
                e.edName->setPlainText(name);
                // An edit keeps the account's group. A new account must be given one, since the
                // required-fields rule includes "Група".
                if (mode == QLatin1String("New"))
                    chooseGroup(e, QStringLiteral("Адміністратори"));
                e.edPassword->setText(password);
                e.edPassword1->setText(newPassword);
                e.edPassword2->setText(confirmation);
            });
        QCOMPARE(run.title, mode == QLatin1String("New") ? QStringLiteral("Створення нового користувача")
                                                         : QStringLiteral("Зміна параметрів користувача"));
        // A message row means a refused save, which must both leave the editor open and show
        // exactly that one box.
        QCOMPARE(run.stayedOpen, !message.isEmpty());
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Whether the save was refused or stored, the accounts data set must not be left editing
        // or inserting.
        QCOMPARE(accounts.state(), ds::State::Browse);
        auto check = m_fixture->database().open();
        // Read through a connection opened for the check, so it shows what reached the table
        // rather than the data set's buffer.
        const QString stored = check->scalar(QStringLiteral("SELECT Name FROM Access WHERE Login = 'olena'")).toString();
        if (!message.isEmpty()) {
            // Nothing stored: no new row, the edited one as it was.
            QCOMPARE(accounts.recordCount(), rowsBefore);
            // A refused New stores no 'olena', so the scalar gives a null QString. A refused edit
            // leaves the name made during setup.
            QCOMPARE(stored, mode == QLatin1String("New") ? QString() : QStringLiteral("Олена"));
            return;
        }
        QCOMPARE(stored, name);
        // After a stored save the editor is kept and reports the save through its Hint.
        QCOMPARE(NewAccess(nullptr)->Hint, QStringLiteral("Ok"));
        // The passwords are not kept in the editor once saved.
        QVERIFY(NewAccess(nullptr)->edPassword->text().isEmpty());
        QVERIFY(NewAccess(nullptr)->edPassword1->text().isEmpty());
        // An edit with empty new-password boxes keeps Pass-1. Otherwise only the new password
        // should let her in.
        const QString works = newPassword.isEmpty() ? QStringLiteral("Pass-1") : newPassword;
        db::ConnectParams p = m_fixture->database().params();
        p.user = QStringLiteral("olena");
        p.password = works;
        // Opening a connection as "olena" with that password checks what was stored as the
        // account's credentials.
        db::Connection asUser;
        asUser.open(p);
    }

    void administratorChangeAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel keeps it") << int(ui::Answer::Cancel);
        QTest::newRow("OK saves") << int(ui::Answer::Ok);
    }
    // Making an administrator passive asks for confirmation. With Cancel the editor stays open and
    // the status stays 1; with OK the save stores 0.
    void administratorChangeAsks()
    {
        QFETCH(int, answer);
        TDM2 &dm = m_fixture->dm2();
        // A second administrator, so that "sa" is not the last one.
        {
            ui::MessageBoxScript quiet;
            driveEditor([this] { m_admin->nAccessNewClick(); }, [](TNewAccess &e) {
                e.edLogin->setText(QStringLiteral("deputy"));
                e.edName->setPlainText(QStringLiteral("Заступник"));
                chooseGroup(e, QStringLiteral("Адміністратори"));
                e.edPassword->setText(QStringLiteral("Dep-1"));
            });
        }
        // "deputy" is made current so that the edit below opens on that account rather than on
        // "sa".
        QVERIFY(dm.TbAccess->locate(QStringLiteral("Login"), QStringLiteral("deputy")));
        // The single scripted answer goes to the confirmation box.
        ui::MessageBoxScript boxes({ui::Answer(answer)});
        const EditorRun run = driveEditor([this] { m_admin->nAccessEditClick(); },
                                          [](TNewAccess &e) { e.rbPassive->setChecked(true); });
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(boxes.texts().constFirst().startsWith(QStringLiteral("Ви впевнені, що бажаєте змінити параметри адміністратора ?")));
        QCOMPARE(boxes.shown().constFirst().icon, ui::Icon::Error);
        QCOMPARE(run.stayedOpen, answer == int(ui::Answer::Cancel));
        auto check = m_fixture->database().open();
        // The expected status is 0 after OK, the passive choice, and 1 after Cancel, when the edit
        // was not saved.
        QCOMPARE(check->scalar(QStringLiteral("SELECT ID_Status FROM Access WHERE Login = 'deputy'")).toInt(),
                 answer == int(ui::Answer::Ok) ? 0 : 1);
    }

    // A new group gets the rules chosen in the rule list; a rule it holds is not added twice.
    void groupWithChosenRules()
    {
        TDM2 &dm = m_fixture->dm2();
        {
            // The group editor is filled by field name. After save() the new group is expected to
            // be the current TbRole row, which the next lines read.
            testsupport::ModalAnswer<EditorForm> user([](EditorForm *editor) {
                editor->box(QStringLiteral("Name"))->setText(QStringLiteral("Оператори"));
                editor->box(QStringLiteral("Note"))->setText(QStringLiteral("Рахунки"));
                editor->save();
            });
            m_admin->nGroupNewClick();
        }
        const int group = dm.TbRole->fieldByName(QStringLiteral("ID_Role")).asInteger();
        // Group 1 is the administrators' group, so a newly made group must have a larger id.
        QVERIFY(group > 1);

        // Each call opens the rule list through nRoleNewClick and selects every row whose first
        // column holds one of the given codes.
        auto choose = [&](const QList<int> &rules) {
            testsupport::ModalAnswer<ListForm> user([&](ListForm *list) {
                list->grid()->clearSelection();
                // As Ctrl+clicks pick rows: by the code each row shows.
                QAbstractItemModel *model = list->grid()->model();
                for (int row = 0; row < model->rowCount(); ++row)
                    if (rules.contains(model->index(row, 0).data().toInt()))
                        list->grid()->selectionModel()->select(model->index(row, 0),
                                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
                // Submits the whole selection at once, as the user's choice does.
                list->chooseRow();
            });
            m_admin->nRoleNewClick();
        };
        // Code 72 is chosen in both rounds; the second round must add only 73, so the group ends
        // with 70, 72 and 73 each once.
        choose({70, 72});
        choose({72, 73});
        auto check = m_fixture->database().open();
        // ORDER BY 1 keeps the comparison independent of the order in which rows were inserted.
        QSqlQuery rows = check->exec(QStringLiteral("SELECT ID_TypeRole FROM RoleLnk WHERE ID_Role = :g ORDER BY 1"),
                                     {{QStringLiteral("g"), group}});
        QList<int> held;
        while (rows.next())
            held << rows.value(0).toInt();
        QCOMPARE(held, (QList<int>{70, 72, 73}));
    }

    void protections()
    {
        TDM2 &dm = m_fixture->dm2();
        ui::MessageBoxScript boxes({ui::Answer::Ok});
        // The administrators' account, group and rule 60 of that group stay.
        QVERIFY(dm.TbAccess->locate(QStringLiteral("Login"), QStringLiteral("sa")));
        m_admin->nAccessDelClick();
        QVERIFY(dm.TbRole->locate(QStringLiteral("ID_Role"), 1));
        m_admin->nGroupDelClick();
        QVERIFY(dm.TbRoleLnk->locate(QStringLiteral("ID_TypeRole"), 60));
        // With the grid's selection cleared, the located rule 60 is the one nRoleDelClick is
        // expected to act on.
        m_admin->RoleLnkView->view()->clearSelection();
        m_admin->nRoleDelClick();
        // The three messages must come in the order of the three delete clicks, one each.
        QCOMPARE(boxes.texts(),
                 (QStringList{QStringLiteral("Удалять пользователя с правами администратора не рекомендуется !\n"
                                             "Скорректируйте группу для текущего пользователя и тогда сможете его удалить."),
                              QStringLiteral("Удалять группу администратор не рекомендуется !"),
                              QStringLiteral("Внимание ! Администратор должен иметь право \"Администрирование доступа пользователей\".")}));
        auto check = m_fixture->database().open();
        // The refusals stored nothing: "sa" and the administrators' rule 60 are both still there.
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM Access WHERE Login = 'sa'")).toInt(), 1);
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM RoleLnk WHERE ID_Role = 1 AND ID_TypeRole = 60")).toInt(), 1);

        // Without an account in group 1 the window stays open.
        check->exec(QStringLiteral("UPDATE Access SET ID_Role = 2"));
        // Requeried so that the window's data set sees the change made through `check`.
        dm.TbAccess->requery();
        m_admin->show();
        ui::MessageBoxScript closing;
        // Leaving is refused while no account is in group 1: the window stays shown with its
        // message.
        m_admin->done(0);
        QVERIFY(m_admin->isVisible());
        QCOMPARE(closing.texts(), QStringList{QStringLiteral("Вы списке пользователей как минимум один пользователь должен иметь права администратора !")});
        // Once "sa" is back in group 1, the same done(0) closes the window.
        check->exec(QStringLiteral("UPDATE Access SET ID_Role = 1 WHERE Login = 'sa'"));
        dm.TbAccess->requery();
        m_admin->done(0);
        QVERIFY(!m_admin->isVisible());
    }
};

TAVO_TEST(AdminWindowTest)
#include "AdminWindowTest.moc"
