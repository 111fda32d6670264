/*
 * Fills a folder with previous-version Paradox tables holding synthetic agreements. Empty tables
 * are made from TDM3's data sets, all except TbLandUses. Then, for each i, one agreement, one
 * person and one parcel row is appended through px::ParadoxBackend.
 */
#include "OldAgreements.h"

#include <QDate>
#include <QVariantMap>

#include "ParadoxFiles.h"
#include "data/legacy/PreviousVersionTables.h"
#include "dataset/DataSet.h"
#include "paradox/ParadoxBackend.h"

namespace testsupport {

void writeOldAgreements(const QString &folder, int rows)
{
    TDM3 dm3;
    createTablesOf(dm3.findChildren<ds::DataSet *>(), folder, {dm3.TbLandUses});
    px::ParadoxBackend old(folder);
    QList<QVariantMap> agreements, people, objects;
    for (int i = 1; i <= rows; ++i) {
        // Example for i = 5: agreement ID 5, numbers 1005, date 2005-01-06, sums 105.0,
        // Cust_Working 5 pointing at person 5. Dates wrap every 300 rows, so i = 300 gives
        // 2005-01-01.
        agreements.append({{"ID_agreements", i}, {"Score_num", 1000 + i}, {"Agreement_num", 1000 + i}, {"Score_date", QDate(2005, 1, 1).addDays(i % 300)},
                           {"Cust_Type", 0}, {"Cust_Working", i}, {"Sum", 100.0 + i}, {"Sum_Full", 100.0 + i}});
        // Tax codes are 1000000000 + i, e.g. "1000000005" for i = 5.
        people.append({{"ID_People", i}, {"Family", QStringLiteral("Особа%1").arg(i)}, {"Name", "Іван"},
                       {"TaxCode", QStringLiteral("%1").arg(1000000000LL + i)}});
        objects.append({{"ID_Objects", i}, {"ID_Agreements", i}, {"LandAddress", QStringLiteral("ділянка %1").arg(i)},
                        {"LandArea", 0.25}});
    }
    old.appendRows("Agreements.DB", agreements);
    old.appendRows("People.DB", people);
    old.appendRows("Objects.Db", objects);
}

}  // namespace testsupport
