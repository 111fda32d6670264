/*
 * Runs the test classes registered with TAVO_TEST, either one named on the command line or all of
 * them. Registration fills a map held as a function-local static, so it is ready whatever order
 * the static initializers of the test files run in. The map is keyed by name, so the classes run
 * in name order.
 */
#include "TestRegistry.h"

#include "ModalDriver.h"
#include "ModuleFixture.h"

#include <QApplication>
#include <QTest>

#include <map>
#include <memory>
#include <string>

#include "platform/AppLocale.h"

namespace testsupport {

namespace {
std::map<std::string, TestFactory> &registry()
{
    static std::map<std::string, TestFactory> tests;
    return tests;
}
}  // namespace

int registerTest(const char *name, TestFactory factory)
{
    // A second registration under the same name replaces the first.
    registry()[name] = std::move(factory);
    return 0;
}

int runTests(int argc, char *argv[])
{
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    ModalWatchdog::install();

    // First argument: the class to run; the rest goes to QTest as usual.
    QString only;
    QStringList args;
    args << QString::fromLocal8Bit(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // Only the first argument can name a class, and only when it does not start with '-'.
        if (i == 1 && !a.startsWith(QLatin1Char('-')))
            only = a;
        else
            args << a;
    }

    int failures = 0;
    bool found = false;
    for (auto &[name, factory] : registry()) {
        if (!only.isEmpty() && only != QString::fromStdString(name))
            continue;
        found = true;
        std::unique_ptr<QObject> test(factory());
        // qExec returns that class's number of failed tests. The totals are summed across classes.
        failures += QTest::qExec(test.get(), args);
    }
    // Runs even when no class matched, before the exit code is chosen.
    releaseCatalogTemplates();
    if (!found) {
        qCritical("No test class named %s", qPrintable(only));
        return 2;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace testsupport

int main(int argc, char *argv[])
{
    return testsupport::runTests(argc, argv);
}
