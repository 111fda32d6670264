/*
 * Unpacks a ZIP archive with libzip into an existing folder. The archive is opened read-only, and
 * its entry count and declared sizes are checked against the limits before anything is written.
 * Then each entry's name goes through safeRelativePath, its folders are checked against the
 * canonical destination with isInside before and after creation, and its bytes are copied by
 * copyEntry against one byte budget shared by all entries. Only the first problem met is kept in
 * the error text.
 */
#include "ZipExtract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <zip.h>

#include <algorithm>

namespace platform {

namespace {

// The entry's path below the destination, or an empty text when it must not be unpacked.
QString safeRelativePath(QString name, bool *isFolder)
{
    // Backslashes become slashes first, so a Windows-style name meets the same checks: "a\..\b" is
    // refused like "a/../b".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    *isFolder = name.endsWith(QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return {};
    // A ':' as second character marks a drive name such as "C:x".
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return {};
    QStringList parts;
    // Empty parts are dropped, so "a//b/" gives "a/b"; a single ".." anywhere refuses the whole
    // entry, and a name made only of "." parts yields an empty text and is skipped.
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return {};
        parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

bool isInside(const QString &canonicalRoot, const QString &folder)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist, which counts
    // as outside.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return !canonical.isEmpty()
           && (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/')));
}

bool copyEntry(zip_t *archive, zip_uint64_t index, QFile &out, long long &budget)
{
    zip_file_t *entry = zip_fopen_index(archive, index, 0);
    if (!entry)
        return false;
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(entry, buffer, sizeof buffer);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // The budget is charged before writing, so the chunk that passes the limit is never
        // written.
        budget -= got;
        if (budget < 0 || out.write(buffer, got) != got) {
            ok = false;
            break;
        }
    }
    if (zip_fclose(entry) != 0)
        ok = false;
    return ok && out.flush();
}

}  // namespace

int extractZip(const QString &zipPath, const QString &destDir, QString *error)
{
    const auto report = [error](const QString &why) {
        if (error && error->isEmpty())
            *error = why;
    };
    if (error)
        error->clear();
    const QString root = QFileInfo(destDir).canonicalFilePath();
    if (root.isEmpty()) {
        report(QStringLiteral("теки \"%1\" немає").arg(destDir));
        return -1;
    }
    int openError = 0;
    // No strict header cross-check: archives whose entries carry trailing data descriptors (what
    // most zip writers, ours included, produce) would be refused whole. Each entry's checksum is
    // still verified as it is read, so a damaged file is told all the same.
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &openError);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, openError);
        report(QStringLiteral("архів пошкоджено або це не ZIP-архів (%1)").arg(QString::fromLocal8Bit(zip_error_strerror(&e))));
        zip_error_fini(&e);
        return -1;
    }

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    long long declared = 0;
    // Each declared size is capped at one past the limit, so a single huge entry already pushes
    // the total over it, while the sum of at most 10001 capped sizes still fits in long long.
    for (zip_int64_t i = 0; i < count && i <= kMaxZipEntries; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            declared += static_cast<long long>(std::min<zip_uint64_t>(st.size, zip_uint64_t(kMaxZipBytes) + 1));
    }
    if (count > kMaxZipEntries || declared > kMaxZipBytes) {
        zip_discard(archive);
        report(QStringLiteral("архів завеликий (понад %1 файлів або %2 МБ)").arg(kMaxZipEntries).arg(kMaxZipBytes / (1024 * 1024)));
        return -1;
    }

    int written = 0;
    long long budget = kMaxZipBytes;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        // libzip guesses the name's encoding and hands it over as UTF-8, hence fromUtf8; an entry
        // with no name is skipped.
        const char *rawName = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
        if (!rawName)
            continue;
        bool isFolder = false;
        const QString relative = safeRelativePath(QString::fromUtf8(rawName), &isFolder);
        if (relative.isEmpty())
            continue;

        const QString target = root + QLatin1Char('/') + relative;
        const QString folder = isFolder ? target : QFileInfo(target).path();
        // Check the part that exists before creating anything, so that a link inside the
        // destination cannot make us create folders elsewhere.
        QString existing = folder;
        // Walks up to the nearest existing ancestor, stopping at the file-system root, which is
        // its own parent.
        while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path())
            existing = QFileInfo(existing).path();
        // The folder is checked again once made, so a link met on the way that leads out is still
        // caught.
        if (!isInside(root, existing) || !QDir().mkpath(folder) || !isInside(root, folder))
            continue;
        if (isFolder)
            continue;

        const QFileInfo info(target);
        // exists follows links and is false for a dangling link, so isSymLink is asked as well.
        if (info.exists() || info.isSymLink())
            continue;
        QFile out(target);
        // NewOnly: never replace a file that appeared meanwhile.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            continue;
        if (copyEntry(archive, index, out, budget)) {
            ++written;
        } else {
            // The partial file is removed; an overrun of the budget ends the whole unpack, while a
            // damaged entry only moves on to the next one.
            out.close();
            out.remove();
            report(budget < 0 ? QStringLiteral("архів розпаковується у понад %1 МБ").arg(kMaxZipBytes / (1024 * 1024))
                              : QStringLiteral("файл \"%1\" в архіві пошкоджено").arg(relative));
            if (budget < 0)
                break;
        }
    }
    zip_discard(archive);
    return written;
}

}  // namespace platform
