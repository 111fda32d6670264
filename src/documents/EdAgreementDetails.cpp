// The agreement editor's commands that open the follow-up editors of its detail tabs.
#include "documents/EdAgreement.h"

#include <QTableView>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "documents/EdAgrDoc.h"
#include "documents/EdAgrObject.h"
#include "documents/EdAgrUser.h"
#include "documents/EdAgrService.h"
#include "documents/EdAgrVisit.h"

using ds::DataSet;

namespace {
bool hasRows(DataSet *set)
{
    return set->isActive() && !set->isEmpty();
}

template <class Editor>
void run(Editor *editor, const char *mode)
{
    editor->setHint(QLatin1String(mode));
    editor->exec();
}

// Appends a detail row for every template item whose kind the agreement has not got yet, as
// `fill` writes it, and stores it. A row whose post fails is dropped again (the rows stored
// before it stay) and the error goes on to the caller's message box.
void copyTemplateItems(DataSet &items, DataSet &detail, const QString &kindField,
                       const std::function<void(DataSet &row, DataSet &item)> &fill)
{
    for (items.first(); !items.eof(); items.next()) {
        if (detail.locate(kindField, items.fieldByName(kindField).value()))
            continue;
        try {
            detail.append();
            fill(detail, items);
            detail.post();
        } catch (...) {
            if (detail.isEditing())
                detail.cancel();
            throw;
        }
    }
}
}  // namespace

std::function<bool(QWidget *)> TNewAgreement::chooseWorkTemplate;
std::function<bool(QWidget *)> TNewAgreement::chooseDocTemplate;

// The template is chosen before anything is stored, so that a list closed without choosing
// changes nothing; then a new agreement is stored first, as the add commands do, so that no
// copied row is ever stored without its agreement.
void TNewAgreement::N2Click()
{
    if (!chooseWorkTemplate || !chooseWorkTemplate(this) || !SaveFirst())
        return;
    TDM1 &dm1 = *DM1();
    copyTemplateItems(*dm1.TbListWorkLnk, *dm1.TbAgrService, QStringLiteral("ID_TypeWork"), [&dm1](DataSet &row, DataSet &item) {
        const QVariant name = item.fieldByName(QStringLiteral("NameWork")).value();
        row.fieldByName(QStringLiteral("ID_TypeWork")).setValue(item.fieldByName(QStringLiteral("ID_TypeWork")).value());
        row.fieldByName(QStringLiteral("NameTypeWork")).setValue(name);
        row.fieldByName(QStringLiteral("NOTE")).setValue(name);
        row.fieldByName(QStringLiteral("Termin")).setValue(item.fieldByName(QStringLiteral("Termin")).value());
        const QVariant family = dm1.QbPeople->lookup(QStringLiteral("ID_People"), row.fieldByName(QStringLiteral("ID_People")).value(),
                                                     QStringLiteral("Family"));
        if (family.isValid())
            row.fieldByName(QStringLiteral("NamePeople")).setValue(family);
    });
}

void TNewAgreement::N3Click()
{
    if (!chooseDocTemplate || !chooseDocTemplate(this) || !SaveFirst())
        return;
    TDM1 &dm1 = *DM1();
    copyTemplateItems(*dm1.TbListDocLnk, *dm1.TbAgrDoc, QStringLiteral("ID_TypeBlank"), [](DataSet &row, DataSet &item) {
        row.fieldByName(QStringLiteral("ID_TypeBlank")).setValue(item.fieldByName(QStringLiteral("ID_TypeBlank")).value());
        row.fieldByName(QStringLiteral("NOTE")).setValue(item.fieldByName(QStringLiteral("NameBlank")).value());
    });
}

// The parcel row is appended here, so that the editor's defaults land on a row in insert.
void TNewAgreement::MenuItem1Click()
{
    if (!SaveFirst())
        return;
    DM1()->TbAgrObject->append();
    run(NewAgrObject(this), "New");
}

void TNewAgreement::MenuItem2Click()
{
    DataSet *set = DM1()->TbAgrObject;
    if (!hasRows(set))
        return;
    set->edit();
    run(NewAgrObject(this), "Edit");
}

void TNewAgreement::nUserAddClick()
{
    if (SaveFirst())
        run(NewAgrUser(this), "New");
}

void TNewAgreement::nUserEditClick()
{
    if (hasRows(DM1()->TbAgrUser))
        run(NewAgrUser(this), "Edit");
}

// The work-progress row is appended here, so that its new-record defaults (creation time,
// performer, parcel) are in place before the editor shows them.
void TNewAgreement::nServiceAddClick()
{
    if (!SaveFirst())
        return;
    DM1()->TbAgrService->append();
    run(NewAgrService(this), "New");
}

void TNewAgreement::nServiceEditClick()
{
    DataSet *set = DM1()->TbAgrService;
    if (!hasRows(set))
        return;
    set->edit();
    run(NewAgrService(this), "Edit");
}

void TNewAgreement::nAppendListDocClick()
{
    if (SaveFirst())
        run(NewAgrDoc(this), "New");
}

void TNewAgreement::nEditListDocClick()
{
    if (hasRows(DM1()->TbAgrDoc))
        run(NewAgrDoc(this), "Edit");
}

void TNewAgreement::nAppendVisitClick()
{
    if (SaveFirst())
        run(NewAgrVisit(this), "New");
}

void TNewAgreement::nEditVisitClick()
{
    if (hasRows(DM1()->TbAgrVisit))
        run(NewAgrVisit(this), "Edit");
}

// Documents and visits answer only when there is an agreement to hang them on.
bool TNewAgreement::detailDoubleClick(QObject *watched)
{
    TDM1 &dm1 = *DM1();
    struct Grid {
        QTableView *grid;
        DataSet *set;
        void (TNewAgreement::*change)();
        void (TNewAgreement::*add)();
        bool needsAgreement;
    };
    for (const Grid &g : {Grid{DBGridObject, dm1.TbAgrObject, &TNewAgreement::MenuItem2Click, &TNewAgreement::MenuItem1Click, false},
                          Grid{DBGridUser, dm1.TbAgrUser, &TNewAgreement::nUserEditClick, &TNewAgreement::nUserAddClick, false},
                          Grid{DBGridService, dm1.TbAgrService, &TNewAgreement::nServiceEditClick, &TNewAgreement::nServiceAddClick, false},
                          Grid{DBGridDoc, dm1.TbAgrDoc, &TNewAgreement::nEditListDocClick, &TNewAgreement::nAppendListDocClick, true},
                          Grid{DBGridVisit, dm1.TbAgrVisit, &TNewAgreement::nEditVisitClick, &TNewAgreement::nAppendVisitClick, true}}) {
        if (!g.grid || watched != g.grid->viewport())
            continue;
        if (g.needsAgreement && (!dm1.QbAgreement->isActive() || dm1.QbAgreement->isEmpty()))
            return true;
        const auto command = hasRows(g.set) ? g.change : g.add;
        runSafely([this, command] { (this->*command)(); });
        return true;
    }
    return false;
}
