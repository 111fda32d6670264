#pragma once

#include <QString>

namespace platform {

// Unpacks a ZIP archive into destDir (which must exist), keeping the archive's folders.
// - A file that already exists is never replaced or touched.
// - An entry whose name would land outside destDir (an absolute name, a drive letter, a ".."
//   step, or a path through a link that leads out of destDir) is skipped.
// - A file that cannot be written whole (damaged entry, full disk) is removed again, so that a
//   later unpack, which skips existing files, can still complete it.
// Returns the number of files written, or -1 when the archive cannot be opened. Never throws.
int extractZip(const QString &zipPath, const QString &destDir);

}  // namespace platform
