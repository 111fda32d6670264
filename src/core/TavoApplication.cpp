/*
 * Catches any exception escaping event dispatch, shows it in an error box and reports the event
 * unhandled.
 */
#include "TavoApplication.h"

#include "platform/ui/MessageBoxes.h"

TavoApplication::TavoApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TavoApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ui::showCurrentException();
        return false;
    }
}
