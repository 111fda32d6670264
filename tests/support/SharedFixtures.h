#pragma once

#include <QString>

namespace testsupport {

// A file of the shared fixtures of foreign files (../shared/fixtures beside the checkout); an
// empty text when it is not there (the caller skips visibly).
QString sharedFixture(const QString &relativePath);

}  // namespace testsupport
