#pragma once

#include <QString>
#include <QTest>

namespace testsupport {

// A file (or folder) of the shared fixtures of foreign files (../shared/fixtures beside the
// checkout); an empty text when it is not there.
QString sharedFixture(const QString &relativePath);

// Set by CI: there the fixtures are always beside the checkout, so a missing one is a fault of
// the run, not a reason to skip.
bool sharedFixturesRequired();

}  // namespace testsupport

// Gives `var` the path of a shared fixture. A case that needs one skips visibly where the
// fixtures are not beside the checkout, and fails where the run requires them; cases that need
// no fixture never come here and always run.
#define TAVO_SHARED_FIXTURE(var, relativePath)                                                           \
    const QString var = testsupport::sharedFixture(relativePath);                                        \
    if (var.isEmpty()) {                                                                                 \
        const QByteArray why = "shared fixture " + QString(relativePath).toUtf8() + " not found";       \
        if (testsupport::sharedFixturesRequired())                                                       \
            QFAIL(why.constData());                                                                      \
        QSKIP(why.constData());                                                                          \
    }
