// TDM4: the price catalog, the estimate templates and the current agreement's cost estimate, with
// the creation steps and the record events of their data sets.
#include "data/catalog/CatalogModule.h"

#include <initializer_list>

#include <QSqlError>
#include <QSqlQuery>

#include "core/FAbout.h"
#include "platform/AppLocale.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSetError.h"
#include "dataset/DataSetRegistry.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;
using ds::DataSetKind;
using ds::FieldDef;

namespace {

// The module name under which create() registers every data set in the DataSetRegistry, next to
// the set's own name and kind.
const QString kModule = QStringLiteral("dm4");

// The instance DM4() returns. setDM4 fills it, and the destructor clears it only when it still
// points to the instance being destroyed.
TDM4 *g_dm4 = nullptr;

// A key the program gives as the table's maximum plus one. Declared as an auto-increment key, but
// it is written with the row, so a typed value can stand until the post replaces it.
FieldDef numberedKey(const QString &name)
{
    return FieldDef::autoInc(name);
}

// A key the database assigns; nobody types it.
FieldDef identity(const QString &name)
{
    return FieldDef::autoInc(name).withReadOnly();
}

// Appends one integer field per name, in the order given, so the list also fixes the field order
// of the set.
void integers(DataSet *set, const QStringList &names)
{
    for (const QString &n : names)
        set->addField(FieldDef::integer(n));
}

// Every name gets the same display format; with the default empty format the fields get no format.
void floats(DataSet *set, const QStringList &names, const QString &format = {})
{
    for (const QString &n : names)
        set->addField(FieldDef::floating(n).withFormat(format));
}

// The creation and edit stamps, appended wherever a table's field list calls for them.
void stamps(DataSet *set)
{
    set->addField(FieldDef::dateTime(QStringLiteral("Created")));
    set->addField(FieldDef::dateTime(QStringLiteral("Edited")));
}

// --- the columns of each table, in the module's field order ---------------------------------

void serviceFields(DataSet *set)
{
    // Tables whose keys numberNewRow hands out name that key as their key field. The tables whose
    // key the database assigns (ListService onward) name it as the identity field instead.
    set->setKeyFields({QStringLiteral("ID_Service")});
    set->addField(numberedKey(QStringLiteral("ID_Service")));
    set->addField(FieldDef::string(QStringLiteral("Name"), 250));
    set->addField(FieldDef::dateTime(QStringLiteral("Date")));
    stamps(set);
}

void serviceListFields(DataSet *set)
{
    set->setKeyFields({QStringLiteral("ID_ServiceList")});
    set->addField(numberedKey(QStringLiteral("ID_ServiceList")));
    integers(set, {QStringLiteral("ID_Service"), QStringLiteral("ID_ServiceLnk"), QStringLiteral("ID_ServiceType")});
    // Shown with three digits, so a Number of 7 reads "007".
    set->addField(FieldDef::integer(QStringLiteral("Number")).withFormat(QStringLiteral("000")));
    set->addField(FieldDef::string(QStringLiteral("Table"), 50));
    set->addField(FieldDef::string(QStringLiteral("Small"), 10));
    set->addField(FieldDef::string(QStringLiteral("Name"), 250));
    set->addField(FieldDef::memo(QStringLiteral("Note")));
    stamps(set);
}

void serviceCatFields(DataSet *set)
{
    set->setKeyFields({QStringLiteral("ID_ServiceCat")});
    set->addField(numberedKey(QStringLiteral("ID_ServiceCat")));
    integers(set, {QStringLiteral("ID_ServiceList"), QStringLiteral("Number")});
    set->addField(FieldDef::memo(QStringLiteral("Name")));
    stamps(set);
}

void serviceParamFields(DataSet *set)
{
    set->setKeyFields({QStringLiteral("ID_ServiceParam")});
    set->addField(numberedKey(QStringLiteral("ID_ServiceParam")));
    integers(set, {QStringLiteral("ID_ServiceList"), QStringLiteral("ID_TypeParameter"), QStringLiteral("ID_TypeValue"),
                   QStringLiteral("Number")});
    set->addField(FieldDef::string(QStringLiteral("Name"), 100));
    stamps(set);
}

void serviceTblFields(DataSet *set)
{
    set->setKeyFields({QStringLiteral("ID_ServiceTbl")});
    set->addField(numberedKey(QStringLiteral("ID_ServiceTbl")));
    integers(set, {QStringLiteral("ID_ServiceList"), QStringLiteral("Number"), QStringLiteral("ID_Category")});
    floats(set, {QStringLiteral("Parameter2"), QStringLiteral("Parameter3"), QStringLiteral("Parameter4")});
    floats(set, {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("0.00"));
    floats(set, {QStringLiteral("DaysA"), QStringLiteral("DaysB")});
    stamps(set);
}

void serviceNoteFields(DataSet *set)
{
    set->setKeyFields({QStringLiteral("ID_ServiceNote")});
    set->addField(numberedKey(QStringLiteral("ID_ServiceNote")));
    integers(set, {QStringLiteral("ID_ServiceList"), QStringLiteral("Number")});
    set->addField(FieldDef::memo(QStringLiteral("Name")));
    set->addField(FieldDef::string(QStringLiteral("Formula"), 100));
    integers(set, {QStringLiteral("ID_TypeParameter"), QStringLiteral("ID_TypeCalc"), QStringLiteral("ID_TypeValue")});
    set->addField(FieldDef::string(QStringLiteral("NameParameter"), 100));
    floats(set, {QStringLiteral("Kof")});
    stamps(set);
    // These fields follow the stamps, so the field order is Kof, Created, Edited, then ValueFrom,
    // ValueTo, Default and the category bounds.
    floats(set, {QStringLiteral("ValueFrom"), QStringLiteral("ValueTo"), QStringLiteral("Default")});
    integers(set, {QStringLiteral("ID_CategoryFrom"), QStringLiteral("ID_CategoryTo")});
}

void listServiceFields(DataSet *set)
{
    // The database assigns this key, so no before-post handler numbers ListService rows.
    set->setIdentityField(QStringLiteral("ID_ListService"));
    set->addField(identity(QStringLiteral("ID_ListService")));
    set->addField(FieldDef::string(QStringLiteral("Name"), 100));
    set->addField(FieldDef::string(QStringLiteral("Note"), 250));
    stamps(set);
}

void listServiceLnkFields(DataSet *set)
{
    set->setIdentityField(QStringLiteral("ID_ListServiceLnk"));
    set->addField(identity(QStringLiteral("ID_ListServiceLnk")));
    integers(set, {QStringLiteral("ID_ListService"), QStringLiteral("Number"), QStringLiteral("ID_Service"),
                   QStringLiteral("ID_ServiceList"), QStringLiteral("ID_ServiceType")});
    set->addField(FieldDef::string(QStringLiteral("Name"), 250));
    set->addField(FieldDef::string(QStringLiteral("Note"), 250));
    stamps(set);
}

void costLnkFields(DataSet *set)
{
    set->setIdentityField(QStringLiteral("ID_CostLnk"));
    // An identity field like the other cost tables, but declared as a plain read-only integer
    // rather than through identity().
    set->addField(FieldDef::integer(QStringLiteral("ID_CostLnk")).withReadOnly());
    integers(set, {QStringLiteral("ID_Agreement"), QStringLiteral("Number"), QStringLiteral("ID_Service"),
                   QStringLiteral("ID_ServiceList"), QStringLiteral("ID_ServiceType")});
    set->addField(FieldDef::string(QStringLiteral("Name"), 250));
    set->addField(FieldDef::string(QStringLiteral("Note"), 250));
    floats(set, {QStringLiteral("Sum")});
}

void costParamFields(DataSet *set)
{
    set->setIdentityField(QStringLiteral("ID_CostParam"));
    set->addField(identity(QStringLiteral("ID_CostParam")));
    integers(set, {QStringLiteral("ID_CostLnk"), QStringLiteral("ID_TypeParameter"), QStringLiteral("Number")});
    set->addField(FieldDef::string(QStringLiteral("Name"), 100));
    floats(set, {QStringLiteral("PValue")});
}

void costValueFields(DataSet *set)
{
    set->setIdentityField(QStringLiteral("ID_CostValue"));
    set->addField(identity(QStringLiteral("ID_CostValue")));
    integers(set, {QStringLiteral("ID_CostLnk"), QStringLiteral("ID_TypeValue"), QStringLiteral("ID_TypeCalc"),
                   QStringLiteral("ID_ServiceTbl"), QStringLiteral("ID_TypeParameter")});
    set->addField(FieldDef::string(QStringLiteral("Name"), 250));
    floats(set, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("DaysA"), QStringLiteral("DaysB")});
    set->addField(FieldDef::string(QStringLiteral("Formula"), 100));
    floats(set, {QStringLiteral("Kof"), QStringLiteral("ParamA"), QStringLiteral("ParamB")});
}

// Deletes every row the detail shows (the rows of its master's current record). The caller's
// delete runs in one transaction, so a failure here takes back the rows deleted so far.
void deleteDetailRows(DataSet *detail)
{
    // A closed detail would let the master go and leave its rows behind.
    if (!detail->isActive())
        throw ds::DataSetError(QStringLiteral("%1: набір даних закрито").arg(detail->name()));
    // Each remove changes which rows the detail holds, so the loop goes back to the first row each
    // time instead of stepping forward. Stepping forward would skip rows.
    while (!detail->isEmpty()) {
        detail->first();
        detail->remove();
    }
}

}  // namespace

// --- the single instance --------------------------------------------------------------------

TDM4 *DM4()
{
    // Null until setDM4 is called, and null again once the registered instance is destroyed.
    return g_dm4;
}

void setDM4(TDM4 *module)
{
    // Only stores the pointer; ownership of the module stays with the caller.
    g_dm4 = module;
}

// --- creation -------------------------------------------------------------------------------

TDM4::TDM4(TDM2 &dm2, TDM1 *dm1, TAbout *about, QObject *parent) : QObject(parent), m_dm2(dm2), m_about(about)
{
    // The sets must exist before AttachEvents binds handlers to them. The agreement master is
    // linked before DataModuleCreate opens anything, so TbCostLnk opens already following the
    // current agreement.
    CreateDataSets();
    AttachEvents();
    if (dm1)
        setAgreementMaster(dm1->QbAgreement);
    // A failure while creating or opening tables is shown to the user and the constructor still
    // completes. Every step after the failing one is left unopened.
    try {
        DataModuleCreate();
    } catch (...) {
        ui::showCurrentException();
    }
}

// Creates and wires the same data sets, but creates no tables, opens nothing, links no agreement
// master and gets no window to report progress to.
TDM4::TDM4(TDM2 &dm2, NoStartup, QObject *parent) : QObject(parent), m_dm2(dm2)
{
    CreateDataSets();
    AttachEvents();
}

TDM4::~TDM4()
{
    // Another instance may have been registered since; only the registered one clears the global.
    if (g_dm4 == this)
        g_dm4 = nullptr;
}

void TDM4::setAgreementMaster(DataSet *agreements)
{
    // TbCostLnk then shows the cost lines whose ID_Agreement matches the current agreement row.
    TbCostLnk->setMaster(agreements, QStringLiteral("ID_Agreement"));
}

void TDM4::Report(const QString &name)
{
    // Progress is shown only when an about window was given; the NoStartup constructor gives none.
    if (m_about)
        m_about->ShowProgress(name);
}

DataSet *TDM4::make(const QString &name)
{
    // The module owns every set through m_dm2's connection and m_dataSets. The returned pointer
    // stays valid as long as the module lives, and every set works on TDM2's connection.
    auto set = std::make_unique<DataSet>(name);
    set->setConnection(&m_dm2.connection());
    m_dataSets.push_back(std::move(set));
    return m_dataSets.back().get();
}

void TDM4::DataModuleCreate()
{
    // A table name and the sets to open once that table exists.
    struct Step {
        QString table;
        std::initializer_list<DataSet *> sets;
    };
    // Masters come before their details: Service before ServiceList, ServiceList before the
    // catalog rows, CostLnk before CostParam and CostValue. A missing table is created by running
    // a file named after it, e.g. SqlFolder()/CostLnk.Sql for "CostLnk".
    const Step steps[] = {
        {QStringLiteral("Service"), {TbService}},
        {QStringLiteral("ServiceList"), {TbServiceLst, TsServiceLst, TbServiceLnk}},
        {QStringLiteral("ServiceCat"), {TbSrvCat, TsSrvCat}},
        {QStringLiteral("ServiceParam"), {TbSrvParam, TsSrvParam}},
        {QStringLiteral("ServiceTbl"), {TbSrvTable, TsSrvTable}},
        {QStringLiteral("ServiceNote"), {TbSrvNote, TsSrvNote}},
        {QStringLiteral("ListService"), {TbListService}},
        {QStringLiteral("ListServiceLnk"), {TbListServiceLnk}},
        {QStringLiteral("CostLnk"), {TbCostLnk}},
        {QStringLiteral("CostParam"), {TbCostParam}},
        {QStringLiteral("CostValue"), {TbCostValue}},
    };
    // The table name is reported before it is checked, so progress shows which table is being
    // created or opened.
    for (const Step &step : steps) {
        Report(step.table);
        if (!m_dm2.TableExists(step.table))
            m_dm2.ExecSqlFile(m_dm2.SqlFolder() + QLatin1Char('/') + step.table + QStringLiteral(".Sql"));
        // Sets open in the listed order: TbServiceLst, then TsServiceLst, then TbServiceLnk. An
        // exception here stops the loop, so all later tables stay unchecked and their sets closed.
        for (DataSet *set : step.sets)
            set->open();
    }
    // TbServiceList stays closed until a window uses it.
}

void TDM4::CreateDataSets()
{
    ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();
    // Makes a set owned by the module and registers it under kModule with its name and kind.
    auto create = [&](const QString &name, DataSetKind kind) {
        DataSet *set = make(name);
        registry.add(kModule, name, kind, set);
        return set;
    };
    // Binds the set to a table with a sort order given as field names joined by ";".
    auto table = [&](const QString &name, DataSetKind kind, const QString &tableName, const QString &order) {
        DataSet *set = create(name, kind);
        set->setTable(tableName, order);
        return set;
    };
    // A set of the kind DataSetKind::Table; every dbo.* set below is made this way.
    auto bdeTable = [&](const QString &name, const QString &tableName, const QString &order) {
        return table(name, DataSetKind::Table, tableName, order);
    };
    // Catalog rows are sorted by section, then by their Number within it.
    const QString bySectionAndNumber = QStringLiteral("ID_ServiceList;Number");
    const QString section = QStringLiteral("ID_ServiceList");

    // ---------------------------------------------------------------------------------------
    // Price collections and sections

    TbService = table(QStringLiteral("TbService"), DataSetKind::AdoDataSet, QStringLiteral("Service"),
                      QStringLiteral("ID_Service"));
    serviceFields(TbService);

    // Top-level sections of the current collection.
    TbServiceLst = bdeTable(QStringLiteral("TbServiceLst"), QStringLiteral("dbo.ServiceList"),
                            QStringLiteral("ID_Service;Number"));
    // TbServiceLst shows the sections of the current collection. The filter keeps only those
    // without a parent section, i.e. top-level sections.
    TbServiceLst->setMaster(TbService, QStringLiteral("ID_Service"));
    serviceListFields(TbServiceLst);
    TbServiceLst->setFilterText(QStringLiteral("ID_ServiceLnk = Null"));
    TbServiceLst->setFiltered(true);

    // No master and no filter: every section of every collection, sorted by key. The Ts... detail
    // sets follow its current row.
    TsServiceLst = bdeTable(QStringLiteral("TsServiceLst"), QStringLiteral("dbo.ServiceList"), section);
    serviceListFields(TsServiceLst);

    // Sub-sections of the section whose key is the parameter; windows also replace the text to
    // show one section by its key.
    TbServiceLnk = create(QStringLiteral("TbServiceLnk"), DataSetKind::AdoQuery);
    // Parameter 0 until ShowSubSections or PointCatalogAt sets a section key.
    TbServiceLnk->setSql(QStringLiteral("Select *\nFrom ServiceList\nWhere ID_ServiceLnk=:idServiceList"));
    TbServiceLnk->setParam(QStringLiteral("idServiceList"), 0);
    // Edits made through the query are written to ServiceList, with ID_ServiceList as the row key.
    TbServiceLnk->setUpdateTable(QStringLiteral("ServiceList"), {section});
    serviceListFields(TbServiceLnk);

    // Reads the sections of collection 1 until the parameter is changed, sorted by Small, then
    // Number. DataModuleCreate does not open it.
    TbServiceList = create(QStringLiteral("TbServiceList"), DataSetKind::AdoDataSet);
    TbServiceList->setSql(QStringLiteral("Select *\nFrom ServiceList\nWhere ID_Service=:ID_Service\nOrder by Small, Number"));
    TbServiceList->setParam(QStringLiteral("ID_Service"), 1);
    TbServiceList->setUpdateTable(QStringLiteral("ServiceList"), {section});
    serviceListFields(TbServiceList);

    // ---------------------------------------------------------------------------------------
    // Categories, parameter definitions, price rows and notes: of the sub-section in
    // TbServiceLnk (Tb...) and of the section in TsServiceLst (Ts...).

    TbSrvCat = bdeTable(QStringLiteral("TbSrvCat"), QStringLiteral("dbo.ServiceCat"), bySectionAndNumber);
    // All four Tb... detail sets follow the current TbServiceLnk row by ID_ServiceList. Changing
    // TbServiceLnk's statement therefore changes what they show.
    TbSrvCat->setMaster(TbServiceLnk, section);
    serviceCatFields(TbSrvCat);
    TbSrvParam = bdeTable(QStringLiteral("TbSrvParam"), QStringLiteral("dbo.ServiceParam"), bySectionAndNumber);
    TbSrvParam->setMaster(TbServiceLnk, section);
    serviceParamFields(TbSrvParam);
    TbSrvTable = bdeTable(QStringLiteral("TbSrvTable"), QStringLiteral("dbo.ServiceTbl"), bySectionAndNumber);
    TbSrvTable->setMaster(TbServiceLnk, section);
    serviceTblFields(TbSrvTable);
    TbSrvNote = bdeTable(QStringLiteral("TbSrvNote"), QStringLiteral("dbo.ServiceNote"), bySectionAndNumber);
    TbSrvNote->setMaster(TbServiceLnk, section);
    serviceNoteFields(TbSrvNote);

    TsSrvCat = bdeTable(QStringLiteral("TsSrvCat"), QStringLiteral("dbo.ServiceCat"), bySectionAndNumber);
    TsSrvCat->setMaster(TsServiceLst, section);
    serviceCatFields(TsSrvCat);
    // Sorted by section only, unlike the other Ts... sets, so its rows within one section come in
    // no set order.
    TsSrvParam = bdeTable(QStringLiteral("TsSrvParam"), QStringLiteral("dbo.ServiceParam"), section);
    TsSrvParam->setMaster(TsServiceLst, section);
    serviceParamFields(TsSrvParam);
    TsSrvTable = bdeTable(QStringLiteral("TsSrvTable"), QStringLiteral("dbo.ServiceTbl"), bySectionAndNumber);
    TsSrvTable->setMaster(TsServiceLst, section);
    serviceTblFields(TsSrvTable);
    TsSrvNote = bdeTable(QStringLiteral("TsSrvNote"), QStringLiteral("dbo.ServiceNote"), bySectionAndNumber);
    TsSrvNote->setMaster(TsServiceLst, section);
    serviceNoteFields(TsSrvNote);

    // ---------------------------------------------------------------------------------------
    // Estimate templates

    TbListService = table(QStringLiteral("TbListService"), DataSetKind::AdoDataSet, QStringLiteral("ListService"),
                          QStringLiteral("ID_ListService"));
    listServiceFields(TbListService);

    // Template lines are sorted by template, then by Number.
    TbListServiceLnk = table(QStringLiteral("TbListServiceLnk"), DataSetKind::AdoTable, QStringLiteral("ListServiceLnk"),
                             QStringLiteral("ID_ListService;Number"));
    TbListServiceLnk->setMaster(TbListService, QStringLiteral("ID_ListService"));
    listServiceLnkFields(TbListServiceLnk);

    // ---------------------------------------------------------------------------------------
    // The cost estimate; TbCostLnk's master is the register's agreement (setAgreementMaster).

    TbCostLnk = bdeTable(QStringLiteral("TbCostLnk"), QStringLiteral("dbo.CostLnk"), QStringLiteral("ID_Agreement;Number"));
    // No master is set here; the constructor or the caller links TbCostLnk to the agreements
    // through setAgreementMaster.
    costLnkFields(TbCostLnk);
    TbCostParam = bdeTable(QStringLiteral("TbCostParam"), QStringLiteral("dbo.CostParam"), QStringLiteral("ID_CostLnk;Number"));
    // Parameters and values follow the current cost line; the values are sorted by ID_TypeValue
    // rather than by a Number.
    TbCostParam->setMaster(TbCostLnk, QStringLiteral("ID_CostLnk"));
    costParamFields(TbCostParam);
    TbCostValue = bdeTable(QStringLiteral("TbCostValue"), QStringLiteral("dbo.CostValue"),
                           QStringLiteral("ID_CostLnk;ID_TypeValue"));
    TbCostValue->setMaster(TbCostLnk, QStringLiteral("ID_CostLnk"));
    costValueFields(TbCostValue);

    // Makes the three cost sets reachable under these report names.
    registry.addReportName(QStringLiteral("frxCostLnk"), TbCostLnk);
    registry.addReportName(QStringLiteral("frxCostParam"), TbCostParam);
    registry.addReportName(QStringLiteral("frxCostValue"), TbCostValue);
}

// --- record events --------------------------------------------------------------------------

void TDM4::AttachEvents()
{
    // Wraps a member handler into a DataSet::Event that captures this. A set must not fire events
    // after the module is gone.
    auto bind = [this](void (TDM4::*handler)(DataSet &)) -> DataSet::Event {
        return [this, handler](DataSet &set) { (this->*handler)(set); };
    };
    TbService->beforePost = bind(&TDM4::TbServiceBeforePost);
    TbService->beforeDelete = bind(&TDM4::TbServiceBeforeDelete);
    TbServiceLst->beforePost = bind(&TDM4::TbServiceLstBeforePost);
    TbServiceLst->beforeDelete = bind(&TDM4::TbServiceLstBeforeDelete);
    TbServiceLst->afterPost = bind(&TDM4::TbServiceLstAfterPost);
    TbServiceLnk->onNewRecord = bind(&TDM4::TbServiceLnkNewRecord);
    TbServiceLnk->beforePost = bind(&TDM4::TbServiceLnkBeforePost);
    TbServiceLnk->beforeDelete = bind(&TDM4::TbServiceLnkBeforeDelete);
    TbSrvCat->beforePost = bind(&TDM4::TbSrvCatBeforePost);
    TbSrvCat->afterPost = bind(&TDM4::TbSrvCatAfterPost);
    TbSrvParam->beforePost = bind(&TDM4::TbSrvParamBeforePost);
    TbSrvParam->afterPost = bind(&TDM4::TbSrvParamAfterPost);
    TbSrvTable->beforeInsert = bind(&TDM4::TbSrvTableBeforeInsert);
    TbSrvTable->onNewRecord = bind(&TDM4::TbSrvTableNewRecord);
    TbSrvTable->beforePost = bind(&TDM4::TbSrvTableBeforePost);
    TbSrvTable->afterPost = bind(&TDM4::TbSrvTableAfterPost);
    TbSrvNote->onNewRecord = bind(&TDM4::TbSrvNoteNewRecord);
    TbSrvNote->beforePost = bind(&TDM4::TbSrvNoteBeforePost);
    TbSrvNote->afterPost = bind(&TDM4::TbSrvNoteAfterPost);
    TbListService->beforeDelete = bind(&TDM4::TbListServiceBeforeDelete);
    TbListServiceLnk->beforeInsert = bind(&TDM4::TbListServiceLnkBeforeInsert);
    TbListServiceLnk->onNewRecord = bind(&TDM4::TbListServiceLnkNewRecord);
    TbCostLnk->beforeInsert = bind(&TDM4::TbCostLnkBeforeInsert);
    TbCostLnk->onNewRecord = bind(&TDM4::TbCostLnkNewRecord);
    TbCostLnk->afterPost = bind(&TDM4::TbCostLnkAfterPost);
    TbCostLnk->beforeDelete = bind(&TDM4::TbCostLnkBeforeDelete);
    TbCostParam->afterPost = bind(&TDM4::TbCostParamAfterPost);
    TbCostValue->afterPost = bind(&TDM4::TbCostValueAfterPost);
}

// Only inserted rows get a key; an edited row keeps its own.
void TDM4::numberNewRow(DataSet &set, const QString &table, const QString &keyColumn)
{
    if (set.state() != ds::State::Insert)
        return;
    // The post's transaction holds the lock until the row is stored, so two workstations never
    // hand out the same key.
    m_dm2.connection().lockForNumbering(table);
    // The maximum is taken over the whole table, not over the rows the set shows. Following the
    // numbered-key rule, a table whose highest key is 41 gives 42.
    const int next = m_dm2.GetNextNumber(QStringLiteral("Select MAX( ") + keyColumn + QStringLiteral(") From ") + table);
    // Replaces any key typed into the new row.
    set.fieldByName(keyColumn).setValue(next);
}

void TDM4::TbServiceBeforePost(DataSet &set)
{
    numberNewRow(set, QStringLiteral("Service"), QStringLiteral("ID_Service"));
}

void TDM4::TbServiceLstBeforePost(DataSet &set)
{
    numberNewRow(set, QStringLiteral("ServiceList"), QStringLiteral("ID_ServiceList"));
}

// Counts every ServiceList row of the collection, sub-sections included. The delete is refused
// while any exists, e.g. with a message ending "містить розділи (3). Спочатку видаліть їх.".
void TDM4::TbServiceBeforeDelete(DataSet &set)
{
    const int sections = m_dm2.connection()
                             .scalar(QStringLiteral("Select Count(*) From ServiceList Where ID_Service = :id"),
                                     {{QStringLiteral("id"), set.fieldByName(QStringLiteral("ID_Service")).value()}})
                             .toInt();
    if (sections > 0)
        throw ds::DataSetError(QStringLiteral("Збірник цін \"%1\" містить розділи (%2). Спочатку видаліть їх.")
                                   .arg(set.fieldByName(QStringLiteral("Name")).asString())
                                   .arg(sections));
}

// The refusal check runs first, so nothing is deleted for a section that has sub-sections or is
// used. Its own catalog rows are then removed directly by key.
void TDM4::TbServiceLstBeforeDelete(DataSet &set)
{
    refuseUsedSection(set.fieldByName(QStringLiteral("ID_ServiceList")).value(), set.fieldByName(QStringLiteral("Name")).asString());
    // A top section carries no price data of its own in the windows, but rows written by an
    // import or an older version would be orphaned.
    for (const char *table : {"ServiceCat", "ServiceParam", "ServiceTbl", "ServiceNote"})
        m_dm2.connection().exec(QStringLiteral("Delete From %1 Where ID_ServiceList = :id").arg(QLatin1String(table)),
                                {{QStringLiteral("id"), set.fieldByName(QStringLiteral("ID_ServiceList")).value()}});
}

// Checks sub-sections, then cost lines, then template lines, and stops at the first that is used.
// A section with 2 sub-sections that is also in 5 estimates is reported only for its sub-sections
// (2). When none is used, nothing is thrown and the delete goes on.
void TDM4::refuseUsedSection(const QVariant &id, const QString &name)
{
    db::Connection &c = m_dm2.connection();
    const QVariantMap key{{QStringLiteral("id"), id}};
    const auto count = [&](const QString &sql) { return c.scalar(sql, key).toInt(); };
    QString why;
    if (const int n = count(QStringLiteral("Select Count(*) From ServiceList Where ID_ServiceLnk = :id")); n > 0)
        why = QStringLiteral("містить підрозділи (%1)").arg(n);
    else if (const int n = count(QStringLiteral("Select Count(*) From CostLnk Where ID_ServiceList = :id")); n > 0)
        why = QStringLiteral("використано в кошторисах (%1)").arg(n);
    else if (const int n = count(QStringLiteral("Select Count(*) From ListServiceLnk Where ID_ServiceList = :id")); n > 0)
        why = QStringLiteral("використано в шаблонах кошторисів (%1)").arg(n);
    if (!why.isEmpty())
        throw ds::DataSetError(QStringLiteral("Розділ \"%1\" %2, тому його не можна видалити.").arg(name, why));
}

// Re-reads the set after each stored change, as every after-post handler in this module does.
void TDM4::TbServiceLstAfterPost(DataSet &set)
{
    set.refresh();
}

// A new sub-section takes the section key currently in the query's parameter as its parent, the
// current collection of TbService, and type 0.
void TDM4::TbServiceLnkNewRecord(DataSet &set)
{
    set.fieldByName(QStringLiteral("ID_ServiceLnk")).setValue(set.param(QStringLiteral("idServiceList")));
    set.fieldByName(QStringLiteral("ID_Service")).setValue(TbService->fieldByName(QStringLiteral("ID_Service")).value());
    set.fieldByName(QStringLiteral("ID_ServiceType")).setValue(0);
}

void TDM4::TbServiceLnkBeforePost(DataSet &set)
{
    numberNewRow(set, QStringLiteral("ServiceList"), QStringLiteral("ID_ServiceList"));
}

// The row being deleted is TbServiceLnk's current row, so the four Tb... details show exactly its
// rows when they are emptied.
void TDM4::TbServiceLnkBeforeDelete(DataSet &set)
{
    refuseUsedSection(set.fieldByName(QStringLiteral("ID_ServiceList")).value(), set.fieldByName(QStringLiteral("Name")).asString());
    deleteDetailRows(TbSrvCat);
    deleteDetailRows(TbSrvParam);
    deleteDetailRows(TbSrvTable);
    deleteDetailRows(TbSrvNote);
}

void TDM4::TbSrvCatBeforePost(DataSet &set)
{
    numberNewRow(set, QStringLiteral("ServiceCat"), QStringLiteral("ID_ServiceCat"));
}

void TDM4::TbSrvCatAfterPost(DataSet &set)
{
    set.refresh();
}

void TDM4::TbSrvParamBeforePost(DataSet &set)
{
    numberNewRow(set, QStringLiteral("ServiceParam"), QStringLiteral("ID_ServiceParam"));
}

void TDM4::TbSrvParamAfterPost(DataSet &set)
{
    set.refresh();
}

// The current row is still the one the user stands on when this runs. With Number 4 there, the new
// row gets 5; an empty set gives 1.
void TDM4::TbSrvTableBeforeInsert(DataSet &set)
{
    // Numbered after the row the user stands on, not after the last one.
    if (set.isEmpty())
        PendingValue = 1;
    else
        PendingValue = set.fieldByName(QStringLiteral("Number")).asInteger() + 1;
}

// Relies on the before-insert handler having just set PendingValue for this same insert.
void TDM4::TbSrvTableNewRecord(DataSet &set)
{
    set.fieldByName(QStringLiteral("Number")).setValue(PendingValue);
}

void TDM4::TbSrvTableBeforePost(DataSet &set)
{
    numberNewRow(set, QStringLiteral("ServiceTbl"), QStringLiteral("ID_ServiceTbl"));
}

void TDM4::TbSrvTableAfterPost(DataSet &set)
{
    set.refresh();
}

// A new note starts with calculation type 0 and value type 0.
void TDM4::TbSrvNoteNewRecord(DataSet &set)
{
    set.fieldByName(QStringLiteral("ID_TypeCalc")).setValue(0);
    set.fieldByName(QStringLiteral("ID_TypeValue")).setValue(0);
}

void TDM4::TbSrvNoteBeforePost(DataSet &set)
{
    numberNewRow(set, QStringLiteral("ServiceNote"), QStringLiteral("ID_ServiceNote"));
}

void TDM4::TbSrvNoteAfterPost(DataSet &set)
{
    set.refresh();
}

// A template's lines are removed before the template itself.
void TDM4::TbListServiceBeforeDelete(DataSet &)
{
    deleteDetailRows(TbListServiceLnk);
}

// An empty set gives collection 1.
void TDM4::TbListServiceLnkBeforeInsert(DataSet &set)
{
    // A new line takes the collection of the line the user stands on.
    if (set.isEmpty())
        PendingValue = 1;
    else
        PendingValue = set.fieldByName(QStringLiteral("ID_Service")).value();
}

// The next Number within the current template of TbListService. Unlike numberNewRow, no lock is
// taken here.
void TDM4::TbListServiceLnkNewRecord(DataSet &set)
{
    set.fieldByName(QStringLiteral("ID_Service")).setValue(PendingValue);
    const int next = m_dm2.GetNextNumber(
        QStringLiteral("Select Max(Number) From ListServiceLnk Where ID_ListService = :idListService"),
        {{QStringLiteral("idListService"), TbListService->fieldByName(QStringLiteral("ID_ListService")).value()}});
    set.fieldByName(QStringLiteral("Number")).setValue(next);
}

// Numbers 3, null, 7 pick the row holding 7 and give PendingValue 8. The strict ">" keeps the
// first row when two share the highest. An empty set, or one where every number is null, gives 1,
// and the current row is not moved.
void TDM4::TbCostLnkBeforeInsert(DataSet &set)
{
    PendingValue = 1;
    if (set.isEmpty())
        return;
    // The highest number wherever it stands: rows without a number sort first on one engine and
    // last on the other.
    const ds::Field &number = set.fieldByName(QStringLiteral("Number"));
    int best = -1;
    qlonglong highest = 0;
    for (int row = 0; row < set.recordCount(); ++row) {
        set.withRecord(row, [&] {
            if (!number.isNull() && (best < 0 || number.asLargeInt() > highest)) {
                best = row;
                highest = number.asLargeInt();
            }
        });
    }
    if (best < 0)
        return;
    // Moves to the row with the highest number before the insert, so the new line is inserted next
    // to it.
    set.setRecNo(best);
    PendingValue = highest + 1;
}

void TDM4::TbCostLnkNewRecord(DataSet &set)
{
    set.fieldByName(QStringLiteral("Number")).setValue(PendingValue);
}

void TDM4::TbCostLnkAfterPost(DataSet &set)
{
    set.refresh();
}

// The current line's parameters and values are removed first; both details follow TbCostLnk's
// current row.
void TDM4::TbCostLnkBeforeDelete(DataSet &)
{
    deleteDetailRows(TbCostParam);
    deleteDetailRows(TbCostValue);
}

void TDM4::TbCostParamAfterPost(DataSet &set)
{
    set.refresh();
}

void TDM4::TbCostValueAfterPost(DataSet &set)
{
    set.refresh();
}

// --- the catalog as the estimate reads it ------------------------------------------------------

namespace {
// The same text TbServiceLnk starts with, so the comparison in ShowSubSections matches it.
const QString kSubSections = QStringLiteral("Select *\nFrom ServiceList\nWhere ID_ServiceLnk=:idServiceList");
const QString kOneSection = QStringLiteral("Select * From ServiceList Where ID_ServiceList=:idServiceList");
const QString kParam = QStringLiteral("idServiceList");

// Null gives an empty text, doubles go through platform::numberText, and any other value uses
// QVariant's own text.
QString rowText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::Double)
        return platform::numberText(v.toDouble());
    return v.toString();
}

// The first two columns of each result row, as text pairs in the query's row order.
QList<QPair<QString, QString>> pairs(db::Connection &c, const QString &sql, const QVariantMap &params)
{
    QList<QPair<QString, QString>> out;
    QSqlQuery q = c.exec(sql, params);
    while (q.next())
        out.append({rowText(q.value(0)), rowText(q.value(1))});
    return out;
}
}  // namespace

// Meant to be paired with RestoreCatalogStatement around PointCatalogAt. The parameter is kept as
// an int, so a non-numeric key would come back as 0.
TDM4::CatalogStatement TDM4::SaveCatalogStatement() const
{
    return {TbServiceLnk->sql(), TbServiceLnk->param(kParam).toInt()};
}

// The set is closed before the statement and parameter change, then reopened, so the Tb... details
// follow the single section.
void TDM4::PointCatalogAt(const QVariant &idServiceList)
{
    TbServiceLnk->close();
    TbServiceLnk->setSql(kOneSection);
    TbServiceLnk->setParam(kParam, idServiceList);
    TbServiceLnk->open();
}

void TDM4::RestoreCatalogStatement(const CatalogStatement &saved)
{
    TbServiceLnk->close();
    // An empty saved statement falls back to the sub-section query.
    TbServiceLnk->setSql(saved.sql.isEmpty() ? kSubSections : saved.sql);
    TbServiceLnk->setParam(kParam, saved.param);
    TbServiceLnk->open();
}

void TDM4::ShowSubSections(const QVariant &idServiceList)
{
    TbServiceLnk->close();
    // The text is replaced only when it differs from the sub-section query.
    if (TbServiceLnk->sql() != kSubSections)
        TbServiceLnk->setSql(kSubSections);
    TbServiceLnk->setParam(kParam, idServiceList);
    TbServiceLnk->open();
}

bool TDM4::HasSubSections(const QVariant &idServiceList)
{
    return m_dm2.connection()
               .scalar(QStringLiteral("Select Count(*) From ServiceList Where ID_ServiceLnk = :id"), {{QStringLiteral("id"), idServiceList}})
               .toInt()
           > 0;
}

// Role 1 gives the distinct Parameter2 values and role 3 the distinct Parameter4 values, each with
// an empty second text. Role 2 gives the distinct Parameter3 and Parameter4 pairs. Any other role
// gives an empty list. The statements have no Order by.
QList<QPair<QString, QString>> TDM4::ParamRangeValues(const QVariant &idServiceList, int role)
{
    QString sql;
    if (role == 1)
        sql = QStringLiteral("Select Parameter2, Null From ServiceTbl Where ID_ServiceList = :id Group by ID_ServiceList, Parameter2");
    else if (role == 2)
        sql = QStringLiteral("Select Parameter3, Parameter4 From ServiceTbl Where ID_ServiceList = :id "
                             "Group by ID_ServiceList, Parameter3, Parameter4");
    else if (role == 3)
        sql = QStringLiteral("Select Parameter4, Null From ServiceTbl Where ID_ServiceList = :id Group by ID_ServiceList, Parameter4");
    else
        return {};
    return pairs(m_dm2.connection(), sql, {{QStringLiteral("id"), idServiceList}});
}

// The value ranges of the section's notes for one parameter type, in note Number order.
QList<QPair<QString, QString>> TDM4::NoteRangeValues(const QVariant &idServiceList, const QVariant &idTypeParameter)
{
    return pairs(m_dm2.connection(),
                 QStringLiteral("Select ValueFrom, ValueTo From ServiceNote Where ID_ServiceList = :id And ID_TypeParameter = :kind "
                                "Order by Number"),
                 {{QStringLiteral("id"), idServiceList}, {QStringLiteral("kind"), idTypeParameter}});
}

// Deletes every value of all the agreement's cost lines, including lines absent from `sections`,
// then inserts the given rows. Two lines with three rows each make six inserts.
void TDM4::ReplaceCostValues(const QVariant &idAgreement, const QList<QPair<QVariant, QList<CostValueRow>>> &sections)
{
    db::Connection &c = m_dm2.connection();
    c.exec(QStringLiteral("Delete From CostValue Where ID_CostLnk In (Select ID_CostLnk From CostLnk Where ID_Agreement = :a)"),
           {{QStringLiteral("a"), idAgreement}});
    QList<QVariantList> values;
    for (const auto &[idCostLnk, rows] : sections)
        for (const CostValueRow &r : rows)
            values.append({idCostLnk, r.typeValue, r.typeCalc, r.serviceTbl, r.typeParameter, r.name, r.a, r.b, r.daysA, r.daysB,
                           r.formula, r.kof, r.paramA, r.paramB});
    // The positional parameters follow the column list, matching the order each row was appended
    // above.
    c.execRows(QStringLiteral("Insert Into CostValue (ID_CostLnk, ID_TypeValue, ID_TypeCalc, ID_ServiceTbl, ID_TypeParameter, "
                              "Name, A, B, DaysA, DaysB, Formula, Kof, ParamA, ParamB) "
                              "Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               values);
}

// Reads in one pass what the estimate needs: the agreement's cost lines with their parameters, all
// collection keys, and for each section used by those lines its table, parameter definitions,
// price rows and notes.
TDM4::EstimateSnapshot TDM4::ReadEstimate(const QVariant &idAgreement)
{
    db::Connection &c = m_dm2.connection();
    // Read to be replaced: the agreement's row is locked first, so that two workstations
    // working out one estimate at once replace it one after the other, the second reading and
    // deleting what the first stored.
    if (c.inTransaction())
        c.lockRow(QStringLiteral("Agreement"), QStringLiteral("ID_Agreement"), idAgreement);
    const QVariantMap a{{QStringLiteral("a"), idAgreement}};
    const QString ofAgreement =
        QStringLiteral(" Where ID_ServiceList In (Select ID_ServiceList From CostLnk Where ID_Agreement = :a)");
    const auto d = [](const QVariant &v) { return v.toDouble(); };
    EstimateSnapshot out;
    // Maps each cost line key to its position in out.sections, so parameters can be attached by
    // key.
    QHash<qlonglong, int> sectionAt;
    QSqlQuery q = c.exec(QStringLiteral("Select ID_CostLnk, ID_Service, ID_ServiceList From CostLnk Where ID_Agreement = :a "
                                        "Order by Number, ID_CostLnk"),
                         a);
    while (q.next()) {
        sectionAt.insert(q.value(0).toLongLong(), int(out.sections.size()));
        out.sections.append({q.value(0), q.value(1), q.value(2), {}});
    }
    q = c.exec(QStringLiteral("Select p.ID_CostLnk, p.ID_TypeParameter, p.PValue From CostParam p Join CostLnk l On l.ID_CostLnk = "
                              "p.ID_CostLnk Where l.ID_Agreement = :a Order by p.ID_CostLnk, p.Number, p.ID_CostParam"),
               a);
    while (q.next())
        out.sections[sectionAt.value(q.value(0).toLongLong())].params.append({q.value(1).toInt(), d(q.value(2))});
    // Every collection key, not only those of the agreement.
    q = c.exec(QStringLiteral("Select ID_Service From Service"));
    while (q.next())
        out.collections.insert(q.value(0).toLongLong());
    // Table is quoted through the connection's dialect because it is an SQL keyword.
    q = c.exec(QStringLiteral("Select ID_ServiceList, ") + c.dialect().quoteIdentifier(QStringLiteral("Table"))
                   + QStringLiteral(" From ServiceList") + ofAgreement,
               a);
    // Only the sections this agreement uses get catalog entries; the queries below attach rows
    // only to those entries.
    while (q.next())
        out.catalog[q.value(0).toLongLong()].table = q.value(1).toString();
    q = c.exec(QStringLiteral("Select ID_ServiceList, ID_TypeParameter, ID_TypeValue From ServiceParam") + ofAgreement
                   + QStringLiteral(" Order by ID_ServiceList, Number, ID_ServiceParam"),
               a);
    while (q.next())
        if (auto it = out.catalog.find(q.value(0).toLongLong()); it != out.catalog.end())
            it->params.append({q.value(1).toInt(), q.value(2).toInt()});
    q = c.exec(QStringLiteral("Select ID_ServiceList, ID_ServiceTbl, ID_Category, Parameter2, Parameter3, Parameter4, A, B, DaysA, "
                              "DaysB From ServiceTbl")
                   + ofAgreement + QStringLiteral(" Order by ID_ServiceList, Number, ID_ServiceTbl"),
               a);
    while (q.next())
        if (auto it = out.catalog.find(q.value(0).toLongLong()); it != out.catalog.end())
            it->prices.append({q.value(1), d(q.value(2)), d(q.value(3)), d(q.value(4)), d(q.value(5)), d(q.value(6)), d(q.value(7)),
                               d(q.value(8)), d(q.value(9))});
    q = c.exec(QStringLiteral("Select ID_ServiceList, Number, ID_TypeParameter, ID_TypeValue, ID_TypeCalc, ValueFrom, ValueTo, Kof, "
                              "Formula From ServiceNote")
                   + ofAgreement + QStringLiteral(" Order by ID_ServiceList, Number, ID_ServiceNote"),
               a);
    while (q.next())
        if (auto it = out.catalog.find(q.value(0).toLongLong()); it != out.catalog.end())
            it->notes.append({q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt(), q.value(5).isNull(),
                              d(q.value(5)), d(q.value(6)), q.value(7), q.value(8).toString()});
    return out;
}
