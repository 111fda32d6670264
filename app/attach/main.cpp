#include <QApplication>

#include "attach/TAttachMain.h"
#include "platform/AppLocale.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The tool works on the register's own catalog and settings, which live under the
    // register's name; the user sees the tool's own title.
    QApplication::setOrganizationName(QStringLiteral("Tavo2"));
    QApplication::setApplicationName(QStringLiteral("tavo2"));
    QApplication::setApplicationDisplayName(QStringLiteral("Attach"));
    platform::applyUkrainianLocale();
    TAttachMain window;
    window.show();
    return app.exec();
}
