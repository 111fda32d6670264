#pragma once

class QLineEdit;

namespace ui {

// A password box that shows "*" for each character typed, whatever the desktop style's own
// mask character is.
void showStarsFor(QLineEdit *edit);

}  // namespace ui
