#include "WorkDirs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>

namespace testsupport {

QString sourceDir()
{
    return QStringLiteral(TAVO_SOURCE_DIR);
}

namespace {

struct FileCopy {
    QString relativePath;
    QByteArray bytes;
};

// The files of a folder of the source tree, read once per test process: every test's working
// folder writes them out again, and reading the tree for each one cost more than the test.
const QList<FileCopy> &treeFiles(const QString &from)
{
    static QHash<QString, QList<FileCopy>> cache;
    auto it = cache.find(from);
    if (it != cache.end())
        return *it;
    QList<FileCopy> files;
    QDirIterator dirs(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext()) {
        const QString file = dirs.next();
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            files.append({QDir(from).relativeFilePath(file), in.readAll()});
    }
    return *cache.insert(from, files);
}

// Plain writes: QFile::copy syncs every file to disk, which made each test's working folder
// cost a couple of hundred disk flushes.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const FileCopy &file : treeFiles(from)) {
        const QString target = to + QLatin1Char('/') + file.relativePath;
        QDir().mkpath(QFileInfo(target).path());
        QFile out(target);
        if (out.open(QIODevice::WriteOnly))
            out.write(file.bytes);
    }
}
}  // namespace

WorkDir::WorkDir()
{
    copyTree(sourceDir() + QStringLiteral("/sql"), m_dir.filePath(QStringLiteral("Sql")));
    copyTree(sourceDir() + QStringLiteral("/help"), m_dir.filePath(QStringLiteral("help")));
    QDir().mkpath(m_dir.filePath(QStringLiteral("Reports")));
}

}  // namespace testsupport
