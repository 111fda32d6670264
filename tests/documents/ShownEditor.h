#pragma once

#include <QString>
#include <QTest>

// A single-instance editor on the current record, given its mode, shown and waited for until
// active. Leaving the scope closes it the way the test names (when still open) and frees it
// before the data modules it shows go.
template <class Window>
struct ShownEditor {
    using Close = void (Window::*)();
    ShownEditor(Window *window, const QString &mode, void (*destroy)(), Close close)
        : w(window), m_destroy(destroy), m_close(close)
    {
        w->setHint(mode);
        w->show();
        w->activateWindow();
        ok = QTest::qWaitForWindowActive(w);
    }
    ~ShownEditor()
    {
        if (w && w->isVisible())
            (w->*m_close)();
        m_destroy();
    }
    ShownEditor(const ShownEditor &) = delete;
    ShownEditor &operator=(const ShownEditor &) = delete;

    Window *w = nullptr;
    bool ok = false;

private:
    void (*m_destroy)();
    Close m_close;
};
