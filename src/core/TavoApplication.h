#pragma once

#include <QApplication>

// The program's application object: an exception that escapes an event handler is shown in the
// application's default error box and the program goes on, instead of terminating.
class TavoApplication : public QApplication {
    Q_OBJECT
public:
    TavoApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
