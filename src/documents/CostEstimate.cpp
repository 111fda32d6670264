#include "documents/CostEstimate.h"

#include <cmath>

#include "data/Data2.h"
#include "data/Data4.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "documents/CostFormula.h"
#include "documents/ParamKinds.h"

using ds::DataSet;

namespace {

const QString kTypeParameter = QStringLiteral("ID_TypeParameter");

double num(const DataSet &set, const QString &field)
{
    return set.fieldByName(field).asFloat();
}

// Puts the catalog statement back however the walk ends.
class CatalogRestorer {
public:
    explicit CatalogRestorer(TDM4 &dm4) : m_dm4(dm4), m_saved(dm4.SaveCatalogStatement()) {}
    ~CatalogRestorer()
    {
        try {
            m_dm4.RestoreCatalogStatement(m_saved);
        } catch (...) {
            // The statement is set; a reopen that fails shows on the next use of the list.
        }
    }

private:
    TDM4 &m_dm4;
    TDM4::CatalogStatement m_saved;
};

// Brings the section back to the row the user stood on.
class SectionKeeper {
public:
    explicit SectionKeeper(DataSet &sections) : m_sections(sections)
    {
        if (!sections.isEmpty())
            m_id = sections.fieldByName(QStringLiteral("ID_CostLnk")).value();
    }
    ~SectionKeeper()
    {
        try {
            if (m_id.isValid() && m_sections.fieldByName(QStringLiteral("ID_CostLnk")).value() != m_id)
                m_sections.locate(QStringLiteral("ID_CostLnk"), m_id);
        } catch (...) {
        }
    }

private:
    DataSet &m_sections;
    QVariant m_id;
};

}  // namespace

bool TCostEstimate::pointAtCurrentSection()
{
    DataSet &sections = *m_dm4.TbCostLnk;
    m_dm4.PointCatalogAt(sections.fieldByName(QStringLiteral("ID_ServiceList")).value());
    return m_dm4.TbService->locate(QStringLiteral("ID_Service"), sections.fieldByName(QStringLiteral("ID_Service")).value(),
                                   ds::CaseInsensitive)
           && !m_dm4.TbServiceLnk->isEmpty();
}

void TCostEstimate::FillCostParams()
{
    DataSet &sections = *m_dm4.TbCostLnk;
    DataSet &params = *m_dm4.TbCostParam;
    DataSet &kinds = *m_dm2.TbTypeParameter;
    CatalogRestorer restore(m_dm4);
    SectionKeeper keep(sections);
    for (sections.first(); !sections.eof(); sections.next()) {
        if (!pointAtCurrentSection())
            continue;
        const QVariant section = sections.fieldByName(QStringLiteral("ID_CostLnk")).value();
        const auto add = [&](const QVariant &kind, int number, const QString &name, double value) {
            params.append();
            params.fieldByName(QStringLiteral("ID_CostLnk")).setValue(section);
            params.fieldByName(kTypeParameter).setValue(kind);
            params.fieldByName(QStringLiteral("Number")).setValue(number);
            params.fieldByName(QStringLiteral("Name")).setValue(name);
            params.fieldByName(QStringLiteral("PValue")).setValue(value);
            params.post();
        };
        DataSet &catalog = *m_dm4.TbSrvParam;
        for (catalog.first(); !catalog.eof(); catalog.next()) {
            const QVariant kind = catalog.fieldByName(kTypeParameter).value();
            if (params.locate(kTypeParameter, kind))
                continue;
            if (!kinds.locate(kTypeParameter, kind) || kinds.fieldByName(QStringLiteral("ID_TypeValue")).asInteger() == 3)
                continue;
            add(kind, catalog.fieldByName(QStringLiteral("Number")).asInteger(), catalog.fieldByName(QStringLiteral("Name")).asString(), 0);
        }
        DataSet &notes = *m_dm4.TbSrvNote;
        for (notes.first(); !notes.eof(); notes.next()) {
            const QVariant kind = notes.fieldByName(kTypeParameter).value();
            if (params.locate(kTypeParameter, kind))
                continue;
            add(kind, notes.fieldByName(QStringLiteral("Number")).asInteger() + 10,
                notes.fieldByName(QStringLiteral("NameParameter")).asString(), num(notes, QStringLiteral("Default")));
        }
    }
}

void TCostEstimate::UpdateObjectTotals(DataSet &agreement, DataSet &parcels)
{
    double area = 0, perimeter = 0;
    int count = 0, points = 0;
    {
        const ds::Bookmark here = parcels.bookmark();
        const int row = parcels.recNo();
        for (parcels.first(); !parcels.eof(); parcels.next()) {
            area += num(parcels, QStringLiteral("Area"));
            perimeter += num(parcels, QStringLiteral("Perimeter"));
            const int objects = parcels.fieldByName(QStringLiteral("ObjectCount")).asInteger();
            count += objects >= 1 ? objects : 1;
            const int p = parcels.fieldByName(QStringLiteral("PointsCount")).asInteger();
            points += p >= 1 ? p : 4;
        }
        if (row >= 0 && !parcels.isEmpty())
            parcels.gotoBookmark(here);
    }
    if (!agreement.isEditing())
        agreement.edit();
    agreement.fieldByName(QStringLiteral("Area")).setValue(area);
    agreement.fieldByName(QStringLiteral("Perimeter")).setValue(perimeter);
    agreement.fieldByName(QStringLiteral("CountObjects")).setValue(count > 0 ? count : 1);

    if (!agreement.fieldByName(QStringLiteral("fAutoCalc")).asBoolean())
        return;
    DataSet &sections = *m_dm4.TbCostLnk;
    DataSet &params = *m_dm4.TbCostParam;
    DataSet &kinds = *m_dm2.TbTypeParameter;
    SectionKeeper keep(sections);
    db::Transaction work(m_dm2.connection());
    for (sections.first(); !sections.eof(); sections.next()) {
        for (params.first(); !params.eof(); params.next()) {
            if (!kinds.locate(kTypeParameter, params.fieldByName(kTypeParameter).value()))
                continue;
            const int code = kinds.fieldByName(QStringLiteral("ID_TypeValue")).asInteger();
            if (code <= 7)
                continue;
            double v = num(params, QStringLiteral("PValue"));
            switch (code) {
            case 8: v = area; break;
            case 9: v = area / 10000; break;
            case 10: v = paramkinds::Round4(area / 10000 / 1000); break;
            case 11: v = perimeter; break;
            case 12: v = perimeter / 1000; break;
            case 13: v = paramkinds::Round4(area / 10000 / 1000 / 1000); break;
            case 14: v = count; break;
            case 15: v = points; break;
            default: break;
            }
            params.edit();
            params.fieldByName(QStringLiteral("PValue")).setValue(v);
            params.post();
        }
    }
    work.commit();
}

void TCostEstimate::CalcCostValues()
{
    DataSet &sections = *m_dm4.TbCostLnk;
    CatalogRestorer restore(m_dm4);
    SectionKeeper keep(sections);
    // One transaction: a calculation that fails half way leaves the rows of the last one.
    db::Transaction work(m_dm2.connection());
    for (sections.first(); !sections.eof(); sections.next())
        calcSection();
    work.commit();
}

void TCostEstimate::calcSection()
{
    DataSet &sections = *m_dm4.TbCostLnk;
    DataSet &params = *m_dm4.TbCostParam;
    DataSet &values = *m_dm4.TbCostValue;
    m_dm4.PointCatalogAt(sections.fieldByName(QStringLiteral("ID_ServiceList")).value());
    while (!values.isEmpty()) {
        values.first();
        values.remove();
    }
    if (!m_dm4.TbService->locate(QStringLiteral("ID_Service"), sections.fieldByName(QStringLiteral("ID_Service")).value(),
                                 ds::CaseInsensitive)
        || m_dm4.TbServiceLnk->isEmpty())
        return;

    double category = 0, p1 = 0, p2 = 0, pA = 1.0, pB = 1.0;
    DataSet &catalog = *m_dm4.TbSrvParam;
    for (catalog.first(); !catalog.eof(); catalog.next()) {
        if (!params.locate(kTypeParameter, catalog.fieldByName(kTypeParameter).value()))
            continue;
        const double v = num(params, QStringLiteral("PValue"));
        switch (catalog.fieldByName(QStringLiteral("ID_TypeValue")).asInteger()) {
        case 0: category = v; break;
        case 1: p1 = v; break;
        case 2:
        case 3: p2 = v; break;
        case 4: pA = v; break;
        case 5: pB = v; break;
        default: break;
        }
    }

    DataSet &prices = *m_dm4.TbSrvTable;
    bool chosen = false;
    if (prices.recordCount() == 1) {
        prices.first();
        chosen = true;
    } else {
        for (prices.first(); !prices.eof(); prices.next()) {
            if (!costformula::SameNumber(num(prices, QStringLiteral("ID_Category")), category)
                || !costformula::SameNumber(num(prices, QStringLiteral("Parameter2")), p1))
                continue;
            if (p2 != 0) {
                const double from = num(prices, QStringLiteral("Parameter3")), to = num(prices, QStringLiteral("Parameter4"));
                if (!((from < p2 || costformula::SameNumber(from, p2)) && (p2 < to || costformula::SameNumber(p2, to))))
                    continue;
            }
            chosen = true;
            break;
        }
    }
    const QVariant section = sections.fieldByName(QStringLiteral("ID_CostLnk")).value();
    if (chosen) {
        const QVariant id = prices.fieldByName(QStringLiteral("ID_ServiceTbl")).value();
        if (values.locate(QStringLiteral("ID_ServiceTbl"), id))
            values.edit();
        else
            values.append();
        values.fieldByName(QStringLiteral("ID_CostLnk")).setValue(section);
        values.fieldByName(QStringLiteral("ID_TypeValue")).setValue(0);
        values.fieldByName(QStringLiteral("ID_TypeCalc")).setValue(0);
        values.fieldByName(QStringLiteral("ID_ServiceTbl")).setValue(id);
        values.fieldByName(kTypeParameter).setValue(0);
        values.fieldByName(QStringLiteral("Name")).setValue(m_dm4.TbServiceLnk->fieldByName(QStringLiteral("Table")).value());
        for (const char *f : {"A", "B", "DaysA", "DaysB"})
            values.fieldByName(QLatin1String(f)).setValue(num(prices, QLatin1String(f)));
        values.fieldByName(QStringLiteral("ParamA")).setValue(pA);
        values.fieldByName(QStringLiteral("ParamB")).setValue(pB);
        values.fieldByName(QStringLiteral("Formula")).setValue(QString());
        values.fieldByName(QStringLiteral("Kof")).setValue(1.0);
        values.post();
    }

    DataSet &notes = *m_dm4.TbSrvNote;
    for (params.first(); !params.eof(); params.next()) {
        const int kind = params.fieldByName(kTypeParameter).asInteger();
        const double v = num(params, QStringLiteral("PValue"));
        QList<int> rows;
        for (notes.first(); !notes.eof(); notes.next())
            if (notes.fieldByName(kTypeParameter).asInteger() == kind)
                rows.append(notes.recNo());
        if (rows.size() == 1) {
            notes.setRecNo(rows.first());
            if (notes.fieldByName(QStringLiteral("ValueFrom")).isNull()) {
                addNoteValue(notes, v);
                continue;
            }
        }
        for (int row : rows) {
            notes.setRecNo(row);
            if (costformula::NoteApplies(notes.fieldByName(QStringLiteral("ID_TypeValue")).asInteger(), v,
                                         num(notes, QStringLiteral("ValueFrom")), num(notes, QStringLiteral("ValueTo"))))
                addNoteValue(notes, v);
        }
    }
}

void TCostEstimate::addNoteValue(DataSet &note, double value)
{
    DataSet &values = *m_dm4.TbCostValue;
    const QVariant kind = note.fieldByName(kTypeParameter).value();
    const QVariant calc = note.fieldByName(QStringLiteral("ID_TypeCalc")).value();
    if (values.locate({kTypeParameter, QStringLiteral("ID_TypeCalc")}, {kind, calc}))
        values.edit();
    else
        values.append();
    values.fieldByName(QStringLiteral("ID_CostLnk")).setValue(m_dm4.TbCostLnk->fieldByName(QStringLiteral("ID_CostLnk")).value());
    values.fieldByName(QStringLiteral("ID_TypeValue")).setValue(1);
    values.fieldByName(QStringLiteral("ID_TypeCalc")).setValue(calc);
    values.fieldByName(QStringLiteral("ID_ServiceTbl")).setValue(0);
    values.fieldByName(kTypeParameter).setValue(kind);
    values.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("п. № ") + note.fieldByName(QStringLiteral("Number")).asString());
    for (const char *f : {"A", "B", "DaysA", "DaysB", "ParamA", "ParamB"})
        values.fieldByName(QLatin1String(f)).setValue(0.0);
    const QString formula = note.fieldByName(QStringLiteral("Formula")).asString();
    values.fieldByName(QStringLiteral("Formula")).setValue(formula.isEmpty() ? formula : costformula::Substitute(formula, value));
    values.fieldByName(QStringLiteral("Kof")).setValue(note.fieldByName(QStringLiteral("Kof")).value());
    values.post();
}

QString TCostEstimate::CheckFormulas()
{
    DataSet &sections = *m_dm4.TbCostLnk;
    DataSet &values = *m_dm4.TbCostValue;
    SectionKeeper keep(sections);
    for (sections.first(); !sections.eof(); sections.next()) {
        for (values.first(); !values.eof(); values.next()) {
            const QString formula = values.fieldByName(QStringLiteral("Formula")).asString().trimmed();
            if (formula.isEmpty())
                continue;
            QString why;
            if (!costformula::Evaluate(formula, &why))
                return QStringLiteral("Розділ %1 «%2», значення «%3»: формулу \"%4\" неможливо обчислити (%5).")
                    .arg(sections.fieldByName(QStringLiteral("Number")).asString(), sections.fieldByName(QStringLiteral("Name")).asString(),
                         values.fieldByName(QStringLiteral("Name")).asString(), formula, why);
        }
    }
    return {};
}
