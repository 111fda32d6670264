/*
 * Gives an item view a right-click menu that the view owns and frees.
 */
#include "ui/PopupMenu.h"

#include <QAbstractItemView>
#include <QMenu>

namespace ui {

QMenu *attachPopupMenu(QAbstractItemView *view)
{
    auto *menu = new QMenu(view);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point arrives in viewport coordinates, so it is mapped to the screen from the viewport.
    QObject::connect(view, &QWidget::customContextMenuRequested, menu,
                     [menu, view](const QPoint &at) { menu->popup(view->viewport()->mapToGlobal(at)); });
    return menu;
}

}  // namespace ui
