#pragma once

#include <QString>

// The automatic login's password. It is kept apart from the settings, in a file of the
// registry folder that only its owner may read or write (as ~/.pgpass is), and is never logged.

// The file that holds it.
QString StoredPasswordFile();

// True, with the password and the login it was stored for, when one is stored. A password kept
// before its login was kept with it names no login (empty).
bool ReadStoredPassword(QString *password, QString *login = nullptr);

// Stores the password of the login; an empty text removes it. False when it could not be stored.
bool WriteStoredPassword(const QString &password, const QString &login = {});
