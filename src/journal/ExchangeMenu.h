#pragma once

class TMain;

// The main window's items of the previous-version import, the price-book exchange and the
// ZOV 5.2 export, hung under its "Імпорт" and "Експорт" menus.
void AddExchangeMenuItems(TMain &main);
// The import items need the import right (rule 76), the export items the export right (77).
void UpdateExchangeMenuRights(TMain &main);
