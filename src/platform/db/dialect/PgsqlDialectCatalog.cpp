// The database server's side of the attach tool: who is connected, and restoring a dump with the
// server's own client programs.
#include "PgsqlDialect.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <algorithm>

#include "db/ConnectParams.h"
#include "db/Connection.h"
#include "db/DbError.h"

namespace db {

namespace {

// The last lines of a client program's messages: the first error and what led to it.
QString tail(const QString &text, int lines)
{
    QStringList all = text.trimmed().split(QLatin1Char('\n'));
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return all.join(QLatin1Char('\n'));
}

}  // namespace

QString PgsqlDialect::maintenanceDatabase() const
{
    return QStringLiteral("postgres");
}

QStringList PgsqlDialect::catalogUsers(const ConnectParams &params) const
{
    ConnectParams maintenance = params;
    maintenance.database = maintenanceDatabase();
    Connection connection;
    connection.open(maintenance);
    // The server hides all but the user name and database of other logins' sessions from a
    // login that is not a superuser, so a hidden kind counts as a program; the server's own
    // background processes show their kind.
    QSqlQuery query = connection.exec(
        QStringLiteral("SELECT usename, client_addr, client_hostname, backend_type FROM pg_stat_activity "
                       "WHERE datname = :name AND (backend_type IS NULL OR backend_type = 'client backend') "
                       "ORDER BY usename"),
        {{QStringLiteral("name"), params.database}});
    QStringList users;
    while (query.next()) {
        QString where = query.value(2).toString();
        if (where.isEmpty())
            where = query.value(1).toString();
        // A session of one's own without an address came through the server's local socket.
        if (where.isEmpty() && !query.value(3).isNull())
            where = QStringLiteral("цей сервер");
        users << (where.isEmpty() ? query.value(0).toString()
                                  : query.value(0).toString() + QStringLiteral(" (") + where + QLatin1Char(')'));
    }
    return users;
}

void PgsqlDialect::checkIntegrity(Connection &) const
{
    // The server keeps its storage whole itself; a damaged database does not open.
}

void PgsqlDialect::restoreDump(const ConnectParams &server, const QString &dumpFile, const std::function<void()> &pump)
{
    const QString &database = server.database;
    QFile file(dumpFile);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Не вдалося прочитати файл ") + dumpFile);
    // pg_dump's archive formats start with this mark; anything else is taken as a script.
    const bool archive = file.read(5) == "PGDMP";
    file.close();

    const QString program = QStandardPaths::findExecutable(archive ? QStringLiteral("pg_restore") : QStringLiteral("psql"));
    if (program.isEmpty())
        throw DbError(QStringLiteral("Не знайдено програму %1 (пакет postgresql-client)")
                          .arg(archive ? QStringLiteral("pg_restore") : QStringLiteral("psql")));

    // The login travels in the environment, never on the command line where every user of the
    // machine could read it; the file name is an argument of its own, never parsed by a shell.
    QString host;
    int port = 0;
    splitServer(server.server, host, port);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGHOST"), host);
    if (port > 0)
        environment.insert(QStringLiteral("PGPORT"), QString::number(port));
    else
        environment.remove(QStringLiteral("PGPORT"));
    environment.insert(QStringLiteral("PGUSER"), server.user);
    environment.insert(QStringLiteral("PGPASSWORD"), server.password);
    environment.insert(QStringLiteral("PGDATABASE"), database);
    environment.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QString::number(std::max(1, server.connectTimeoutSeconds)));
    environment.remove(QStringLiteral("PGSERVICE"));
    environment.remove(QStringLiteral("PGOPTIONS"));

    const QString path = QFileInfo(dumpFile).absoluteFilePath();
    QStringList arguments;
    if (archive)
        // All or nothing; objects belong to whoever restores, so the dump of another server
        // restores whatever roles that server had.
        arguments << QStringLiteral("--exit-on-error") << QStringLiteral("--single-transaction")
                  << QStringLiteral("--no-owner") << QStringLiteral("--dbname=") + database << path;
    else
        arguments << QStringLiteral("--no-psqlrc") << QStringLiteral("--quiet") << QStringLiteral("--set=ON_ERROR_STOP=1")
                  << QStringLiteral("--single-transaction") << QStringLiteral("--file=") + path;

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // What a script selects is of no use here and must not fill a pipe nobody reads.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted())
        throw DbError(QStringLiteral("Не вдалося запустити ") + program);
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (pump)
            pump();
    }
    const QString messages = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw DbError(QStringLiteral("Відновлення з файла %1 не вдалося:\n%2")
                          .arg(dumpFile, tail(messages.isEmpty() ? QStringLiteral("(без повідомлення)") : messages, 6)));
}

QString PgsqlDialect::restoreCatalog(const ConnectParams &catalog, const QString &dumpFile,
                                    const std::function<void(const ConnectParams &)> &verify,
                                    const std::function<void()> &pump) const
{
    ConnectParams maintenance = catalog;
    maintenance.database = maintenanceDatabase();
    Connection server;
    server.open(maintenance);

    // Names of our own making only: the file name never reaches a statement.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    const QString fresh = catalog.database + QStringLiteral("_attach_") + stamp;
    const QString previous = catalog.database + QStringLiteral("_prev_") + stamp;

    server.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(quoteIdentifier(fresh)));
    bool oldExists = false;
    try {
        ConnectParams restored = catalog;
        restored.database = fresh;
        restoreDump(restored, dumpFile, pump);
        if (verify)
            verify(restored);
        oldExists = server.scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = :name"),
                                  {{QStringLiteral("name"), catalog.database}})
                        .toInt()
                    > 0;
        // The server refuses either rename while anybody is connected to that database; the
        // transaction then leaves the old catalog where it was.
        Transaction swap(server);
        if (oldExists)
            server.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2")
                            .arg(quoteIdentifier(catalog.database), quoteIdentifier(previous)));
        server.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoteIdentifier(fresh), quoteIdentifier(catalog.database)));
        swap.commit();
    } catch (...) {
        try {
            server.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoteIdentifier(fresh)));
        } catch (const DbError &) {
            // The half-restored copy stays under its own name; the catalog is unchanged anyway.
        }
        throw;
    }
    return oldExists ? previous : QString();
}

}  // namespace db
