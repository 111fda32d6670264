#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "db/ConnectParams.h"
#include "db/Connection.h"

// Databases for tests that run on both engines, one data row per engine:
//
//     void something_data() { testsupport::addEngineRows(); }
//     void something()
//     {
//         TAVO_ENGINE_TEST(engine);          // fetches the row, skips pgsql when not configured
//         testsupport::TestDatabase tdb(engine);
//         auto connection = tdb.open();
//
// A test file that uses PostgreSQL mentions TAVO_NEEDS_PGSQL so that CMake labels it.
namespace testsupport {

// The environment variable naming the PostgreSQL server for tests, libpq style:
// "host=/tmp/x port=54329 user=postgres password=...".
inline constexpr const char *kPgsqlEnvironment = "TAVO_TEST_PGSQL";

// Adds the column "engine" and the rows "sqlite" and "pgsql".
void addEngineRows();

// True when the engine can run here (SQLite always; PostgreSQL when TAVO_TEST_PGSQL is set).
bool engineAvailable(const QString &engine);
QString engineSkipMessage(const QString &engine);

// The server of TAVO_TEST_PGSQL as login parameters, for the given database.
db::ConnectParams pgsqlServerParams(const QString &database = QStringLiteral("postgres"));

// A fresh, empty database for one test: SQLite a file in a temporary folder, PostgreSQL a
// database of its own on the test server, dropped again by the destructor. `serverOptions` is
// added to CREATE DATABASE on the server (e.g. "TEMPLATE template0 LC_CTYPE 'C'").
class TestDatabase {
public:
    explicit TestDatabase(const QString &engine, const QString &serverOptions = {});
    // A fresh database holding a copy of `source`, which no connection may have open: the
    // SQLite file copied, or on PostgreSQL a database created with `source` as its template.
    struct CopyOf {
        const TestDatabase &source;
    };
    explicit TestDatabase(CopyOf copy);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    QString engine() const { return m_engine; }
    // Parameters of the database; open as many connections with them as a test needs.
    db::ConnectParams params() const { return m_params; }
    // A new open connection; throws db::DbError as Connection::open does.
    std::unique_ptr<db::Connection> open() const;

private:
    void createServerDatabase(const QString &serverOptions);

    QString m_engine;
    db::ConnectParams m_params;
    QTemporaryDir m_folder;
    QString m_createdDatabase;
};

// While it lives, embedded log-ins write their hashes with a small work factor: at the
// installation's factor each log-in of a test costs a fifth of a second of key derivation.
class QuickLoginHashes {
public:
    static constexpr int kWorkFactor = 1000;
    QuickLoginHashes();
    ~QuickLoginHashes();
    QuickLoginHashes(const QuickLoginHashes &) = delete;
    QuickLoginHashes &operator=(const QuickLoginHashes &) = delete;

private:
    int m_previous;
};

}  // namespace testsupport

// Skips the test visibly when the engine cannot run here (PostgreSQL without TAVO_TEST_PGSQL).
#define TAVO_REQUIRE_ENGINE(engineName)                                                        \
    do {                                                                                       \
        if (!testsupport::engineAvailable(engineName))                                         \
            QSKIP(qPrintable(testsupport::engineSkipMessage(engineName)));                     \
    } while (false)

// Fetches the "engine" column into a QString named `var`, then TAVO_REQUIRE_ENGINE.
#define TAVO_ENGINE_TEST(var)                                                                  \
    QFETCH(QString, var);                                                                      \
    TAVO_REQUIRE_ENGINE(var)
