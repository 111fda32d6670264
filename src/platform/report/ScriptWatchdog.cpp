/*
 * Runs a thread of its own that wakes every 50 ms while a report is prepared and interrupts the
 * script engine when one call into the script runs past the time limit or the process's resident
 * size has grown past the memory limit since construction. The preparing thread brackets each call
 * with enter() and leave(), which publish the outermost call's start time through an atomic that
 * the polling thread reads. fire() keeps only the first reason, so stopMessage() names whichever
 * stop came first. The destructor ends and joins the thread, then lifts the interrupt so the
 * engine can be used again.
 */
#include "ScriptWatchdog.h"

#include <QFile>
#include <QJSEngine>

#include <unistd.h>

#include "registry/Registry.h"

namespace report {

namespace {

// The limits are checked at this pace, so an overrun is noticed up to about 50 ms late.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

std::chrono::steady_clock::rep now()
{
    // Never 0, which stands for "no call running".
    return std::max<std::chrono::steady_clock::rep>(1, std::chrono::steady_clock::now().time_since_epoch().count());
}

// Falls back when the value is missing, is not a number, or is zero or negative: " 7 " gives 7,
// while "abc" or "-3" gives `fallback`.
qint64 positiveSetting(const char *name, qint64 fallback)
{
    QString text;
    if (!platform::Registry::readString(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"),
                                        QString::fromLatin1(name), &text))
        return fallback;
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok && v > 0 ? v : fallback;
}

}  // namespace

ScriptWatchdog::Limits ScriptWatchdog::limitsFromSettings()
{
    Limits limits;
    // Seconds are capped at one day so that the milliseconds fit an int: 86400 * 1000 =
    // 86,400,000.
    limits.scriptMilliseconds = int(std::min<qint64>(positiveSetting("ReportScriptSeconds", 5), 24 * 3600) * 1000);
    // Megabytes are capped at 2^30, so the byte count is at most 2^50 and cannot overflow qint64.
    limits.memoryBytes = std::min<qint64>(positiveSetting("ReportMemoryMB", 1024), qint64(1) << 30) * 1024 * 1024;
    return limits;
}

qint64 ScriptWatchdog::residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    // The second field counts resident pages: "5000 1200 …" with 4096-byte pages gives 1200 * 4096
    // = 4,915,200 bytes.
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

ScriptWatchdog::ScriptWatchdog(QJSEngine &engine, const Limits &limits)
    : m_engine(engine), m_limits(limits), m_startBytes(residentBytes())
{
    // Started in the body, after every member is initialized, so run() never reads an unset
    // member.
    m_thread = std::thread([this] { run(); });
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    // Wakes run() at once rather than after the poll interval; join() then waits for it to finish.
    m_wake.notify_all();
    m_thread.join();
    // The engine may outlive this preparation (a report evaluates texts afterwards).
    m_engine.setInterrupted(false);
}

void ScriptWatchdog::enter()
{
    // Only the outermost call records a start, so the time limit covers the whole outer call,
    // nested ones included.
    if (m_depth++ == 0)
        m_callStarted.store(now());
}

void ScriptWatchdog::leave()
{
    if (--m_depth == 0)
        m_callStarted.store(0);
}

void ScriptWatchdog::requestStop()
{
    fire(Reason::User);
}

void ScriptWatchdog::fire(Reason reason)
{
    Reason none = Reason::None;
    // Only the first reason is kept; a later stop neither replaces it nor interrupts the engine
    // again.
    if (m_reason.compare_exchange_strong(none, reason))
        m_engine.setInterrupted(true);   // safe from any thread
}

QString ScriptWatchdog::stopMessage() const
{
    switch (reason()) {
    case Reason::None:
        return {};
    case Reason::Time:
        return QStringLiteral("сценарій звіту виконувався довше за %1 с без перерви (можливо, нескінченний цикл)")
            .arg(m_limits.scriptMilliseconds / 1000.0);
    case Reason::Memory:
        return QStringLiteral("під час підготовки звіту програма зайняла понад %1 МБ додаткової пам'яті")
            .arg(m_limits.memoryBytes / (1024 * 1024));
    case Reason::User:
        return QStringLiteral("підготовку зупинив користувач");
    }
    return {};
}

void ScriptWatchdog::run()
{
    // Converted to clock ticks so it can be compared directly with differences of now().
    const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::milliseconds(m_limits.scriptMilliseconds))
                           .count();
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        m_wake.wait_for(lock, kPollInterval);
        // After a stop there is nothing more to check, but the loop keeps running until m_quit is
        // set.
        if (m_quit || stopped())
            continue;
        const auto started = m_callStarted.load();
        // Time is checked before memory, so when both are over in one pass the reason is Time. The
        // memory check is skipped when the starting size could not be read.
        if (started != 0 && now() - started > limit)
            fire(Reason::Time);
        else if (m_startBytes > 0 && residentBytes() - m_startBytes > m_limits.memoryBytes)
            fire(Reason::Memory);
    }
}

}  // namespace report
