/*
 * Chooses and builds the databases that engine-parameterised tests run on. SQLite gets a catalog
 * file inside the object's own temporary folder. PostgreSQL gets a database created on the server
 * named by the environment variable, through a maintenance connection to the default "postgres"
 * database, and the destructor drops it again the same way. The variable's libpq-style text is
 * parsed into a hash and then into ConnectParams. Copies are made by rewriting the file or by
 * creating a database with the source as its template. QuickLoginHashes swaps the login store's
 * work factor for its own lifetime.
 */
#include "TestDatabases.h"

#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>

#include <atomic>
#include <stdexcept>

#include "db/DbError.h"
#include "db/dialect/LoginStore.h"
#include "db/dialect/SqlDialect.h"

namespace testsupport {

namespace {

// "key=value key='quoted value'" as libpq reads it.
QHash<QString, QString> parseConnInfo(const QString &text)
{
    // A worked example: "host=/tmp/x port=54329 password='a b\'c'" gives host "/tmp/x", port
    // "54329" and password "a b'c". A backslash keeps the next character, even a quote or a space.
    // A repeated key keeps its last value, because insert replaces.
    QHash<QString, QString> result;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && text.at(i).isSpace())
            ++i;
        const qsizetype keyStart = i;
        while (i < n && text.at(i) != QLatin1Char('=') && !text.at(i).isSpace())
            ++i;
        const QString key = text.mid(keyStart, i - keyStart);
        while (i < n && text.at(i).isSpace())
            ++i;
        // A word not followed by '=' ends parsing there and drops everything after it. "host"
        // alone therefore yields an empty hash.
        if (i >= n || text.at(i) != QLatin1Char('='))
            break;
        ++i;
        while (i < n && text.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && text.at(i) == QLatin1Char('\'')) {
            ++i;
            while (i < n && text.at(i) != QLatin1Char('\'')) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += text.at(i++);
            }
            // Steps past the closing quote. With no closing quote, i passes n and the outer loop
            // ends.
            ++i;
        } else {
            while (i < n && !text.at(i).isSpace()) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                value += text.at(i++);
            }
        }
        // A pair written as "=value" has an empty key and is dropped.
        if (!key.isEmpty())
            result.insert(key, value);
    }
    return result;
}

QString pgsqlEnvironment()
{
    // Trimmed, so a value made only of spaces counts as unset, and engineAvailable reports
    // PostgreSQL as unavailable.
    return qEnvironmentVariable(kPgsqlEnvironment).trimmed();
}

}  // namespace

void addEngineRows()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("pgsql") << QStringLiteral("pgsql");
}

bool engineAvailable(const QString &engine)
{
    if (engine == QLatin1String("sqlite"))
        return true;
    if (engine == QLatin1String("pgsql"))
        return !pgsqlEnvironment().isEmpty();
    return false;
}

QString engineSkipMessage(const QString &engine)
{
    if (engine == QLatin1String("pgsql"))
        return QStringLiteral("PostgreSQL not configured: set %1 (\"host=... port=... user=... "
                              "password=...\") to run this row")
            .arg(QLatin1String(kPgsqlEnvironment));
    return QStringLiteral("unknown engine \"%1\"").arg(engine);
}

// The port is joined onto the server as "host:port". For example "host=/tmp/x port=54329" gives
// server "/tmp/x:54329". Without a host the server is localhost, and without a port it is the host
// alone.
db::ConnectParams pgsqlServerParams(const QString &database)
{
    const QHash<QString, QString> info = parseConnInfo(pgsqlEnvironment());
    db::ConnectParams params;
    params.server = info.value(QStringLiteral("host"), QStringLiteral("localhost"));
    if (info.contains(QStringLiteral("port")))
        params.server += QLatin1Char(':') + info.value(QStringLiteral("port"));
    params.user = info.value(QStringLiteral("user"));
    params.password = info.value(QStringLiteral("password"));
    params.database = database;
    return params;
}

TestDatabase::TestDatabase(const QString &engine, const QString &serverOptions) : m_engine(engine)
{
    // For SQLite only the path is set here. The file is created by whatever first opens it, and
    // QTemporaryDir removes the folder with this object.
    if (engine == QLatin1String("sqlite")) {
        if (!m_folder.isValid())
            throw std::runtime_error("cannot create a temporary folder for the test catalog");
        m_params.server = QStringLiteral("(local)");
        m_params.catalogFile = m_folder.filePath(QStringLiteral("test.sqlite"));
        return;
    }
    if (engine != QLatin1String("pgsql"))
        throw std::runtime_error("unknown test engine");
    // A test that skips the TAVO_REQUIRE_ENGINE check fails here with the skip message, instead of
    // being skipped.
    if (!engineAvailable(engine))
        throw std::runtime_error(engineSkipMessage(engine).toStdString());

    createServerDatabase(serverOptions);
}

TestDatabase::TestDatabase(CopyOf copy) : m_engine(copy.source.m_engine)
{
    // The file is copied byte for byte. A source with an open connection may not have all its
    // writes in the file yet, hence the rule in the header.
    if (m_engine == QLatin1String("sqlite")) {
        if (!m_folder.isValid())
            throw std::runtime_error("cannot create a temporary folder for the test catalog");
        m_params = copy.source.m_params;
        m_params.catalogFile = m_folder.filePath(QStringLiteral("test.sqlite"));
        // Read and written, not QFile::copy, which flushes the copy to disk.
        QFile in(copy.source.m_params.catalogFile);
        QFile out(m_params.catalogFile);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)
            || out.write(in.readAll()) != in.size())
            throw std::runtime_error("cannot copy the test catalog");
        return;
    }
    db::Connection maintenance;
    maintenance.open(pgsqlServerParams());
    // The source's own server options are not repeated. The new database takes only the TEMPLATE
    // clause.
    createServerDatabase(QStringLiteral("TEMPLATE ")
                         + maintenance.dialect().quoteIdentifier(copy.source.m_createdDatabase));
}

void TestDatabase::createServerDatabase(const QString &serverOptions)
{
    // The counter is shared by every instance in the process, so names stay unique within it. For
    // example, process 4321's third database is "tavo_t_4321_3".
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("tavo_t_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++counter);
    db::Connection maintenance;
    maintenance.open(pgsqlServerParams());
    // A database of this name can only be left by a process that died before dropping it and
    // had the same number as this one: nobody uses it any more.
    maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(maintenance.dialect().quoteIdentifier(name)));
    maintenance.exec(QStringLiteral("CREATE DATABASE %1 %2")
                         .arg(maintenance.dialect().quoteIdentifier(name), serverOptions));
    // Recorded only after CREATE succeeded, so the destructor drops only a database this object
    // made.
    m_createdDatabase = name;
    m_params = pgsqlServerParams(name);
}

TestDatabase::~TestDatabase()
{
    // SQLite objects never set the name, so they reach no server.
    if (m_createdDatabase.isEmpty())
        return;
    try {
        db::Connection maintenance;
        maintenance.open(pgsqlServerParams());
        // FORCE ends sessions still connected to the database, so a connection a test forgot to
        // close does not block the drop.
        maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                             .arg(maintenance.dialect().quoteIdentifier(m_createdDatabase)));
    } catch (const db::DbError &e) {
        qWarning("Could not drop the test database %s: %s", qPrintable(m_createdDatabase),
                 qPrintable(e.message()));
    }
}

// The factor in force before is restored by the destructor, so nested instances unwind in reverse
// order.
QuickLoginHashes::QuickLoginHashes() : m_previous(db::LoginStore::workFactor())
{
    db::LoginStore::setWorkFactor(kWorkFactor);
}

QuickLoginHashes::~QuickLoginHashes()
{
    db::LoginStore::setWorkFactor(m_previous);
}

// Each call opens a new connection, and the caller owns it.
std::unique_ptr<db::Connection> TestDatabase::open() const
{
    auto connection = std::make_unique<db::Connection>();
    connection->open(m_params);
    return connection;
}

}  // namespace testsupport
