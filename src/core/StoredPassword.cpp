#include "core/StoredPassword.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/io/SavedFile.h"
#include "platform/registry/Registry.h"

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Opens the line that names the login the password belongs to; the password follows that line
// as it was typed. A file without it holds the password alone (as files were kept before).
constexpr char16_t kLoginMark = u'\x1e';
}

QString StoredPasswordFile()
{
    return platform::Registry::baseDir() + QStringLiteral("/password");
}

bool ReadStoredPassword(QString *password, QString *login)
{
    QFile file(StoredPasswordFile());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    QString owner;
    if (text.startsWith(QChar(kLoginMark))) {
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        if (end < 0)
            return false;
        owner = text.mid(1, end - 1);
        text = text.mid(end + 1);
    }
    if (text.isEmpty())
        return false;
    if (password)
        *password = text;
    if (login)
        *login = owner;
    return true;
}

bool WriteStoredPassword(const QString &password, const QString &login)
{
    const QString path = StoredPasswordFile();
    if (password.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);

    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // The new file is for its owner only; an older file's wider rights are not carried over.
    const QString text = login.isEmpty() ? password : QChar(kLoginMark) + login + QLatin1Char('\n') + password;
    return platform::writeFileSafely(path, text.toUtf8(), nullptr, kOwnerOnly);
}
