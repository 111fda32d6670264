#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

namespace report {

// Guards one report preparation. A thread of its own interrupts the script engine when one call
// into the script (the script's body, an event, an expression) runs longer than the time limit,
// when the process has grown by more than the memory limit since the preparation began, or
// when the user asked to stop; the preparation then ends with stopMessage().
class ScriptWatchdog {
public:
    struct Limits {
        int scriptMilliseconds = 5000;
        qint64 memoryBytes = qint64(1024) * 1024 * 1024;
    };
    // HKEY_LOCAL_MACHINE "\SOFTWARE\Tavo2": "ReportScriptSeconds" (5 when missing or not a
    // positive number) and "ReportMemoryMB" (1024 likewise).
    static Limits limitsFromSettings();
    // Resident size of this process in bytes (0 where it cannot be read).
    static qint64 residentBytes();

    ScriptWatchdog(QJSEngine &engine, const Limits &limits);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

    // Around every call into the script; nested calls count as the outermost one.
    void enter();
    void leave();
    // The user's "stop".
    void requestStop();

    enum class Reason { None, Time, Memory, User };
    Reason reason() const { return m_reason.load(); }
    bool stopped() const { return reason() != Reason::None; }
    // Why the preparation stopped, in the user's words; empty while it runs.
    QString stopMessage() const;

private:
    void run();
    void fire(Reason reason);

    QJSEngine &m_engine;
    const Limits m_limits;
    const qint64 m_startBytes;
    int m_depth = 0;   // the preparing thread's own
    std::atomic<std::chrono::steady_clock::rep> m_callStarted{0};   // 0: no call running
    std::atomic<Reason> m_reason{Reason::None};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread;
};

// Enters the watchdog for a scope (no-op without one).
class ScriptCallGuard {
public:
    explicit ScriptCallGuard(ScriptWatchdog *watchdog) : m_watchdog(watchdog)
    {
        if (m_watchdog)
            m_watchdog->enter();
    }
    ~ScriptCallGuard()
    {
        if (m_watchdog)
            m_watchdog->leave();
    }
    ScriptCallGuard(const ScriptCallGuard &) = delete;
    ScriptCallGuard &operator=(const ScriptCallGuard &) = delete;

private:
    ScriptWatchdog *m_watchdog;
};

}  // namespace report
