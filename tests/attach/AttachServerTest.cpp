// The attach tool on a database server (TAVO_NEEDS_PGSQL): a dump becomes the catalog `zov` only
// when it restored whole and holds a catalog; otherwise, and while anybody is connected to the
// catalog, the old database stays in service unchanged and nothing is left behind.
#include <QComboBox>
#include <QFile>
#include <QSqlQuery>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "CatalogFixture.h"
#include "ModuleFixture.h"
#include "TestDatabases.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "attach/CatalogAttach.h"
#include "attach/TAttachMain.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/dialect/PgsqlDialect.h"
#include "registry/Registry.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

namespace {

// The name of the catalog database on the server, the one an attach replaces.
const QString kCatalog = QStringLiteral("zov");

// The marker that buildCatalog left in the named server database, telling which catalog build is
// in it.
QString markerOf(const QString &database)
{
    return attachtest::markerOf(testsupport::pgsqlServerParams(database));
}

void buildCatalog(db::Connection &connection, const QString &marker)
{
    attachtest::buildCatalog(connection, QStringLiteral("pgsql"), marker);
}

// Names of the zov databases sorted by name, so "zov" itself comes before any "zov_prev_" copy and
// a kept copy is last.
QStringList catalogDatabases()
{
    db::Connection server;
    server.open(testsupport::pgsqlServerParams());
    QSqlQuery query = server.exec(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE 'zov%' ORDER BY datname"));
    QStringList names;
    while (query.next())
        names << query.value(0).toString();
    return names;
}

void dropCatalogDatabases()
{
    db::Connection server;
    server.open(testsupport::pgsqlServerParams());
    // FORCE ends other sessions first, so databases a failed row left open can still be dropped.
    for (const QString &name : catalogDatabases())
        server.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(server.dialect().quoteIdentifier(name)));
}

// pg_dump of a database into `file`; the login goes in the environment.
void dump(const db::ConnectParams &params, const QString &file, const QStringList &options)
{
    QString host;
    int port = 0;
    // The server text carries host and port together; pg_dump takes them apart.
    db::PgsqlDialect::splitServer(params.server, host, port);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), host);
    environment.insert(QStringLiteral("PGPORT"), QString::number(port));
    environment.insert(QStringLiteral("PGUSER"), params.user);
    // With the password in PGPASSWORD, pg_dump never prompts for it.
    environment.insert(QStringLiteral("PGPASSWORD"), params.password);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("pg_dump"), options + QStringList{QStringLiteral("--file=") + file, params.database});
    // A failing QVERIFY here returns only from dump, which is why restore asks
    // QTest::currentTestFailed afterwards.
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
}

}  // namespace

class AttachServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        m_settings = std::make_unique<testsupport::TempSettings>();
        // Leftover zov databases from an earlier run are dropped, so catalogDatabases sees only
        // this row's.
        dropCatalogDatabases();
        db::Connection server;
        server.open(testsupport::pgsqlServerParams());
        // Each row starts with a catalog zov marked "old" in service.
        server.exec(QStringLiteral("CREATE DATABASE zov"));
        db::Connection catalog;
        catalog.open(testsupport::pgsqlServerParams(kCatalog));
        buildCatalog(catalog, QStringLiteral("old"));
    }
    void cleanup()
    {
        // Rows without the server are skipped in init, so cleanup touches the server only when it
        // is there.
        if (testsupport::engineAvailable(QStringLiteral("pgsql"))) {
            dropCatalogDatabases();
            db::Connection server;
            server.open(testsupport::pgsqlServerParams());
            // Roles go after the databases, since a role that still owns a database cannot be
            // dropped; IF EXISTS lets rows that made no roles pass.
            server.exec(QStringLiteral("DROP ROLE IF EXISTS tavo_attach_admin, tavo_attach_clerk"));
        }
        m_settings.reset();
    }

    void restore_data()
    {
        // message is a text the single box must contain when the dump is refused.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("message");
        QTest::newRow("archive dump") << "archive" << true << "";
        QTest::newRow("script dump") << "script" << true << "";
        QTest::newRow("broken archive") << "broken" << false << "Відновлення з файла";
        QTest::newRow("broken script") << "broken script" << false << "Відновлення з файла";
        QTest::newRow("dump of another database") << "foreign" << false << "немає таблиць";
        // A superuser sees the whole session, so the text names the login followed by details in
        // parentheses.
        QTest::newRow("catalog in use") << "in use" << false << "База даних ZOV зараз відкрита: postgres (";
        // The administrator is no superuser, so the server hides most of the clerk's session.
        QTest::newRow("catalog in use by another login") << "clerk" << false
                                                         << "База даних ZOV зараз відкрита: tavo_attach_clerk.";
        // The server's own error text names the password.
        QTest::newRow("wrong password") << "password" << false << "password";
    }
    void restore()
    {
        QFETCH(QString, kind);
        QFETCH(bool, attached);
        QFETCH(QString, message);

        testsupport::TestDatabase source(QStringLiteral("pgsql"));
        {
            auto connection = source.open();
            // A foreign dump holds one unrelated table and none of the catalog's.
            if (kind == QLatin1String("foreign"))
                connection->exec(QStringLiteral("CREATE TABLE Photo (Id integer, Data bytea)"));
            else
                buildCatalog(*connection, QStringLiteral("new"));
        }
        // "broken script" is both broken and a plain-text script; script dumps leave out owners,
        // the other dumps are custom-format archives.
        const bool script = kind.contains(QLatin1String("script"));
        const QString file = m_dir.filePath(kind + (script ? QStringLiteral(".sql") : QStringLiteral(".dump")));
        dump(source.params(), file, script ? QStringList{QStringLiteral("--no-owner")} : QStringList{QStringLiteral("--format=custom")});
        // The row cannot go on without its dump file.
        if (QTest::currentTestFailed())
            return;
        if (kind.startsWith(QLatin1String("broken"))) {
            // Cut in the middle of its data, as a copy that did not arrive whole.
            QFile cut(file);
            QVERIFY(cut.open(QIODevice::ReadWrite));
            // Keeping two thirds, a 3000-byte dump ends at 2000 bytes.
            QVERIFY(cut.resize(cut.size() * 2 / 3));
        }

        // The attach logs in with no database name; the rows below may change the user.
        db::ConnectParams login = testsupport::pgsqlServerParams();
        std::unique_ptr<db::Connection> user;
        // The connection stays open in user until the row ends, so the catalog is in use
        // throughout the attach.
        if (kind == QLatin1String("in use")) {
            user = std::make_unique<db::Connection>();
            user->open(testsupport::pgsqlServerParams(kCatalog));
        } else if (kind == QLatin1String("clerk")) {
            db::Connection server;
            server.open(login);
            // The administrator may create databases and will own zov but is no superuser; the
            // clerk can only log in.
            server.exec(QStringLiteral("CREATE ROLE tavo_attach_admin LOGIN CREATEDB PASSWORD 'Adm-1'"));
            server.exec(QStringLiteral("CREATE ROLE tavo_attach_clerk LOGIN PASSWORD 'Clerk-1'"));
            server.exec(QStringLiteral("ALTER DATABASE zov OWNER TO tavo_attach_admin"));
            db::ConnectParams clerk = testsupport::pgsqlServerParams(kCatalog);
            clerk.user = QStringLiteral("tavo_attach_clerk");
            clerk.password = QStringLiteral("Clerk-1");
            user = std::make_unique<db::Connection>();
            user->open(clerk);
            // The attach runs as the administrator while the clerk holds zov open.
            login.user = QStringLiteral("tavo_attach_admin");
            login.password = QStringLiteral("Adm-1");
        }

        TAttachMain window;
        window.cbSQLServers->setCurrentText(login.server);
        window.Edit2->setText(login.user);
        window.Edit3->setText(kind == QLatin1String("password") ? QStringLiteral("wrong") : login.password);
        ui::FileDialogScript dialogs({file});
        // No box is shown: each one is answered with its first button and its text recorded.
        ui::MessageBoxScript boxes;
        window.SpeedButton1->click();

        // Every row, success or refusal, ends in exactly one box.
        QCOMPARE(boxes.texts().size(), 1);
        const QStringList left = catalogDatabases();
        if (attached) {
            QCOMPARE(boxes.texts().first(), QStringLiteral("База данных ZOV успешно присоеденена из файла ") + file);
            QCOMPARE(markerOf(kCatalog), QStringLiteral("new"));
            // The old catalog is kept under a dated name, and named in the status bar.
            QCOMPARE(left.size(), 2);
            // The kept copy sorts after "zov", so it is the last name.
            QVERIFY(left.last().startsWith(QStringLiteral("zov_prev_")));
            QCOMPARE(markerOf(left.last()), QStringLiteral("old"));
            QVERIFY(window.StatusBar1->currentMessage().endsWith(left.last()));
        } else {
            // On failure the message shows the box's actual text.
            QVERIFY2(boxes.texts().first().contains(message), qPrintable(boxes.texts().first()));
            QCOMPARE(markerOf(kCatalog), QStringLiteral("old"));
            // Only zov is left: no half-restored database and no renamed copy remain.
            QCOMPARE(left, QStringList{kCatalog});
        }
    }
};

TAVO_TEST(AttachServerTest)
#include "AttachServerTest.moc"
