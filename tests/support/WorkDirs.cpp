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
        QFile::copy(file, target);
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
