#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The source tree (for the repository's scripts, templates and help pages).
QString sourceDir();

// A temporary working folder laid out as the program expects it: "Sql" holding the repository's
// scripts (sql/<engine>/...), "Reports" and "help" copied in as well.
class WorkDir {
public:
    WorkDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

}  // namespace testsupport
