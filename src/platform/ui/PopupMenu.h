#pragma once

class QAbstractItemView;
class QMenu;

namespace ui {

// A pop-up menu that opens where the user right-clicks the view's rows; owned by the view.
QMenu *attachPopupMenu(QAbstractItemView *view);

}  // namespace ui
