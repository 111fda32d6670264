/*
 * Keeps registry-like string values in one UTF-8 INI file per root, read whole and written whole
 * on every call. load turns the file into an IniDocument through parse, the public calls look the
 * key and value up in it, and writeString changes it and writes serialize's output back while
 * holding a mutex and a lock file. escape and unescape are paired so that the characters that
 * carry meaning in the format come back as written. The base folder is process-wide state kept in
 * baseDirOverride and guarded by registryMutex.
 */
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <utility>

#include "platform/io/SavedFile.h"

namespace platform {

namespace {

// One mutex for every Registry call in the process: it guards baseDirOverride and orders writers.
// It is not recursive, so code holding it must not call baseDir(), which takes it too.
QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

// Empty means the default folder. setBaseDir sets it and baseDir reads it, both under
// registryMutex.
QString &baseDirOverride()
{
    static QString dir;
    return dir;
}

// One "[path]" group: its values in file order, with each name at most once after parse or
// writeString.
struct IniKey {
    QString path;
    QList<std::pair<QString, QString>> values;
};

struct IniDocument {
    QList<IniKey> keys;

    // Linear search by exact, case-sensitive path. The pointer stays valid only until keys
    // changes.
    const IniKey *find(const QString &path) const
    {
        for (const IniKey &key : keys)
            if (key.path == path)
                return &key;
        return nullptr;
    }

    // Appends an empty key at the end when none matches, so new keys are written after the
    // existing ones. The returned reference can be invalidated by the next append.
    IniKey &findOrAdd(const QString &path)
    {
        for (IniKey &key : keys)
            if (key.path == path)
                return key;
        keys.append(IniKey{path, {}});
        return keys.last();
    }
};

// Drops only one leading backslash, so a path starting with two backslashes still keeps one and
// names a different key.
QString normalizedPath(const QString &keyPath)
{
    return keyPath.startsWith(QLatin1Char('\\')) ? keyPath.mid(1) : keyPath;
}

// Names also escape '=', so the first '=' of a line always ends the name. They escape '[', ';' and
// '#' so that a value line is never taken for a key line or a comment. Example: the name "a=b" is
// written as "a%3Db".
QString escape(const QString &text, bool isName)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '%': out += QLatin1String("%25"); break;
        case '\r': out += QLatin1String("%0D"); break;
        case '\n': out += QLatin1String("%0A"); break;
        case '=': out += isName ? QLatin1String("%3D") : QLatin1String("="); break;
        case '[': out += isName ? QLatin1String("%5B") : QLatin1String("["); break;
        case ';': out += isName ? QLatin1String("%3B") : QLatin1String(";"); break;
        case '#': out += isName ? QLatin1String("%23") : QLatin1String("#"); break;
        default: out += c;
        }
    }
    return out;
}

// Gives the value of one hex digit in either letter case, or -1 for any other character.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// Each "%" followed by two hex digits becomes that character, so "%41" gives "A". A '%' without
// two hex digits after it stays as it is, so "50%" and "%zz" pass through unchanged.
QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('%') && i + 2 < text.size()) {
            const int hi = hexDigit(text[i + 1]);
            const int lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += QChar(char16_t(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A "[...]" line selects or creates its key, and "name=value" lines fill the current key. A value
// line before any key line goes to the key with the empty path. A repeated name keeps its last
// value, and lines without '=' are skipped.
IniDocument parse(const QString &content)
{
    IniDocument doc;
    IniKey *current = nullptr;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Line breaks inside texts are escaped, so a CR here can only come from CRLF line ends.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // This test comes before the comment test, so a key path beginning with ';' or '#' is
        // still read as a key line. "[]" gives the empty path.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
            current = &doc.findOrAdd(unescape(QStringView(line).mid(1, line.size() - 2)));
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first '=' splits the line: "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (!current)
            current = &doc.findOrAdd(QString());
        const QString name = unescape(QStringView(line).left(eq));
        const QString value = unescape(QStringView(line).mid(eq + 1));
        bool replaced = false;
        for (auto &entry : current->values) {
            if (entry.first == name) {
                entry.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            current->values.append({name, value});
    }
    return doc;
}

// Writes every key, even one with no values, so a created key still exists after the file is read
// again. Key paths are escaped as texts, since parse takes everything between the first and the
// last bracket.
QByteArray serialize(const IniDocument &doc)
{
    QString out;
    for (const IniKey &key : doc.keys) {
        out += QLatin1Char('[') + escape(key.path, false) + QLatin1String("]\n");
        for (const auto &[name, value] : key.values)
            out += escape(name, true) + QLatin1Char('=') + escape(value, false) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

// A missing file is an empty registry; a file that exists but cannot be read is a failure, so
// that a write never replaces it with only the new value.
bool load(const QString &fileName, IniDocument *doc)
{
    // A failed open or read returns false and leaves *doc untouched.
    QFile file(fileName);
    if (!file.exists()) {
        *doc = IniDocument{};
        return true;
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Checked after readAll so that a read which stops part way is not parsed as a shorter file
    // and then written back.
    if (file.error() != QFileDevice::NoError)
        return false;
    *doc = parse(QString::fromUtf8(bytes));
    return true;
}

}  // namespace

void Registry::setBaseDir(const QString &dir)
{
    QMutexLocker locker(&registryMutex());
    baseDirOverride() = dir;
}

// Reads the override under the mutex. The default comes from Qt's generic configuration location.
QString Registry::baseDir()
{
    QMutexLocker locker(&registryMutex());
    if (!baseDirOverride().isEmpty())
        return baseDirOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QLatin1String("/tavo2");
}

// Any root other than HKEY_LOCAL_MACHINE maps to the current-user file.
QString Registry::filePath(RegistryRoot root)
{
    const QString name = root == HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE.ini")
                                                    : QStringLiteral("HKEY_CURRENT_USER.ini");
    return QDir(baseDir()).filePath(name);
}

// The empty path, or a lone backslash, exists without the file being read. An unreadable file
// reports the key as absent.
bool Registry::keyExists(RegistryRoot root, const QString &keyPath)
{
    const QString path = normalizedPath(keyPath);
    if (path.isEmpty())
        return true;
    IniDocument doc;
    if (!load(filePath(root), &doc))
        return false;
    return doc.find(path) != nullptr;
}

bool Registry::readString(RegistryRoot root, const QString &keyPath, const QString &valueName,
                          QString *value, bool *valueFound)
{
    // The flag is cleared first, so every false return, and every miss, leaves it false.
    if (valueFound)
        *valueFound = false;
    const QString path = normalizedPath(keyPath);
    IniDocument doc;
    if (!load(filePath(root), &doc))
        return false;
    const IniKey *key = doc.find(path);
    // The empty path can be read even when the file has no group for it; the result is then an
    // empty text.
    if (!key && !path.isEmpty())
        return false;
    // value must not be null. It is emptied before the search, so a missing name gives an empty
    // text.
    value->clear();
    if (key) {
        for (const auto &[name, text] : key->values) {
            if (name == valueName) {
                *value = text;
                if (valueFound)
                    *valueFound = true;
                break;
            }
        }
    }
    return true;
}

bool Registry::writeString(RegistryRoot root, const QString &keyPath, const QString &valueName,
                           const QString &value)
{
    // baseDir() locks registryMutex itself, so both paths are worked out before the lock below is
    // taken.
    const QString dir = baseDir();
    const QString fileName = filePath(root);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        return false;
    // The settings may hold the embedded catalog's initial password: the owner's only.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The mutex orders writers of this process, the lock file those of other processes, so that
    // no read-modify-write overwrites another one's value.
    QMutexLocker locker(&registryMutex());
    // Waits up to 5 seconds for another process. Giving up returns false before anything is read
    // or written.
    QLockFile lock(fileName + QLatin1String(".lock"));
    if (!lock.tryLock(5000))
        return false;

    IniDocument doc;
    // The file is reloaded under both locks, so values another writer stored since this process
    // last read it are kept.
    if (!load(fileName, &doc))
        return false;
    IniKey &key = doc.findOrAdd(normalizedPath(keyPath));
    bool replaced = false;
    for (auto &entry : key.values) {
        if (entry.first == valueName) {
            entry.second = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        key.values.append({valueName, value});

    // The new file gets read and write permission for the owner only.
    return writeFileSafely(fileName, serialize(doc), nullptr, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace platform
