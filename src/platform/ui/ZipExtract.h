#pragma once

#include <QString>

namespace platform {

// Unpacks a ZIP archive into destDir (which must exist), keeping the archive's folders.
// - A file that already exists is never replaced or touched.
// - An entry whose name would land outside destDir (an absolute name, a drive letter, a ".."
//   step, or a path through a link that leads out of destDir) is skipped.
// - A file that cannot be written whole (damaged entry, full disk) is removed again, so that a
//   later unpack, which skips existing files, can still complete it.
// - An archive of more than kMaxZipEntries entries, or one that would unpack to more than
//   kMaxZipBytes, is refused before anything is written; unpacking stops once the bytes really
//   written pass that size (sizes in a damaged archive may lie).
// Returns the number of files written, or -1 when the archive cannot be opened or is refused.
// `error` (when given) receives why the archive, or an entry of it, could not be unpacked, and
// stays empty when everything was. Never throws.
inline constexpr long long kMaxZipEntries = 10000;
inline constexpr long long kMaxZipBytes = 512LL * 1024 * 1024;
int extractZip(const QString &zipPath, const QString &destDir, QString *error = nullptr);

}  // namespace platform
