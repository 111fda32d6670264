#include "WorkDirs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QString sourceDir()
{
    return QStringLiteral(TAVO_SOURCE_DIR);
}

namespace {
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        // Plain read and write: QFile::copy syncs every file to disk, which made each test's
        // working folder cost a couple of hundred disk flushes.
        QFile in(file);
        QFile out(target);
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
            out.write(in.readAll());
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
