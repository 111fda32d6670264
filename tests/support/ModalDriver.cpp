/*
 * Drives modal windows in tests. A ModalDriver polls every 5 ms for the window taking input, and
 * when its decide function returns an act for that window, runs the act from a zero-delay timer.
 * One shared ModalWatchdog polls every 50 ms; when the same input window stays up with nothing
 * acting for kModalIdleMs, it fails the running test and closes that window. Windows whose act is
 * running are marked in g_busy, which both pollers skip, and g_closed counts the watchdog's closes
 * so a driver can tell it timed out. Drivers stop once the current test case changes, and
 * once-drivers delete themselves after one act.
 */
#include "ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QSet>
#include <QTest>

namespace testsupport {

namespace {

// Created on the first install and shared by every driver.
ModalWatchdog *g_watchdog = nullptr;
// A count of the windows the watchdog closed. A driver compares it with the value seen at its
// construction.
int g_closed = 0;
QSet<QWidget *> g_busy;

QString currentCase()
{
    const char *function = QTest::currentTestFunction();
    const char *tag = QTest::currentDataTag();
    // Builds a key like "navigationMovesPages/next", taking a null function or tag as empty. A
    // driver acts only while this key is unchanged.
    return QString::fromLatin1(function ? function : "") + QLatin1Char('/') + QString::fromLatin1(tag ? tag : "");
}

QString describe(QWidget *w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return w->windowTitle().isEmpty() ? name : name + QStringLiteral(" \"") + w->windowTitle() + QLatin1Char('"');
}

// The window that takes the input now: the modal one on top, or a dialog shown as a pop-up, which
// takes every key and click while it is up as a modal window does.
QWidget *inputWindow()
{
    if (auto *popup = qobject_cast<QDialog *>(QApplication::activePopupWidget()))
        return popup;
    return QApplication::activeModalWidget();
}

}  // namespace

ModalWatchdog::ModalWatchdog()
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &ModalWatchdog::tick);
    m_timer.start();
    m_since.start();
}

void ModalWatchdog::install()
{
    if (!g_watchdog)
        g_watchdog = new ModalWatchdog;
}

void ModalWatchdog::touch()
{
    if (g_watchdog)
        g_watchdog->m_since.restart();
}

void ModalWatchdog::setBusy(QWidget *window, bool busy)
{
    if (busy)
        g_busy.insert(window);
    else
        g_busy.remove(window);
    touch();
}

void ModalWatchdog::tick()
{
    QWidget *top = inputWindow();
    // A change of top window, having no window, or a busy one restarts the idle clock, so only an
    // unchanged window with nothing acting on it is timed.
    if (top != m_top || !top || g_busy.contains(top)) {
        m_top = top;
        m_since.restart();
        return;
    }
    if (m_since.elapsed() < kModalIdleMs)
        return;
    ++g_closed;
    const QString message = QStringLiteral("modal window %1 stayed on top %2 s with nothing acting on it (a key or "
                                           "click that did not act?): closed it")
                                .arg(describe(top))
                                .arg(kModalIdleMs / 1000);
    m_since.restart();
    // Outside a test function there is nothing to fail, so the message is only logged.
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    else
        qCritical("%s", qPrintable(message));
    // A dialog is rejected; any other window is closed.
    if (auto *dialog = qobject_cast<QDialog *>(top))
        dialog->reject();
    else
        top->close();
}

ModalDriver::ModalDriver(Decide decide, QObject *parent)
    : QObject(parent), m_decide(std::move(decide)), m_testCase(currentCase()), m_closedAtStart(g_closed)
{
    ModalWatchdog::install();
    m_poll.setInterval(5);
    connect(&m_poll, &QTimer::timeout, this, &ModalDriver::tick);
    m_poll.start();
}

ModalDriver::~ModalDriver()
{
    if (m_running)
        g_busy.remove(m_running);
}

void ModalDriver::once(Decide decide)
{
    // The caller keeps no pointer. The driver has no parent, and tick() deletes it after its act
    // or once the test case changes.
    auto *driver = new ModalDriver(std::move(decide));
    driver->m_once = true;
}

void ModalDriver::stop() { m_poll.stop(); }

bool ModalDriver::timedOut() const { return g_closed != m_closedAtStart; }

bool ModalDriver::sameTestCase() const { return currentCase() == m_testCase; }

void ModalDriver::tick()
{
    // Once the test moves on, the driver stops polling. Only once-drivers delete themselves;
    // others just stop.
    if (!sameTestCase()) {
        stop();
        if (m_once)
            deleteLater();
        return;
    }
    // Skips ticks between scheduling an act and its timer firing, so one window gets one act.
    if (m_pending)
        return;
    QWidget *top = inputWindow();
    // A window whose act still runs is waiting for the window that act opened.
    if (!top || !top->isVisible() || top == m_running || g_busy.contains(top))
        return;
    Act act = m_decide(top);
    if (!act)
        return;
    m_pending = true;
    ModalWatchdog::touch();
    // A timer does not fire again while its handler runs, and an act may wait in a window it
    // opens: it runs from a timer of its own.
    QTimer::singleShot(0, this, [this, act, window = QPointer<QWidget>(top)] {
        m_pending = false;
        if (!window || !window->isVisible())
            return;
        QWidget *const raw = window.data();
        ModalWatchdog::setBusy(raw, true);
        // Saved and restored because an act may open another modal window that this driver then
        // handles. When the inner act ends, the outer window is running again.
        QPointer<QWidget> outer = m_running;
        m_running = window;
        if (!QTest::qWaitForWindowActive(window))
            qWarning("modal window %s did not become active; acting anyway", qPrintable(describe(window)));
        if (window)
            act(window);
        ModalWatchdog::setBusy(raw, false);
        m_running = outer;
        if (m_once) {
            stop();
            deleteLater();
        }
    });
}

void whenModalWhere(std::function<bool(QWidget *)> accepts, std::function<void(QWidget *)> act)
{
    // Shared by every copy of the decide lambda, and set on the first accepted window, so the act
    // runs at most once.
    auto taken = std::make_shared<bool>(false);
    ModalDriver::once([taken, accepts = std::move(accepts), act = std::move(act)](QWidget *top) -> ModalDriver::Act {
        if (*taken || !accepts(top))
            return {};
        *taken = true;
        return act;
    });
}

void whenModal(std::function<void(QWidget *)> act)
{
    // The window on top when this is called is excluded, so the act runs only for a window that
    // appears later.
    QPointer<QWidget> before = inputWindow();
    whenModalWhere([before](QWidget *top) { return top != before.data(); }, std::move(act));
}

}  // namespace testsupport
