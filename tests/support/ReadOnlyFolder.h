#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// While it lives, this process cannot write into `folder`, as on a CD or a read-only share.
// Permissions stop an ordinary user but not root; for root the folder is mounted over itself
// read-only, in a mount namespace of the calling thread's own, so that nothing outside the test
// sees the mount and it goes with the process. ready() is false when neither can be done.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : m_folder(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            const QDir dir(folder);
            for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
                m_files << info.filePath();
                ::chmod(QFile::encodeName(info.filePath()).constData(), 0444);
            }
            m_ready = ::chmod(m_folder.constData(), 0555) == 0;
            m_permissions = true;
            return;
        }
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return;
        if (::mount(m_folder.constData(), m_folder.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_mounted = true;
        m_ready = ::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
        if (m_permissions) {
            ::chmod(m_folder.constData(), 0755);
            for (const QString &file : m_files)
                ::chmod(QFile::encodeName(file).constData(), 0644);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool ready() const { return m_ready; }

private:
    QByteArray m_folder;
    QStringList m_files;
    bool m_ready = false;
    bool m_mounted = false;
    bool m_permissions = false;
};

}  // namespace testsupport
