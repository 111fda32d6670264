#pragma once

class QWidget;

namespace ui {

// Puts the window in the middle of the screen it is on (the primary screen when it has none yet),
// whether or not its parent is showing.
void centreOnScreen(QWidget *window);

}  // namespace ui
