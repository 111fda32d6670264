#pragma once

class QWidget;

namespace ui {

// Puts the window in the middle of the screen it is on (the primary screen when it has none yet),
// whether or not its parent is showing.
void centreOnScreen(QWidget *window);

// A window opened from a modal one (a pick list from an editor) belongs to it while it shows: the
// window manager keeps it above that window rather than above its own parent, which would come
// forward over the editor. Opened from no modal window, it belongs to its parent again.
void belongToOpener(QWidget *window);

}  // namespace ui
