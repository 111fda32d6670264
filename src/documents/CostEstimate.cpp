/*
 * Fills and recalculates the data of an agreement's cost estimate, held in the TDM4 tables, with
 * the parameter kinds taken from TDM2.TbTypeParameter. FillCostParams walks each section of
 * TbCostLnk, points the catalog at it and appends the parameter rows it still lacks.
 * UpdateObjectTotals sums the parcels into the agreement and, when fAutoCalc is set, overwrites
 * the parameters derived from those totals. CalcCostValues reads a snapshot of the estimate,
 * computes each section's rows with SectionValues and replaces the stored values inside one
 * transaction. CheckFormulas reports the first stored formula that cannot be evaluated.
 * CatalogRestorer and SectionKeeper put the catalog statement and the section position back on
 * every exit, including thrown errors.
 */
#include "documents/CostEstimate.h"

#include <QHash>

#include <cmath>

#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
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
    // The statement is saved on construction and restored on destruction. Errors are swallowed
    // there, because a throwing destructor would end the program during unwinding.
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
    // An empty section table leaves m_id invalid, and the destructor then moves nothing.
    explicit SectionKeeper(DataSet &sections) : m_sections(sections)
    {
        if (!sections.isEmpty())
            m_id = sections.fieldByName(QStringLiteral("ID_CostLnk")).value();
    }
    ~SectionKeeper()
    {
        try {
            // Locates only when the walk has left the remembered row.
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

// Points the catalog at the section's ID_ServiceList, then finds its service by ID_Service.
// Returns true only when the service is found and has catalog rows in TbServiceLnk.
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
    // Declared in this order, the section position is restored before the catalog statement.
    CatalogRestorer restore(m_dm4);
    SectionKeeper keep(sections);
    for (sections.first(); !sections.eof(); sections.next()) {
        if (!pointAtCurrentSection())
            continue;
        const QVariant section = sections.fieldByName(QStringLiteral("ID_CostLnk")).value();
        // Appends and posts one parameter row tied to the section being walked.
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
            // Kinds already among the parameter rows are skipped, so running this again adds only
            // kinds that are still missing.
            if (params.locate(kTypeParameter, kind))
                continue;
            // Catalog parameters are skipped when their kind is unknown or has ID_TypeValue 3. The
            // others start at 0.
            if (!kinds.locate(kTypeParameter, kind) || kinds.fieldByName(QStringLiteral("ID_TypeValue")).asInteger() == 3)
                continue;
            add(kind, catalog.fieldByName(QStringLiteral("Number")).asInteger(), catalog.fieldByName(QStringLiteral("Name")).asString(), 0);
        }
        DataSet &notes = *m_dm4.TbSrvNote;
        for (notes.first(); !notes.eof(); notes.next()) {
            const QVariant kind = notes.fieldByName(kTypeParameter).value();
            if (params.locate(kTypeParameter, kind))
                continue;
            // Note parameters are numbered 10 above their catalog number: a note numbered 2
            // becomes 12. They start from the note's Default.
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
            // Missing counts take floors: ObjectCount 0 counts as 1, and PointsCount 0 counts as
            // 4. Two parcels, one with 0 points and one with 3, give 4 + 3 = 7 points.
            count += objects >= 1 ? objects : 1;
            const int p = parcels.fieldByName(QStringLiteral("PointsCount")).asInteger();
            points += p >= 1 ? p : 4;
        }
        // The position is restored only when there was a current row.
        if (row >= 0 && !parcels.isEmpty())
            parcels.gotoBookmark(here);
    }
    if (!agreement.isEditing())
        agreement.edit();
    agreement.fieldByName(QStringLiteral("Area")).setValue(area);
    agreement.fieldByName(QStringLiteral("Perimeter")).setValue(perimeter);
    agreement.fieldByName(QStringLiteral("CountObjects")).setValue(count > 0 ? count : 1);

    // Without fAutoCalc, only the three totals are written, and the agreement is left in edit.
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
            // Kinds with ID_TypeValue 7 or less keep their value untouched. For example, with an
            // area of 25000 and a perimeter of 640, code 9 gives 2.5 and code 12 gives 0.64. Codes
            // above 15 match no case, so they keep their PValue, which is still written back.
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
    // The agreement is the sections' master. Without an active, non-empty master with a non-null
    // ID_Agreement, nothing is computed.
    DataSet *agreement = sections.master();
    const QVariant idAgreement = agreement && agreement->isActive() && !agreement->isEmpty()
                                     ? agreement->fieldByName(QStringLiteral("ID_Agreement")).value()
                                     : QVariant();
    if (idAgreement.isNull())
        return;
    // One transaction: a calculation that fails half way leaves the rows of the last one.
    db::Transaction work(m_dm2.connection());
    const TDM4::EstimateSnapshot estimate = m_dm4.ReadEstimate(idAgreement);
    QList<QPair<QVariant, QList<TDM4::CostValueRow>>> values;
    for (const TDM4::EstimateSection &section : estimate.sections) {
        const auto catalog = estimate.catalog.constFind(section.idServiceList.toLongLong());
        // A section whose collection or catalog section is gone gets no rows.
        if (estimate.collections.contains(section.idService.toLongLong()) && catalog != estimate.catalog.constEnd())
            values.append({section.idCostLnk, SectionValues(*catalog, section.params)});
    }
    m_dm4.ReplaceCostValues(idAgreement, values);
    work.commit();
    // Refreshed after the commit, so the table shows the replaced rows.
    m_dm4.TbCostValue->refresh();
}

QList<TDM4::CostValueRow> TCostEstimate::SectionValues(const TDM4::CatalogSection &catalog, const QList<QPair<int, double>> &params)
{
    QList<TDM4::CostValueRow> rows;
    // The first parameter of each kind is the one a look-up by kind finds.
    QHash<int, double> valueOf;
    for (const auto &[kind, value] : params)
        if (!valueOf.contains(kind))
            valueOf.insert(kind, value);

    // Coefficients for roles 4 and 5 default to 1.0, the other roles to 0, when the section has no
    // parameter of that kind.
    double category = 0, p1 = 0, p2 = 0, pA = 1.0, pB = 1.0;
    for (const auto &[kind, role] : catalog.params) {
        const auto found = valueOf.constFind(kind);
        if (found == valueOf.constEnd())
            continue;
        switch (role) {
        case 0: category = *found; break;
        case 1: p1 = *found; break;
        case 2:
        case 3: p2 = *found; break;
        case 4: pA = *found; break;
        case 5: pB = *found; break;
        default: break;
        }
    }

    const TDM4::CatalogPrice *chosen = nullptr;
    // With a single price, that price is used as it is. With several, the first price wins whose
    // category and parameter2 equal the category and p1 found above, and whose range
    // parameter3..parameter4 holds p2, ends included. A p2 of 0 skips the range test. For example,
    // a range of 10..50 accepts a p2 of 50. With no match there is no price row.
    if (catalog.prices.size() == 1) {
        chosen = &catalog.prices.first();
    } else {
        for (const TDM4::CatalogPrice &p : catalog.prices) {
            if (!costformula::SameNumber(p.category, category) || !costformula::SameNumber(p.parameter2, p1))
                continue;
            if (p2 != 0 && !((p.parameter3 < p2 || costformula::SameNumber(p.parameter3, p2))
                             && (p2 < p.parameter4 || costformula::SameNumber(p2, p.parameter4))))
                continue;
            chosen = &p;
            break;
        }
    }
    if (chosen) {
        TDM4::CostValueRow r;
        r.serviceTbl = chosen->id;
        r.typeParameter = 0;
        r.name = catalog.table;
        r.a = chosen->a;
        r.b = chosen->b;
        r.daysA = chosen->daysA;
        r.daysB = chosen->daysB;
        r.kof = 1.0;
        r.paramA = pA;
        r.paramB = pB;
        rows.append(r);
    }

    // Among the notes of one kind and calculation kind the last that applies keeps the row.
    const auto addNote = [&rows](const TDM4::CatalogNote &n, double value) {
        TDM4::CostValueRow r;
        r.typeValue = 1;
        r.typeCalc = n.calc;
        r.serviceTbl = 0;
        r.typeParameter = n.kind;
        r.name = QStringLiteral("п. № ") + QString::number(n.number);
        // An empty formula stays empty; any other has the parameter's value put into it.
        r.formula = n.formula.isEmpty() ? n.formula : costformula::Substitute(n.formula, value);
        r.kof = n.kof;
        for (TDM4::CostValueRow &old : rows) {
            if (old.typeValue == 1 && old.typeParameter.toInt() == n.kind && old.typeCalc == n.calc) {
                old = r;
                return;
            }
        }
        rows.append(r);
    };
    for (const auto &[kind, value] : params) {
        QList<const TDM4::CatalogNote *> ofKind;
        for (const TDM4::CatalogNote &n : catalog.notes)
            if (n.kind == kind)
                ofKind.append(&n);
        // A kind with a single note marked noFrom takes that note without the comparison test.
        if (ofKind.size() == 1 && ofKind.first()->noFrom) {
            addNote(*ofKind.first(), value);
            continue;
        }
        for (const TDM4::CatalogNote *n : std::as_const(ofKind))
            if (costformula::NoteApplies(n->comparison, value, n->from, n->to))
                addNote(*n, value);
    }
    return rows;
}

// Walks each section's value rows and returns the message for the first formula that fails, naming
// the section's number and name, the value's name, the formula and the reason. Returns an empty
// text when every formula evaluates.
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
