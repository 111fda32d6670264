#pragma once

#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace fuzz {

// The input written to a file of the given name in a folder of the run's own, for the readers
// that take a path; returns the path.
inline QString file(const uint8_t *data, size_t size, const QString &name)
{
    static QTemporaryDir work;
    const QString path = work.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

// Fonts and pictures need the GUI application (the replay makes one; libFuzzer's runner does not).
inline void guiApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

}  // namespace fuzz
