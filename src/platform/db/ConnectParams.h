#pragma once

#include <QString>

namespace db {

// Where and as whom to connect. The server name decides the engine (see SqlDialect::forServer):
// "(local)" is the embedded catalog file, anything else a database server "host" or "host:port"
// (a host that starts with "/" is a Unix socket folder).
struct ConnectParams {
    QString server = QStringLiteral("(local)");
    QString catalogFile;                        // embedded catalog; ":memory:" for a private one
    QString database = QStringLiteral("zov");   // database on a server
    QString user;
    QString password;                           // handed to the driver as an option, never logged
    int connectTimeoutSeconds = 10;
    // Embedded catalog only: open the file without changing it (checking a file before it is
    // taken into service).
    bool readOnly = false;
};

}  // namespace db
