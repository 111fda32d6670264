// The attach tool driven through its window as an administrator uses it: putting a catalog in
// service on the embedded engine and on the server (TAVO_NEEDS_PGSQL), refusing whatever is not
// a catalog or is in use without touching the catalog in service, and the free SQL commands.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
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

using attachtest::buildCatalog;
using attachtest::markerOf;

namespace {

// The password init stores as InitialPassword and the tests type for sa; the wrong-password row
// types another.
const QString kPassword = QStringLiteral("Пароль-1");
// The settings key under HKEY_LOCAL_MACHINE that holds the catalog file, its version and the
// initial password.
const QString kKey = CatalogAttach::kSettingsKey;

// Parameters with only a catalog file set, naming an embedded catalog by its path.
db::ConnectParams fileParams(const QString &file)
{
    db::ConnectParams params;
    params.catalogFile = file;
    return params;
}

// Reads back the catalog file value that init and the attach write under kKey.
QString registeredFile()
{
    QString file;
    platform::Registry::readString(HKEY_LOCAL_MACHINE, kKey, CatalogAttach::kCatalogFileValue, &file);
    return file;
}

}  // namespace

class AttachTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;
    // Holds every catalog and test file of the test object and is removed with it.
    QTemporaryDir m_dir;
    // Path of the catalog in service for the current row; a refused attach must leave it
    // registered and unchanged.
    QString m_live;

    // Fills the server, user and password boxes as a user types them.
    void login(TAttachMain &window, const QString &server, const QString &user, const QString &password)
    {
        window.cbSQLServers->setCurrentText(server);
        window.Edit2->setText(user);
        window.Edit3->setText(password);
    }

    // Chooses the file in the dialog as the user does; the boxes shown come back.
    QStringList attachByDialog(TAttachMain &window, const QString &path)
    {
        ui::FileDialogScript dialogs({path});
        // Both scripts hold only for this call, so boxes of earlier calls do not mix in.
        ui::MessageBoxScript boxes;
        window.SpeedButton1->click();
        return boxes.texts();
    }

    // Builds an SQLite catalog file in the temporary folder, holding the given tables (all catalog
    // tables by default) and marked with marker.
    QString catalogFile(const QString &name, const QString &marker, const QStringList &tables = CatalogAttach::catalogTables())
    {
        const QString path = m_dir.filePath(name);
        db::Connection connection;
        connection.open(fileParams(path));
        buildCatalog(connection, QStringLiteral("sqlite"), marker, tables);
        return path;
    }

private Q_SLOTS:
    void init()
    {
        m_settings = std::make_unique<testsupport::TempSettings>();
        QVERIFY(m_dir.isValid());
        // The catalog in service, registered as the register reads it, and a stored version.
        const QString name = QStringLiteral("live-%1.sqlite").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
        // The name is unique per function and row: refusedFiles with the tag "wrong password"
        // gives "refusedFiles-live-wrong_password.sqlite".
        m_live = catalogFile(QStringLiteral("%1-%2").arg(QTest::currentTestFunction(), name), QStringLiteral("old"));
        platform::Registry::writeString(HKEY_LOCAL_MACHINE, kKey, CatalogAttach::kCatalogFileValue, m_live);
        // A stored version, so the tests can see whether an attach resets it.
        platform::Registry::writeString(HKEY_LOCAL_MACHINE, kKey, CatalogAttach::kVersionValue, QStringLiteral("2.0.1.2"));
        platform::Registry::writeString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("InitialPassword"), kPassword);
    }
    // The settings are dropped after each row.
    void cleanup() { m_settings.reset(); }

    void attachValidCatalogFile()
    {
        const QString fresh = catalogFile(QStringLiteral("new.sqlite"), QStringLiteral("new"));
        TAttachMain window;
        // The password box starts empty and masked.
        QVERIFY(window.Edit3->text().isEmpty());
        QCOMPARE(window.Edit3->echoMode(), QLineEdit::Password);
        // "(local)" is the server name under which only the catalog ZOV is offered.
        login(window, QStringLiteral("(local)"), QStringLiteral("sa"), kPassword);
        // The database box is for the SQL commands only.
        window.ComboBox1->setCurrentText(QStringLiteral("master"));
        // One box: the success message naming the chosen file.
        QCOMPARE(attachByDialog(window, fresh),
                 QStringList{QStringLiteral("База данных ZOV успешно присоеденена из файла ") + fresh});
        // The file box shows the attached file.
        QCOMPARE(window.Edit1->text(), fresh);
        // The registry value and CatalogAttach's own reading agree on the new file.
        QCOMPARE(registeredFile(), fresh);
        QCOMPARE(CatalogAttach::registeredCatalogFile(), fresh);
        // The status bar names the file that was in service before.
        QVERIFY(window.StatusBar1->currentMessage().contains(m_live));
        // The register checks and upgrades the new catalog at its next start.
        QString version;
        platform::Registry::readString(HKEY_LOCAL_MACHINE, kKey, CatalogAttach::kVersionValue, &version);
        // kUncheckedVersion replaces the stored version.
        QCOMPARE(version, CatalogAttach::kUncheckedVersion);
        // The replaced catalog file still holds its data.
        QCOMPARE(markerOf(fileParams(m_live)), QStringLiteral("old"));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("password");
        // message is a text the single box must contain.
        QTest::addColumn<QString>("message");
        QTest::newRow("foreign database") << "foreign" << kPassword << "немає таблиць";
        QTest::newRow("catalog missing tables") << "partial" << kPassword << "немає таблиць EventUser, EventEdit";
        QTest::newRow("text file") << "text" << kPassword << "Файл";
        QTest::newRow("damaged catalog") << "damaged" << kPassword << "Файл";
        // A valid catalog with a wrong password; the refusal names the login sa.
        QTest::newRow("wrong password") << "valid" << "pwmoq" << "sa";
        // No file is made for this row.
        QTest::newRow("missing file") << "missing" << kPassword << "не знайдено";
    }
    void refusedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, password);
        QFETCH(QString, message);
        // Rows that build a catalog reassign path, to the same name catalogFile returns.
        QString path = m_dir.filePath(kind + QStringLiteral(".sqlite"));
        if (kind == QLatin1String("foreign")) {
            db::Connection connection;
            connection.open(fileParams(path));
            // One unrelated table, and none of the catalog's.
            connection.exec(QStringLiteral("CREATE TABLE Photo (Id INTEGER, Data BLOB)"));
        } else if (kind == QLatin1String("partial")) {
            QStringList tables = CatalogAttach::catalogTables();
            // Without these two tables the refusal lists exactly them, in this order.
            tables.removeAll(QStringLiteral("EventUser"));
            tables.removeAll(QStringLiteral("EventEdit"));
            path = catalogFile(QStringLiteral("partial.sqlite"), QStringLiteral("partial"), tables);
        } else if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 400 lines of 17 bytes: 6800 bytes of text with no database header.
            file.write(QByteArray("Agreement;AgrPay\n").repeated(400));
        } else if (kind == QLatin1String("damaged")) {
            path = catalogFile(QStringLiteral("damaged.sqlite"), QStringLiteral("damaged"));
            {
                db::Connection connection;
                connection.open(fileParams(path));
                // DELETE mode keeps no write-ahead file beside the database, so every page sits in
                // the file overwritten below.
                connection.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            }
            // Garbage over the pages after the first: the header still reads as a database.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // More than two 4096-byte pages, so the garbage covers at least one whole page past
            // the first.
            QVERIFY(file.size() > 8192);
            // Overwrites from byte 4096 to the end of the file.
            file.seek(4096);
            file.write(QByteArray(int(file.size() - 4096), '\x5a'));
        } else if (kind == QLatin1String("valid")) {
            path = catalogFile(QStringLiteral("valid.sqlite"), QStringLiteral("valid"));
        }
        // The file's bytes before the attach, empty when it cannot be opened, for the check that
        // nothing changed.
        const QByteArray before = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        TAttachMain window;
        login(window, QStringLiteral("(local)"), QStringLiteral("sa"), password);
        const QStringList boxes = attachByDialog(window, path);
        // Exactly one box, holding the expected text and not the success text.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(message), qPrintable(boxes.first()));
        QVERIFY(!boxes.first().contains(QStringLiteral("успешно")));
        // Registry value, catalog marker and version are all still those set in init.
        QCOMPARE(registeredFile(), m_live);
        QCOMPARE(markerOf(fileParams(m_live)), QStringLiteral("old"));
        QString version;
        platform::Registry::readString(HKEY_LOCAL_MACHINE, kKey, CatalogAttach::kVersionValue, &version);
        QCOMPARE(version, QStringLiteral("2.0.1.2"));
        // A file that is not a catalog is left exactly as it was.
        if (kind != QLatin1String("valid") && kind != QLatin1String("missing")) {
            // The valid catalog and the missing file are left out of this comparison.
            QFile after(path);
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), before);
        }
    }

    // A register program connected to the catalog in service (idle, as it is between commands).
    void catalogInUseIsNotReplaced()
    {
        // A register session on the catalog in service, logged in as sa.
        db::Connection registerProgram;
        db::ConnectParams params = fileParams(m_live);
        params.user = QStringLiteral("sa");
        params.password = kPassword;
        registerProgram.open(params);
        // The session's EventUser row supplies the login, computer and entry time that the refusal
        // message shows.
        registerProgram.insert(QStringLiteral("EventUser"), {{QStringLiteral("Login"), QStringLiteral("olena")},
                                                             {QStringLiteral("Computer"), QStringLiteral("WS-7")},
                                                             {QStringLiteral("DateIn"), QDateTime(QDate(2026, 12, 1), QTime(9, 5))}});

        const QString fresh = catalogFile(QStringLiteral("new.sqlite"), QStringLiteral("new"));
        TAttachMain window;
        login(window, QStringLiteral("(local)"), QStringLiteral("sa"), kPassword);
        const QStringList boxes = attachByDialog(window, fresh);
        QCOMPARE(boxes.size(), 1);
        // The entry time is shown as day.month.year hours:minutes after the login and computer.
        QVERIFY2(boxes.first().startsWith(QStringLiteral("База даних ZOV зараз відкрита: olena (WS-7, з 01.12.2026 09:05)")),
                 qPrintable(boxes.first()));
        QCOMPARE(registeredFile(), m_live);
        // The open connection still reads the old catalog.
        QCOMPARE(registerProgram.scalar(QStringLiteral("SELECT Name_Who FROM Firm")).toString(), QStringLiteral("old"));

        // Once the program has left, the same attach goes through.
        registerProgram.close();
        // The same window retries once the session has closed.
        QCOMPARE(attachByDialog(window, fresh),
                 QStringList{QStringLiteral("База данных ZOV успешно присоеденена из файла ") + fresh});
        QCOMPARE(registeredFile(), fresh);
    }

    // One row per test engine.
    void freeSql_data() { testsupport::addEngineRows(); }
    void freeSql()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        TAttachMain window;
        // On the embedded engine the database box must name ZOV; on a server it names the test
        // database.
        if (engine == QLatin1String("sqlite")) {
            // "ZOV" is the catalog in service.
            login(window, QStringLiteral("(local)"), QStringLiteral("sa"), kPassword);
            window.ComboBox1->setCurrentText(QStringLiteral("ZOV"));
        } else {
            const db::ConnectParams p = tdb.params();
            login(window, p.server, p.user, p.password);
            window.ComboBox1->setCurrentText(p.database);
        }

        // open picks the query button, which fills the grid, instead of the execute button; boxes
        // of "*" means one box with any text; status is the status bar text expected afterwards.
        struct Step {
            QString sql;
            bool open;
            QStringList boxes;
            QString status;
        };
        const QString ok = QStringLiteral("SQL запрос успешно выполнен !");
        const QList<Step> steps = {
            {QStringLiteral("CREATE TABLE Note (Txt varchar(50), N integer)"), false, {}, ok},
            // Quotes in the text are the user's own SQL and reach the engine as typed.
            {QStringLiteral("INSERT INTO Note VALUES ('д''Артаньян; \"ТОВ\"', 1)"), false, {}, ok},
            // A script runs whole or not at all.
            {QStringLiteral("INSERT INTO Note VALUES ('два', 2);\nINSERT INTO NoSuchTable VALUES (3)"), false, {QStringLiteral("*")}, QString()},
            {QStringLiteral("SELECT Txt, N FROM Note ORDER BY N"), true, {}, ok},
            {QStringLiteral("SELEKT 1"), false, {QStringLiteral("*")}, QString()},
            {QStringLiteral("   "), false, {QStringLiteral("Порожній SQL запит")}, QString()},
        };
        // Each step gets its own MessageBoxScript, so boxes counts only that step's boxes.
        for (const Step &step : steps) {
            window.Memo1->setPlainText(step.sql);
            ui::MessageBoxScript boxes;
            (step.open ? window.SpeedButton3 : window.SpeedButton2)->click();
            if (step.boxes == QStringList{QStringLiteral("*")})
                QCOMPARE(boxes.texts().size(), 1);
            else
                QCOMPARE(boxes.texts(), step.boxes);
            // A failed step leaves the status bar empty, clearing an earlier success.
            QCOMPARE(window.StatusBar1->currentMessage(), step.status);
        }
        // The query's rows stay in the grid after the failures that followed.
        auto *model = window.DBGrid1->model();
        // One row: the failed script's first insert was undone with it, leaving only the row with
        // N equal to 1.
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->columnCount(), 2);
        // The doubled quote in the SQL comes back as one.
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("д'Артаньян; \"ТОВ\""));
        // Lower-cased because a server may fold the unquoted column name N to lower case.
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString().toLower(), QStringLiteral("n"));
    }

    // On "(local)" any database other than ZOV is refused before the SQL runs.
    void freeSqlOnEmbeddedKnowsOnlyZov()
    {
        TAttachMain window;
        login(window, QStringLiteral("(local)"), QStringLiteral("sa"), kPassword);
        window.ComboBox1->setCurrentText(QStringLiteral("master"));
        window.Memo1->setPlainText(QStringLiteral("SELECT 1"));
        ui::MessageBoxScript boxes;
        window.SpeedButton3->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("На сервері (local) є лише база даних ZOV")});
        // Nothing ran, so the status bar stays empty.
        QVERIFY(window.StatusBar1->currentMessage().isEmpty());
    }
};

TAVO_TEST(AttachTest)
#include "AttachTest.moc"
