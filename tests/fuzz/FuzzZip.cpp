// Report archives: unpacked into a fresh folder; nothing may land outside it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "FuzzInput.h"
#include "ui/ZipExtract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("Reports.zip"));
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QDir(work.filePath(QStringLiteral("out"))).removeRecursively();
    QDir().mkpath(work.filePath(QStringLiteral("out")));
    platform::extractZip(archive, work.filePath(QStringLiteral("out")));
    // Only the archive and the folder it was unpacked into.
    if (QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 2)
        std::abort();
    return 0;
}
