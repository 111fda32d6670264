/*
 * Hangs four data-exchange commands under the main window's import and export menus and enables
 * them by the current user's rights. topMenu reuses a top-level menu whose title matches exactly,
 * or creates one just before the help menu, or at the end when there is no help menu. The actions
 * are kept in the window's members so that UpdateExchangeMenuRights can reach them; it must run
 * after AddExchangeMenuItems, since it skips any item that is still null.
 */
#include "journal/ExchangeMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "data/Data1.h"
#include "journal/FExportZOV5.h"
#include "journal/FMain.h"
#include "journal/ImportTavo1.h"
#include "journal/PriceBookExchange.h"

namespace {

// The main window's top-level menu of that title; made before the help menu when it is not
// there yet.
QMenu *topMenu(TMain &main, const QString &title)
{
    QMenuBar *bar = main.menuBar();
    for (QAction *action : bar->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    auto *menu = new QMenu(title, bar);
    bar->insertMenu(main.mHelp ? main.mHelp->menuAction() : nullptr, menu);
    return menu;
}

}  // namespace

void AddExchangeMenuItems(TMain &main)
{
    TMain *window = &main;
    QMenu *import = topMenu(main, QStringLiteral("Імпорт"));
    QMenu *exports = topMenu(main, QStringLiteral("Експорт"));
    main.TAVO11 = import->addAction(QStringLiteral("Даних з програмы TAVO 1"), window,
                                    [window] { TImportTavo1::TAVO11Click(window); });
    main.N44 = import->addAction(QStringLiteral("Збірників цін"), window, [window] { TPriceBookExchange::N44Click(window); });
    main.N48 = exports->addAction(QStringLiteral("Збірників цін"), window, [window] { TPriceBookExchange::N48Click(window); });
    main.ZOV521 = exports->addAction(QStringLiteral("Земельної ділянки до ZOV 5.2 "), window,
                                     [] { ExportZov5()->Button1Click(); });
}

void UpdateExchangeMenuRights(TMain &main)
{
    const TDM1 *dm1 = DM1();
    // Without the data module both flags are false, so every item is disabled.
    const bool mayImport = dm1 && dm1->Right(76), mayExport = dm1 && dm1->Right(77);
    for (QAction *item : {main.TAVO11, main.N44})
        if (item)
            item->setEnabled(mayImport);
    for (QAction *item : {main.N48, main.ZOV521})
        if (item)
            item->setEnabled(mayExport);
}
