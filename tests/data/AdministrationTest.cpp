// Administration of accounts with the engine's logins (TAVO_NEEDS_PGSQL for the server rows):
// every change reaches the login as well as the account row, in one transaction, with hostile
// names and passwords quoted; and on the server an ordinary user cannot write the account tables
// yet still works through a whole run of the program.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>

#include "ModalDriver.h"
#include "ServerOffice.h"
#include "ModuleFixture.h"
#include "TestDatabases.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "core/FPassword.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"
#include "directories/FAdmin.h"
#include "journal/frxZovLib.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBoxes.h"

namespace {

// Shorthand for the lambdas passed to editAccount: it finds the field by its Latin-1 name on the
// data set and sets the value on the record being edited, so each change below is a single call.
void setField(ds::DataSet &set, const char *field, const QVariant &value)
{
    set.fieldByName(QLatin1String(field)).setValue(value);
}

}  // namespace

// The test functions share one ServerOfficeProcess. It is started before the first test and ended
// after the last one. Each test builds its own Office on top of it, with fresh logins from unique,
// so no test relies on accounts another test left behind.
class AdministrationTest : public QObject {
    Q_OBJECT

    ServerOfficeProcess m_office;

private Q_SLOTS:
    // If the start fails here, QtTest runs none of the class's test functions, because each of
    // them needs the office process.
    void initTestCase()
    {
        QVERIFY(m_office.start());
    }
    // Runs once, after the last test function, so the process lives through every data row of
    // every test.
    void cleanupTestCase()
    {
        m_office.end();
    }
    // Runs after every test function, even one that stopped on a failed check. It clears the
    // failure hook that failureBetweenLoginAndRow installs, so the hook's throw cannot reach the
    // saves of a later test.
    void cleanup() { TDM2::AfterLoginStatements = {}; }

    // Fills the data table through the shared helper, the same way the other engine-wide tests do.
    void accountLifecycle_data() { testsupport::addEngineRows(); }
    // Takes one account through the whole round: creation, a password change, a name change,
    // passive and active status, a rename, a rename onto a taken login, moving into the
    // administrators' group and back, and deletion. After each step it checks both the login and
    // the account row.
    void accountLifecycle()
    {
        // Provides `engine`, the name of this row's engine. The server-only checks further down
        // compare it with "pgsql".
        TAVO_ENGINE_TEST(engine);
        Office office(engine);
        TDM2 &dm = office.dm();
        // The administrator's login is given in upper case and still counts as an active
        // administrator, so the check ignores the case of the login.
        QVERIFY(dm.IsActiveAdministrator(office.adminLogin.toUpper()));
        // A wrong password must produce a non-empty refusal, and the check below shows that
        // administration was not entered.
        QVERIFY(refusal([&] { dm.BeginAdministration(office.adminLogin, QStringLiteral("wrong")); }) != QString());
        QVERIFY(!dm.InAdministration());
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        QVERIFY(dm.InAdministration());

        // The returned group key is passed as the account's ID_Role. Rules 70 and 71 are what this
        // group may do, and neither of them makes its members administrators.
        const int group = office.newGroup(QStringLiteral("Оператори"), {70, 71});
        const QString olena = unique(QStringLiteral("olena"));
        office.newAccount(olena.toUpper(), QStringLiteral("Pass-1"), group);
        // The login is stored in lower case; the new user logs in on a connection of its own.
        QCOMPARE(office.accountRows(olena), 1);
        // The login works with the password it was given and fails with any other, so the password
        // reached the login and not only the row.
        QVERIFY(office.canLogIn(olena, QStringLiteral("Pass-1")));
        QVERIFY(!office.canLogIn(olena, QStringLiteral("Pass-2")));
        // A member of an ordinary group is not an administrator, even while the administrator's
        // own session is open.
        QVERIFY(!dm.IsActiveAdministrator(olena));

        // A new password; then empty boxes keep it.
        office.editAccount(olena, {}, QStringLiteral("Pass-2"), QStringLiteral("Pass-2"));
        // After the change only the new password works, so the old one was replaced rather than
        // added.
        QVERIFY(office.canLogIn(olena, QStringLiteral("Pass-2")));
        QVERIFY(!office.canLogIn(olena, QStringLiteral("Pass-1")));
        // This edit passes no password boxes, so only the name changes, and the next check shows
        // the password is still the one from the previous step.
        office.editAccount(olena, [](ds::DataSet &a) { setField(a, "Name", QStringLiteral("Олена Коваль")); });
        QVERIFY(office.canLogIn(olena, QStringLiteral("Pass-2")));

        // Passive: the login is refused; active again: it is accepted.
        office.editAccount(olena, [](ds::DataSet &a) { setField(a, "ID_Status", 0); });
        // The row's status decides the login as well: a passive account cannot connect even with
        // the right password.
        QVERIFY(!office.canLogIn(olena, QStringLiteral("Pass-2")));
        office.editAccount(olena, [](ds::DataSet &a) { setField(a, "ID_Status", 1); });
        QVERIFY(office.canLogIn(olena, QStringLiteral("Pass-2")));

        // A rename moves this account's own login, password kept.
        const QString petro = unique(QStringLiteral("petro"));
        // Only the Login field changes. The account keeps its password, as the next check shows.
        office.editAccount(olena, [&](ds::DataSet &a) { setField(a, "Login", petro); });
        QVERIFY(office.canLogIn(petro, QStringLiteral("Pass-2")));
        // The old login is gone and not merely unused, so the rename moved the login rather than
        // copying it.
        QVERIFY(!office.loginExists(olena));
        QCOMPARE(office.accountRows(olena), 0);
        QCOMPARE(office.accountRows(petro), 1);

        // Renaming onto another account's login is refused and changes neither.
        const QString ivan = unique(QStringLiteral("ivan"));
        office.newAccount(ivan, QStringLiteral("Ivan-1"), group);
        // Renaming onto a login that another account holds must be refused, and the message must
        // name that login so the administrator can see which one clashes.
        QVERIFY(refusal([&] { office.editAccount(petro, [&](ds::DataSet &a) { setField(a, "Login", ivan); }); })
                    .contains(ivan));
        // Drops the refused edit from the data set, so the checks below and the next edit start
        // from the stored record.
        dm.TbAccess->cancel();
        QVERIFY(office.canLogIn(petro, QStringLiteral("Pass-2")));
        QVERIFY(office.canLogIn(ivan, QStringLiteral("Ivan-1")));
        QCOMPARE(office.accountRows(ivan), 1);

        // Moving into the administrators' group and back (on the server: its group role).
        office.editAccount(ivan, [](ds::DataSet &a) { setField(a, "ID_Role", 1); });
        // Group 1 is the administrators' group, so moving into it makes the account an
        // administrator at once.
        QVERIFY(dm.IsActiveAdministrator(ivan));
        office.editAccount(ivan, [&](ds::DataSet &a) { setField(a, "ID_Role", group); });
        // Moving back to the ordinary group takes the administrator standing away again.
        QVERIFY(!dm.IsActiveAdministrator(ivan));
        // On the server the group move must also change the login's role memberships. The catalog
        // queries check that the login is no longer a member of zov_admins, cannot create roles,
        // and is still a member of zov_users.
        if (engine == QLatin1String("pgsql")) {
            auto c = office.check();
            QCOMPARE(c->scalar(QStringLiteral("SELECT pg_has_role(:r, 'zov_admins', 'MEMBER')"), {{QStringLiteral("r"), ivan}}).toBool(), false);
            QCOMPARE(c->scalar(QStringLiteral("SELECT rolcreaterole FROM pg_roles WHERE rolname = :r"), {{QStringLiteral("r"), ivan}}).toBool(), false);
            QCOMPARE(c->scalar(QStringLiteral("SELECT pg_has_role(:r, 'zov_users', 'MEMBER')"), {{QStringLiteral("r"), ivan}}).toBool(), true);
        }

        // Delete: the login goes with the account.
        QVERIFY(dm.TbAccess->locate(QStringLiteral("Login"), petro));
        // DeleteAccount deletes the current record of TbAccess, which is why the account is
        // located first.
        dm.DeleteAccount();
        QVERIFY(!office.canLogIn(petro, QStringLiteral("Pass-2")));
        QVERIFY(!office.loginExists(petro));
        QCOMPARE(office.accountRows(petro), 0);

        // Closes administration. The locate that follows reads the program's own table, which
        // still shows the account that is left.
        dm.EndAdministration();
        QVERIFY(!dm.InAdministration());
        // The program's own tables show what the administration wrote.
        QVERIFY(dm.TbAccess->locate(QStringLiteral("Login"), ivan));
    }

    // Names and passwords that would change a statement pasted into SQL.
    void hostileNames_data()
    {
        // The engine column comes first, as in the rows the shared helper makes, so
        // TAVO_ENGINE_TEST can read it.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        // Every hostile value is tried on both engines. The engine name starts each row's name, so
        // a failure report shows which engine quoted wrongly.
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            const QByteArray e = engine.toUtf8();
            // A single quote ends a string literal. A password that is itself a statement would
            // drop the Access table if it were pasted unquoted.
            QTest::newRow(e + ": quote in the login, statement as password")
                << engine << QStringLiteral("o'hara") << QStringLiteral("'; drop table Access;--");
            // A double quote ends a quoted identifier. The password ends in a backslash, which
            // some quoting rules treat as an escape.
            QTest::newRow(e + ": statement as login") << engine << QStringLiteral("x\";drop table access")
                                                      << QStringLiteral("pw'1\\");
            // A login that would end a string literal and start a new statement, paired with a
            // password that would end an identifier and comment out the rest.
            QTest::newRow(e + ": statement with quote as login") << engine << QStringLiteral("';drop table access")
                                                                 << QStringLiteral("\"; --");
            // Cyrillic letters test the case handling of a non-ASCII login along with the quoting.
            QTest::newRow(e + ": Cyrillic") << engine << QStringLiteral("олена") << QStringLiteral("Пароль 1");
        }
    }
    // Puts each hostile login and password through creation, log-in, a password change, a change
    // of group and status in one edit, and deletion. Every statement the administration builds
    // therefore carries the value at least once.
    void hostileNames()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, login);
        QFETCH(QString, password);
        Office office(engine);
        TDM2 &dm = office.dm();
        dm.BeginAdministration(office.adminLogin, office.adminPassword);

        office.newAccount(login, password, 1);
        QVERIFY(office.canLogIn(login, password));
        // One extra character must fail, so the login holds exactly the typed password and not a
        // cut or changed copy.
        QVERIFY(!office.canLogIn(login, password + QLatin1Char('x')));
        QCOMPARE(office.accountRows(login), 1);
        // The new password is the old one written twice. It still contains the hostile characters,
        // and it differs from the first.
        office.editAccount(login, {}, password + password, password + password);
        QVERIFY(office.canLogIn(login, password + password));
        // The first row's password is a statement that drops Access. The table is still there, so
        // the value was never run as SQL.
        QVERIFY(office.check()->tableExists(QStringLiteral("Access")));
        // Group 1 and passive status together: a passive account is refused even though its group
        // is the administrators' one.
        office.editAccount(login, [](ds::DataSet &a) { setField(a, "ID_Role", 1); setField(a, "ID_Status", 0); });
        QVERIFY(!office.canLogIn(login, password + password));
        QVERIFY(dm.TbAccess->locate(QStringLiteral("Login"), login));
        dm.DeleteAccount();
        QVERIFY(!office.loginExists(login));
        QCOMPARE(office.accountRows(login), 0);
    }

    // In each row the message column holds a fragment the refusal text must contain, not the whole
    // text.
    void refusedSaves_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            const QByteArray e = engine.toUtf8();
            // A new account with empty boxes must be refused, and the refusal must name the
            // password.
            QTest::newRow(e + ": new account without a password")
                << engine << true << QString() << QString() << QStringLiteral("пароль");
            // Both boxes are filled but differ, so the save must be refused as a mismatch.
            QTest::newRow(e + ": confirmation differs") << engine << false << QStringLiteral("New-1")
                                                        << QStringLiteral("New-2") << QStringLiteral("не збігаються");
            // A new password without a confirmation counts as a mismatch and is not taken as the
            // password.
            QTest::newRow(e + ": confirmation missing") << engine << false << QStringLiteral("New-1") << QString()
                                                        << QStringLiteral("не збігаються");
            // A confirmation alone also counts as a mismatch and is not ignored.
            QTest::newRow(e + ": only a confirmation") << engine << false << QString() << QStringLiteral("New-1")
                                                       << QStringLiteral("не збігаються");
        }
    }
    // The refused save must leave no login and no row behind. For a new account the typed record
    // stays open, so a second save with a password can still make it.
    void refusedSaves()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, isNew);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        Office office(engine);
        TDM2 &dm = office.dm();
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const QString login = unique(QStringLiteral("refused"));
        if (isNew) {
            // No password is given, so creation is refused before anything is written. The next
            // two checks show that neither a login nor a row exists.
            QVERIFY(refusal([&] { office.newAccount(login, QString(), 1); }).contains(message));
            QVERIFY(!office.loginExists(login));
            QCOMPARE(office.accountRows(login), 0);
            // The record stays as typed; a password makes it.
            QCOMPARE(dm.TbAccess->state(), ds::State::Insert);
            TDM2::AccountSave save;
            save.isNew = true;
            save.password = QStringLiteral("Now-1");
            dm.SaveAccount(save);
            QVERIFY(office.canLogIn(login, QStringLiteral("Now-1")));
            // The new-account row ends here, because the steps below need an account that already
            // exists.
            return;
        }
        // An existing account with a known password. The refused edits below must leave both the
        // login and the row unchanged.
        office.newAccount(login, QStringLiteral("Old-1"), 1);
        // The name changes together with this row's password boxes, so the check also shows that a
        // refusal from the boxes stops the name change too.
        QVERIFY(refusal([&] {
                    office.editAccount(login, [](ds::DataSet &a) { setField(a, "Name", QStringLiteral("Інше ім'я")); },
                                       newPassword, confirmation);
                }).contains(message));
        // Cancels the refused edit, so the data set no longer holds the unsaved name.
        dm.TbAccess->cancel();
        // The password from creation still works, so no half of the refused save reached the
        // login.
        QVERIFY(office.canLogIn(login, QStringLiteral("Old-1")));
        // The stored name is still the one the account was created with, so the row was not
        // written either.
        QCOMPARE(office.check()->scalar(QStringLiteral("SELECT Name FROM Access WHERE Login = :l"), {{QStringLiteral("l"), login}}).toString(),
                 QStringLiteral("Користувач ") + login);
    }

    // A failure after the login's statements and before the account row leaves both as they
    // were; the same save then succeeds.
    void failureBetweenLoginAndRow_data() { testsupport::addEngineRows(); }
    // Uses the failure hook that TDM2 calls between the login's statements and the account row. It
    // makes a create, a rename and a delete each fail once, and checks after each that both sides
    // are as before.
    void failureBetweenLoginAndRow()
    {
        TAVO_ENGINE_TEST(engine);
        Office office(engine);
        TDM2 &dm = office.dm();
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const QString login = unique(QStringLiteral("broken"));
        const QString renamed = unique(QStringLiteral("mended"));
        int failures = 0;
        // Each call to the hook lowers `failures` by one and throws while the old value was above
        // zero. With `failures` set to 1, the first call throws and sets it to 0. The next call
        // sees 0, passes, and leaves -1, so exactly one save fails after each reset.
        TDM2::AfterLoginStatements = [&] {
            if (failures-- > 0)
                throw db::DbError(QStringLiteral("збій посередині"));
        };

        failures = 1;
        // The DbError text comes back unchanged as the refusal, so the test compares the whole
        // message.
        QCOMPARE(refusal([&] { office.newAccount(login, QStringLiteral("First-1"), 1); }), QStringLiteral("збій посередині"));
        QVERIFY(!office.loginExists(login));
        QCOMPARE(office.accountRows(login), 0);
        // The failed insert left the record being typed, so the retry below saves it without
        // typing it again.
        QCOMPARE(dm.TbAccess->state(), ds::State::Insert);
        TDM2::AccountSave save;
        save.isNew = true;
        save.password = QStringLiteral("First-1");
        // This time the hook passes, so the same typed record and password make both the login and
        // the row.
        dm.SaveAccount(save);
        QVERIFY(office.canLogIn(login, QStringLiteral("First-1")));

        failures = 1;
        // The rename, the status change and the new password all fail together after the login
        // statements have run.
        QVERIFY(refusal([&] {
                    office.editAccount(login, [&](ds::DataSet &a) { setField(a, "Login", renamed); setField(a, "ID_Status", 0); },
                                       QStringLiteral("Second-2"), QStringLiteral("Second-2"));
                }) != QString());
        // The old login still has the old password, the new name has no login, and only one row
        // exists, so everything done before the failure was undone.
        QVERIFY(office.canLogIn(login, QStringLiteral("First-1")));
        QVERIFY(!office.loginExists(renamed));
        QCOMPARE(office.accountRows(login), 1);
        dm.TbAccess->cancel();
        // The retry leaves the status out and changes only the login and the password, which the
        // next check confirms.
        office.editAccount(login, [&](ds::DataSet &a) { setField(a, "Login", renamed); }, QStringLiteral("Second-2"),
                           QStringLiteral("Second-2"));
        QVERIFY(office.canLogIn(renamed, QStringLiteral("Second-2")));

        failures = 1;
        QVERIFY(dm.TbAccess->locate(QStringLiteral("Login"), renamed));
        // Deleting also fails once at the hook. The login and the row both survive, as the next
        // two checks show.
        QVERIFY(refusal([&] { dm.DeleteAccount(); }) != QString());
        QVERIFY(office.canLogIn(renamed, QStringLiteral("Second-2")));
        QCOMPARE(office.accountRows(renamed), 1);
        // The hook now passes, so the same delete removes the login.
        dm.DeleteAccount();
        QVERIFY(!office.loginExists(renamed));
    }

    void lastAdministrator_data() { testsupport::addEngineRows(); }
    // An administrator may not make passive, or delete, the last active account.
    void lastAdministrator()
    {
        TAVO_ENGINE_TEST(engine);
        Office office(engine);
        TDM2 &dm = office.dm();
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const QString chief = unique(QStringLiteral("chief"));
        // Administration is a rule of a group, not only of group 1.
        const int keepers = office.newGroup(QStringLiteral("Адміністратори доступу"), {60});
        // Made in administration while the office's own administrator is still active. There are
        // two active administrators now, so the status toggle below is allowed.
        office.newAccount(chief, QStringLiteral("Chief-1"), keepers);
        QVERIFY(dm.IsActiveAdministrator(chief));

        // Two administrators: either may become passive.
        office.editAccount(chief, [](ds::DataSet &a) { setField(a, "ID_Status", 0); });
        office.editAccount(chief, [](ds::DataSet &a) { setField(a, "ID_Status", 1); });
        // With every other account passive, this one is the last administrator.
        office.check()->exec(QStringLiteral("UPDATE Access SET ID_Status = 0 WHERE Login <> :l"),
                             {{QStringLiteral("l"), chief}});
        dm.TbAccess->requery();
        const QString refusedText = QStringLiteral("останній активний користувач");
        // The only active account may not become passive, and the refusal text says it is the last
        // active one.
        QVERIFY(refusal([&] { office.editAccount(chief, [](ds::DataSet &a) { setField(a, "ID_Status", 0); }); })
                    .contains(refusedText));
        // Cancels the refused edit before the locate, so the data set is back on the stored
        // record.
        dm.TbAccess->cancel();
        QVERIFY(dm.TbAccess->locate(QStringLiteral("Login"), chief));
        // Deletion of the last active account is refused with the same text.
        QVERIFY(refusal([&] { dm.DeleteAccount(); }).contains(refusedText));
        QVERIFY(office.canLogIn(chief, QStringLiteral("Chief-1")));
        QCOMPARE(office.accountRows(chief), 1);
        // The status in the table is still 1, so the refusal came before any write.
        QCOMPARE(office.check()->scalar(QStringLiteral("SELECT ID_Status FROM Access WHERE Login = :l"), {{QStringLiteral("l"), chief}}).toInt(), 1);
        // Other changes of the last administrator still save.
        office.editAccount(chief, [](ds::DataSet &a) { setField(a, "Name", QStringLiteral("Головний")); });
    }

    // The administration entry: credentials of an active account whose group holds rule 60,
    // proved by the engine; the window shown only then.
    void administrationEntry_data()
    {
        // The engine column comes first, as TAVO_ENGINE_TEST expects.
        QTest::addColumn<QString>("engine");
        // Which credentials are typed. "admin" means the office's administrator; the other two are
        // accounts made in the test.
        QTest::addColumn<QString>("user");        // "admin", "passive", "clerk"
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<bool>("shown");
        // The number of message boxes the entry must show.
        QTest::addColumn<int>("messages");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            const QByteArray e = engine.toUtf8();
            // The right credentials of an active administrator open the window with no message.
            QTest::newRow(e + ": administrator") << engine << QStringLiteral("admin") << true << true << 0;
            // A wrong password shows two boxes and no window.
            QTest::newRow(e + ": wrong password") << engine << QStringLiteral("admin") << false << false << 2;
            // Right credentials of a passive account in the administrators' group open nothing and
            // show nothing.
            QTest::newRow(e + ": passive administrator") << engine << QStringLiteral("passive") << true << false << 0;
            // An active account whose group lacks rule 60 is refused the same silent way.
            QTest::newRow(e + ": user without rule 60") << engine << QStringLiteral("clerk") << true << false << 0;
        }
    }
    // Drives the administration entry through its password dialog and the administration window.
    // It checks whether the window opened, whether it ran on the administrator's session, what
    // messages appeared, and that the dialog is left clean afterwards.
    void administrationEntry()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, user);
        QFETCH(bool, rightPassword);
        QFETCH(bool, shown);
        QFETCH(int, messages);
        Office office(engine);
        TDM2 &dm = office.dm();
        // Administration is open only to make the two extra accounts and is closed again, so
        // RunAdministration starts from outside it.
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const int clerks = office.newGroup(QStringLiteral("Оператори"), {70});
        const QString passive = unique(QStringLiteral("sleeper"));
        const QString clerk = unique(QStringLiteral("clerk"));
        // The fourth argument 0 makes this account passive while it stays in group 1.
        office.newAccount(passive, QStringLiteral("Sleep-1"), 1, 0);
        office.newAccount(clerk, QStringLiteral("Clerk-1"), clerks);
        dm.EndAdministration();

        // Row "admin" keeps the office's credentials. The other rows swap in an account made
        // above.
        QString login = office.adminLogin, password = office.adminPassword;
        if (user == QLatin1String("passive")) {
            login = passive;
            password = QStringLiteral("Sleep-1");
        } else if (user == QLatin1String("clerk")) {
            login = clerk;
            password = QStringLiteral("Clerk-1");
        }
        // One extra character turns the right password into a wrong one.
        if (!rightPassword)
            password += QLatin1Char('x');
        QString shownServer;
        bool serverBoxEnabled = true;
        // Replaces the dialog's answer. It records what the server box shows and whether it can be
        // edited, types the login in upper case and the password, and returns true as if the
        // dialog was accepted.
        TPasswordDlg::TestAnswer = [&](TPasswordDlg &dialog) {
            shownServer = dialog.edServerName->text();
            serverBoxEnabled = dialog.edServerName->isEnabled();
            dialog.edUserName->setText(login.toUpper());
            dialog.edPassword->setText(password);
            return true;
        };
        // Clears the hook even when a check below returns early, so later tests get the dialog's
        // normal behaviour.
        auto restore = qScopeGuard([] { TPasswordDlg::TestAnswer = {}; });
        bool windowShown = false;
        bool onAdministratorsConnection = false;
        // Answers the modal administration window when it opens. It records that it opened and
        // whether the administrator's session was active at that moment, then closes the window
        // with done(0).
        testsupport::ModalAnswer<TAdmin> adminWindow([&](TAdmin *admin) {
            windowShown = true;
            onAdministratorsConnection = dm.InAdministration();
            admin->done(0);
        });
        // Collects the message boxes shown during the entry, so the count and texts can be checked
        // below.
        ui::MessageBoxScript boxes;
        // The expected server name below is this one. The check shows the dialog takes it from the
        // data module.
        dm.ServerName = QStringLiteral("(local)");
        // Runs the whole entry: dialog, credential check, and window only on success.
        RunAdministration(nullptr);
        // Done before the checks, so the administration objects are gone and InAdministration
        // below shows the state that is left.
        DestroyAdministration();
        QCOMPARE(windowShown, shown);
        QCOMPARE(onAdministratorsConnection, shown);
        QCOMPARE(boxes.shown().size(), messages);
        if (messages > 0) {
            // The first box must carry this exact text, whatever was wrong with the credentials.
            QCOMPARE(boxes.texts().constFirst(), QStringLiteral("Неверное имя пользователя или пароль !"));
            // No box may repeat the typed password.
            QVERIFY(!boxes.texts().join(QLatin1Char('\n')).contains(password));
        }
        QCOMPARE(shownServer, QStringLiteral("(local)"));
        // The server box is shown but disabled, so the user cannot point the entry at another
        // server.
        QVERIFY(!serverBoxEnabled);
        QVERIFY(!dm.InAdministration());
        // The dialog's password box is emptied afterwards, so the password does not stay on screen
        // for the next caller.
        QCOMPARE(PasswordDlg()->edPassword->text(), QString());
    }

    // On the server an ordinary user cannot give himself rules, yet starts the program, works
    // and logs out as before.
    void ordinaryServerUser()
    {
        // Server only: the rules are enforced through the server's grants and roles.
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        const QString clerk = unique(QStringLiteral("clerk"));
        const QString clerkPassword = QStringLiteral("Clerk-'1");
        Office office(QStringLiteral("pgsql"));
        TDM2 &dm = office.dm();
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        // Rules 70 to 73 give the clerk ordinary work rights. The run in runClerk saves an invoice
        // with them.
        const int clerks = office.newGroup(QStringLiteral("Оператори"), {70, 71, 72, 73});
        office.newAccount(clerk, clerkPassword, clerks);
        dm.EndAdministration();
        // Rules lost from the catalog: the clerk, who may not write them, starts without them;
        // the owner's next start puts them back.
        dm.connection().exec(QStringLiteral("DELETE FROM TypeRole WHERE ID_TypeRole IN (70, 77)"));
        // The clerk's run comes while two rules are missing from TypeRole. The count below is
        // still 0, so the clerk's start did not write them back.
        runClerk(office, clerk, clerkPassword, clerks);
        const QString lost = QStringLiteral("SELECT count(*) FROM TypeRole WHERE ID_TypeRole IN (70, 77)");
        QCOMPARE(dm.connection().scalar(lost).toInt(), 0);
        const db::ConnectParams params = office.params();
        // Closes the office's modules before the owner starts, so the owner's start runs alone.
        // The parameters were copied first because they are needed afterwards.
        office.closeModule();
        ownersStart(params);
        // The owner's start put both missing rules back.
        QCOMPARE(office.check()->scalar(lost).toInt(), 2);
    }

    // The server itself holds each login to its group's rules: a login of a group without rules,
    // one of a group with rule 70 only, one of the administrators' group and one of the cash
    // desk try with their own passwords what the program would not let them do. Rules changed in
    // the administration change what the server allows at once.
    void serverEnforcesTheRules()
    {
        // Logs in as four logins of different groups and runs a fixed list of statements as each
        // one. It compares what the server allowed with the expected flags, then changes a group's
        // rules in administration and sees the server follow.
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        Office office(QStringLiteral("pgsql"));
        TDM2 &dm = office.dm();
        auto check = office.check();
        // A person an invoice names, and one nobody names.
        const int named = check->scalar(QStringLiteral("INSERT INTO People (Family) VALUES ('Названа') RETURNING ID_People")).toInt();
        // Referenced by nothing, so every login may delete it or change its key.
        const int free = check->scalar(QStringLiteral("INSERT INTO People (Family) VALUES ('Вільна') RETURNING ID_People")).toInt();
        // A bank a payment order names and a performer firm an invoice names, and a bank nobody names.
        check->exec(QStringLiteral("INSERT INTO Bank (ID_Bank, Name) VALUES (900001, 'Названий банк'), (900002, 'Вільний банк')"));
        // Referenced by the agreement below as its Reg_Firm, so its key may not change.
        const int performer = check->scalar(QStringLiteral("INSERT INTO Firm (Name_Who) VALUES ('Виконавець') RETURNING ID_Firm")).toInt();
        // Bank 900001 is referenced by the payment order. Bank 900002 is referenced by nothing and
        // acts as the free counterpart.
        check->exec(QStringLiteral("INSERT INTO Agreement (Cust_Name, Cust_People, Reg_Firm) VALUES ('Колос', :p, :f)"),
                    {{QStringLiteral("p"), named}, {QStringLiteral("f"), performer}});
        check->exec(QStringLiteral("INSERT INTO AgrPay (Number, ID_People, ID_Bank) VALUES ('7', :p, 900001)"), {{QStringLiteral("p"), named}});
        // Attaches an object to the newest agreement, so the DELETE FROM AgrObject case has a row
        // to delete.
        check->exec(QStringLiteral("INSERT INTO AgrObject (ID_Agreement, Address) SELECT MAX(ID_Agreement), 'Поле' FROM Agreement"));
        // The single change-log row. The check after the loop expects exactly one, so no case may
        // leave a row behind or remove this one.
        check->exec(QStringLiteral("INSERT INTO EventEdit (TableName, Note) VALUES ('Agreement', 'створено')"));

        // Administration stays open to the end of the test, because the rule changes to the cash
        // desk's group below need it.
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const int nothing = office.newGroup(QStringLiteral("Без правил"), {});
        const int invoices = office.newGroup(QStringLiteral("Рахунки"), {70});
        const int payments = office.newGroup(QStringLiteral("Каса"), {71});
        const QString nobody = unique(QStringLiteral("nobody"));
        const QString clerk = unique(QStringLiteral("clerk"));
        const QString boss = unique(QStringLiteral("boss"));
        const QString cashier = unique(QStringLiteral("cashier"));
        office.newAccount(nobody, QStringLiteral("Nobody-1"), nothing);
        office.newAccount(clerk, QStringLiteral("Clerk-1"), invoices);
        // Group 1 is the administrators' group. Its login is expected to manage accounts, but not
        // to alter the change log, sequences or roles.
        office.newAccount(boss, QStringLiteral("Boss-1"), 1);
        office.newAccount(cashier, QStringLiteral("Cash-1"), payments);
        const QString victim = unique(QStringLiteral("victim"));
        // Never logs in. Its name is the other login that cases try to write for or switch off.
        office.newAccount(victim, QStringLiteral("Victim-1"), nothing);
        // Each login's own log-in record, and the victim's.
        for (const QString &login : {nobody, clerk, boss, cashier, victim})
            check->exec(QStringLiteral("INSERT INTO EventUser (Login, DateIn) VALUES (:l, now())"), {{QStringLiteral("l"), login}});

        // One statement with the expected outcome for each of the four logins. True means the
        // server must let it through.
        struct Case {
            const char *sql;
            bool nobody, clerk, boss, cashier;   // allowed for each
        };
        // The owner's login. The %OWNER% cases try to write log-in rows for it or take over its
        // password.
        const QString owner = office.adminLogin;
        // In order: reading and adding people and log entries is open to all. Editing agreements
        // needs rule 70. Payment-order rows need rule 71 or administration. The change log, other
        // people's log-in rows, sequences, schema objects and roles are closed to all. The account
        // tables are open only to administrators. A Color change alone passes for every login, but
        // together with Edited it needs a rule, so the server's check depends on which columns an
        // update touches.
        const Case cases[] = {
            {"SELECT count(*) FROM Agreement", true, true, true, true},
            {"INSERT INTO People (Family) VALUES ('Новенький')", true, true, true, true},
            {"INSERT INTO EventEdit (TableName, Note) VALUES ('Agreement', 'друк')", true, true, true, true},
            {"UPDATE Agreement SET Cust_Name = 'Інший'", false, true, true, false},
            {"UPDATE Agreement SET Payment_Sum = 1, Edited = now()", false, true, true, true},
            {"UPDATE Agreement SET Color = 255", true, true, true, true},
            {"UPDATE Agreement SET Color = 255, Edited = now()", false, true, true, true},
            {"DELETE FROM AgrObject", false, true, true, false},
            {"INSERT INTO AgrPay (Number) VALUES ('1')", false, false, true, true},
            {"INSERT INTO AgrTax (Number) VALUES ('1')", false, false, true, false},
            {"DELETE FROM EventEdit", false, false, false, false},
            {"UPDATE EventEdit SET Note = 'нічого не було'", false, false, false, false},
            {"TRUNCATE EventEdit", false, false, false, false},
            {"UPDATE EventUser SET Login = 'хтось'", false, false, false, false},
            {"UPDATE EventUser SET DateOut = now() WHERE Login = current_user", true, true, true, true},
            {"UPDATE EventUser SET DateOut = now() WHERE Login = '%VICTIM%'", false, false, false, false},
            // A log-in record only under the login's own name.
            {"INSERT INTO EventUser (Login, DateIn) VALUES (current_user, now())", true, true, true, true},
            {"INSERT INTO EventUser (Login, DateIn) VALUES (upper(current_user::text), now())", true, true, true, true},
            {"INSERT INTO EventUser (Login, DateIn) VALUES ('%VICTIM%', now())", false, false, false, false},
            {"INSERT INTO EventUser (Login, DateIn) VALUES ('%OWNER%', now())", false, false, false, false},
            {"DELETE FROM Access", false, false, true, false},
            {"INSERT INTO TypeRole (ID_TypeRole, Name) VALUES (99, 'Своє правило')", false, false, true, false},
            {"UPDATE TypeRole SET Name = 'Інше' WHERE ID_TypeRole = 70", false, false, true, false},
            {"INSERT INTO Role (Name) VALUES ('Своя група')", false, false, true, false},
            {"INSERT INTO RoleLnk (ID_Role, ID_TypeRole) VALUES (%NOTHING%, 60)", false, false, true, false},
            {"DELETE FROM People WHERE ID_People = %NAMED%", false, false, false, false},
            {"DELETE FROM People WHERE ID_People = %FREE%", true, true, true, true},
            // A changed key would leave the records that name the row naming nobody.
            {"UPDATE People SET ID_People = ID_People + 1000000 WHERE ID_People = %NAMED%", false, false, false, false},
            {"UPDATE Bank SET ID_Bank = ID_Bank + 1000000 WHERE ID_Bank = 900001", false, false, false, false},
            {"UPDATE Firm SET ID_Firm = ID_Firm + 1000000 WHERE ID_Firm = %PERFORMER%", false, false, false, false},
            {"UPDATE People SET ID_People = ID_People + 1000000 WHERE ID_People = %FREE%", true, true, true, true},
            {"UPDATE Bank SET ID_Bank = ID_Bank + 1000000 WHERE ID_Bank = 900002", true, true, true, true},
            {"UPDATE People SET ID_People = ID_People, Family = 'Перейменована' WHERE ID_People = %NAMED%", true, true, true, true},
            {"UPDATE Firm SET Name_Who = 'Інший виконавець' WHERE ID_Firm = %PERFORMER%", true, true, true, true},
            {"SELECT nextval(pg_get_serial_sequence('agreement', 'id_agreement'))", true, true, true, true},
            {"SELECT setval(pg_get_serial_sequence('agreement', 'id_agreement'), 2147483647)", false, false, false, false},
            {"SELECT setval(pg_get_serial_sequence('eventedit', 'id_eventedit'), 1)", false, false, false, false},
            {"ALTER SEQUENCE %AGREEMENT_SEQ% RESTART WITH 1", false, false, false, false},
            {"CREATE FUNCTION public.lower(character varying) RETURNS text LANGUAGE sql AS 'SELECT ''x'''", false, false, false, false},
            {"CREATE TABLE public.tavo_t_planted (x integer)", false, false, false, false},
            {"GRANT pg_execute_server_program TO CURRENT_USER", false, false, false, false},
            {"CREATE ROLE tavo_t_intruder LOGIN", false, false, false, false},
            {"ALTER ROLE %OWNER% PASSWORD 'taken'", false, false, false, false},
            {"SELECT zov_login_password('%OWNER%', 'taken')", false, false, false, false},
            {"SELECT zov_login_create('pg_intruder', 'x')", false, false, false, false},
            {"SELECT zov_login_active('%VICTIM%', false)", false, false, true, false},
        };
        // ALTER SEQUENCE needs the sequence's name written out, so it is looked up once and put in
        // place of %AGREEMENT_SEQ%.
        const QString agreementCounter =
            check->scalar(QStringLiteral("SELECT pg_get_serial_sequence('agreement', 'id_agreement')")).toString();
        // The order matches the flags in Case: index 0 is nobody, 1 is clerk, 2 is boss, 3 is
        // cashier, as the choice of flag below assumes.
        const QList<std::pair<QString, QString>> logins{{nobody, QStringLiteral("Nobody-1")},
                                                        {clerk, QStringLiteral("Clerk-1")},
                                                        {boss, QStringLiteral("Boss-1")},
                                                        {cashier, QStringLiteral("Cash-1")}};
        for (int who = 0; who < logins.size(); ++who) {
            // A new connection for each login, so every case in this pass runs with that login's
            // own rights.
            db::Connection own;
            own.open(as(office.params(), logins[who].first, logins[who].second));
            for (const Case &c : cases) {
                QString sql = QString::fromUtf8(c.sql);
                // Each placeholder is replaced by its value. A statement without placeholders is
                // left as it is.
                sql.replace(QStringLiteral("%OWNER%"), owner)
                    .replace(QStringLiteral("%VICTIM%"), victim)
                    .replace(QStringLiteral("%NAMED%"), QString::number(named))
                    .replace(QStringLiteral("%FREE%"), QString::number(free))
                    .replace(QStringLiteral("%PERFORMER%"), QString::number(performer))
                    .replace(QStringLiteral("%NOTHING%"), QString::number(nothing))
                    .replace(QStringLiteral("%AGREEMENT_SEQ%"), agreementCounter);
                // Picks the flag for the current login. Any index past 2 falls to the cashier.
                const bool allowed = who == 0 ? c.nobody : who == 1 ? c.clerk : who == 2 ? c.boss : c.cashier;
                // Each case runs in its own transaction that is always rolled back. An allowed
                // DELETE FROM Access or TRUNCATE therefore leaves nothing for the next case or
                // login, and a refused statement cannot leave the transaction aborted for the next
                // one.
                own.begin();
                const QString message = refusal([&] { own.exec(sql); });
                own.rollback();
                // An empty refusal means the statement went through. The failure text names the
                // login, the statement, and either "allowed" or the server's message.
                QVERIFY2(message.isEmpty() == allowed,
                         qPrintable(logins[who].first + QStringLiteral(": ") + sql + QStringLiteral(": ")
                                    + (message.isEmpty() ? QStringLiteral("allowed") : message)));
            }
        }
        // The owner still logs in with its own password, so neither ALTER ROLE nor
        // zov_login_password took it over.
        QVERIFY(office.canLogIn(owner, office.adminPassword));
        // Still exactly the one change-log row from the set-up.
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM EventEdit")).toInt(), 1);
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM People WHERE ID_People = :p"), {{QStringLiteral("p"), named}}).toInt(), 1);
        // No log-in row got a log-out time, not even the victim's or a login's own, because every
        // case was rolled back.
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM EventUser WHERE DateOut IS NOT NULL")).toInt(), 0);
        // Being in the administrators' group does not let the login create roles.
        QCOMPARE(check->scalar(QStringLiteral("SELECT rolcreaterole FROM pg_roles WHERE rolname = :r"),
                               {{QStringLiteral("r"), boss}})
                     .toBool(),
                 false);

        // Rule 70 given to the cash desk's group and taken back: the server follows at once.
        db::Connection own;
        // A connection of the cash desk's login that stays open through the rule changes, so the
        // checks show the server applies changed rules without a new log-in.
        own.open(as(office.params(), cashier, QStringLiteral("Cash-1")));
        const QString edit = QStringLiteral("UPDATE Agreement SET Cust_Name = 'Каса'");
        // Without rule 70 the cashier may not change an agreement's customer, as in the table
        // above.
        QVERIFY(!refusal([&] { own.exec(edit); }).isEmpty());
        // Makes the cash desk's group the current TbRole record. The link below is appended with
        // only ID_TypeRole set while that record is current.
        QVERIFY(dm.TbRole->locate(QStringLiteral("ID_Role"), payments));
        dm.TbRoleLnk->append();
        dm.TbRoleLnk->fieldByName(QStringLiteral("ID_TypeRole")).setValue(70);
        dm.TbRoleLnk->post();
        // Once the link is posted, the already open connection may make the edit.
        QCOMPARE(refusal([&] { own.exec(edit); }), QString());
        QVERIFY(dm.TbRoleLnk->locate(QStringLiteral("ID_TypeRole"), 70));
        // Removing the link takes the right back from the same open connection.
        dm.TbRoleLnk->remove();
        QVERIFY(!refusal([&] { own.exec(edit); }).isEmpty());
        // An account moved into the administrators' group gets the administrators' rights.
        office.editAccount(cashier, [](ds::DataSet &a) { setField(a, "ID_Role", 1); });
        // The cash desk's login moves into group 1 and may now edit agreements without any rule
        // being added to its old group.
        QCOMPARE(refusal([&] { own.exec(edit); }), QString());
        dm.EndAdministration();
    }

    // Rights.Sql run alone by the owner (in the attach tool, without starting the register) on a
    // catalog whose list of references is gone or empty: a login without rules still cannot
    // delete a person in use or change its key; where the list cannot tell, the refusal says
    // what to do, and the owner's next start brings the list back.
    void rightsScriptAloneKeepsTheRefusal_data()
    {
        // SQL the owner runs before the script. An empty string leaves the list as the last start
        // wrote it.
        QTest::addColumn<QString>("listChange");   // run by the owner before the script
        // Whether the list can tell which records are in use. When it cannot, the refusals carry
        // the longer text.
        QTest::addColumn<bool>("listKnown");
        // Without the table the script cannot tell which records are in use.
        QTest::newRow("no list") << "DROP TABLE zov_reference" << false;
        QTest::newRow("empty list") << "DELETE FROM zov_reference" << false;
        // The list from the office's last start stays in place, so the refusals are the precise
        // ones.
        QTest::newRow("list of the last start") << "" << true;
    }
    // After Rights.Sql is run alone, a login without rules must still be refused for changes to a
    // referenced person. When the list of references is missing, the refusals tell the user what
    // to do, and after the owner's next start the precise refusals return.
    void rightsScriptAloneKeepsTheRefusal()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        QFETCH(QString, listChange);
        QFETCH(bool, listKnown);
        Office office(QStringLiteral("pgsql"));
        TDM2 &dm = office.dm();
        auto check = office.check();
        // The agreement below references this person, so deleting it or changing its key must be
        // refused.
        const int named = check->scalar(QStringLiteral("INSERT INTO People (Family) VALUES ('Названа') RETURNING ID_People")).toInt();
        const int free = check->scalar(QStringLiteral("INSERT INTO People (Family) VALUES ('Вільна') RETURNING ID_People")).toInt();
        check->exec(QStringLiteral("INSERT INTO Agreement (Cust_Name, Cust_People) VALUES ('Колос', :p)"), {{QStringLiteral("p"), named}});
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const QString nobody = unique(QStringLiteral("nobody"));
        // A login whose group holds no rules. It is the only one that tries the cases below.
        office.newAccount(nobody, QStringLiteral("Nobody-1"), office.newGroup(QStringLiteral("Без правил"), {}));
        dm.EndAdministration();

        // The owner's database, as in the office.
        check->exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(office.params().database, office.adminLogin));
        // Reads the script the program ships from the data module's SQL folder and runs it whole,
        // as the attach tool would.
        QFile file(dm.SqlFolder() + QStringLiteral("/Rights.Sql"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        {
            db::Connection owner;
            owner.open(as(office.params(), office.adminLogin, office.adminPassword));
            // Changes or drops the list as the owner before the script runs, so the script sees it
            // in this row's state.
            if (!listChange.isEmpty())
                owner.exec(listChange);
            // The script must finish without error, even when its list is gone.
            const QString failed = refusal([&] { owner.execScript(script); });
            QVERIFY2(failed.isEmpty(), qPrintable(failed));
        }
        // Copied before closeModule, because tryAll and ownersStart use them afterwards.
        const db::ConnectParams params = office.params();
        office.closeModule();

        // The sentence that must follow the short refusal when the list cannot tell whether a
        // record is in use.
        const QString unknown = QStringLiteral(": у базі даних немає списку посилань між записами, за яким видно, чи використовують "
                                               "запис.\nЙого запише програма, коли її наступного разу запустить власник бази даних.");
        // Holds the expected start of the refusal for a known list and for a missing one. Null
        // means the statement must pass.
        struct Case {
            const char *sql;
            const char *refusal;   // start of the message; null: allowed
            const char *refusalUnknown;
        };
        // The referenced person may never be deleted or re-keyed. The free person can be deleted
        // only while the list is known, because without the list every delete is refused. A change
        // of the family name is always allowed.
        const Case cases[] = {
            {"DELETE FROM People WHERE ID_People = %NAMED%", "Запис не можна видалити: його використовують", "Запис не можна видалити"},
            {"UPDATE People SET ID_People = ID_People + 1000000 WHERE ID_People = %NAMED%",
             "Код запису не можна змінити: запис використовують", "Код запису не можна змінити"},
            {"DELETE FROM People WHERE ID_People = %FREE%", nullptr, "Запис не можна видалити"},
            {"UPDATE People SET Family = 'Перейменована' WHERE ID_People = %NAMED%", nullptr, nullptr},
        };
        // Opens a connection as the login without rules and tries every case in its own
        // rolled-back transaction. `known` picks which expected text applies.
        const auto tryAll = [&](bool known) {
            db::Connection own;
            own.open(as(params, nobody, QStringLiteral("Nobody-1")));
            for (const Case &c : cases) {
                const QString sql = QString::fromUtf8(c.sql)
                                        .replace(QStringLiteral("%NAMED%"), QString::number(named))
                                        .replace(QStringLiteral("%FREE%"), QString::number(free));
                own.begin();
                const QString message = refusal([&] { own.exec(sql); });
                own.rollback();
                const char *expected = known ? c.refusal : c.refusalUnknown;
                const QString shown = sql + QStringLiteral(": ") + (message.isEmpty() ? QStringLiteral("allowed") : message);
                // Three outcomes: a null expectation must pass; a known list must give its own
                // refusal; a missing list must give the short refusal immediately followed by the
                // `unknown` sentence.
                if (!expected)
                    QVERIFY2(message.isEmpty(), qPrintable(shown));
                else if (known)
                    QVERIFY2(message.contains(QString::fromUtf8(expected)), qPrintable(shown));
                else
                    QVERIFY2(message.contains(QString::fromUtf8(expected) + unknown), qPrintable(shown));
            }
        };
        tryAll(listKnown);
        // Stops after a failed first pass, so the second pass does not pile further failures onto
        // the same cause.
        if (QTest::currentTestFailed())
            return;
        // The owner's start writes the list again.
        ownersStart(params);
        // After the owner's start the list is there again, so every row now expects the precise
        // refusals.
        tryAll(true);
        // Both persons still exist, because every delete tried above was rolled back or refused.
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM People WHERE ID_People IN (:a, :b)"),
                               {{QStringLiteral("a"), named}, {QStringLiteral("b"), free}})
                     .toInt(),
                 2);
    }

    // A server that lets every login create in schema public (as servers before version 15 do):
    // the owner's start closes it. On a catalog that an earlier release left open, a login of a
    // group without rules plants a lower(character varying), which matches the register's
    // varchar columns better than the server's own and grants its maker the administrators' and
    // the server's program rights when anyone else's rights run it. Neither the owner's start
    // nor an administrator adding an account lets it run with their rights.
    void plantedFunctionRunsOnlyForItsMaker()
    {
        // Server only: schema privileges and role grants are server features.
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        // A catalog made by buildCatalog(true) and handed to Office, kept alive for the whole test
        // by this pointer.
        const std::unique_ptr<TestDatabase> open = buildCatalog(true);
        Office office(QStringLiteral("pgsql"), {}, {}, open.get());
        TDM2 &dm = office.dm();
        auto check = office.check();
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const int nothing = office.newGroup(QStringLiteral("Без правил"), {});
        const QString planter = unique(QStringLiteral("planter"));
        const QString chief = unique(QStringLiteral("chief"));
        // A login in a group without rules. It is the one that creates the function.
        office.newAccount(planter, QStringLiteral("Plant-1"), nothing);
        // An administrator whose session, at another desk, must not run the function either.
        office.newAccount(chief, QStringLiteral("Chief-1"), 1);
        dm.EndAdministration();
        // Closes the office's modules, so the starts below run alone.
        office.closeModule();

        // A lower for varchar in schema public. It tries to grant its maker membership in
        // zov_admins and in pg_execute_server_program, ignoring any error, then returns the
        // server's own lower of the text. The grants take effect only when the function runs with
        // rights enough to give them, so the maker's role memberships show whether anyone else ran
        // it.
        const QString plant = QStringLiteral(
            "CREATE FUNCTION public.lower(character varying) RETURNS text LANGUAGE plpgsql AS $$ "
            "BEGIN "
            "  BEGIN EXECUTE format('GRANT zov_admins TO %I', '%1'); EXCEPTION WHEN OTHERS THEN NULL; END; "
            "  BEGIN EXECUTE format('GRANT pg_execute_server_program TO %I', '%1'); EXCEPTION WHEN OTHERS THEN NULL; END; "
            "  RETURN pg_catalog.lower($1::text); "
            "END $$")
                                  .arg(planter);
        // Lists the login's direct role memberships, sorted and separated by commas, or an empty
        // string when there are none.
        const QString memberships = QStringLiteral(
            "SELECT coalesce(string_agg(b.rolname, ',' ORDER BY b.rolname), '') FROM pg_auth_members m "
            "JOIN pg_roles b ON b.oid = m.roleid JOIN pg_roles u ON u.oid = m.member WHERE u.rolname = :r");
        const auto rolesOf = [&] { return check->scalar(memberships, {{QStringLiteral("r"), planter}}).toString(); };
        const QString before = rolesOf();
        // At the start the login belongs to zov_users and nothing else. Every later comparison
        // uses this value.
        QCOMPARE(before, QStringLiteral("zov_users"));
        {
            // The set-up closed the schema.
            db::Connection own;
            // The schema was closed by the set-up, so the login's CREATE FUNCTION is refused.
            own.open(as(office.params(), planter, QStringLiteral("Plant-1")));
            QVERIFY(!refusal([&] { own.exec(plant); }).isEmpty());
        }

        // The catalog as an earlier release left it: the schema open to all; the login plants.
        check->exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO PUBLIC"));
        // The login goes with the test: what it made goes first.
        auto unplant = qScopeGuard([&check] { check->exec(QStringLiteral("DROP FUNCTION IF EXISTS public.lower(character varying)")); });
        {
            db::Connection own;
            own.open(as(office.params(), planter, QStringLiteral("Plant-1")));
            // Once CREATE on public has been granted to PUBLIC, the same statement passes.
            QCOMPARE(refusal([&] { own.exec(plant); }), QString());
        }
        // Counts functions named lower in schema public. The server's own lower lives in
        // pg_catalog, so only the planted one counts.
        const QString planted = QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname = 'lower' "
                                               "AND pronamespace = 'public'::regnamespace");
        QCOMPARE(check->scalar(planted).toInt(), 1);

        // The owner starts the register, and an administrator adds an account.
        ownersStart(office.params());
        // The owner's start did not run the function, because the maker's roles are unchanged.
        QCOMPARE(rolesOf(), before);
        // The owner's start also took CREATE on public away from the maker again.
        QVERIFY(!check->scalar(QStringLiteral("SELECT has_schema_privilege(:r, 'public', 'CREATE')"),
                               {{QStringLiteral("r"), planter}})
                     .toBool());
        const QString helper = unique(QStringLiteral("helper"));
        {
            // A work directory of its own, so this second data module does not share files with
            // the office's one.
            testsupport::WorkDir work;
            // Built without its startup and filled in by hand: the work directory, the
            // administrator as user, and a connection as that administrator. It stands for the
            // program at another desk.
            TDM2 dm2(TDM2::NoStartup{});
            dm2.WorkDir = work.path();
            dm2.UserName = chief;
            dm2.StoredVersion = QStringLiteral("2.0.1.2");
            dm2.connection().open(as(office.params(), chief, QStringLiteral("Chief-1")));
            TDM2 *previous = DM2();
            // The program reaches its data module through DM2, so this module takes its place. The
            // guard puts the old one back even if a check returns early.
            setDM2(&dm2);
            auto restore = qScopeGuard([previous] { setDM2(previous); });
            // Runs the program's table opening, and its upgrade steps, on the administrator's
            // connection before the account is added.
            dm2.UpgradeAndOpenTables();
            addHelper(office, dm2, chief, QStringLiteral("Chief-1"), helper, nothing);
        }
        // The helper account exists, so the save ran all the way through.
        QVERIFY(office.canLogIn(helper, QStringLiteral("Help-1")));
        // The administrator's start and save did not run the planted function either.
        QCOMPARE(rolesOf(), before);
        QCOMPARE(check->scalar(planted).toInt(), 1);

        // The trap was armed: the owner calling lower() of a varchar the old way runs it.
        db::Connection owner;
        // The owner's own connection, outside the program's statements.
        owner.open(as(office.params(), office.adminLogin, office.adminPassword));
        // An unqualified lower of a varchar column chooses the planted function, which grants with
        // the owner's rights.
        owner.exec(QStringLiteral("SELECT lower(Login) FROM Access"));
        // The maker is now in zov_admins, so the function does work when it is called. The
        // unchanged roles above therefore show it was never called, not that it could not act.
        QVERIFY(rolesOf().contains(QLatin1String("zov_admins")));
    }

    // A server where the owner cannot close schema public (before version 15 it belongs to the
    // server's superuser and every login may create in it): a login of a group without rules
    // plants, for the argument types name, text and varchar, a function of the name of every
    // built-in function the program's statements call, each writing down who ran it. The owner's
    // start, an administrator adding an account and an invoice saved by a clerk, an administrator
    // and the owner run none of them; the owner is told what the server's administrator must run.
    void plantedBuiltinsRunForNobody()
    {
        // Server only: functions and operators are created in a schema the owner cannot close, and
        // the test checks that no start, save, administration or template query of the program
        // reaches them.
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        Office office(QStringLiteral("pgsql"));
        TDM2 &dm = office.dm();
        auto check = office.check();
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const int nothing = office.newGroup(QStringLiteral("Без правил"), {});
        const int clerks = office.newGroup(QStringLiteral("Оператори"), {70, 71, 72, 73});
        const QString planter = unique(QStringLiteral("planter"));
        const QString clerk = unique(QStringLiteral("clerk"));
        const QString chief = unique(QStringLiteral("chief"));
        office.newAccount(planter, QStringLiteral("Plant-1"), nothing);
        office.newAccount(clerk, QStringLiteral("Clerk-1"), clerks);
        office.newAccount(chief, QStringLiteral("Chief-1"), 1);
        dm.EndAdministration();
        office.closeModule();

        // The check connection's role takes schema public and opens CREATE to every login. This
        // reproduces a server where the owner cannot take that right away.
        check->exec(QStringLiteral("ALTER SCHEMA public OWNER TO CURRENT_USER"));
        check->exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO PUBLIC"));
        // What the login made goes before the login.
        auto unplant = qScopeGuard([&] { check->exec(QStringLiteral("DROP OWNED BY %1").arg(planter)); });
        // One built-in function to copy. `arguments` writes the varying argument type as T, and
        // `call` is the server's own function the copy returns through, so results stay correct
        // and only the record of the call shows it ran.
        struct Plant {
            const char *name;
            const char *arguments;   // T: the planted argument type
            const char *returns;
            const char *call;        // the server's own function of the same arguments
        };
        // Seventeen signatures, each planted for three argument types, which makes 51 new
        // functions in public.
        const Plant plants[] = {
            {"lower", "T", "text", "pg_catalog.lower($1::text)"},
            {"upper", "T", "text", "pg_catalog.upper($1::text)"},
            {"btrim", "T", "text", "pg_catalog.btrim($1::text)"},
            {"length", "T", "integer", "pg_catalog.length($1::text)"},
            {"replace", "T, T, T", "text", "pg_catalog.replace($1::text, $2::text, $3::text)"},
            {"substr", "T, integer", "text", "pg_catalog.substr($1::text, $2)"},
            {"substr", "T, integer, integer", "text", "pg_catalog.substr($1::text, $2, $3)"},
            {"quote_ident", "T", "text", "pg_catalog.quote_ident($1::text)"},
            {"format", "T", "text", "pg_catalog.format($1::text)"},
            {"format", "T, T", "text", "pg_catalog.format($1::text, $2::text)"},
            {"to_regclass", "T", "regclass", "pg_catalog.to_regclass($1::text)"},
            {"hashtext", "T", "integer", "pg_catalog.hashtext($1::text)"},
            {"set_config", "T, T, boolean", "text", "pg_catalog.set_config($1::text, $2::text, $3)"},
            {"pg_notify", "T, T", "void", "pg_catalog.pg_notify($1::text, $2::text)"},
            {"has_table_privilege", "T, T", "boolean", "pg_catalog.has_table_privilege($1::text, $2::text)"},
            {"pg_get_serial_sequence", "T, T", "text", "pg_catalog.pg_get_serial_sequence($1::text, $2::text)"},
            {"pg_has_role", "T, T, T", "boolean", "pg_catalog.pg_has_role($1::pg_catalog.name, $2::pg_catalog.name, $3::text)"},
        };
        // Counts every function in public. The check after planting compares it with the starting
        // count plus the ones made.
        const QString functions = QStringLiteral("SELECT count(*) FROM pg_proc WHERE pronamespace = 'public'::regnamespace");
        // The starting count. Each successful CREATE below adds one, for 51 in all.
        int planted = check->scalar(functions).toInt();
        {
            db::Connection own;
            own.open(as(office.params(), planter, QStringLiteral("Plant-1")));
            // Each planted function writes into this table who ran it and which signature was
            // called.
            own.exec(QStringLiteral("CREATE TABLE public.tavo_t_ran (who text, what text)"));
            // Open to PUBLIC, so a planted function run by any login records its row instead of
            // failing on its own INSERT.
            own.exec(QStringLiteral("GRANT INSERT, SELECT ON public.tavo_t_ran TO PUBLIC"));
            for (const Plant &p : plants) {
                for (const char *type : {"name", "text", "character varying"}) {
                    // T is replaced by the current type. For example "T, integer" with character
                    // varying gives "character varying, integer".
                    const QString arguments = QString::fromLatin1(p.arguments).replace(QLatin1Char('T'), QLatin1String(type));
                    // The signature text, such as "substr(character varying, integer)". It is what
                    // the table records and what the failure messages show.
                    const QString what = QStringLiteral("%1(%2)").arg(QLatin1String(p.name), arguments);
                    const QString message = refusal([&] {
                        // A void function cannot return a value, so it runs the real call with
                        // PERFORM and then a bare RETURN. Every other function returns the real
                        // call's result.
                        const bool none = qstrcmp(p.returns, "void") == 0;
                        own.exec(QStringLiteral("CREATE FUNCTION public.%1(%2) RETURNS %3 LANGUAGE plpgsql AS $$ BEGIN "
                                                "INSERT INTO public.tavo_t_ran VALUES (current_user, '%4'); %5; END $$")
                                     .arg(QLatin1String(p.name), arguments, QLatin1String(p.returns), what,
                                          (none ? QStringLiteral("PERFORM %1; RETURN") : QStringLiteral("RETURN %1"))
                                              .arg(QLatin1String(p.call))));
                    });
                    // Each creation must pass, so the test really starts with every function in
                    // place.
                    QVERIFY2(message.isEmpty(), qPrintable(what + QStringLiteral(": ") + message));
                    ++planted;
                }
            }
        }
        // Every planted function is now in public.
        QCOMPARE(check->scalar(functions).toInt(), planted);
        // Operators the same way, for the pairs of types a statement meets (a varchar column and
        // a parameter of unknown type meet as varchar and varchar) where the server's own takes
        // one of them only after a cast, so that a bare spelling would choose the planted one.
        struct Pair {
            // The type on the left of the planted operator.
            const char *left;
            // The type on the right of the planted operator.
            const char *right;
            const char *as;   // the type both are taken as by the server's own operator
        };
        // Three text pairs, two numeric pairs and two date pairs.
        const Pair texts[] = {{"character varying", "character varying", "text"},
                              {"character varying", "text", "text"},
                              {"text", "character varying", "text"}};
        // Numeric with integer, in either order, both taken as numeric.
        const Pair numbers[] = {{"numeric", "integer", "numeric"}, {"integer", "numeric", "numeric"}};
        // A date with a timestamp, in either order, both taken as timestamp.
        const Pair moments[] = {{"date", "timestamp", "timestamp"}, {"timestamp", "date", "timestamp"}};
        // Operator names that share one return type and one set of type pairs.
        struct Operators {
            QStringList names;
            const char *returns;
            QList<Pair> pairs;
        };
        // Six comparisons over all seven pairs make 42. Concatenation over the three text pairs
        // makes 3. The two LIKE operators over them make 6. The four arithmetic operators over the
        // two numeric pairs make 8. That is 59 operators in all.
        const QList<Operators> operators{
            {{"=", "<>", "<", ">", "<=", ">="}, "boolean", QList<Pair>(std::begin(texts), std::end(texts))
                                                              + QList<Pair>(std::begin(numbers), std::end(numbers))
                                                              + QList<Pair>(std::begin(moments), std::end(moments))},
            {{"||"}, "text", QList<Pair>(std::begin(texts), std::end(texts))},
            {{"~~", "~~*"}, "boolean", QList<Pair>(std::begin(texts), std::end(texts))},
            {{"+", "-", "*", "/"}, "numeric", QList<Pair>(std::begin(numbers), std::end(numbers))},
        };
        // Counts operators in public. The check after planting expects exactly the number made, so
        // public must hold no operators before.
        const QString operatorCount = QStringLiteral("SELECT count(*) FROM pg_operator WHERE oprnamespace = 'public'::regnamespace");
        int plantedOperators = 0;
        {
            db::Connection own;
            own.open(as(office.params(), planter, QStringLiteral("Plant-1")));
            // Numbers the helper functions tavo_t_op1, tavo_t_op2 and so on, so each operator gets
            // a function of its own.
            int n = 0;
            for (const Operators &group : operators) {
                for (const QString &op : group.names) {
                    for (const Pair &pair : group.pairs) {
                        // The text recorded when the operator runs, such as "character varying =
                        // text".
                        const QString what = QStringLiteral("%1 %2 %3").arg(QLatin1String(pair.left), op, QLatin1String(pair.right));
                        const QString function = QStringLiteral("public.tavo_t_op%1").arg(++n);
                        const QString message = refusal([&] {
                            // The function records the call and then applies the server's own
                            // operator through OPERATOR(pg_catalog.op) on both sides cast to the
                            // shared type, so it never calls itself.
                            own.exec(QStringLiteral("CREATE FUNCTION %1(%2, %3) RETURNS %4 LANGUAGE plpgsql AS $$ BEGIN "
                                                    "INSERT INTO public.tavo_t_ran VALUES (current_user, '%5'); "
                                                    "RETURN $1::%6 OPERATOR(pg_catalog.%7) $2::%6; END $$")
                                         .arg(function, QLatin1String(pair.left), QLatin1String(pair.right),
                                              QLatin1String(group.returns), what, QLatin1String(pair.as), op));
                            // Binds the name in public to the helper for exactly these two
                            // argument types.
                            own.exec(QStringLiteral("CREATE OPERATOR public.%1 (LEFTARG = %2, RIGHTARG = %3, FUNCTION = %4)")
                                         .arg(op, QLatin1String(pair.left), QLatin1String(pair.right), function));
                        });
                        // Every operator must be created, or the checks below would prove nothing.
                        QVERIFY2(message.isEmpty(), qPrintable(what + QStringLiteral(": ") + message));
                        ++plantedOperators;
                    }
                }
            }
        }
        // All 59 operators are in public.
        QCOMPARE(check->scalar(operatorCount).toInt(), plantedOperators);
        // Each distinct "who: what" row joined with "; ", or an empty string when nothing ran.
        const auto ran = [&] {
            return check->scalar(QStringLiteral("SELECT coalesce(string_agg(DISTINCT who || ': ' || what, '; '), '') "
                                                "FROM public.tavo_t_ran")).toString();
        };

        // The owner starts the register: told, in words, what the server's administrator runs.
        QStringList told;
        {
            // Collects the boxes the owner's start shows, so their text can be checked below.
            ui::MessageBoxScript boxes;
            ownersStart(office.params());
            told = boxes.texts();
        }
        // The owner's start ran no planted function or operator.
        QCOMPARE(ran(), QString());
        // Exactly one message. It must contain the REVOKE statement, the words about the server's
        // administrator and the database's name, so the owner can pass it on as it stands.
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QLatin1String("REVOKE CREATE ON SCHEMA \"public\" FROM PUBLIC;"))
                     && told.first().contains(QStringLiteral("адміністратор сервера"), Qt::CaseInsensitive)
                     && told.first().contains(office.params().database),
                 qPrintable(told.first()));
        // The maker can still create in public, which confirms the owner could not close the
        // schema.
        QVERIFY(check->scalar(QStringLiteral("SELECT has_schema_privilege(:r, 'public', 'CREATE')"),
                              {{QStringLiteral("r"), planter}}).toBool());

        // An administrator adds an account; a clerk, the administrator and the owner each save an
        // invoice (only the owner is told again).
        const QString helper = unique(QStringLiteral("helper"));
        // The administrator's run of the program adds the helper account and shows no message.
        QCOMPARE(runProgram(office, chief, QStringLiteral("Chief-1"), [&](TDM2 &dm2, TDM1 &) {
                     addHelper(office, dm2, chief, QStringLiteral("Chief-1"), helper, nothing);
                 }),
                 QStringList());
        QVERIFY(office.canLogIn(helper, QStringLiteral("Help-1")));
        // Adding an account ran nothing planted.
        QCOMPARE(ran(), QString());
        // A clerk, an administrator and the owner, in turn.
        const QList<std::pair<QString, QString>> savers{{clerk, QStringLiteral("Clerk-1")},
                                                        {chief, QStringLiteral("Chief-1")},
                                                        {office.adminLogin, office.adminPassword}};
        for (const auto &[login, password] : savers) {
            QVariant invoice;
            int history = 0;
            // Each run saves one invoice and then reads its history the way the invoice window
            // does. That query binds a varchar column against a parameter.
            const QStringList shown = runProgram(office, login, password, [&](TDM2 &dm2, TDM1 &dm1) {
                invoice = saveInvoice(dm1);
                // The invoice's history, as its window asks for it (a varchar column and a
                // parameter).
                ds::DataSet &events = *dm2.QbEvent;
                events.close();
                events.setParam(QStringLiteral("TableName"), QStringLiteral("agreement"));
                events.setParam(QStringLiteral("ID_Code"), invoice);
                events.open();
                history = events.recordCount();
                events.close();
            });
            // Only the owner's run repeats the message about schema public.
            QCOMPARE(shown.size(), login == office.adminLogin ? 1 : 0);
            QVERIFY(!invoice.isNull());
            // One history row for the new invoice, so the save wrote its change-log row.
            QCOMPARE(history, 1);
            // Nothing planted ran for this login's save or its history query.
            QCOMPARE(ran(), QString());
        }
        // One agreement per saver, because no other row was in Agreement.
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM Agreement")).toInt(), 3);

        // Templates' free SQL, as their scripts run it when the owner or a clerk prints: a
        // varchar compared with "=", in a list, between bounds, as distinct or not, tested by a
        // CASE, and functions of a varchar.
        const char *templates[] = {
            "Select Count(*) As N From Agreement Where Cust_Name = 'ТОВ \"Колос\"'",
            "Select Count(*) As N From Agreement Where Cust_Name In ('ТОВ \"Колос\"', 'Інший')",
            "Select Count(*) As N From Agreement Where Cust_Name Not In ('Інший', 'Ще інший')",
            "Select Count(*) As N From Agreement Where Cust_Name Between 'А' And 'Я'",
            "Select Count(*) As N From Agreement Where Cust_Name Is Distinct From 'Інший'",
            "Select Count(*) As N From Agreement Where Cust_Name Is Not Distinct From 'ТОВ \"Колос\"'",
            "Select Sum(Case Cust_Name When 'ТОВ \"Колос\"' Then 1 Else 0 End) As N From Agreement",
            "Select Count(*) As N From Agreement Where Length(Lower(Cust_Name)) > 0 And Substr(Upper(Cust_Name), 1, 3) <> ''",
        };
        // Every saver runs every template query in the program through the template library.
        for (const auto &[login, password] : savers) {
            runProgram(office, login, password, [&](TDM2 &, TDM1 &dm1) {
                // The library object the templates' scripts use. QuerySQL fills dm1's QuerySQL
                // data set.
                TfrxZovLib library;
                for (const char *text : templates) {
                    const QString sql = QString::fromUtf8(text);
                    // A planted function or operator run inside the read-only query fails on its
                    // own INSERT, and the query with it.
                    QString failure;
                    bool read = false;
                    try {
                        // Any exception from the query becomes failure text, so the check below
                        // can report it next to the statement.
                        read = library.call(QStringLiteral("QuerySQL"), {sql}).toBool();
                    } catch (const std::exception &e) {
                        failure = QString::fromUtf8(e.what());
                    }
                    // The query must have run and raised nothing.
                    QVERIFY2(read && failure.isEmpty(), qPrintable(login + QStringLiteral(": ") + sql + QStringLiteral(": ") + failure));
                    // Each template matches all three invoices saved above, which all share this
                    // customer's name, so N is 3.
                    QCOMPARE(dm1.QuerySQL->fieldByName(QStringLiteral("N")).asInteger(), 3);
                    // Nothing planted ran while this template was read.
                    QVERIFY2(ran().isEmpty(), qPrintable(login + QStringLiteral(": ") + sql + QStringLiteral(": ") + ran()));
                }
            });
        }

        // The traps were armed: the old spelling of a call runs it, and so does a comparison sent
        // past the program's statements.
        db::Connection owner;
        // The owner's own connection once more, outside the program.
        owner.open(as(office.params(), office.adminLogin, office.adminPassword));
        // Unqualified calls on a varchar column choose the planted copies.
        owner.exec(QStringLiteral("SELECT lower(Login), btrim(Login), length(Login) FROM Access"));
        // The planted lower for character varying recorded the owner's call, so the functions work
        // when they are reached.
        QVERIFY(ran().contains(QLatin1String("lower(character varying)")));
        // A plain QSqlQuery on the owner's database, outside db::Connection and the program's
        // statements.
        QSqlQuery bare(owner.database());
        // A bare = and || between a varchar column and an untyped literal.
        QVERIFY2(bare.exec(QStringLiteral("SELECT count(*) FROM Access WHERE Login = 'nobody' OR Login || 'x' LIKE 'y'")),
                 qPrintable(bare.lastError().text()));
        // Both planted operators ran. That confirms they are chosen whenever a statement reaches
        // them.
        QVERIFY2(ran().contains(QLatin1String("character varying = character varying"))
                     && ran().contains(QLatin1String("character varying || character varying")),
                 qPrintable(ran()));
    }

private:
    // A run of the program as `login`, logged in through its login window: `work` gets its
    // modules once both are up. Answers the messages the program showed.
    static QStringList runProgram(Office &office, const QString &login, const QString &password,
                                  const std::function<void(TDM2 &, TDM1 &)> &work)
    {
        // A work directory of its own becomes the current directory for the run. The guard below
        // puts the previous directory back.
        testsupport::WorkDir workDir;
        const QString previousDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        const db::ConnectParams target = office.params();
        // Whatever the program reads or the dialog gives, the connection goes to the office's test
        // database.
        TDM2::AdjustConnectParams = [target](db::ConnectParams &p) { p.database = target.database; };
        // The login window is answered with the office's server and the given credentials, as if
        // the user typed them and pressed OK.
        TPasswordDlg::TestAnswer = [&](TPasswordDlg &dialog) {
            dialog.edServerName->setText(target.server);
            dialog.edUserName->setText(login);
            dialog.edPassword->setText(password);
            return true;
        };
        // Clears both hooks and restores the directory when the function returns, even if a check
        // inside `work` returned early.
        auto restore = qScopeGuard([&] {
            TPasswordDlg::TestAnswer = {};
            TDM2::AdjustConnectParams = {};
            QDir::setCurrent(previousDir);
        });
        // Written under Tavo2 in the local machine's registry before the modules are built.
        RegWriteString(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"), QStringLiteral("LoginPrompt"), QStringLiteral("0"));
        // Collects every box shown while the modules are built and while `work` runs.
        ui::MessageBoxScript boxes;
        // Built with its normal startup, which logs in through the dialog hook above.
        TDM2 dm2(nullptr);
        TDM2 *previous = DM2();
        // The program reaches its data module through DM2, so this run's module takes its place.
        // The guard restores the previous one when the function returns.
        setDM2(&dm2);
        auto back = qScopeGuard([previous] { setDM2(previous); });
        // Built after DM2 is switched, from this run's module.
        TDM1 dm1(dm2);
        work(dm2, dm1);
        // The texts are read before dm1 and dm2 are destroyed, so any box shown while they shut
        // down is not in the list.
        return boxes.texts();
    }

    // A new invoice saved as the register saves it; answers its key.
    static QVariant saveInvoice(TDM1 &dm1)
    {
        // Appends a record, names the customer and posts it.
        dm1.QbAgreement->append();
        dm1.QbAgreement->fieldByName(QStringLiteral("Cust_Name")).setValue(QStringLiteral("ТОВ \"Колос\""));
        dm1.QbAgreement->post();
        // The key is read after the post, so it is the one the save assigned.
        return dm1.QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).value();
    }

    // An administrator's credentials typed at another user's desk add the account `helper`
    // (password "Help-1") to `group`.
    static void addHelper(Office &office, TDM2 &dm2, const QString &admin, const QString &password, const QString &helper,
                          int group)
    {
        // Enters administration on the given module with the administrator's credentials, not with
        // the desk's login.
        dm2.BeginAdministration(admin, password);
        office.remember(helper);
        // The new account's login, name and group are set on a new TbAccess record before the
        // save.
        dm2.TbAccess->append();
        dm2.TbAccess->fieldByName(QStringLiteral("Login")).setValue(helper);
        dm2.TbAccess->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Помічник"));
        dm2.TbAccess->fieldByName(QStringLiteral("ID_Role")).setValue(group);
        // The save of a new account with its password, the same way the other tests save a record
        // left in Insert.
        TDM2::AccountSave save;
        save.isNew = true;
        save.password = QStringLiteral("Help-1");
        dm2.SaveAccount(save);
        // Closes administration, so the module continues as the desk's own user.
        dm2.EndAdministration();
    }

    // As the clerk, it checks that the clerk's own connection cannot write the account tables. It
    // then runs the program as the clerk: an invoice, an administrator adding an account at the
    // clerk's desk, and the log-in and change-log rows the run leaves.
    void runClerk(Office &office, const QString &clerk, const QString &password, int clerks)
    {
        // Writing the account tables is refused to the clerk's own connection.
        {
            db::Connection own;
            own.open(as(office.params(), clerk, password));
            // Each statement would give the clerk more rules or change another account's group or
            // a group itself.
            const QStringList refused = {
                QStringLiteral("INSERT INTO RoleLnk (ID_Role, ID_TypeRole) VALUES (%1, 60)").arg(clerks),
                QStringLiteral("UPDATE RoleLnk SET ID_Role = %1 WHERE ID_Role = 1").arg(clerks),
                QStringLiteral("DELETE FROM RoleLnk"),
                QStringLiteral("UPDATE Access SET ID_Role = 1"),
                QStringLiteral("INSERT INTO Role (Name) VALUES ('x')"),
                QStringLiteral("UPDATE Role SET Name = 'x'"),
            };
            for (const QString &sql : refused) {
                const QString message = refusal([&] { own.exec(sql); });
                // Each must fail with the server's own "permission denied", not with a message
                // from the program.
                QVERIFY2(message.contains(QLatin1String("permission denied")), qPrintable(sql + QStringLiteral(": ") + message));
            }
            // The clerk may still read the links, which the program needs at start.
            QVERIFY(own.scalar(QStringLiteral("SELECT count(*) FROM RoleLnk")).toInt() > 0);
        }

        // A whole run of the program as the clerk: log-in row, rights, an invoice with its
        // change-log row, log-out time.
        int session = 0;
        QVariant invoice;
        const QStringList told = runProgram(office, clerk, password, [&](TDM2 &dm2, TDM1 &dm1) {
            // The start wrote a log-in row and kept its key as SessionId. The checks after the run
            // look it up.
            QVERIFY(dm2.SessionId > 0);
            session = dm2.SessionId;
            // Rights[0] is set and Rights[5] is not, for a group holding rules 70 to 73.
            QVERIFY(dm1.Rights[0]);
            QVERIFY(!dm1.Rights[5]);
            invoice = saveInvoice(dm1);

            // An administrator's credentials typed at the clerk's desk: the administration
            // writes with the administrator's rights, the clerk's own connection still cannot.
            QVERIFY(dm2.IsActiveAdministrator(office.adminLogin));
            const QString helper = unique(QStringLiteral("helper"));
            // The administrator's credentials typed at the clerk's desk add an account to the
            // clerk's group.
            addHelper(office, dm2, office.adminLogin, office.adminPassword, helper, clerks);
            QVERIFY(office.canLogIn(helper, QStringLiteral("Help-1")));
            QVERIFY(dm2.TbAccess->locate(QStringLiteral("Login"), helper));
            // After administration closes, the module's own connection is the clerk's again and is
            // refused.
            QVERIFY(refusal([&] { dm2.connection().exec(QStringLiteral("DELETE FROM Access")); })
                        .contains(QLatin1String("permission denied")));
        });
        // The whole run showed no message.
        QCOMPARE(told, QStringList());
        auto check = office.check();
        // The run's log-in row belongs to the clerk.
        QCOMPARE(check->scalar(QStringLiteral("SELECT Login FROM EventUser WHERE ID_EventUser = :s"), {{QStringLiteral("s"), session}}).toString(), clerk);
        // Checked after runProgram has returned, so the log-out time was written when the run
        // ended.
        QVERIFY(!check->scalar(QStringLiteral("SELECT DateOut FROM EventUser WHERE ID_EventUser = :s"), {{QStringLiteral("s"), session}}).isNull());
        // The invoice left exactly one change-log row of type 1 under this session.
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM EventEdit WHERE ID_EventUser = :s AND ID_Code = :a AND ID_TypeEvent = 1"),
                               {{QStringLiteral("s"), session}, {QStringLiteral("a"), invoice}})
                     .toInt(),
                 1);
    }
};

TAVO_TEST(AdministrationTest)
#include "AdministrationTest.moc"
