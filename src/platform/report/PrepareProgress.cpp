/*
 * Throttles a progress window for report preparation: step() does nothing in the first second and
 * at most once per 100 ms after that, then updates the page count and processes events so a stop
 * click reaches the watchdog.
 */
#include "PrepareProgress.h"

#include <QApplication>
#include <QProgressDialog>

#include "report/ScriptWatchdog.h"

namespace report {

namespace {
constexpr qint64 kShowAfterMs = 1000;
constexpr qint64 kEventsEveryMs = 100;
}  // namespace

PrepareProgress::PrepareProgress(ScriptWatchdog &watchdog) : m_watchdog(watchdog)
{
    m_started.start();
}

PrepareProgress::~PrepareProgress()
{
    // The QPointer is null if the window was already destroyed with its parent, and deleting null
    // does nothing.
    delete m_dialog.data();
}

void PrepareProgress::step(int pages)
{
    const qint64 elapsed = m_started.elapsed();
    if (elapsed < kShowAfterMs || elapsed - m_lastEvents < kEventsEveryMs)
        return;
    m_lastEvents = elapsed;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;   // no windows in this process
    if (!m_dialog) {
        // A range of 0 to 0 makes a busy bar; with auto close and reset off, the window stays
        // until this object deletes it.
        m_dialog = new QProgressDialog(QStringLiteral("Підготовка звіту..."), QStringLiteral("Зупинити"), 0, 0,
                                       QApplication::activeWindow());
        m_dialog->setWindowTitle(QStringLiteral("Звіт"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, [this] { m_watchdog.requestStop(); });
        m_dialog->show();
    }
    m_dialog->setLabelText(QStringLiteral("Підготовка звіту... Сторінок: %1").arg(pages));
    QCoreApplication::processEvents();
}

}  // namespace report
