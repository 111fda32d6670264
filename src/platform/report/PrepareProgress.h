#pragma once

#include <QElapsedTimer>
#include <QPointer>

class QProgressDialog;

namespace report {

class ScriptWatchdog;

// The window of a long preparation: shown once preparing has taken a second, with the pages
// done so far and "Зупинити", which stops the preparation through the watchdog. Preparing runs
// on the GUI thread, so the window lives only while step() lets events through.
class PrepareProgress {
public:
    explicit PrepareProgress(ScriptWatchdog &watchdog);
    ~PrepareProgress();
    PrepareProgress(const PrepareProgress &) = delete;
    PrepareProgress &operator=(const PrepareProgress &) = delete;

    // Called between bands.
    void step(int pages);

private:
    ScriptWatchdog &m_watchdog;
    QElapsedTimer m_started;
    qint64 m_lastEvents = 0;
    QPointer<QProgressDialog> m_dialog;
};

}  // namespace report
