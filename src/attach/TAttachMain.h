#pragma once

#include <QMainWindow>

// The attach tool's one window.
class TAttachMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TAttachMain(QWidget *parent = nullptr);
};
