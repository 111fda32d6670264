#pragma once

#include <QList>
#include <QString>

#include "data/catalog/CatalogModule.h"

class TDM2;

namespace ds {
class DataSet;
}

// The routines of the cost estimate on the current agreement's sections (TDM4.TbCostLnk with
// its parameters and value rows): parameters from the price catalog, the parcel totals, and the
// value rows chosen by the parameters. No money is computed here: the estimate template does that
// from the rows.
class TCostEstimate {
public:
    TCostEstimate(TDM4 &dm4, TDM2 &dm2) : m_dm4(dm4), m_dm2(dm2) {}

    // Gives every section a parameter of each kind its catalog section names (a parameter
    // definition, kinds other than money; a note: its default value). Existing parameters stay.
    void FillCostParams();

    // Writes the parcel totals into the agreement (not posted) and, with its auto-fill on, the
    // area, perimeter and count parameters of every section.
    void UpdateObjectTotals(ds::DataSet &agreement, ds::DataSet &parcels);

    // Rebuilds the value rows of every section: the price row matching the section's
    // parameters, and a row for each note whose condition holds. All in one transaction.
    void CalcCostValues();

    // The value rows of one section: the price row its parameters choose and a row for each note
    // whose condition holds. `params`: kind and value of the section's parameters in Number order.
    static QList<TDM4::CostValueRow> SectionValues(const TDM4::CatalogSection &catalog, const QList<QPair<int, double>> &params);

    // The first value row whose formula the estimate template could not evaluate, named for the
    // user ("розділ 2 «…», значення «п. № 3»: …"); empty when every formula evaluates.
    QString CheckFormulas();

private:
    bool pointAtCurrentSection();

    TDM4 &m_dm4;
    TDM2 &m_dm2;
};
