#include "TAttachMain.h"

TAttachMain::TAttachMain(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Attach for ZOV6 [Подключить базу данных]"));
    resize(418, 384);
}
