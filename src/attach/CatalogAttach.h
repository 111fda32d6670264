#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "db/ConnectParams.h"

namespace db {
class Connection;
}

// What the attach tool does to the register's catalog "ZOV", without its window.
//
// The embedded engine's catalog is a file: attaching registers another catalog file in the
// register's settings (the file is checked first; the previous file is left as it is). On a
// database server the catalog is the database `zov`: attaching restores a dump into a database
// of its own and, only when that succeeded and holds a catalog, renames the old database away
// and the new one into place in one transaction; the old one is kept under a dated name.
// Either way a catalog that a register program holds open is never replaced.
class CatalogAttach {
public:
    // A login as typed into the tool; it is never stored.
    struct Login {
        QString server;
        QString user;
        QString password;
    };

    // The register's settings key and the values an attach touches.
    inline static const QString kSettingsKey = QStringLiteral("\\SOFTWARE\\Tavo2");
    inline static const QString kCatalogFileValue = QStringLiteral("CatalogFile");
    inline static const QString kVersionValue = QStringLiteral("Version");
    // The version the register takes as "not yet checked": it then upgrades the catalog.
    inline static const QString kUncheckedVersion = QStringLiteral("2.0.0.0");

    // The tables every register catalog has.
    static const QStringList &catalogTables();

    // The catalog file the register opens on the embedded engine.
    static QString registeredCatalogFile();

    // Connection parameters of the free-SQL commands: `database` as typed ("master" is the
    // server's own database, "ZOV" the register's catalog). Throws db::DbError for a database
    // the embedded engine does not have.
    static db::ConnectParams sqlParams(const Login &login, const QString &database);

    // Throws db::DbError when the open database is damaged or lacks a table of the register.
    static void checkCatalog(db::Connection &connection);

    // Throws db::DbError naming who is connected when a program holds the catalog open.
    static void refuseWhenInUse(const db::ConnectParams &catalog);

    // Puts the catalog of `path` (embedded: a catalog file; server: a dump) in service as "ZOV".
    // Throws db::DbError when anything fails; the previous catalog then stays in service.
    // Answers a line for the status bar (where the previous catalog is kept). `pump` runs while
    // a long restore works.
    static QString attach(const Login &login, const QString &path, const std::function<void()> &pump = {});

    // Tells the register that its catalog changed, so that its next start checks and upgrades
    // it: the register's stored version, where it has one, goes back to "unchecked". False when
    // the setting cannot be written.
    static bool markCatalogChanged();

private:
    static QString attachFile(const Login &login, const QString &path);
    static QString restoreDump(const Login &login, const QString &path, const std::function<void()> &pump);
    static db::ConnectParams serverParams(const Login &login, const QString &database);
    // Names the holders the engine could not name, from the register's own log-in records.
    static QStringList namedUsers(const db::ConnectParams &catalog, const QStringList &users);
};
