#include <QApplication>
#include <QMainWindow>

#include "platform/AppLocale.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavo2"));
    QApplication::setApplicationName(QStringLiteral("tavo2"));
    platform::applyUkrainianLocale();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("tavo2"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
