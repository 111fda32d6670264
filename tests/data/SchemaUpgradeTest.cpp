// TDM2's schema routines, the upgrade test and the opening sequence on both engines
// (TAVO_NEEDS_PGSQL for the PostgreSQL rows).
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "TestDatabases.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "core/FAbout.h"
#include "core/StoredPassword.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "db/DbError.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBoxes.h"

namespace {

// Registry key under HKEY_LOCAL_MACHINE that holds LoginPrompt and Version; upgradeAtStart reads
// LoginPrompt back after the start to show that it is still "1".
const QString kSettingsKey = QStringLiteral("\\SOFTWARE\\Tavo2");
// Key under HKEY_CURRENT_USER whose Server and LastUser values the Startup helper fills in before
// each start.
const QString kOdbcKey = QStringLiteral("\\Software\\ODBC\\ODBC.INI\\TAVO");

// Creates the parent folders first, because a script may go into a nested Sql/<engine>/Table path
// that a fresh temporary folder lacks; Truncate makes a second write replace the content rather
// than extend it. A failed open records the failure and returns from this helper only, so the
// caller keeps going.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

// Collects the first column of every row as text, in the order the query returns them; a query
// with no rows gives an empty list. Callers compare against ordered lists, so that order matters.
QStringList column(db::Connection &c, const QString &sql)
{
    QStringList values;
    QSqlQuery q = c.exec(sql);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

// Takes the list by value and lowers each name. PostgreSQL folds unquoted identifiers to lower
// case, while SQLite keeps the spelling from CREATE TABLE, so both engines are compared in lower
// case.
QStringList lowered(QStringList names)
{
    for (QString &n : names)
        n = n.toLower();
    return names;
}

// The registry and the stored password in a temporary folder, a working folder holding the
// repository's scripts as the current folder, and the login pointed at the test database with
// the engine's credentials stored for an unattended login.
class Startup {
public:
    // m_previousDir is declared first, so it is initialised from the current folder before the
    // body changes it; m_registry and m_work exist before the body runs.
    explicit Startup(const testsupport::TestDatabase &tdb) : m_previousDir(QDir::currentPath())
    {
        // Points the registry routines at the temporary folder, so the writes below and those made
        // during the start land there.
        platform::Registry::setBaseDir(m_registry.path());
        QDir::setCurrent(m_work.path());
        const db::ConnectParams target = tdb.params();
        // TDM2 applies this hook to the connection parameters it builds. It replaces only the
        // catalog file and the database name, so every start in these tests reaches the test
        // database; the other fields stay as TDM2 filled them.
        TDM2::AdjustConnectParams = [target](db::ConnectParams &p) {
            p.catalogFile = target.catalogFile;
            p.database = target.database;
        };
        // These defaults are used for every engine except pgsql; for pgsql all three come from the
        // test server's parameters instead.
        QString server = QStringLiteral("(local)"), user = QStringLiteral("sa"), password = QStringLiteral("pwmoq");
        if (tdb.engine() == QLatin1String("pgsql")) {
            const db::ConnectParams p = testsupport::pgsqlServerParams();
            server = p.server;
            user = p.user;
            password = p.password;
        }
        RegWriteString(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("Server"), server);
        RegWriteString(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("LastUser"), user);
        // LoginPrompt "1", together with the stored password below, sets up the unattended login;
        // upgradeAtStart checks that neither is reset afterwards.
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt"), QStringLiteral("1"));
        WriteStoredPassword(password);
    }
    // Undoes the constructor's changes. The current folder is restored here, so the working folder
    // is no longer current when m_work is destroyed after this body.
    ~Startup()
    {
        TDM2::AdjustConnectParams = {};
        QDir::setCurrent(m_previousDir);
        platform::Registry::setBaseDir(QString());
    }
    QString work() const { return m_work.path(); }

private:
    QString m_previousDir;
    QTemporaryDir m_registry;
    testsupport::WorkDir m_work;
};

// A start window whose progress reports land in a file of their own.
class ProgressLog {
public:
    ProgressLog()
    {
        // The log lives in a temporary folder of its own, so each ProgressLog sees only the
        // reports of the starts that used it.
        about.LogFile.setFileName(m_dir.filePath(QStringLiteral("progress.log")));
        about.LogFile.open(QIODevice::WriteOnly | QIODevice::Append);
        // Set only after the file has been opened.
        about.LogReady = true;
    }
    // Reads the file through a second QFile by name. SkipEmptyParts drops the empty piece that a
    // trailing newline would otherwise leave at the end.
    QStringList lines()
    {
        QFile file(about.LogFile.fileName());
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(file.readAll());
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Public, so that tests can hand &progress.about to TDM2's constructor.
    TAbout about;

private:
    QTemporaryDir m_dir;
};

// The reports of a start on a catalog whose reference tables need no column: the connection,
// the heading and the tables in their opening order.
QStringList openingReports()
{
    // The whole expected list: freshCatalogBuiltTwice compares a start's reports against it in
    // full. Any change to the order in which the start opens tables has to be repeated here.
    // upgradeAtStart inserts a column-creation report before "TypeLand".
    return QStringList{
        QStringLiteral("Связь MS SQL 2000 базой ZOV"), QStringLiteral("Открытие таблиц общего назначения:"),
        QStringLiteral("TypeWorking"), QStringLiteral("TypePlace"), QStringLiteral("TypeStreet"),
        QStringLiteral("TypeReg"), QStringLiteral("TypeFirm"), QStringLiteral("TypeCost"),
        QStringLiteral("TypeLegal"), QStringLiteral("TypeOrg"), QStringLiteral("TypeDec"),
        QStringLiteral("TypeDoc"), QStringLiteral("TypeLand"), QStringLiteral("TypeLimit"),
        QStringLiteral("TypeOwner"), QStringLiteral("TypePerson"), QStringLiteral("TypeTake"),
        QStringLiteral("TypeServ"), QStringLiteral("TypeTech"), QStringLiteral("TypeUses"),
        QStringLiteral("TypeLitera"), QStringLiteral("TypePoint"), QStringLiteral("TypeMat"),
        QStringLiteral("TypeEng"), QStringLiteral("TypeRoom"), QStringLiteral("TypeStatus"),
        QStringLiteral("TypeUser"), QStringLiteral("TypeRight"), QStringLiteral("TypeAkt"),
        QStringLiteral("Country"), QStringLiteral("Area"), QStringLiteral("Region"),
        QStringLiteral("Advice"), QStringLiteral("Place"), QStringLiteral("Street"),
        QStringLiteral("Ksp"), QStringLiteral("Uses"), QStringLiteral("UsesLnk"),
        QStringLiteral("TypeAgrState"), QStringLiteral("TypeWork"), QStringLiteral("TypeBlank"),
        QStringLiteral("TypeVisit"), QStringLiteral("TypeActivity"), QStringLiteral("TypeAgreement"),
        QStringLiteral("TypeParameter"), QStringLiteral("TypeRole"), QStringLiteral("Access"),
        QStringLiteral("Role"), QStringLiteral("RoleLnk"), QStringLiteral("EventUser"),
        QStringLiteral("EventEdit")};
}

}  // namespace

class SchemaUpgradeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::QuickLoginHashes> m_quickHashes;

private Q_SLOTS:
    // Created once before the first test function and released after the last.
    void initTestCase() { m_quickHashes = std::make_unique<testsupport::QuickLoginHashes>(); }
    void cleanupTestCase() { m_quickHashes.reset(); }

    // For each engine, "present" names the places that hold UpdateTest.Sql: "work" is the working
    // folder, "sql" is Sql/<engine>, "table" is Sql/<engine>/Table and "other" is the other
    // engine's Sql folder. "expected" is the single place whose script ran, or empty. Example:
    // {"sql","table"} gives "sql".
    void scriptLookupOrder_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            const QByteArray e = engine.toUtf8();
            QTest::newRow(e + ": the working folder wins")
                << engine << QStringList{QStringLiteral("work"), QStringLiteral("sql"), QStringLiteral("table")}
                << QStringLiteral("work");
            QTest::newRow(e + ": Sql before Sql/Table")
                << engine << QStringList{QStringLiteral("sql"), QStringLiteral("table")} << QStringLiteral("sql");
            QTest::newRow(e + ": Sql/Table last") << engine << QStringList{QStringLiteral("table")}
                                                   << QStringLiteral("table");
            QTest::newRow(e + ": only the other engine's script, nothing runs")
                << engine << QStringList{QStringLiteral("other")} << QString();
        }
    }
    void scriptLookupOrder()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QStringList, present);
        QFETCH(QString, expected);

        testsupport::TestDatabase tdb(engine);
        QTemporaryDir work;
        // The test opens the connection itself, two lines below.
        TDM2 dm(TDM2::NoStartup{});
        dm.WorkDir = work.path();
        dm.connection().open(tdb.params());
        // Each planted script inserts its own place name here, so the rows show which copy ran.
        dm.connection().exec(QStringLiteral("CREATE TABLE ScriptLog (Place varchar(20))"));

        // Used by the "other" row: a script found only under the other engine's folder must not
        // run.
        const QString other = engine == QLatin1String("sqlite") ? QStringLiteral("pgsql") : QStringLiteral("sqlite");
        for (const QString &place : present) {
            QString folder = work.path();
            if (place == QLatin1String("sql"))
                folder += QStringLiteral("/Sql/") + engine;
            else if (place == QLatin1String("table"))
                folder += QStringLiteral("/Sql/") + engine + QStringLiteral("/Table");
            else if (place == QLatin1String("other"))
                folder += QStringLiteral("/Sql/") + other;
            // Every planted script has the same name, so only the lookup order decides which one
            // runs.
            writeFile(folder + QStringLiteral("/UpdateTest.Sql"),
                      "INSERT INTO ScriptLog (Place) VALUES ('" + place.toUtf8() + "');\n");
        }

        // At most one copy runs: the comparison below allows one row or none.
        dm.RunUpdateScript(QStringLiteral("UpdateTest.Sql"));

        QCOMPARE(column(dm.connection(), QStringLiteral("SELECT Place FROM ScriptLog")),
                 expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    void multiStatementScript_data() { testsupport::addEngineRows(); }
    void multiStatementScript()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        QTemporaryDir work;
        TDM2 dm(TDM2::NoStartup{});
        dm.WorkDir = work.path();
        dm.connection().open(tdb.params());

        // UTF-8 with a byte-order mark; separators inside comments and texts are not ends.
        const QString path = work.filePath(QStringLiteral("Seed.Sql"));
        // The first three bytes are the UTF-8 byte-order mark. Semicolons appear in a line
        // comment, a string literal and a block comment, and the doubled quote in 'Пам''ять' is
        // SQL's escaped apostrophe, stored as a single one. The expected result is two rows.
        writeFile(path, "\xEF\xBB\xBF-- seed rows; two of them\n"
                        "CREATE TABLE Seed (ID integer, Name varchar(50));\n"
                        "INSERT INTO Seed (ID, Name) VALUES (1, 'Київ; столиця');\n"
                        "/* a block; comment */\n"
                        "INSERT INTO Seed (ID, Name)\n  VALUES (2, 'Пам''ять');\n");
        dm.ExecSqlFile(path);
        QCOMPARE(column(dm.connection(), QStringLiteral("SELECT Name FROM Seed ORDER BY ID")),
                 (QStringList{QStringLiteral("Київ; столиця"), QStringLiteral("Пам'ять")}));

        // One failing statement fails the whole script, which leaves nothing behind.
        const QString failing = work.filePath(QStringLiteral("Half.Sql"));
        writeFile(failing, "CREATE TABLE Half (ID integer);\nINSERT INTO NoSuchTable (ID) VALUES (1);\n");
        // The CREATE TABLE comes before the failing INSERT. Half being absent afterwards shows
        // that the earlier statement was undone as well.
        QVERIFY_THROWS_EXCEPTION(db::DbError, dm.ExecSqlFile(failing));
        QVERIFY(!dm.TableExists(QStringLiteral("Half")));

        // A missing file is no error.
        dm.ExecSqlFile(work.filePath(QStringLiteral("Missing.Sql")));
    }

    // A table missing from the catalog whose creation script is missing too: the message names
    // the script and the folder it was looked for in, not the engine's "no such table".
    void missingCreationScriptNamed()
    {
        // Uses the embedded engine only; the working folder is empty, so no creation script can be
        // found anywhere.
        testsupport::TestDatabase tdb(QStringLiteral("sqlite"));
        QTemporaryDir work;
        TDM2 dm(TDM2::NoStartup{});
        dm.WorkDir = work.path();
        dm.connection().open(tdb.params());
        try {
            dm.OpenTable(*dm.TbTypeWorking, false);
            QFAIL("the table opened without its script");
        } catch (const db::DbError &e) {
            // The message quotes the script's file name and includes the folder in native
            // separators, as SqlFolder() reports it.
            QVERIFY2(e.message().contains(QStringLiteral("\"TypeWorking.Sql\"")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(dm.SqlFolder())), qPrintable(e.message()));
        }
        // After the failure the table object is left inactive.
        QVERIFY(!dm.TbTypeWorking->isActive());
    }

    // Each row gives one UpdateDbList entry: a column name and its SQL type. columnsAfter is the
    // lowered column list afterwards. In the second row "id_type" matches an existing "ID_Type",
    // so names match regardless of case. A widthAfter of 0 skips the width check.
    void updateTableColumns_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("createSql");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sqlType");
        QTest::addColumn<QStringList>("columnsAfter");
        QTest::addColumn<int>("widthAfter");   // of `column`; 0: not checked
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            const QByteArray e = engine.toUtf8();
            QTest::newRow(e + ": a missing column is added once")
                << engine << QStringLiteral("CREATE TABLE TypeLand (ID_TypeLand integer, Name varchar(50))")
                << QStringLiteral("ID_Type") << QStringLiteral("Int")
                << QStringList{QStringLiteral("id_typeland"), QStringLiteral("name"), QStringLiteral("id_type")} << 0;
            QTest::newRow(e + ": a present column without a width is left alone")
                << engine
                << QStringLiteral("CREATE TABLE TypeLand (ID_TypeLand integer, ID_Type integer, Name varchar(50))")
                << QStringLiteral("id_type") << QStringLiteral("Int")
                << QStringList{QStringLiteral("id_typeland"), QStringLiteral("id_type"), QStringLiteral("name")} << 0;
            QTest::newRow(e + ": a text of the listed width is left alone")
                << engine << QStringLiteral("CREATE TABLE TypeLand (ID_TypeLand integer, Name varchar(50))")
                << QStringLiteral("Name") << QStringLiteral("Varchar(50)")
                << QStringList{QStringLiteral("id_typeland"), QStringLiteral("name")} << 50;
        }
        // The embedded engine does not limit text widths, and has no statement to change one.
        QTest::newRow("pgsql: a text of another width gets the listed one")
            << QStringLiteral("pgsql") << QStringLiteral("CREATE TABLE TypeLand (ID_TypeLand integer, Name varchar(50))")
            << QStringLiteral("Name") << QStringLiteral("Varchar(200)")
            << QStringList{QStringLiteral("id_typeland"), QStringLiteral("name")} << 200;
    }
    void updateTableColumns()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, createSql);
        QFETCH(QString, column);
        QFETCH(QString, sqlType);
        QFETCH(QStringList, columnsAfter);
        QFETCH(int, widthAfter);

        testsupport::TestDatabase tdb(engine);
        TDM2 dm(TDM2::NoStartup{});
        dm.connection().open(tdb.params());
        dm.connection().exec(createSql);
        dm.connection().exec(QStringLiteral("INSERT INTO TypeLand (ID_TypeLand, Name) VALUES (1, 'Землі')"));

        // Replaces the whole list with one entry, so only that column is considered.
        dm.UpdateDbList = {TUpdateDb{column, sqlType}};
        // The second start finds the table as the first left it.
        dm.UpdateTableColumns(QStringLiteral("TypeLand"));
        // The second call must neither add the column again nor fail.
        dm.UpdateTableColumns(QStringLiteral("TypeLand"));

        // A missing column is appended at the end: in the first row id_type follows name.
        QCOMPARE(lowered(dm.connection().columns(QStringLiteral("TypeLand"))), columnsAfter);
        QCOMPARE(dm.connection().scalar(QStringLiteral("SELECT Name FROM TypeLand")).toString(), QStringLiteral("Землі"));
        // Widths are read only on PostgreSQL. information_schema stores the folded lower-case
        // names, hence 'typeland' and lower(:c).
        if (widthAfter > 0 && engine == QLatin1String("pgsql")) {
            QCOMPARE(dm.connection()
                         .scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                                "WHERE table_name = 'typeland' AND column_name = lower(:c)"),
                                 {{QStringLiteral("c"), column}})
                         .toInt(),
                     widthAfter);
        }
    }

    // oldCatalog builds tables as a pre-2004 catalog had them. A null version writes no Version
    // value. update2004 is the script put in the working folder, and "-" removes it from every
    // folder. ran lists ScriptLog's names in order. No row lists Update2006, 2007 or 2009, so none
    // of those scripts runs in any case.
    void upgradeAtStart_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("oldCatalog");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("update2004");   // the test's script; "-": none anywhere
        QTest::addColumn<QStringList>("ran");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<bool>("markerAfter");
        // The ALTER adds Area_Show, which is the marker checked afterwards; the INSERT records
        // that the script ran.
        const QString adds = QStringLiteral("ALTER TABLE Agreement ADD Area_Show integer;\n"
                                            "INSERT INTO ScriptLog (Name) VALUES ('Update2004');\n");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            const QByteArray e = engine.toUtf8();
            QTest::newRow(e + ": old catalog without a marker runs its script")
                << engine << true << QStringLiteral("2.0.0.0") << adds << QStringList{QStringLiteral("Update2004")}
                << true << true;
            QTest::newRow(e + ": version absent, the markers are tested")
                << engine << true << QString() << adds << QStringList{QStringLiteral("Update2004")} << true << true;
            QTest::newRow(e + ": fresh catalog, nothing to do")
                << engine << false << QStringLiteral("2.0.0.0") << adds << QStringList() << true << false;
            QTest::newRow(e + ": current version skips the test")
                << engine << true << QStringLiteral("2.0.1.2") << adds << QStringList() << true << false;
            QTest::newRow(e + ": a missing script is tried again next time")
                << engine << true << QStringLiteral("2.0.0.0") << QStringLiteral("-") << QStringList() << false
                << false;
            // The ALTER succeeds and the INSERT fails. Since a failing script leaves nothing
            // behind, Area_Show is absent afterwards, and markerAfter is false.
            QTest::newRow(e + ": a failing script is tried again next time")
                << engine << true << QStringLiteral("2.0.0.0")
                << QStringLiteral("ALTER TABLE Agreement ADD Area_Show integer;\nINSERT INTO NoSuchTable VALUES (1);\n")
                << QStringList() << false << false;
        }
    }
    void upgradeAtStart()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, oldCatalog);
        QFETCH(QString, version);
        QFETCH(QString, update2004);
        QFETCH(QStringList, ran);
        QFETCH(bool, succeeded);
        QFETCH(bool, markerAfter);

        testsupport::TestDatabase tdb(engine);
        Startup startup(tdb);
        // A connection of the test's own, used to prepare the catalog before the start and to
        // inspect it afterwards.
        auto check = tdb.open();
        check->exec(QStringLiteral("CREATE TABLE ScriptLog (Name varchar(20))"));
        if (oldCatalog) {
            // Made before 2004: every other marker is there already, TypeLand lacks ID_Type.
            check->exec(QStringLiteral("CREATE TABLE Agreement (ID_Agreement integer, Sum_Other integer, Date_Start integer)"));
            check->exec(QStringLiteral("CREATE TABLE AgrObject (ID_AgrObject integer, ObjectCount integer)"));
            // TypeLand is built from the repository's own creation script and then loses ID_Type,
            // so the start has to add the column back. The progress check at the end expects that
            // report.
            QFile typeLand(startup.work() + QStringLiteral("/Sql/") + engine + QStringLiteral("/TypeLand.Sql"));
            QVERIFY(typeLand.open(QIODevice::ReadOnly));
            check->execScript(QString::fromUtf8(typeLand.readAll()));
            check->exec(QStringLiteral("ALTER TABLE TypeLand DROP COLUMN ID_Type"));
        }
        // Only the row with a null version leaves Version unwritten.
        if (!version.isNull())
            RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("Version"), version);

        // The working folder's scripts win over the repository's; each says that it ran.
        for (const QString &name : {QStringLiteral("Update2006"), QStringLiteral("Update2007"), QStringLiteral("Update2009")})
            writeFile(startup.work() + QLatin1Char('/') + name + QStringLiteral(".Sql"),
                      "INSERT INTO ScriptLog (Name) VALUES ('" + name.toUtf8() + "');\n");
        // "-" removes Update2004.Sql from all four repository folders for both engines, so no
        // lookup place has it. Otherwise the working-folder copy is found first, as
        // scriptLookupOrder shows.
        if (update2004 == QLatin1String("-")) {
            for (const QString &folder : {QStringLiteral("/Sql/sqlite"), QStringLiteral("/Sql/pgsql"),
                                          QStringLiteral("/Sql/sqlite/Table"), QStringLiteral("/Sql/pgsql/Table")})
                QFile::remove(startup.work() + folder + QStringLiteral("/Update2004.Sql"));
        } else {
            writeFile(startup.work() + QStringLiteral("/Update2004.Sql"), update2004.toUtf8());
        }

        // Both outlive dm, so its reports and message boxes can be checked after it is destroyed
        // at the closing brace.
        ProgressLog progress;
        ui::MessageBoxScript boxes;
        {
            // Passing the start window runs the full start: login, upgrade check and table
            // opening.
            TDM2 dm(&progress.about);
            QVERIFY(dm.Database.Connected());
            QVERIFY(dm.ADOConnection.Connected());
            QCOMPARE(dm.UpgradeSucceeded, succeeded);
            // A failing script ends the start-up's table opening, after the login held.
            QCOMPARE(dm.SessionId > 0, boxes.shown().isEmpty());
        }
        // Only the failing row's script mentions NoSuchTable; that row is expected to show one
        // box. The missing-script row also has succeeded false, but it shows no box and keeps a
        // session.
        const bool scriptFailed = update2004.contains(QLatin1String("NoSuchTable"));
        QCOMPARE(boxes.shown().size(), scriptFailed ? 1 : 0);

        QCOMPARE(column(*check, QStringLiteral("SELECT Name FROM ScriptLog")), ran);
        if (oldCatalog)
            QCOMPARE(check->columnExists(QStringLiteral("Agreement"), QStringLiteral("Area_Show")), markerAfter);
        // Only a failed connection resets the login; the upgrade's outcome does not.
        QCOMPARE(RegReadString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt"), {}), QStringLiteral("1"));
        // The stored password is still readable after the start.
        QVERIFY(ReadStoredPassword(nullptr));

        // This also covers the "-" row: ID_Type is recreated even though Update2004 never ran, so
        // the column comes back through the table's column list, not through that script.
        if (oldCatalog && !scriptFailed) {
            QVERIFY(check->columnExists(QStringLiteral("TypeLand"), QStringLiteral("ID_Type")));
            QStringList expected = openingReports();
            // Puts the creation report immediately before the "TypeLand" entry, where the start
            // opens that table.
            expected.insert(expected.indexOf(QStringLiteral("TypeLand")),
                            QStringLiteral("Создание поля ID_Type для базы TypeLand"));
            QCOMPARE(progress.lines(), expected);
        }
    }

    // Bank account numbers hold an IBAN (29 characters in Ukraine, up to 34): a catalog made when
    // they held 20 is widened at start, also when the stored version is the program's; the server
    // then takes a whole IBAN. The embedded engine keeps no widths and runs nothing.
    void accountNumbersWidenedAtStart_data() { testsupport::addEngineRows(); }
    void accountNumbersWidenedAtStart()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        Startup startup(tdb);
        auto check = tdb.open();
        for (const QString &table : {QStringLiteral("BankScore"), QStringLiteral("AgrPay")}) {
            // Reads the repository's creation scripts, checks that they declare VARCHAR(34), and
            // builds the tables with 20 instead, the width an older catalog had.
            QFile script(startup.work() + QStringLiteral("/Sql/") + engine + QLatin1Char('/') + table + QStringLiteral(".Sql"));
            QVERIFY(script.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(script.readAll());
            QVERIFY(text.contains(QLatin1String("VARCHAR(34)")));
            // A copy is taken because replace works in place and text is const.
            check->execScript(QString(text).replace(QLatin1String("VARCHAR(34)"), QLatin1String("VARCHAR(20)")));
        }
        // The same version as the "current version skips the test" row, so the widening must not
        // depend on the version check.
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("Version"), QStringLiteral("2.0.1.2"));

        ProgressLog progress;
        ui::MessageBoxScript boxes;
        {
            TDM2 dm(&progress.about);
            QVERIFY(dm.Database.Connected());
            QVERIFY(dm.UpgradeSucceeded);
            if (engine == QLatin1String("pgsql")) {
                QCOMPARE(dm.ColumnTextWidth(QStringLiteral("BankScore"), QStringLiteral("CountNumber")), 34);
                QCOMPARE(dm.ColumnTextWidth(QStringLiteral("AgrPay"), QStringLiteral("ID_BankScore")), 34);
            }
        }
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        // The change is reported only where the engine keeps widths.
        QCOMPARE(progress.lines().contains(QStringLiteral("Изменение поля CountNumber для базы BankScore")),
                 engine == QLatin1String("pgsql"));

        // A 29-character value, longer than the former width of 20; on PostgreSQL both inserts
        // would fail unless the columns had been widened.
        const QString iban = QStringLiteral("UA213223130000026007233566001");
        check->exec(QStringLiteral("INSERT INTO BankScore (ID_Firm, ID_Bank, CountNumber) VALUES (1, 1, :n)"),
                    {{QStringLiteral("n"), iban}});
        check->exec(QStringLiteral("INSERT INTO AgrPay (ID_BankScore) VALUES (:n)"), {{QStringLiteral("n"), iban}});
        QCOMPARE(check->scalar(QStringLiteral("SELECT CountNumber FROM BankScore")).toString(), iban);
        QCOMPARE(check->scalar(QStringLiteral("SELECT ID_BankScore FROM AgrPay")).toString(), iban);
    }

    void freshCatalogBuiltTwice_data() { testsupport::addEngineRows(); }
    // Starts twice on one catalog. The first start builds and seeds it; the second must find
    // everything present and seed nothing more. EventUser gains exactly one row per start, so its
    // count equals the run number.
    void freshCatalogBuiltTwice()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        Startup startup(tdb);
        auto check = tdb.open();
        // Keys are lowered table names, so both engines give the same map regardless of how each
        // reports the names.
        auto rowCounts = [&] {
            QMap<QString, int> counts;
            for (const QString &table : check->tables())
                counts.insert(table.toLower(), check->scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt());
            return counts;
        };

        QMap<QString, int> first;
        for (int run = 1; run <= 2; ++run) {
            ProgressLog progress;
            ui::MessageBoxScript boxes;
            {
                TDM2 dm(&progress.about);
                QVERIFY(dm.Database.Connected() && dm.ADOConnection.Connected());
                QVERIFY(dm.SessionId > 0);
                QVERIFY(dm.UpgradeSucceeded);
            }
            QCOMPARE(boxes.texts(), QStringList());
            // Both starts give exactly the plain opening reports, with no column creation or
            // change.
            QCOMPARE(progress.lines(), openingReports());

            QMap<QString, int> counts = rowCounts();
            QCOMPARE(counts.value(QStringLiteral("eventuser")), run);
            if (run == 1) {
                // Tables that the first start must have seeded with at least one row.
                for (const QString &seeded : {QStringLiteral("typerole"), QStringLiteral("role"), QStringLiteral("rolelnk"),
                                              QStringLiteral("access"), QStringLiteral("typeparameter"),
                                              QStringLiteral("country"), QStringLiteral("area")})
                    QVERIFY2(counts.value(seeded) > 0, qPrintable(seeded));
                first = counts;
            } else {
                // Sets the one count that is expected to grow back to its first-run value, so
                // every other table must match the first run exactly.
                counts.insert(QStringLiteral("eventuser"), 1);
                QCOMPARE(counts, first);
            }
        }
    }
};

TAVO_TEST(SchemaUpgradeTest)
#include "SchemaUpgradeTest.moc"
