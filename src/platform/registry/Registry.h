#pragma once

#include <QString>

// The two registry roots the program uses. Each is one INI file in the registry folder
// (HKEY_LOCAL_MACHINE.ini, HKEY_CURRENT_USER.ini).
enum RegistryRoot {
    HKEY_LOCAL_MACHINE,
    HKEY_CURRENT_USER,
};

namespace platform {

// Registry stand-in: a key path ("\SOFTWARE\Tavo2") is a group of the root's INI file, kept with
// its exact text; a leading backslash is not part of the name, so "\SOFTWARE\Tavo2" and
// "SOFTWARE\Tavo2" are the same key. The empty path is the root itself, which always exists.
// A key exists once it has been created, even when it holds no values. Every value is a text,
// so Windows' "value is not a string" case cannot arise.
//
// File format (UTF-8): a "[key path]" line opens a key, "name=value" lines follow; lines that are
// neither (blank, ";" or "#" comments) are skipped. Key paths, names and values write '%', CR and
// LF as %25, %0D and %0A; names also write '=', '[', ';' and '#' as %3D, %5B, %3B and %23. A value
// is everything after the first '=' of its line, so it keeps '=', ';', quotes, blanks and line
// breaks exactly.
class Registry {
public:
    // The folder holding the two files; by default the user's configuration folder + "/tavo2".
    // An empty text goes back to that default. Tests point it at a temporary folder.
    static void setBaseDir(const QString &dir);
    static QString baseDir();
    static QString filePath(RegistryRoot root);

    static bool keyExists(RegistryRoot root, const QString &keyPath);

    // False when the key cannot be opened (missing key or unreadable file); otherwise true with
    // the value's text, or an empty text when the key has no such value. `valueFound`, when
    // given, tells a stored empty text from a missing value.
    static bool readString(RegistryRoot root, const QString &keyPath, const QString &valueName,
                           QString *value, bool *valueFound = nullptr);

    // Creates the key when missing. False, with the file left as it was, when the file cannot be
    // read back whole or cannot be replaced. Other keys and values are kept; the file is replaced
    // in one rename, so a crash leaves either the old or the new file.
    static bool writeString(RegistryRoot root, const QString &keyPath, const QString &valueName,
                            const QString &value);
};

}  // namespace platform
