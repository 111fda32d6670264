#pragma once

#include <QString>

// The automatic login's password. It is kept apart from the settings, in a file of the
// registry folder that only its owner may read or write (as ~/.pgpass is), and is never logged.

// The file that holds it.
QString StoredPasswordFile();

// True, with the password, when one is stored.
bool ReadStoredPassword(QString *password);

// Stores the password; an empty text removes it. False when it could not be stored.
bool WriteStoredPassword(const QString &password);
