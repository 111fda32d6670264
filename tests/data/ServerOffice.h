// A catalog on the PostgreSQL server as an office sets it up (TAVO_NEEDS_PGSQL): its owner is
// a login of its own, the register started by that owner made the tables, rights and refusals,
// and each test gets a copy with the register's modules logged in. Shared by the tests of what
// the server itself allows each login.
#pragma once

#include <QCoreApplication>
#include <QScopeGuard>

#include <functional>
#include <memory>
#include <stdexcept>

#include "ModuleFixture.h"
#include "TestDatabases.h"
#include "WorkDirs.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"

namespace {

using testsupport::TestDatabase;

inline const QString kPgAdminPassword = QStringLiteral("Adm-Pass-7");

inline QString pgAdmin()
{
    return QStringLiteral("tavo_t_adm_%1").arg(QCoreApplication::applicationPid());
}

// A name unique to this test process (roles are shared by every database of the server).
inline QString unique(const QString &name)
{
    return name + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid() % 100000);
}

// The server's catalog as an office's first administrator sets it up (see README): a login with
// the right to create roles owns the database, the users' group gets the tables it creates by
// default, and the catalog is built by the program as that login. Built once per process.
inline std::unique_ptr<TestDatabase> &serverCatalog()
{
    static std::unique_ptr<TestDatabase> catalog;
    return catalog;
}

inline db::ConnectParams as(db::ConnectParams params, const QString &user, const QString &password)
{
    params.user = user;
    params.password = password;
    return params;
}

// The register started by the catalog's owner: tables, seed rows, rights. The owner's database,
// as in the office (so that schema public is his), also for a copy of a catalog.
inline void ownersStart(const db::ConnectParams &params)
{
    {
        db::Connection server;
        server.open(params);
        server.exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(params.database, pgAdmin()));
    }
    testsupport::WorkDir work;
    TDM2 dm2(TDM2::NoStartup{});
    dm2.WorkDir = work.path();
    dm2.UserName = pgAdmin();
    dm2.StoredVersion = QStringLiteral("2.0.1.2");
    dm2.connection().open(as(params, pgAdmin(), kPgAdminPassword));
    TDM2 *previous = DM2();
    setDM2(&dm2);
    auto restore = qScopeGuard([previous] { setDM2(previous); });
    dm2.UpgradeAndOpenTables();
    TDM1 dm1(dm2, TDM1::NoStartup{});
    dm1.DataModuleCreate();
}

// `publicOpenToAll`: the server lets every login create in schema public, as servers before
// version 15 do by default.
inline std::unique_ptr<TestDatabase> buildCatalog(bool publicOpenToAll)
{
    auto catalog = std::make_unique<TestDatabase>(QStringLiteral("pgsql"));
    {
        auto server = catalog->open();
        if (publicOpenToAll)
            server->exec(QStringLiteral("GRANT CREATE ON SCHEMA public TO PUBLIC"));
        server->exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'zov_users') THEN "
                                    "CREATE ROLE zov_users NOLOGIN; END IF; "
                                    "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$"));
        // The first catalog of the process makes the owner's login; later ones own by it too.
        if (!serverCatalog()) {
            server->exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(pgAdmin()));
            server->exec(QStringLiteral("CREATE ROLE %1 LOGIN CREATEROLE PASSWORD '%2'").arg(pgAdmin(), kPgAdminPassword));
        }
        server->exec(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(catalog->params().database, pgAdmin()));
    }
    db::Connection admin;
    admin.open(as(catalog->params(), pgAdmin(), kPgAdminPassword));
    admin.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO zov_users"));
    // As an earlier release's instructions had it: the owner's start takes UPDATE back.
    admin.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO zov_users"));
    admin.close();

    ownersStart(catalog->params());
    auto owner = std::make_unique<db::Connection>();
    owner->open(as(catalog->params(), pgAdmin(), kPgAdminPassword));
    owner->exec(QStringLiteral("INSERT INTO Access (ID_Status, ID_Role, Login, Name) VALUES (1, 1, :l, 'Адміністратор')"),
                {{QStringLiteral("l"), pgAdmin()}});
    return catalog;
}

inline void buildServerCatalog()
{
    serverCatalog() = buildCatalog(false);
}

// What a class of these tests holds for its whole process: the numbering settings, quick log-in
// hashes and the server's catalog, built once and dropped with its owner at the end.
class ServerOfficeProcess {
public:
    bool start()
    {
        m_settings = testsupport::TempSettings::withNumberingDefaults();
        if (!m_settings)
            return false;
        m_quickHashes = std::make_unique<testsupport::QuickLoginHashes>();
        if (testsupport::engineAvailable(QStringLiteral("pgsql")))
            buildServerCatalog();
        return true;
    }
    void end()
    {
        const bool server = serverCatalog() != nullptr;
        serverCatalog().reset();
        testsupport::releaseCatalogTemplates();
        if (server) {
            db::Connection maintenance;
            maintenance.open(testsupport::pgsqlServerParams());
            maintenance.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(pgAdmin()));
        }
        m_quickHashes.reset();
        m_settings.reset();
    }

private:
    std::unique_ptr<testsupport::TempSettings> m_settings;
    std::unique_ptr<testsupport::QuickLoginHashes> m_quickHashes;
};

// One test's catalog, the shared module on it logged in as `programUser` (empty: the
// administrator), and the administrator's credentials.
class Office {
public:
    explicit Office(const QString &engine, const QString &programUser = {}, const QString &programPassword = {},
                    const TestDatabase *source = nullptr)
        : engine(engine)
    {
        if (engine == QLatin1String("sqlite")) {
            m_fixture = std::make_unique<testsupport::ModuleFixture>(engine);
            adminLogin = QStringLiteral("sa");
            adminPassword = QStringLiteral("pwmoq");
            return;
        }
        adminLogin = pgAdmin();
        adminPassword = kPgAdminPassword;
        m_db = std::make_unique<TestDatabase>(TestDatabase::CopyOf{source ? *source : *serverCatalog()});
        m_dm2 = std::make_unique<TDM2>(TDM2::NoStartup{});
        m_dm2->WorkDir = m_work.path();
        m_dm2->UserName = programUser.isEmpty() ? adminLogin : programUser;
        m_dm2->StoredVersion = QStringLiteral("2.0.1.2");
        m_dm2->connection().open(as(m_db->params(), m_dm2->UserName,
                                    programUser.isEmpty() ? adminPassword : programPassword));
        m_previous = DM2();
        setDM2(m_dm2.get());
        m_dm2->UpgradeAndOpenTables();
    }
    ~Office()
    {
        if (m_dm2) {
            setDM2(m_previous);
            m_dm2.reset();
        }
        // Roles outlive databases: the ones a test made go with it.
        if (engine == QLatin1String("pgsql") && !madeRoles.isEmpty()) {
            db::Connection server;
            server.open(testsupport::pgsqlServerParams());
            for (QString role : std::as_const(madeRoles))
                server.exec(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role.replace(QLatin1Char('"'), QLatin1String("\"\""))));
        }
    }

    TDM2 &dm() { return m_fixture ? m_fixture->dm2() : *m_dm2; }
    db::ConnectParams params() const { return m_fixture ? m_fixture->database().params() : m_db->params(); }
    // A raw connection with the engine's full rights, for checks.
    std::unique_ptr<db::Connection> check() const
    {
        auto c = std::make_unique<db::Connection>();
        c->open(m_fixture ? m_fixture->database().params() : m_db->params());
        return c;
    }
    // Whether the engine lets `user` in with `password` (a second connection).
    bool canLogIn(const QString &user, const QString &password) const
    {
        db::Connection connection;
        try {
            connection.open(as(params(), user, password));
            return true;
        } catch (const db::DbError &) {
            return false;
        }
    }
    bool loginExists(const QString &login) const
    {
        auto c = check();
        return c->dialect().loginExists(*c, login);
    }
    int accountRows(const QString &login) const
    {
        return check()->scalar(QStringLiteral("SELECT count(*) FROM Access WHERE Login = :l"), {{QStringLiteral("l"), login}}).toInt();
    }
    // A group holding the given rules, written through the administration's tables.
    int newGroup(const QString &name, const QList<int> &rules)
    {
        TDM2 &d = dm();
        d.TbRole->append();
        d.TbRole->fieldByName(QStringLiteral("Name")).setValue(name);
        d.TbRole->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("для перевірки"));
        d.TbRole->post();
        for (int rule : rules) {
            d.TbRoleLnk->append();
            d.TbRoleLnk->fieldByName(QStringLiteral("ID_TypeRole")).setValue(rule);
            d.TbRoleLnk->post();
        }
        return d.TbRole->fieldByName(QStringLiteral("ID_Role")).asInteger();
    }
    // A new account saved as the account editor saves it.
    void newAccount(const QString &login, const QString &password, int role, int status = 1)
    {
        TDM2 &d = dm();
        d.TbAccess->append();
        d.TbAccess->fieldByName(QStringLiteral("Login")).setValue(login);
        d.TbAccess->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Користувач ") + login);
        d.TbAccess->fieldByName(QStringLiteral("ID_Role")).setValue(role);
        d.TbAccess->fieldByName(QStringLiteral("ID_Status")).setValue(status);
        TDM2::AccountSave save;
        save.isNew = true;
        save.password = password;
        remember(login);
        d.SaveAccount(save);
    }
    // Puts the account into edit state with what the editor remembers, lets `change` alter the
    // record and saves with the password boxes given.
    void editAccount(const QString &login, const std::function<void(ds::DataSet &)> &change,
                     const QString &newPassword = {}, const QString &confirmation = {})
    {
        ds::DataSet &a = *dm().TbAccess;
        if (!a.locate(QStringLiteral("Login"), login, ds::CaseInsensitive))
            throw std::runtime_error("no such account");
        a.edit();
        TDM2::AccountSave save;
        save.oldLogin = a.fieldByName(QStringLiteral("Login")).asString().toLower();
        save.oldStatus = a.fieldByName(QStringLiteral("ID_Status")).asInteger();
        save.oldRole = a.fieldByName(QStringLiteral("ID_Role")).asInteger();
        save.newPassword = newPassword;
        save.confirmation = confirmation;
        if (change)
            change(a);
        remember(a.fieldByName(QStringLiteral("Login")).asString().toLower());
        dm().SaveAccount(save);
    }
    void remember(const QString &login) { madeRoles.append(login.toLower().left(20)); }
    // Closes the module's connection (for a start of the register of its own on this catalog).
    void closeModule()
    {
        if (m_dm2) {
            setDM2(m_previous);
            m_dm2.reset();
        }
    }

    QString engine;
    QString adminLogin, adminPassword;
    QStringList madeRoles;

private:
    std::unique_ptr<testsupport::ModuleFixture> m_fixture;
    std::unique_ptr<TestDatabase> m_db;
    testsupport::WorkDir m_work;
    std::unique_ptr<TDM2> m_dm2;
    TDM2 *m_previous = nullptr;
};

// Runs `work` and answers the DbError message it throws (empty when it throws none).
inline QString refusal(const std::function<void()> &work)
{
    try {
        work();
    } catch (const db::DbError &e) {
        return e.message();
    }
    return QString();
}

}  // namespace
