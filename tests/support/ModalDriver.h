#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testsupport {

// How long a modal window may stay on top with nothing acting on it before the test gives up on
// it. A step acts within milliseconds; the bound only has to outlast a busy machine, and stays far
// below CTest's limit so that a lost key costs seconds, not the run.
constexpr int kModalIdleMs = 10000;

// Guards every test process (installed by the test main): a modal window that stays on top
// kModalIdleMs while no step of a ModalDriver is working in it is closed (rejected), and the case
// that was running fails naming the window. Without it, a key that did not reach its shortcut
// leaves exec() waiting until QtTest's watchdog aborts the whole class.
class ModalWatchdog : public QObject {
public:
    static void install();
    // A step started or ended: the window on top is being worked on.
    static void touch();
    static void setBusy(QWidget *window, bool busy);

private:
    ModalWatchdog();
    void tick();

    QTimer m_timer;
    QElapsedTimer m_since;
    QPointer<QWidget> m_top;
};

// The one way tests answer modal windows. It polls the top modal window and asks `decide` what to
// do in it; the act then runs outside the timer's handler (an act may open another window
// modally, whose acts run in that window's own loop).
//
// Before an act runs, the driver waits until its window is the active window
// (QTest::qWaitForWindowActive): shortcuts ("Обрати" on Enter) and default buttons only take keys
// sent to the active window, and a window just shown becomes active a moment later, later still
// on a busy machine. Acts may therefore send keys as a user would. Should the window not become
// active, the act runs anyway; a key it sends that does not act leaves the window on top, and the
// watchdog fails the case.
//
// A driver belongs to the test function (and data row) that made it: once that one has ended it
// no longer acts, so a window that never came cannot be answered by a later case.
class ModalDriver : public QObject {
public:
    using Act = std::function<void(QWidget *)>;
    // Called with the top modal window whenever it is not being worked on; returns what to do in
    // it now, or an empty act to leave it waiting.
    using Decide = std::function<Act(QWidget *top)>;

    explicit ModalDriver(Decide decide, QObject *parent = nullptr);
    // A driver that deletes itself once an act of it has returned, or once its case has ended.
    static void once(Decide decide);
    ~ModalDriver() override;

    void stop();
    // The watchdog closed a window while this driver was alive.
    bool timedOut() const;

private:
    void tick();
    bool sameTestCase() const;

    Decide m_decide;
    QTimer m_poll;
    bool m_pending = false;
    QPointer<QWidget> m_running;
    QString m_testCase;
    bool m_once = false;
    int m_closedAtStart = 0;
};

// Runs `act` once in the next modal window that comes up other than the one on top now (shown by
// whatever the caller does next), as soon as it is active. The driver goes once its act returned
// or its test case ended.
void whenModal(std::function<void(QWidget *)> act);

// The same for the next modal window of class T (whichever window is on top now).
void whenModalWhere(std::function<bool(QWidget *)> accepts, std::function<void(QWidget *)> act);
template <class T>
void whenModalOf(std::function<void(T *)> act)
{
    whenModalWhere([](QWidget *w) { return qobject_cast<T *>(w) != nullptr; },
                   [act](QWidget *w) { act(static_cast<T *>(w)); });
}

// Answers the first modal window of class T that shows while it lives.
template <class T>
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(T *)> answer)
        : m_driver([this, answer = std::move(answer)](QWidget *top) -> ModalDriver::Act {
              if (m_answered || !qobject_cast<T *>(top))
                  return {};
              m_answered = true;
              return [answer](QWidget *w) { answer(static_cast<T *>(w)); };
          })
    {
    }

private:
    bool m_answered = false;
    ModalDriver m_driver;
};

}  // namespace testsupport
