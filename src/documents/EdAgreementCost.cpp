// The estimate tab of the invoice editor: the sections of the agreement's cost estimate with
// their parameters and value rows, and the commands of its pop-up menu.
#include "documents/EdAgreement.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "documents/CostEstimate.h"
#include "documents/EdParam.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupMenu.h"

using ds::DataSet;

// Holds the report callables the estimate commands call. buildCostTab tests preview, folder,
// chooseTemplate and design with bool() and greys out a command when what it calls is empty, so
// the click handlers call them without checking.
TNewAgreement::EstimateReports TNewAgreement::estimateReports;
// Holds the catalogue windows used by the estimate menu: chooseTemplate, pickSections and browse.
// As with estimateReports, a menu item is disabled when the callable it needs is empty.
TNewAgreement::CatalogWindows TNewAgreement::catalogWindows;

namespace {

// With a null set the grid is still created and placed, but it has no model, so the tab shows
// empty tables instead of failing when the data module is absent. The model and view helper are
// parented to the grid and are destroyed with it.
QTableView *costGrid(QWidget *parent, DataSet *set, const QList<ds::GridColumn> &columns, const char *name)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    if (set) {
        auto *model = new ds::DataSetModel(set, grid);
        // The caller's list is const, so a copy is made in order to mark every column editable,
        // whatever the caller passed.
        QList<ds::GridColumn> cols = columns;
        for (ds::GridColumn &c : cols)
            c.editable = true;
        model->setColumns(cols);
        // Errors raised by the model while editing are shown as message boxes over this grid, not
        // passed up to the caller.
        model->setErrorHandler([grid](const QString &message) { ui::showError(message, grid); });
        new ds::DataSetView(grid, model, grid);
    }
    return grid;
}

QString duplicateQuestion(const QString &name)
{
    // The question shown when a section with the same ID_ServiceList already exists. Any answer
    // other than No skips the section, so Yes means skip, not add.
    return QStringLiteral("У кошторисі вже присутній пункт - ") + name + QStringLiteral(", пропустити ?");
}

}  // namespace

// Sections and their parameters sit side by side in the upper half, and the value rows of the
// current section fill the lower half. The pop-up menu on the sections grid carries every estimate
// command.
QWidget *TNewAgreement::buildCostTab()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsCost"));
    auto *layout = new QVBoxLayout(page);
    TDM4 *dm4 = DM4();
    auto *down = new QSplitter(Qt::Vertical, page);
    auto *across = new QSplitter(Qt::Horizontal, down);
    // Each grid falls back to an empty, model-less table when DM4() returns null.
    DBGridCostLnk = costGrid(across, dm4 ? dm4->TbCostLnk : nullptr,
                             {{QStringLiteral("Number"), QStringLiteral("Номер"), 60},
                              {QStringLiteral("Name"), QStringLiteral("Назва разділу"), 240}},
                             "DBGridCostLnk");
    DBGridCostParam = costGrid(across, dm4 ? dm4->TbCostParam : nullptr,
                               {{QStringLiteral("Number"), QStringLiteral("Номер"), 50},
                                {QStringLiteral("Name"), QStringLiteral("Назва параметру"), 170},
                                {QStringLiteral("PValue"), QStringLiteral("Значення"), 80}},
                               "DBGridCostParam");
    DBGridCostValue = costGrid(down, dm4 ? dm4->TbCostValue : nullptr,
                               {{QStringLiteral("Name"), QStringLiteral("Найменування значення"), 160},
                                {QStringLiteral("ID_TypeCalc"), QStringLiteral("Вид"), 40},
                                {QStringLiteral("A"), QStringLiteral("A"), 70},
                                {QStringLiteral("ParamA"), QStringLiteral("Параметр"), 70},
                                {QStringLiteral("DaysA"), QStringLiteral("Людино/дні"), 70},
                                {QStringLiteral("B"), QStringLiteral("B"), 70},
                                {QStringLiteral("ParamB"), QStringLiteral("Параметр"), 70},
                                {QStringLiteral("DaysB"), QStringLiteral("Людино/дні"), 70},
                                {QStringLiteral("Formula"), QStringLiteral("Формула"), 120},
                                {QStringLiteral("Kof"), QStringLiteral("Коефіцієнт"), 70}},
                               "DBGridCostValue");
    across->setStretchFactor(0, 1);
    across->setStretchFactor(1, 1);
    // Height is split 3:2 between the section/parameter pair and the value rows, for example 300
    // and 200 pixels of a 500-pixel tab.
    down->setStretchFactor(0, 3);
    down->setStretchFactor(1, 2);
    layout->addWidget(down);

    QMenu *menu = ui::attachPopupMenu(DBGridCostLnk);
    // The enabled state is fixed here, when the tab is built. An item is off if its callable is
    // missing or DM4() is null, and the handlers rely on that before dereferencing DM4(). Each
    // command runs inside runSafely.
    const auto item = [this, menu](const QString &caption, void (TNewAgreement::*command)(), bool enabled = true) {
        QAction *a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [this, command] { runSafely([this, command] { (this->*command)(); }); });
        a->setEnabled(enabled && DM4());
        return a;
    };
    nEditParam = item(QStringLiteral("Змінити параметри"), &TNewAgreement::nEditParamClick);
    MenuItem4 = item(QStringLiteral("Створити з шаблону"), &TNewAgreement::MenuItem4Click, bool(catalogWindows.chooseTemplate));
    MenuItem5 = item(QStringLiteral("Додати розділ"), &TNewAgreement::MenuItem5Click, bool(catalogWindows.pickSections));
    N6 = item(QStringLiteral("Видалити розділ"), &TNewAgreement::N6Click);
    menu->addSeparator();
    N8 = item(QStringLiteral("Розрахувати кошторис"), &TNewAgreement::N8Click);
    // Preview needs a folder as well, because N9Click builds the report path from
    // estimateReports.folder().
    const bool reports = bool(estimateReports.preview) && bool(estimateReports.folder);
    N9 = item(QStringLiteral("Перегляд кошторису"), &TNewAgreement::N9Click, reports);
    // With WidgetWithChildrenShortcut, and the action also added to the grid, Ctrl+P previews only
    // while focus is inside the sections grid.
    N9->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    N9->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    DBGridCostLnk->addAction(N9);
    // Opening another template previews the chosen file, so it also needs chooseTemplate. Changing
    // a template calls design instead and does not use the folder.
    N11 = item(QStringLiteral("Видкрити шаблон"), &TNewAgreement::N11Click, reports && bool(estimateReports.chooseTemplate));
    N10 = item(QStringLiteral("Змінити шаблон"), &TNewAgreement::N10Click,
               bool(estimateReports.design) && bool(estimateReports.chooseTemplate));
    menu->addSeparator();
    N14 = item(QStringLiteral("Збірники цін"), &TNewAgreement::N14Click, bool(catalogWindows.browse));
    return page;
}

// Guards the commands that act on the current section: false when there is no data module, the
// table is closed, or it has no rows.
bool TNewAgreement::hasCostSections() const
{
    TDM4 *dm4 = DM4();
    return dm4 && dm4->TbCostLnk->isActive() && !dm4->TbCostLnk->isEmpty();
}

// Each of these three wrappers builds a short-lived TCostEstimate over DM4 and DM2 and
// dereferences both without a check.
void TNewAgreement::FillCostParams()
{
    TCostEstimate(*DM4(), *DM2()).FillCostParams();
}

void TNewAgreement::UpdateObjectTotals()
{
    TCostEstimate(*DM4(), *DM2()).UpdateObjectTotals(*DM1()->QbAgreement, *DM1()->TbAgrObject);
}

void TNewAgreement::CalcCostValues()
{
    TCostEstimate(*DM4(), *DM2()).CalcCostValues();
}

// An empty name adds nothing. A duplicate is detected by ID_ServiceList alone, so the same service
// under another name still counts as present.
void TNewAgreement::AddCostSection(const QString &name, const QVariant &idServiceList, const QVariant &idServiceType)
{
    if (name.isEmpty())
        return;
    TDM4 &dm4 = *DM4();
    DataSet &sections = *dm4.TbCostLnk;
    // locate moves the current section row. When the clerk answers No, a second row with the same
    // ID_ServiceList is appended.
    if (sections.locate(QStringLiteral("ID_ServiceList"), idServiceList)
        && ui::messageBox(duplicateQuestion(name), ui::Icon::Question, ui::Buttons::YesNo, {}, this) != ui::Answer::No)
        return;
    sections.append();
    sections.fieldByName(QStringLiteral("ID_Agreement")).setValue(DM1()->QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).value());
    // ID_Service comes from the current row of TbService, not from the arguments.
    sections.fieldByName(QStringLiteral("ID_Service")).setValue(dm4.TbService->fieldByName(QStringLiteral("ID_Service")).value());
    sections.fieldByName(QStringLiteral("ID_ServiceList")).setValue(idServiceList);
    sections.fieldByName(QStringLiteral("ID_ServiceType")).setValue(idServiceType);
    sections.fieldByName(QStringLiteral("Name")).setValue(name);
    sections.post();
}

// Copies every row of TbListServiceLnk, from first to eof, into the agreement's sections, asking
// about each duplicate. The parameter editor is then opened only if at least one section exists.
void TNewAgreement::AddSectionsFromTemplate()
{
    TDM4 &dm4 = *DM4();
    DataSet &items = *dm4.TbListServiceLnk;
    DataSet &sections = *dm4.TbCostLnk;
    // Read once, because the agreement does not change while the rows are being copied.
    const QVariant agreement = DM1()->QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).value();
    for (items.first(); !items.eof(); items.next()) {
        const QString name = items.fieldByName(QStringLiteral("Name")).asString();
        if (sections.locate(QStringLiteral("ID_ServiceList"), items.fieldByName(QStringLiteral("ID_ServiceList")).value())
            && ui::messageBox(duplicateQuestion(name), ui::Icon::Question, ui::Buttons::YesNo, {}, this) != ui::Answer::No)
            continue;
        sections.append();
        sections.fieldByName(QStringLiteral("ID_Agreement")).setValue(agreement);
        // These six fields have the same names in both tables and are copied as they are.
        // ID_Agreement is the only field taken from elsewhere.
        for (const char *f : {"Number", "ID_Service", "ID_ServiceList", "ID_ServiceType", "Name", "Note"})
            sections.fieldByName(QLatin1String(f)).setValue(items.fieldByName(QLatin1String(f)).value());
        sections.post();
    }
    if (hasCostSections()) {
        FillCostParams();
        // nEditParamClick refreshes the object totals before the dialog and recalculates values
        // after it.
        nEditParamClick();
    }
}

void TNewAgreement::MenuItem4Click()
{
    // The sections belong to the agreement: a new one is stored before anything is added.
    if (!SaveFirst())
        return;
    // A false result from the template window means it was cancelled, and nothing is copied.
    if (catalogWindows.chooseTemplate(this))
        AddSectionsFromTemplate();
}

void TNewAgreement::MenuItem5Click()
{
    if (!SaveFirst())
        return;
    // The window calls back once for each chosen section, and each call goes through
    // AddCostSection's empty-name and duplicate checks.
    catalogWindows.pickSections(this, [this](const QString &name, const QVariant &id, const QVariant &type) {
        AddCostSection(name, id, type);
    });
    // Parameters and values are recalculated once, after all the picks, not after each added
    // section.
    if (hasCostSections()) {
        FillCostParams();
        CalcCostValues();
    }
}

void TNewAgreement::N6Click()
{
    // Removes only the current section row.
    if (hasCostSections())
        DM4()->TbCostLnk->remove();
}

// Recalculation can move the section cursor, so the current section's ID_CostLnk is remembered and
// located again afterwards.
void TNewAgreement::N8Click()
{
    if (!hasCostSections())
        return;
    DataSet &sections = *DM4()->TbCostLnk;
    const QVariant here = sections.fieldByName(QStringLiteral("ID_CostLnk")).value();
    FillCostParams();
    CalcCostValues();
    sections.locate(QStringLiteral("ID_CostLnk"), here);
}

void TNewAgreement::nEditParamClick()
{
    DataSet &sections = *DM4()->TbCostLnk;
    // With no sections there is no key to return to, and the invalid QVariant skips the locate at
    // the end.
    const QVariant here = sections.isEmpty() ? QVariant() : sections.fieldByName(QStringLiteral("ID_CostLnk")).value();
    UpdateObjectTotals();
    EditParam(this)->exec();
    CalcCostValues();
    if (here.isValid())
        sections.locate(QStringLiteral("ID_CostLnk"), here);
}

void TNewAgreement::N9Click()
{
    // A formula the template cannot evaluate would stop the preview half way: say which row.
    const QString bad = TCostEstimate(*DM4(), *DM2()).CheckFormulas();
    if (!bad.isEmpty()) {
        ui::messageBox(bad, ui::Icon::Error, ui::Buttons::Ok, {}, this);
        return;
    }
    // The standard estimate is always the file Смета.fr3 in the reports folder.
    estimateReports.preview(estimateReports.folder() + QStringLiteral("/Смета.fr3"), this);
}

void TNewAgreement::N11Click()
{
    // An empty path means the choice was cancelled. A path to a file that no longer exists is
    // ignored without a message.
    const QString path = estimateReports.chooseTemplate(this);
    if (!path.isEmpty() && QFileInfo::exists(path))
        estimateReports.preview(path, this);
}

void TNewAgreement::N10Click()
{
    const QString path = estimateReports.chooseTemplate(this);
    if (!path.isEmpty() && QFileInfo::exists(path))
        estimateReports.design(path, this);
}

void TNewAgreement::N14Click()
{
    catalogWindows.browse(this);
}
