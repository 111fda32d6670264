#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// Writes `bytes` as the whole content of `fileName`: into a temporary file beside it that takes
// the file's place only once every byte is on disk. A short write (a full disk, a size limit),
// a failed flush or a failed rename leaves the old file as it was and returns false with the
// reason in `error`. `permissions`, when given, are set on the new file before anything is
// written into it (a file readable by its owner only never exists with wider rights).
bool writeFileSafely(const QString &fileName, const QByteArray &bytes, QString *error = nullptr,
                     QFileDevice::Permissions permissions = {});

// Puts the finished file `source` in the place of `target` in one step (rename(2)), replacing a
// file that is there. False, with both left as they were, when that cannot be done.
bool replaceFile(const QString &source, const QString &target, QString *error = nullptr);

}  // namespace platform
