#pragma once

#include <QtGlobal>

namespace db {

// The start-up's engine check: the driver of the embedded catalog is installed and its engine
// answers a version query. Returns the engine's version as a 16-bit number (major * 1000 + minor,
// 3.40.1 gives 3040); throws db::DbError when the driver is missing or does not answer.
// The server driver is not required here: only a login to a server needs it.
quint16 embeddedEngineVersion();

}  // namespace db
