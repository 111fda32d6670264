#include "core/StoredPassword.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/io/SavedFile.h"
#include "platform/registry/Registry.h"

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

QString StoredPasswordFile()
{
    return platform::Registry::baseDir() + QStringLiteral("/password");
}

bool ReadStoredPassword(QString *password)
{
    QFile file(StoredPasswordFile());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        return false;
    if (password)
        *password = text;
    return true;
}

bool WriteStoredPassword(const QString &password)
{
    const QString path = StoredPasswordFile();
    if (password.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);

    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // The new file is for its owner only; an older file's wider rights are not carried over.
    return platform::writeFileSafely(path, password.toUtf8(), nullptr, kOwnerOnly);
}
