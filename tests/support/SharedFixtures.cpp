/*
 * Finds shared fixture files relative to the source directory and reads the switch that turns a
 * missing fixture into a failure.
 */
#include "SharedFixtures.h"

#include <QDir>
#include <QFileInfo>

namespace testsupport {

QString sharedFixture(const QString &relativePath)
{
    const QString path =
        QDir::cleanPath(QStringLiteral(TAVO_SOURCE_DIR) + QStringLiteral("/../shared/fixtures/") + relativePath);
    return QFileInfo::exists(path) ? path : QString();
}

// Any non-empty value counts, "0" included.
bool sharedFixturesRequired() { return !qEnvironmentVariableIsEmpty("TAVO_REQUIRE_SHARED_FIXTURES"); }

}  // namespace testsupport
