#pragma once

#include <QPointer>

#include <utility>

namespace ui {

// The one window of its kind in the program: made on first use, the same one handed out after
// that, freed on request before what it shows goes away. A window deleted elsewhere (with its
// parent) is noticed, and the next use makes a new one.
template <class Window>
class SingleWindow {
public:
    template <class... Args>
    Window *get(Args &&...args)
    {
        if (!m_window)
            m_window = new Window(std::forward<Args>(args)...);
        return m_window.data();
    }

    // The same for a window that a function of the caller makes and sets up.
    template <class Make>
    Window *getMade(Make &&make)
    {
        if (!m_window)
            m_window = make();
        return m_window.data();
    }

    // The window if it has been made and still exists, else null; never makes one.
    Window *existing() const { return m_window.data(); }

    void destroy()
    {
        delete m_window.data();
        m_window = nullptr;
    }

private:
    QPointer<Window> m_window;
};

}  // namespace ui
