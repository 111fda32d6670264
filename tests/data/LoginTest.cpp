// TDM2's login: the registry values, the login dialog, refused logins on both engines, the
// embedded catalog's login store, the stored password and the log-in record
// (TAVO_NEEDS_PGSQL for the PostgreSQL rows).
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include "ModalDriver.h"
#include "TestDatabases.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "core/FPassword.h"
#include "core/StoredPassword.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "db/DbError.h"
#include "db/dialect/LoginStore.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SystemInfo.h"

namespace {

// Machine-wide settings key under HKEY_LOCAL_MACHINE; the tests write LoginPrompt, Version,
// CatalogFile and InitialPassword under it and read back what a start leaves there.
const QString kSettingsKey = QStringLiteral("\\SOFTWARE\\Tavo2");
// Per-user key under HKEY_CURRENT_USER holding the Server and LastUser values that a start reads
// to prefill the dialog and writes back after a login attempt.
const QString kOdbcKey = QStringLiteral("\\Software\\ODBC\\ODBC.INI\\TAVO");
// Returned by readValue when a value cannot be read, so an absent value compares unequal to any
// real string; as a loginPrompt row value it means settings() writes nothing under the machine
// key.
const QString kNoKey = QStringLiteral("<no key>");
// As a loginPrompt row value, settings() writes only Version, so the machine key exists while
// LoginPrompt does not; in embeddedLoginStore it means InitialPassword is never written.
const QString kNoValue = QStringLiteral("<no value>");

// One credential triple, used both for the values settings() writes and for what the dialog hook
// types back.
struct Login {
    QString server, user, password;
};

// The credentials that the engine's test catalog accepts.
Login rightLogin(const QString &engine)
{
    // PostgreSQL takes the server, role and password that the test support uses for its own
    // connections.
    if (engine == QLatin1String("pgsql")) {
        const db::ConnectParams p = testsupport::pgsqlServerParams();
        return {p.server, p.user, p.password};
    }
    // The embedded catalog's first login, with the same password that embeddedLoginStore expects
    // when no InitialPassword is set.
    return {QStringLiteral("(local)"), QStringLiteral("sa"), QStringLiteral("pwmoq")};
}

// Yields a placeholder instead of failing when the file cannot be opened, so a before/after
// comparison still detects a file that appears or disappears.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Any failed read collapses to kNoKey, whether the key or only the value is absent.
QString readValue(RegistryRoot root, const QString &key, const QString &name)
{
    QString value;
    return platform::Registry::readString(root, key, name, &value) ? value : kNoKey;
}

// The registry and the stored password in a temporary folder, a working folder with the
// repository's scripts as the current folder, the login pointed at the test database, and the
// login dialog answered by `answer` (which records what it was shown).
class Startup {
public:
    // m_previousDir is initialised before the body changes the current folder, so the destructor
    // can return to it. From here on, Registry reads and writes go to the temporary folder.
    explicit Startup(const testsupport::TestDatabase &tdb) : m_previousDir(QDir::currentPath())
    {
        platform::Registry::setBaseDir(m_registry.path());
        QDir::setCurrent(m_work.path());
        const db::ConnectParams target = tdb.params();
        // Only the catalog file and database name are forced onto the parameters TDM2 builds;
        // server, user and password still come from the settings and the dialog, which is what the
        // tests check.
        TDM2::AdjustConnectParams = [target](db::ConnectParams &p) {
            p.catalogFile = target.catalogFile;
            p.database = target.database;
        };
        // Records the dialog's prefilled texts before overwriting them, so the shown* fields hold
        // what the dialog offered rather than the answer. Returning false stands for cancelling;
        // true accepts with the answer typed in.
        TPasswordDlg::TestAnswer = [this](TPasswordDlg &dialog) {
            ++dialogShown;
            shownServer = dialog.edServerName->text();
            shownUser = dialog.edUserName->text();
            shownPassword = dialog.edPassword->text();
            // An empty answer makes every later start cancel at the dialog; tests reset it for
            // exactly that.
            if (!answer)
                return false;
            dialog.edServerName->setText(answer->server);
            dialog.edUserName->setText(answer->user);
            dialog.edPassword->setText(answer->password);
            return true;
        };
    }
    // Both hooks capture this or test data, so they are cleared before anything else. A TDM2 built
    // after this Startup is gone must not call into it.
    ~Startup()
    {
        TPasswordDlg::TestAnswer = {};
        TDM2::AdjustConnectParams = {};
        // Restores the folder and registry redirection; the temporary folders themselves are
        // removed afterwards, when the members are destroyed.
        QDir::setCurrent(m_previousDir);
        platform::Registry::setBaseDir(QString());
    }
    QString work() const { return m_work.path(); }
    QString registry() const { return m_registry.path(); }

    // The settings of an earlier run: server and user, the prompt value, the stored password.
    void settings(const Login &login, const QString &loginPrompt, const QString &storedPassword)
    {
        // Server and LastUser are written for every row, so the dialog and an unattended start
        // both begin from this login.
        RegWriteString(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("Server"), login.server);
        RegWriteString(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("LastUser"), login.user);
        // The three cases: kNoValue creates the machine key without LoginPrompt, kNoKey leaves the
        // key absent, and any other text becomes LoginPrompt.
        if (loginPrompt == kNoValue)
            RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("Version"), QStringLiteral("2.0.1.2"));
        else if (loginPrompt != kNoKey)
            RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt"), loginPrompt);
        // An empty password removes the stored-password file, as storedPasswordFile shows, so
        // passwordStored=false means no file at all.
        WriteStoredPassword(storedPassword);
    }

    // What the dialog answers with "Вхід"; none: "Відміна".
    std::optional<Login> answer;
    // Counts dialog showings across every TDM2 built during the test; refusedLogin compares it
    // before and after a second start.
    int dialogShown = 0;
    // Overwritten on each showing, so after several starts they describe only the latest dialog.
    QString shownServer, shownUser, shownPassword;

private:
    // Declared first, so it is initialised before the constructor body calls QDir::setCurrent.
    QString m_previousDir;
    // Holds the redirected registry files and the stored-password file; it is deleted with the
    // Startup.
    QTemporaryDir m_registry;
    testsupport::WorkDir m_work;
};

// A login role of the test server with a password; dropped again at the end.
class TestRole {
public:
    TestRole(db::Connection &admin, const QString &password) : m_admin(admin)
    {
        // The process id in the name keeps concurrent test runs against one server from colliding
        // on the role.
        name = QStringLiteral("tavo_t_login_%1").arg(QCoreApplication::applicationPid());
        // The password goes through the driver's formatValue, so it reaches CREATE ROLE as a
        // quoted string literal. A statement such as CREATE ROLE takes no bound parameters on
        // PostgreSQL.
        QSqlField literal(QStringLiteral("password"), QMetaType::fromType<QString>());
        literal.setValue(password);
        m_admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2")
                         .arg(name, m_admin.database().driver()->formatValue(literal)));
    }
    // A throw escaping a destructor would end the process, so a failed drop only warns. IF EXISTS
    // tolerates a role that is already gone.
    ~TestRole()
    {
        try {
            m_admin.exec(QStringLiteral("DROP ROLE IF EXISTS ") + name);
        } catch (const db::DbError &e) {
            qWarning("Could not drop the test role: %s", qPrintable(e.message()));
        }
    }
    QString name;

private:
    // A reference, so the admin connection must outlive the role; refusedLogin declares the
    // connection before the role for that reason.
    db::Connection &m_admin;
};

// The iteration count that QuickLoginHashes installs; embeddedLoginStore expects it in ZovLogin
// rows written during this class.
constexpr int kTestWorkFactor = testsupport::QuickLoginHashes::kWorkFactor;

}  // namespace

class LoginTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::QuickLoginHashes> m_quickHashes;

private Q_SLOTS:
    // Every embedded log-in derives a hash; at the installation's work factor that is a fifth of
    // a second each, so the class writes its hashes with a small one.
    void initTestCase()
    {
        // Pins the installation's default before the quick-hash guard is created, so the check
        // sees the untouched value.
        QCOMPARE(db::LoginStore::workFactor(), 100000);
        // Kept alive for every test in the class; cleanupTestCase releases it.
        m_quickHashes = std::make_unique<testsupport::QuickLoginHashes>();
    }
    void cleanupTestCase() { m_quickHashes.reset(); }

    // Five rows per engine covering the LoginPrompt cases, with and without a stored password.
    void loginPrompt_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("loginPrompt");
        QTest::addColumn<bool>("passwordStored");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("prefilledPassword");   // what the dialog shows; "=": the stored one
        // The same rows run against both engines; the PostgreSQL ones depend on a reachable
        // server.
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            const QByteArray e = engine.toUtf8();
            // With no machine key at all the dialog appears and offers the default password, even
            // though no password is stored.
            QTest::newRow(e + ": key missing asks, with the default password")
                << engine << kNoKey << false << true << QStringLiteral("pwmoq");
            // A machine key without LoginPrompt behaves like "1": the stored password is used and
            // no dialog appears.
            QTest::newRow(e + ": value missing logs in unattended") << engine << kNoValue << true << false << QString();
            QTest::newRow(e + ": \"0\" asks, with the stored password") << engine << QStringLiteral("0") << true << true
                                                                        << QStringLiteral("=");
            QTest::newRow(e + ": \"1\" logs in unattended") << engine << QStringLiteral("1") << true << false << QString();
            // "1" is not enough on its own: without a stored password the start falls back to the
            // dialog, whose password box is empty.
            QTest::newRow(e + ": \"1\" without a stored password asks")
                << engine << QStringLiteral("1") << false << true << QString();
        }
    }
    void loginPrompt()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, loginPrompt);
        QFETCH(bool, passwordStored);
        QFETCH(bool, dialog);
        QFETCH(QString, prefilledPassword);

        // Each row gets its own catalog, and a Startup pointing TDM2 at it.
        testsupport::TestDatabase tdb(engine);
        Startup startup(tdb);
        const Login login = rightLogin(engine);
        // The stored password is the correct one only when the row stores one; otherwise it is
        // empty, which removes the file.
        startup.settings(login, loginPrompt, passwordStored ? login.password : QString());
        // If the dialog appears it is accepted with the correct login, so every row ends
        // connected.
        startup.answer = login;
        // Snapshots are taken before TDM2 runs; together with the later comparisons they prove
        // that neither the machine settings nor the stored password change.
        const QByteArray machineBefore = fileBytes(platform::Registry::filePath(HKEY_LOCAL_MACHINE));
        const QByteArray passwordBefore = fileBytes(StoredPasswordFile());

        // Collects any message box shown during the start; none is expected.
        ui::MessageBoxScript boxes;
        {
            // The constructor performs the whole login; its scope closes before the registry
            // checks, so anything written at shutdown is included in the comparison.
            TDM2 dm(nullptr);
            QCOMPARE(boxes.texts(), QStringList());
            QVERIFY(dm.Database.Connected());
            QVERIFY(dm.ADOConnection.Connected());
            // A positive SessionId is the id of the log-in record written for this run.
            QVERIFY(dm.SessionId > 0);
            QCOMPARE(dm.UserName, login.user);
            QCOMPARE(dm.ServerName, login.server);
        }
        // Exactly one showing for rows that ask, none for unattended ones.
        QCOMPARE(startup.dialogShown, dialog ? 1 : 0);
        if (dialog) {
            QCOMPARE(startup.shownServer, login.server);
            QCOMPARE(startup.shownUser, login.user);
            // "=" resolves to the stored password; otherwise the expected box text is the row's
            // literal, which may be empty.
            QCOMPARE(startup.shownPassword, prefilledPassword == QLatin1String("=") ? login.password : prefilledPassword);
        }
        // A successful start writes only "LastUser".
        QCOMPARE(fileBytes(platform::Registry::filePath(HKEY_LOCAL_MACHINE)), machineBefore);
        // Byte-equal to the snapshot: a successful start neither rewrites nor removes the stored
        // password.
        QCOMPARE(fileBytes(StoredPasswordFile()), passwordBefore);
        // LastUser is the only value a successful start is expected to write.
        QCOMPARE(readValue(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("LastUser")), login.user);
    }

    // Four refusal cases per engine, each seen through what the start leaves behind.
    void refusedLogin_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("loginPrompt");
        QTest::addColumn<QString>("user");       // "*": a role made for the test
        QTest::addColumn<QString>("password");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            const QByteArray e = engine.toUtf8();
            // On sqlite the catalog's own sa login is refused by a wrong password. On PostgreSQL a
            // fresh role with a known password plays that part, so the server's own login is never
            // refused.
            const QString user = engine == QLatin1String("sqlite") ? QStringLiteral("sa") : QStringLiteral("*");
            // Prompt "1" with a wrong stored password: the refusal happens without any dialog.
            QTest::newRow(e + ": wrong stored password, unattended")
                << engine << QStringLiteral("1") << user << QStringLiteral("Wrong-Pass-7");
            QTest::newRow(e + ": wrong password typed") << engine << QStringLiteral("0") << user << QStringLiteral("pwmoq2");
            QTest::newRow(e + ": unknown login") << engine << QStringLiteral("0") << QStringLiteral("nobody_here")
                                                 << QStringLiteral("pwmoq");
            // Both the name and the password are empty.
            QTest::newRow(e + ": empty login name") << engine << QStringLiteral("0") << QString() << QString();
        }
    }
    void refusedLogin()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, loginPrompt);
        QFETCH(QString, user);
        QFETCH(QString, password);

        testsupport::TestDatabase tdb(engine);
        Startup startup(tdb);
        // Opened before the role is made, so it outlives the role and can drop it at the end.
        auto admin = tdb.open();
        std::unique_ptr<TestRole> role;
        // The "*" placeholder is replaced by the real role name, and every later check uses that
        // name.
        if (user == QLatin1String("*")) {
            role = std::make_unique<TestRole>(*admin, QStringLiteral("Right-Pass-7"));
            user = role->name;
        }
        Login login = rightLogin(engine);
        login.user = user;
        // Under prompt "1" the wrong password is what is stored and sent unattended. Under "0" an
        // unrelated stored value is kept, and the wrong password arrives through the dialog.
        startup.settings(login, loginPrompt, loginPrompt == QLatin1String("1") ? password : QStringLiteral("Stored-1"));
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("Version"), QStringLiteral("2.0.1.2"));
        // The dialog answer carries the row's password; for prompt "1" it is never used, because
        // no dialog shows.
        login.password = password;
        startup.answer = login;

        {
            // Scoped with this TDM2 alone, so the single-box check counts only this start's
            // message.
            ui::MessageBoxScript boxes;
            TDM2 dm(nullptr);
            QVERIFY(!dm.Database.Connected());
            QVERIFY(!dm.ADOConnection.Connected());
            // No log-in record means no session id.
            QCOMPARE(dm.SessionId, 0);
            QCOMPARE(boxes.shown().size(), 1);
            const QString message = boxes.texts().constFirst();
            // The embedded store and an empty name both give the fixed refused-login text; a
            // server refusal is only required to name the user.
            if (engine == QLatin1String("sqlite") || user.isEmpty())
                QCOMPARE(message, QStringLiteral("Помилка входу користувача \"%1\"").arg(user));
            else
                QVERIFY2(message.contains(user), qPrintable(message));
            // Skipped for an empty password, since every string contains the empty string and the
            // check would always fail.
            if (!password.isEmpty())
                QVERIFY2(!message.contains(password), "the password is not shown");
        }
        // LastUser keeps the refused name, so the next dialog shows it.
        QCOMPARE(readValue(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("LastUser")), user);
        // After a refusal the start forces LoginPrompt to "0", resets Version and deletes the
        // stored password, so the next start must ask.
        QCOMPARE(readValue(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt")), QStringLiteral("0"));
        QCOMPARE(readValue(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("Version")), QStringLiteral("2.0.0.0"));
        QVERIFY(!ReadStoredPassword(nullptr));
        QVERIFY(!QFile::exists(StoredPasswordFile()));
        // No log-in record was written.
        if (admin->tableExists(QStringLiteral("EventUser")))
            QCOMPARE(admin->scalar(QStringLiteral("SELECT count(*) FROM EventUser")).toInt(), 0);

        // The next start asks, with an empty password.
        startup.answer.reset();
        // With the answer reset, the second start cancels at its dialog; the dialog still appears
        // once, and its password box is empty because the stored file was deleted.
        const int shownBefore = startup.dialogShown;
        TDM2 next(nullptr);
        QCOMPARE(startup.dialogShown, shownBefore + 1);
        QCOMPARE(startup.shownPassword, QString());
    }

    void catalogFileRegisteredByTheAttachTool()
    {
        testsupport::TestDatabase tdb(QStringLiteral("sqlite"));
        Startup startup(tdb);
        // With the hook cleared, TDM2 can only find the catalog through the CatalogFile setting
        // written next.
        TDM2::AdjustConnectParams = {};
        const QString catalog = tdb.params().catalogFile;
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("CatalogFile"), catalog);
        // Prompt "1" with the correct stored password gives an unattended start, so no dialog can
        // supply anything.
        startup.settings(rightLogin(QStringLiteral("sqlite")), QStringLiteral("1"), QStringLiteral("pwmoq"));

        ui::MessageBoxScript boxes;
        {
            TDM2 dm(nullptr);
            QCOMPARE(boxes.texts(), QStringList());
            QVERIFY(dm.SessionId > 0);
        }
        // A single log-in record in that catalog shows the start used the registered file.
        auto check = tdb.open();
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM EventUser")).toInt(), 1);
    }

    // The stored password belongs to the login it was stored for: another login coming in at the
    // dialog, or refused there, neither takes it nor erases it; the next start shows that login
    // with an empty password, and the stored one again with its own login. The embedded catalog's
    // server shows as "(local)" at every start. A password kept before its login was kept with it
    // belongs to the login it was offered with.
    void storedPasswordStaysWithItsLogin_data()
    {
        // An empty storedFor writes the file without naming a login.
        QTest::addColumn<QString>("storedFor");   // empty: a file kept without its login
        QTest::addColumn<bool>("otherLogsIn");    // else refused
        QTest::newRow("stored for sa, olena logs in") << QStringLiteral("sa") << true;
        QTest::newRow("stored for sa, olena refused") << QStringLiteral("sa") << false;
        QTest::newRow("kept without login, olena logs in") << QString() << true;
        QTest::newRow("kept without login, olena refused") << QString() << false;
    }
    void storedPasswordStaysWithItsLogin()
    {
        QFETCH(QString, storedFor);
        QFETCH(bool, otherLogsIn);
        testsupport::TestDatabase tdb(QStringLiteral("sqlite"));
        Startup startup(tdb);
        const Login sa = rightLogin(QStringLiteral("sqlite"));
        const Login olena{QStringLiteral("(local)"), QStringLiteral("olena"), QStringLiteral("Olena-Pass-1")};
        // The first start on a fresh workstation: the dialog with the defaults; olena is added.
        startup.answer = sa;
        {
            ui::MessageBoxScript boxes;
            TDM2 dm(nullptr);
            QVERIFY(dm.Database.Connected());
            // The second login is added on the live connection of this run.
            db::LoginStore::addLogin(dm.connection(), olena.user, olena.password);
        }
        QCOMPARE(startup.shownServer, QStringLiteral("(local)"));
        // Written after the first run ended, so LastUser is already sa when the password is
        // stored, with or without a named login.
        QVERIFY(WriteStoredPassword(sa.password, storedFor));
        // "0" makes every following start show the dialog.
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt"), QStringLiteral("0"));

        // olena at the dialog, which offers sa with sa's password.
        startup.answer = Login{olena.server, olena.user, otherLogsIn ? olena.password : QStringLiteral("Wrong-7")};
        {
            // The other login answers with its own password, or with a wrong one, depending on the
            // row.
            ui::MessageBoxScript boxes;
            TDM2 dm(nullptr);
            QCOMPARE(dm.Database.Connected(), otherLogsIn);
        }
        // The dialog showed sa with sa's password: a file without a login counts as sa's, because
        // sa was the LastUser it was offered with.
        QCOMPARE(startup.shownServer, QStringLiteral("(local)"));
        QCOMPARE(startup.shownUser, sa.user);
        QCOMPARE(startup.shownPassword, sa.password);
        QString stored;
        // Neither a success nor a refusal under another login rewrote or deleted the stored
        // password.
        QVERIFY(ReadStoredPassword(&stored));
        QCOMPARE(stored, sa.password);

        // The next start shows olena without a password.
        startup.answer.reset();
        {
            // The answer is empty, so this start cancels; the dialog shows the other login, now
            // the LastUser, with an empty password box.
            TDM2 dm(nullptr);
        }
        QCOMPARE(startup.shownServer, QStringLiteral("(local)"));
        QCOMPARE(startup.shownUser, olena.user);
        QCOMPARE(startup.shownPassword, QString());

        // sa's password is still offered with sa.
        RegWriteString(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("LastUser"), sa.user);
        {
            // With LastUser back to sa, the same stored password is offered again.
            TDM2 dm(nullptr);
        }
        QCOMPARE(startup.shownUser, sa.user);
        QCOMPARE(startup.shownPassword, sa.password);
        QVERIFY(ReadStoredPassword(&stored));
        QCOMPARE(stored, sa.password);
    }

    // The dialog offers the stored password only while the user box names its login: typing
    // another name over it takes the dots away, typing the login back (in any case) offers it
    // again; a password the user typed stays whatever name is typed.
    void storedPasswordFollowsTheName_data()
    {
        // Entries are typed in order; "pw:" sends the rest of the entry to the password box
        // instead of the user box.
        QTest::addColumn<QStringList>("typed");   // names typed over the user box; "pw:" a password
        QTest::addColumn<QString>("password");    // the password box at the end; "=": the stored one
        QTest::newRow("the stored login") << QStringList() << QStringLiteral("=");
        QTest::newRow("another login typed over") << QStringList{QStringLiteral("olena")} << QString();
        // A prefix of the login does not count as the login.
        QTest::newRow("a part of the login") << QStringList{QStringLiteral("s")} << QString();
        QTest::newRow("typed back in capitals")
            << QStringList{QStringLiteral("olena"), QStringLiteral("SA")} << QStringLiteral("=");
        // Surrounding blanks and letter case are ignored when the typed name is compared with the
        // stored login.
        QTest::newRow("typed back with blanks around")
            << QStringList{QStringLiteral("olena"), QStringLiteral(" Sa ")} << QStringLiteral("=");
        // Once the user has typed a password, retyping the stored login does not bring the stored
        // one back.
        QTest::newRow("own password typed, then the stored login")
            << QStringList{QStringLiteral("olena"), QStringLiteral("pw:Own-1"), QStringLiteral("sa")}
            << QStringLiteral("Own-1");
        QTest::newRow("own password typed over the stored one, then another login")
            << QStringList{QStringLiteral("pw:Own-1"), QStringLiteral("olena")} << QStringLiteral("Own-1");
    }
    void storedPasswordFollowsTheName()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, password);
        const QString stored = QStringLiteral("Stored-1");
        // The user box is filled before the offer, so the offer starts out matching the name.
        TPasswordDlg *dialog = CreatePasswordDlg();
        dialog->edUserName->setText(QStringLiteral("sa"));
        dialog->OfferStoredPassword(QStringLiteral("sa"), stored);
        // The offer fills the password box at once.
        QCOMPARE(dialog->edPassword->text(), stored);
        bool typedAll = false;
        // The callback drives the dialog while ShowModal is running and then closes it with
        // Escape; the boxes keep their text after the rejection.
        testsupport::whenModal([&](QWidget *) {
            for (const QString &text : typed) {
                QLineEdit *box = text.startsWith(QLatin1String("pw:")) ? dialog->edPassword : dialog->edUserName;
                box->setFocus();
                // Selecting all first makes the typing replace the box's text rather than append
                // to it.
                box->selectAll();
                QTest::keyClicks(box, text.startsWith(QLatin1String("pw:")) ? text.mid(3) : text);
            }
            typedAll = true;
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
        });
        dialog->ShowModal();
        // Fails the row if the callback never ran, instead of checking untouched boxes.
        QVERIFY(typedAll);
        // "=" resolves to the stored password; an empty expectation means the offer was withdrawn.
        QCOMPARE(dialog->edPassword->text(), password == QLatin1String("=") ? stored : password);
    }

    // At start: the stored password goes with its login named in any case, never with another
    // name typed over it in the dialog; a refused other login leaves it stored.
    void storedPasswordAtStart_data()
    {
        // LastUser as the start reads it; its case may differ from the login the password was
        // stored for.
        QTest::addColumn<QString>("lastUser");
        QTest::addColumn<QString>("loginPrompt");
        QTest::addColumn<QString>("typedUser");   // empty: the dialog is not answered by typing a name
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QString>("sentPassword");   // "=": the stored one
        QTest::addColumn<bool>("connected");
        // An upper-case LastUser still matches the stored sa, so an unattended start sends the
        // stored password.
        QTest::newRow("last user in capitals, unattended")
            << QStringLiteral("SA") << QStringLiteral("1") << QString() << false << QStringLiteral("=") << true;
        QTest::newRow("last user in capitals, asked")
            << QStringLiteral("SA") << QStringLiteral("0") << QString() << true << QStringLiteral("=") << true;
        // Typing another name withdraws the offer: an empty password is sent and that login is
        // refused.
        QTest::newRow("another login typed over the stored one")
            << QStringLiteral("sa") << QStringLiteral("0") << QStringLiteral("olena") << true << QString() << false;
        // Typing the stored login over another name restores the stored password, so the start
        // connects.
        QTest::newRow("the stored login typed over another")
            << QStringLiteral("olena") << QStringLiteral("0") << QStringLiteral("Sa") << true << QStringLiteral("=")
            << true;
    }
    void storedPasswordAtStart()
    {
        QFETCH(QString, lastUser);
        QFETCH(QString, loginPrompt);
        QFETCH(QString, typedUser);
        QFETCH(bool, dialog);
        QFETCH(QString, sentPassword);
        QFETCH(bool, connected);
        testsupport::TestDatabase tdb(QStringLiteral("sqlite"));
        Startup startup(tdb);
        const Login sa = rightLogin(QStringLiteral("sqlite"));
        // The first run creates the catalog and its sa login through the Startup hook.
        startup.answer = sa;
        {
            ui::MessageBoxScript boxes;
            TDM2 dm(nullptr);
            QVERIFY(dm.Database.Connected());
        }
        // Stored with sa named explicitly; every row expects it unchanged at the end.
        QVERIFY(WriteStoredPassword(sa.password, sa.user));
        RegWriteString(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("LastUser"), lastUser);
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt"), loginPrompt);
        int shown = 0;
        // Replaces the Startup hook: it counts showings, optionally puts a name into the user box
        // without keystrokes, and accepts whatever else the dialog holds.
        TPasswordDlg::TestAnswer = [&](TPasswordDlg &box) {
            ++shown;
            if (!typedUser.isEmpty())
                box.edUserName->setText(typedUser);
            return true;
        };
        {
            ui::MessageBoxScript boxes;
            TDM2 dm(nullptr);
            QCOMPARE(dm.Database.Connected(), connected);
            // UserPassword shows what the start actually sent: the stored password, or empty where
            // the offer was withdrawn.
            QCOMPARE(dm.UserPassword, sentPassword == QLatin1String("=") ? sa.password : sentPassword);
        }
        QCOMPARE(shown, dialog ? 1 : 0);
        QString stored, storedFor;
        // Neither a refusal nor a login under another name touches the stored file or the login it
        // names.
        QVERIFY(ReadStoredPassword(&stored, &storedFor));
        QCOMPARE(stored, sa.password);
        QCOMPARE(storedFor, sa.user);
    }

    // The stored password file names the login it belongs to; one kept without names none.
    void storedPasswordKeepsItsLogin_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("login");
        // The password mixes non-ASCII letters, "=", ";" and "#", and must survive the file
        // unchanged.
        QTest::newRow("with login") << QStringLiteral("Пароль=1;#x") << QStringLiteral("olena");
        // Newlines inside the password must come back intact together with the login.
        QTest::newRow("password of several lines") << QStringLiteral("a\nb\n") << QStringLiteral("sa");
        QTest::newRow("without login") << QStringLiteral("pw") << QString();
    }
    void storedPasswordKeepsItsLogin()
    {
        QFETCH(QString, password);
        QFETCH(QString, login);
        QTemporaryDir registry;
        // Only the registry is redirected; no database is involved here.
        platform::Registry::setBaseDir(registry.path());
        auto restore = qScopeGuard([] { platform::Registry::setBaseDir(QString()); });
        QVERIFY(WriteStoredPassword(password, login));
        // readLogin starts as "?", so the row without a login proves the read clears it to empty.
        QString readPassword, readLogin = QStringLiteral("?");
        QVERIFY(ReadStoredPassword(&readPassword, &readLogin));
        QCOMPARE(readPassword, password);
        QCOMPARE(readLogin, login);
    }

    void cancelledDialogWritesNothing()
    {
        testsupport::TestDatabase tdb(QStringLiteral("sqlite"));
        Startup startup(tdb);
        // Prompt "0" makes the start ask; the stored password is unrelated to the login.
        startup.settings(rightLogin(QStringLiteral("sqlite")), QStringLiteral("0"), QStringLiteral("Stored-1"));
        // A non-default version makes any reset such as the one after a refusal show up in the
        // machine file.
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("Version"), QStringLiteral("2.0.1.1"));
        const QByteArray machineBefore = fileBytes(platform::Registry::filePath(HKEY_LOCAL_MACHINE));
        const QByteArray userBefore = fileBytes(platform::Registry::filePath(HKEY_CURRENT_USER));
        const QByteArray passwordBefore = fileBytes(StoredPasswordFile());
        // Cancels the dialog.
        startup.answer.reset();

        ui::MessageBoxScript boxes;
        {
            TDM2 dm(nullptr);
            QCOMPARE(startup.dialogShown, 1);
            QVERIFY(!dm.Database.Connected());
            QVERIFY(!dm.ADOConnection.Connected());
            // The underlying connection was never opened either.
            QVERIFY(!dm.connection().isOpen());
        }
        // Cancelling shows no message, unlike a refusal.
        QCOMPARE(boxes.shown().size(), 0);
        QCOMPARE(fileBytes(platform::Registry::filePath(HKEY_LOCAL_MACHINE)), machineBefore);
        // The user file is also unchanged, so even LastUser is not written on cancel.
        QCOMPARE(fileBytes(platform::Registry::filePath(HKEY_CURRENT_USER)), userBefore);
        QCOMPARE(fileBytes(StoredPasswordFile()), passwordBefore);
        // Not even the catalog was touched: no log-in and no log-out record can exist.
        QVERIFY(!QFile::exists(tdb.params().catalogFile));
    }

    // Each engine runs with and without a matching Access row.
    void logInRecord_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("accountKnown");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            // qPrintable's temporary lives until the end of the statement, and newRow keeps its
            // own copy of the name.
            QTest::newRow(qPrintable(engine + QStringLiteral(": account found without regard to case")))
                << engine << true;
            QTest::newRow(qPrintable(engine + QStringLiteral(": no account"))) << engine << false;
        }
    }
    void logInRecord()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, accountKnown);

        testsupport::TestDatabase tdb(engine);
        Startup startup(tdb);
        auto check = tdb.open();
        Login login = rightLogin(engine);
        // The Access table comes from the engine's script in the working folder, which Startup
        // made the current folder.
        QFile accessScript(startup.work() + QStringLiteral("/Sql/") + engine + QStringLiteral("/Access.Sql"));
        QVERIFY(accessScript.open(QIODevice::ReadOnly));
        check->execScript(QString::fromUtf8(accessScript.readAll()));
        if (engine == QLatin1String("sqlite")) {
            // sqlite: "SA" has to match the script's account regardless of case. The unknown case
            // uses a new login that exists in the login store but has no Access row.
            if (accountKnown) {
                login.user = QStringLiteral("SA");
            } else {
                db::LoginStore::addLogin(*check, QStringLiteral("guest"), QStringLiteral("Guest-Pass-1"));
                login.user = QStringLiteral("guest");
                login.password = QStringLiteral("Guest-Pass-1");
            }
        } else if (accountKnown) {
            // PostgreSQL: the account is inserted with the login in upper case, so only a
            // case-insensitive match finds it.
            check->exec(QStringLiteral("INSERT INTO Access (Login, Name) VALUES (:l, 'Тестовий обліковий запис')"),
                        {{QStringLiteral("l"), login.user.toUpper()}});
        }
        QVariant accessId, accessName;
        {
            // The same case-insensitive match the record is expected to use, giving the values to
            // compare with.
            QSqlQuery q = check->exec(QStringLiteral("SELECT ID_Access, Name FROM Access WHERE lower(Login) = lower(:l)"),
                                      {{QStringLiteral("l"), login.user}});
            if (q.next()) {
                accessId = q.value(0);
                accessName = q.value(1);
            }
        }
        // Confirms the setup produced the row's case before TDM2 runs.
        QCOMPARE(accessId.isValid(), accountKnown);
        startup.settings(login, QStringLiteral("0"), QString());
        startup.answer = login;

        // Returns the record's eight columns in the order selected, or an empty list if the id has
        // no record.
        auto record = [&](int id) {
            QSqlQuery q = check->exec(QStringLiteral("SELECT ID_Access, Name, OS, Computer, Screen, Login, DateIn, DateOut "
                                                     "FROM EventUser WHERE ID_EventUser = :id"),
                                      {{QStringLiteral("id"), id}});
            QVariantList values;
            if (q.next())
                for (int i = 0; i < 8; ++i)
                    values << q.value(i);
            return values;
        };

        ui::MessageBoxScript boxes;
        // One second of slack on either side lets the timestamp fall on a second boundary.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        int firstSession = 0;
        {
            TDM2 dm(nullptr);
            QVERIFY(dm.SessionId > 0);
            firstSession = dm.SessionId;
            // The run's record stays the current row, so this run's edit log hangs on it.
            QCOMPARE(dm.QbEventUser->fieldByName(QStringLiteral("ID_EventUser")).asInteger(), dm.SessionId);

            const QVariantList row = record(dm.SessionId);
            QCOMPARE(row.size(), 8);
            // ID_Access is null exactly when no Access row matched; the name is then empty.
            QCOMPARE(row.at(0).isNull(), !accountKnown);
            if (accountKnown) {
                QCOMPARE(row.at(0).toInt(), accessId.toInt());
                QCOMPARE(row.at(1).toString(), accessName.toString());
            } else {
                QCOMPARE(row.at(1).toString(), QString());
            }
            // OS is truncated to 100 characters, and Computer to 20 characters with "?" when the
            // name is empty.
            QCOMPARE(row.at(2).toString(), platform::systemLine().left(100));
            const QString computer = platform::computerName();
            QCOMPARE(row.at(3).toString(), (computer.isEmpty() ? QStringLiteral("?") : computer).left(20));
            QCOMPARE(row.at(4).toString(), platform::screenText());
            QCOMPARE(row.at(5).toString(), login.user);
            const QDateTime dateIn = dm.QbEventUser->fieldByName(QStringLiteral("DateIn")).asDateTime();
            QVERIFY(dateIn >= before && dateIn <= QDateTime::currentDateTime().addSecs(1));
            // DateOut stays null while the run is alive.
            QVERIFY(row.at(7).isNull());
        }
        // Destroying the TDM2 filled in its record's DateOut.
        QVERIFY(!record(firstSession).at(7).isNull());
        // Kept so the second run can be shown not to touch the first record.
        const QVariant firstOut = record(firstSession).at(7);

        // A second run whose log-in list was moved to the first run's record still closes its own.
        int secondSession = 0;
        {
            TDM2 dm(nullptr);
            secondSession = dm.SessionId;
            QVERIFY(secondSession > firstSession);
            // Moves the log-in list to the first run's record; the log-out must still close this
            // run's own SessionId.
            dm.QbEventUser->first();
            QCOMPARE(dm.QbEventUser->fieldByName(QStringLiteral("ID_EventUser")).asInteger(), firstSession);
        }
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(!record(secondSession).at(7).isNull());
        // The first record's log-out time is unchanged.
        QCOMPARE(record(firstSession).at(7), firstOut);
        // One record per run, none extra.
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM EventUser")).toInt(), 2);
    }

    void embeddedLoginStore_data()
    {
        // The "empty setting keeps the default" row writes an empty value rather than leaving the
        // setting out.
        QTest::addColumn<QString>("initialSetting");   // "InitialPassword"; kNoValue: not set
        QTest::addColumn<QString>("firstPassword");    // what "sa" gets
        QTest::newRow("default") << kNoValue << QStringLiteral("pwmoq");
        QTest::newRow("empty setting keeps the default") << QString() << QStringLiteral("pwmoq");
        QTest::newRow("from the setting") << QStringLiteral("Start-Pass-3") << QStringLiteral("Start-Pass-3");
    }
    void embeddedLoginStore()
    {
        QFETCH(QString, initialSetting);
        QFETCH(QString, firstPassword);

        QTemporaryDir registry;
        platform::Registry::setBaseDir(registry.path());
        auto restore = qScopeGuard([] { platform::Registry::setBaseDir(QString()); });
        // Written before the catalog is first opened, because the first login's password is taken
        // from it.
        if (initialSetting != kNoValue)
            RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("InitialPassword"), initialSetting);

        testsupport::TestDatabase tdb(QStringLiteral("sqlite"));
        // Returns empty on success or the refusal message otherwise. A message that contains the
        // password is replaced by a fixed complaint, so the comparison fails visibly.
        auto connectAs = [&](const QString &user, const QString &password) {
            db::ConnectParams params = tdb.params();
            params.user = user;
            params.password = password;
            db::Connection connection;
            try {
                connection.open(params);
                return QString();
            } catch (const db::DbError &e) {
                if (!password.isEmpty() && e.message().contains(password))
                    return QStringLiteral("the message shows the password");
                return e.message();
            }
        };
        // The fixed text for a refused sa; a wrong password and an unknown login differ only in
        // the quoted name.
        const QString refusedSa = QStringLiteral("Помилка входу користувача \"sa\"");

        // A new catalog gets its first login.
        QCOMPARE(connectAs(QStringLiteral("sa"), firstPassword), QString());
        // Login names match regardless of case.
        QCOMPARE(connectAs(QStringLiteral("Sa"), firstPassword), QString());
        QCOMPARE(connectAs(QStringLiteral("sa"), firstPassword + QLatin1Char('x')), refusedSa);
        // An empty password is refused like any wrong one.
        QCOMPARE(connectAs(QStringLiteral("sa"), QString()), refusedSa);
        QCOMPARE(connectAs(QStringLiteral("nobody"), firstPassword),
                 QStringLiteral("Помилка входу користувача \"nobody\""));

        // Administration adds logins and changes passwords.
        auto admin = tdb.open();
        db::LoginStore::addLogin(*admin, QStringLiteral("Operator"), QStringLiteral("Op-Pass-1"));
        // A login that differs only in case from an existing one is rejected.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 db::LoginStore::addLogin(*admin, QStringLiteral("OPERATOR"), QStringLiteral("x")));
        QCOMPARE(connectAs(QStringLiteral("operator"), QStringLiteral("Op-Pass-1")), QString());
        // Passwords are per login: the other login's password does not open sa.
        QCOMPARE(connectAs(QStringLiteral("sa"), QStringLiteral("Op-Pass-1")), refusedSa);

        db::LoginStore::setPassword(*admin, QStringLiteral("sa"), QStringLiteral("Op-Pass-1"));
        // The old password stops working once it is replaced.
        QCOMPARE(connectAs(QStringLiteral("sa"), firstPassword), refusedSa);
        QCOMPARE(connectAs(QStringLiteral("sa"), QStringLiteral("Op-Pass-1")), QString());
        // Setting the password of a login that does not exist throws.
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 db::LoginStore::setPassword(*admin, QStringLiteral("ghost"), QStringLiteral("x")));

        // The store keeps salted hashes: two logins with one password share nothing readable.
        QSqlQuery rows = admin->exec(QStringLiteral("SELECT Salt, Hash FROM ZovLogin ORDER BY Login"));
        // Now sa and the second login hold the same password, which makes any difference between
        // their salts and hashes meaningful.
        QList<QByteArray> salts, hashes;
        while (rows.next()) {
            salts << rows.value(0).toByteArray();
            hashes << rows.value(1).toByteArray();
        }
        QCOMPARE(hashes.size(), 2);
        QVERIFY(salts.at(0) != salts.at(1));
        QVERIFY(hashes.at(0) != hashes.at(1));
        // The plain password never appears in the stored hash bytes.
        for (const QByteArray &hash : std::as_const(hashes))
            QVERIFY(!hash.contains("Op-Pass-1"));

        // Each row keeps the work factor it was written with: raising it later leaves the
        // older rows verifiable, and the new password gets the new factor.
        QCOMPARE(admin->scalar(QStringLiteral("SELECT MIN(Iterations) FROM ZovLogin")).toInt(), kTestWorkFactor);
        // Raises the factor for new hashes only; the guard puts the test factor back when the
        // function returns, even after a failed check.
        db::LoginStore::setWorkFactor(kTestWorkFactor * 2);
        auto restoreFactor = qScopeGuard([] { db::LoginStore::setWorkFactor(kTestWorkFactor); });
        db::LoginStore::setPassword(*admin, QStringLiteral("operator"), QStringLiteral("Op-Pass-2"));
        QCOMPARE(connectAs(QStringLiteral("operator"), QStringLiteral("Op-Pass-2")), QString());
        // sa's row, written with the old factor, still verifies after the raise.
        QCOMPARE(connectAs(QStringLiteral("sa"), QStringLiteral("Op-Pass-1")), QString());
        QCOMPARE(admin->scalar(QStringLiteral("SELECT Iterations FROM ZovLogin WHERE Login = 'Operator'")).toInt(),
                 kTestWorkFactor * 2);
    }

    void storedPasswordFile()
    {
        QTemporaryDir registry;
        platform::Registry::setBaseDir(registry.path());
        auto restore = qScopeGuard([] { platform::Registry::setBaseDir(QString()); });
        // Read and write for the owner only; group and other get nothing.
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

        // No file exists yet, so the read fails.
        QVERIFY(!ReadStoredPassword(nullptr));
        QVERIFY(WriteStoredPassword(QStringLiteral("Пароль=1;#x")));
        QString read;
        QVERIFY(ReadStoredPassword(&read));
        QCOMPARE(read, QStringLiteral("Пароль=1;#x"));
        // The current user's bits are masked out, so only the owner, group and other bits are
        // compared.
        QCOMPARE(QFile::permissions(StoredPasswordFile()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);

        // Rights widened by hand are narrowed again by the next store.
        QFile::setPermissions(StoredPasswordFile(), ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // Rewriting the password narrows the rights back to the owner.
        QVERIFY(WriteStoredPassword(QStringLiteral("second")));
        QCOMPARE(QFile::permissions(StoredPasswordFile()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), ownerOnly);

        // The settings never hold it.
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt"), QStringLiteral("1"));
        // Writing LoginPrompt rewrote the machine file, and the password is not in it.
        QVERIFY(!fileBytes(platform::Registry::filePath(HKEY_LOCAL_MACHINE)).contains("second"));

        // An empty password removes the file; the store still reports success.
        QVERIFY(WriteStoredPassword(QString()));
        QVERIFY(!QFile::exists(StoredPasswordFile()));
        QVERIFY(!ReadStoredPassword(nullptr));
    }

    void passwordDialogKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        // Each row types a user and a password, then ends with its key.
        QTest::newRow("Enter logs in") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }
    void passwordDialogKeys()
    {
        QFETCH(int, key);
        QFETCH(int, result);
        TPasswordDlg *dialog = CreatePasswordDlg();
        // The creator and PasswordDlg() hand out the same dialog.
        QCOMPARE(PasswordDlg(), dialog);
        QWidget *focused = nullptr;
        QWidget *afterTab = nullptr;
        testsupport::whenModal([&](QWidget *) {
            focused = dialog->focusWidget();
            // Without a focused widget the dialog is closed with -1, so the test fails on the
            // result instead of waiting for input.
            if (!focused) {
                dialog->done(-1);
                return;
            }
            // Typing goes to whatever has the initial focus, which must be the user box; Tab must
            // then lead to the password box.
            QTest::keyClicks(focused, QStringLiteral("operator"));
            QTest::keyClick(focused, Qt::Key_Tab);
            afterTab = dialog->focusWidget();
            QTest::keyClicks(afterTab, QStringLiteral("secret"));
            QTest::keyClick(afterTab, Qt::Key(key));
        });
        // Enter accepts and Escape rejects.
        QCOMPARE(dialog->ShowModal(), result);
        QCOMPARE(focused, dialog->edUserName);
        QCOMPARE(afterTab, dialog->edPassword);
        QCOMPARE(dialog->edUserName->text(), QStringLiteral("operator"));
        QCOMPARE(dialog->edPassword->text(), QStringLiteral("secret"));
        // The password box masks its text on screen.
        QVERIFY(!dialog->edPassword->displayText().contains(QLatin1String("secret")));
        // The data name is fixed and cannot be edited.
        QCOMPARE(dialog->edDataName->text(), QStringLiteral("ZOV6"));
        QVERIFY(dialog->edDataName->isReadOnly());
        // The dialog keeps a fixed size of 270 by 178.
        QCOMPARE(dialog->size(), QSize(270, 178));
    }
};

TAVO_TEST(LoginTest)
#include "LoginTest.moc"
