#pragma once

#include <QString>

namespace ui {

// Whether the desktop may be handed the file `path` to open: an existing regular file (a link
// counts by the file it leads to) that no one may execute, with no "#!" line at its start, whose
// name and the name of the file it leads to are both of a known document type (PDF, images, plain
// text, office documents without macros and the like), and whose content is no program. Anything
// else may be run by whatever the desktop hands it to, so it is not opened.
bool opensAsDocument(const QString &path);

}  // namespace ui
