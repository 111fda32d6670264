/*
 * Centres a window on its screen, and makes a window opened over a modal one that window's
 * transient child so the window manager stacks it there.
 */
#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ui {

void centreOnScreen(QWidget *window)
{
    if (!window)
        return;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    // The frame includes the title bar, and the available geometry leaves out panels, so the whole
    // frame lands in the middle of the usable area.
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void belongToOpener(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    QWidget *opener = QApplication::activeModalWidget();
    // A modal widget that is the window itself or lies inside it is no opener; the parent's
    // top-level window is used instead.
    if (!opener || opener == window || window->isAncestorOf(opener))
        opener = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    window->winId();   // the native window, to carry the owner to the window manager on show
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    QWindow *owner = opener ? opener->windowHandle() : nullptr;
    // A window cannot be its own transient parent; a null owner clears an earlier one.
    if (handle->transientParent() != owner && owner != handle)
        handle->setTransientParent(owner);
}

}  // namespace ui
