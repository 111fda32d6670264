#pragma once

#include <QColor>
#include <QString>

// The workstation as the start log and the log-in record describe it.
namespace platform {

// The operating system: its product name with the kernel and its version,
// e.g. "Debian GNU/Linux 12 (bookworm) (linux 6.1.0-18-amd64)".
QString systemLine();

// The primary screen's size in device pixels, "<width>х<height>" with the Cyrillic "х"
// ("1920х1080"); "0х0" when there is no screen.
QString screenText();

// The host name of the computer; empty when the system does not tell it.
QString computerName();

// The classic desktop background colour of the workstation the register was laid out for (the
// platform has no such system colour): completed work is painted in it.
inline QColor desktopBackgroundColour()
{
    return QColor(58, 110, 165);
}

}  // namespace platform
