/*
 * Reads the workstation's operating system, primary screen size and host name from Qt, for the
 * start log and the log-in record.
 */
#include "SystemInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>
#include <QtMath>

namespace platform {

QString systemLine()
{
    return QStringLiteral("%1 (%2 %3)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(),
                                            QSysInfo::kernelVersion());
}

QString screenText()
{
    int width = 0;
    int height = 0;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Geometry is in device-independent units; scaling by the ratio gives device pixels, so
        // 1280 by 720 at ratio 1.5 reads as 1920 by 1080.
        const qreal ratio = screen->devicePixelRatio();
        width = qRound(screen->geometry().width() * ratio);
        height = qRound(screen->geometry().height() * ratio);
    }
    return QString::number(width) + QChar(0x0445) + QString::number(height);
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

}  // namespace platform
