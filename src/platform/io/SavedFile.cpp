/*
 * Writes a file through QSaveFile so that the old content is replaced only by a complete new one,
 * and moves finished files into place with rename.
 */
#include "SavedFile.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

bool writeFileSafely(const QString &fileName, const QByteArray &bytes, QString *error,
                     QFileDevice::Permissions permissions)
{
    QSaveFile file(fileName);
    // Discarding the temporary file means the target is never touched. The lambda returns false so
    // each check can end with return failed(...).
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = reason;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    if (permissions && !file.setPermissions(permissions))
        return failed(file.errorString());
    // QSaveFile takes a partial write, and a failed flush of its buffer, for success: compare
    // what reached the file with what was meant to.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError
        || file.size() != bytes.size())
        return failed(file.error() != QFileDevice::NoError ? file.errorString()
                                                           : QStringLiteral("записано не всі дані"));
    // A failed commit has already dropped the temporary file, so there is nothing to cancel.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool replaceFile(const QString &source, const QString &target, QString *error)
{
    // On POSIX systems rename replaces an existing target in one step; the errno text is taken
    // before anything else can change it.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

}  // namespace platform
