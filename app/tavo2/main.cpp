#include <QApplication>
#include <QCoreApplication>

#include <memory>

#include "core/FAbout.h"
#include "core/FSetup.h"
#include "core/TavoApplication.h"
#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "journal/FMain.h"
#include "journal/frxZovLib.h"
#include "platform/AppLocale.h"
#include "platform/ui/MessageBoxes.h"

int main(int argc, char *argv[])
{
    TavoApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavo2"));
    QApplication::setApplicationName(QStringLiteral("tavo2"));
    platform::applyUkrainianLocale();
    platform::installQtTranslations();
    // Every report script from now on offers the program's functions.
    RegisterFrxZovLib();

    auto about = std::make_unique<TAbout>();
    about->show();
    // Let the window appear before the checks and the log-in take the thread.
    QCoreApplication::processEvents();
    about->repaint();
    about->FormActivate();
    if (about->StopStart)
        return 0;

    auto mainWindow = std::make_unique<TMain>(*about);
    std::unique_ptr<TDM2> dm2;
    try {
        dm2 = std::make_unique<TDM2>(about.get());
        setDM2(dm2.get());
    } catch (...) {
        ui::showCurrentException();
    }

    std::unique_ptr<TDM1> dm1;
    std::unique_ptr<TSetup> setup;
    int result = 0;
    if (dm2 && dm2->Database.Connected() && dm2->ADOConnection.Connected()) {
        // ---------------------------------------------------------------------------------
        // The business data module TDM1 and the catalog module TDM4 are created here, in
        // this order, before the settings form. A failing creation step shows its error box
        // and start-up goes on.
        // ---------------------------------------------------------------------------------
        dm1 = std::make_unique<TDM1>(*dm2, about.get());
        setDM1(dm1.get());
        setDM4(new TDM4(*dm2, dm1.get(), about.get(), dm1.get()));   // goes with TDM1, before TDM2
        setup = std::make_unique<TSetup>(mainWindow->WorkDir, mainWindow->PathReports);
        setSetup(setup.get());

        about.reset();
        mainWindow->show();
        result = app.exec();
    } else {
        about.reset();
    }

    // The windows go first; the data module then stamps this run's log-out time.
    setup.reset();
    setSetup(nullptr);
    mainWindow.reset();
    setDM1(nullptr);
    dm1.reset();
    dm2.reset();
    setDM2(nullptr);
    return result;
}
