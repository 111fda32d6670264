#include "ui/DocumentTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace ui {

namespace {

// The types a name may have. A list of what may open, not of what may not: the desktop has a
// handler for many more types (installers, launchers, scripts, packages, macro documents) and
// gains new ones with every program installed.
bool isDocumentType(const QMimeType &type)
{
    static const char *const documents[] = {
        "application/pdf",
        "image/png", "image/jpeg", "image/gif", "image/bmp", "image/tiff", "image/webp", "image/vnd.djvu",
        "text/plain", "text/csv", "application/rtf", "text/rtf",
        "application/msword", "application/vnd.ms-excel", "application/vnd.ms-powerpoint",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
        "application/vnd.openxmlformats-officedocument.presentationml.presentation",
        "application/vnd.oasis.opendocument.text", "application/vnd.oasis.opendocument.spreadsheet",
        "application/vnd.oasis.opendocument.presentation", "application/vnd.oasis.opendocument.graphics"};
    // The exact type (its aliases included), not what it inherits from: every script is also
    // plain text.
    for (const char *document : documents)
        if (type.name() == QLatin1String(document) || type.aliases().contains(QLatin1String(document)))
            return true;
    return false;
}

// Content the desktop runs whatever the file is called.
bool isProgramType(const QMimeType &type)
{
    static const char *const programs[] = {"application/x-executable", "application/x-sharedlib",
                                           "application/x-desktop", "application/x-ms-dos-executable",
                                           "application/x-msdownload", "application/x-java-archive"};
    for (const char *program : programs)
        if (type.inherits(QLatin1String(program)))
            return true;
    return false;
}

}  // namespace

bool opensAsDocument(const QString &path)
{
    const QFileInfo given(path);
    const QString target = given.canonicalFilePath();   // empty for a missing file or a broken link
    if (target.isEmpty())
        return false;
    const QFileInfo file(target);
    if (!file.isFile() || (file.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)))
        return false;
    QFile content(target);
    if (!content.open(QIODevice::ReadOnly) || content.peek(2) == "#!")
        return false;
    const QMimeDatabase types;
    return isDocumentType(types.mimeTypeForFile(given.fileName(), QMimeDatabase::MatchExtension))
        && isDocumentType(types.mimeTypeForFile(file.fileName(), QMimeDatabase::MatchExtension))
        && !isProgramType(types.mimeTypeForFile(file, QMimeDatabase::MatchContent));
}

}  // namespace ui
