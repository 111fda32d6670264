/*
 * Starts the attach tool: names the application, applies the locale and Qt translations, and runs
 * its one window's event loop.
 */
#include <QApplication>

#include "attach/TAttachMain.h"
#include "platform/AppLocale.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Attach"));
    platform::applyUkrainianLocale();
    platform::installQtTranslations();
    TAttachMain window;
    window.show();
    return app.exec();
}
