#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "dataset/DataSet.h"

namespace px {
class ParadoxBackend;
}

// TDM3, the previous version's tables.
// The Paradox tables of the program's previous generation, read by the import: one data set per
// table with the columns the import relies on declared, the master-detail links between them and
// the filters that split the place table. It never writes to the old tables.
class TDM3 : public QObject {
    Q_OBJECT
public:
    explicit TDM3(QObject *parent = nullptr);
    ~TDM3() override;

    ds::DataSet *TbAgreements = nullptr, *TbServices = nullptr, *TbObjects = nullptr, *TbLandUses = nullptr,
                *TbFirms = nullptr, *TbWorking = nullptr, *TbBankscores = nullptr, *TbBank = nullptr,
                *TbPeople = nullptr, *TbPost = nullptr, *TbActivity = nullptr, *TbWorks = nullptr,
                *TbDecision = nullptr, *TbTypeDoc = nullptr, *TbTypeUses = nullptr, *TbMinistry = nullptr,
                *TbArea = nullptr, *TbRegion = nullptr, *TbPlace = nullptr, *TbAdvice = nullptr, *TiPlace = nullptr,
                *TbCountry = nullptr;

    // Closes everything, points every table at the folder (one trailing separator dropped, the
    // name kept as given) and opens them in the import's order; "LandUses.db" only when present.
    // A missing table or column fails with a message naming it; the tables opened before stay
    // open until CloseLegacy.
    void OpenLegacy(const QString &folder);
    void CloseLegacy();
    QString folder() const;

private:
    ds::DataSet *make(const QString &name, const QString &file, const QString &order, const QString &columns);
    std::shared_ptr<px::ParadoxBackend> m_backend;
    std::vector<std::unique_ptr<ds::DataSet>> m_sets;   // in opening order
};

// The single instance, created on first use.
TDM3 *DM3();
