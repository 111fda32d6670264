#pragma once

#include <QObject>

#include <functional>

// Every test class registers itself with TAVO_TEST(Class); the area's executable runs the class
// named by its first argument (CTest registers one test per class) or all of them.
namespace testsupport {

using TestFactory = std::function<QObject *()>;

int registerTest(const char *name, TestFactory factory);
int runTests(int argc, char *argv[]);

}  // namespace testsupport

#define TAVO_TEST(Class)                                                                      \
    static const int tavoTestRegistration_##Class =                                           \
        testsupport::registerTest(#Class, [] { return static_cast<QObject *>(new Class); });
