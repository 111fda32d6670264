#include "journal/ExchangeMenu.h"

#include <QAction>
#include <QMenu>

#include "data/Data1.h"
#include "journal/FExportZOV5.h"
#include "journal/FMain.h"
#include "journal/ImportTavo1.h"
#include "journal/PriceBookExchange.h"

void AddExchangeMenuItems(TMain &main)
{
    TMain *window = &main;
    main.TAVO11 = main.mImport->addAction(QStringLiteral("Даних з програмы TAVO 1"), window,
                                          [window] { TImportTavo1::TAVO11Click(window); });
    main.N44 = main.mImport->addAction(QStringLiteral("Збірників цін"), window, [window] { TPriceBookExchange::N44Click(window); });
    main.N48 = main.mExport->addAction(QStringLiteral("Збірників цін"), window, [window] { TPriceBookExchange::N48Click(window); });
    main.ZOV521 = main.mExport->addAction(QStringLiteral("Земельної ділянки до ZOV 5.2 "), window,
                                          [] { ExportZov5()->Button1Click(); });
}

void UpdateExchangeMenuRights(TMain &main)
{
    const TDM1 *dm1 = DM1();
    main.mImport->menuAction()->setEnabled(dm1 && dm1->Right(76));
    main.mExport->menuAction()->setEnabled(dm1 && dm1->Right(77));
}
