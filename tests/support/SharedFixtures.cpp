#include "SharedFixtures.h"

#include <QDir>
#include <QFileInfo>

namespace testsupport {

QString sharedFixture(const QString &relativePath)
{
    const QString path =
        QDir::cleanPath(QStringLiteral(TAVO_SOURCE_DIR) + QStringLiteral("/../shared/fixtures/") + relativePath);
    return QFileInfo(path).isFile() ? path : QString();
}

}  // namespace testsupport
