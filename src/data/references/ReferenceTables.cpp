// The reference tables of TDM2: every data set with its fields, links, orders and events.
#include "data/references/ReferenceModule.h"

#include "dataset/DataSetRegistry.h"

using ds::DataSet;
using ds::DataSetKind;
using ds::Field;
using ds::FieldDef;

namespace {

// Module name under which create registers every data set in the shared registry, so each set is
// looked up there as the pair of this name and the set's own name.
const QString kModule = QStringLiteral("dm2");

// Optional integer field; format is a display mask such as "00" or "000" and is passed to
// withFormat as given, empty when the caller gives none.
FieldDef integer(const QString &name, const QString &format = {})
{
    return FieldDef::integer(name).withFormat(format);
}

// Required integer field. The territorial keys use masks "00", "000" and "00000", the same widths
// TerritoryCodePrefix pads ID_Area, ID_Region and ID_Advice or ID_Place to when it builds a code
// prefix.
FieldDef required(const QString &name, const QString &format = {})
{
    return FieldDef::integer(name).withRequired().withFormat(format);
}

// A key the database assigns; nobody types it.
FieldDef identity(const QString &name, const QString &format = {})
{
    return FieldDef::autoInc(name).withFormat(format).withReadOnly();
}

// Stored text field of at most size characters.
FieldDef text(const QString &name, int size)
{
    return FieldDef::string(name, size);
}

// Text field marked calculated; it holds display names such as NameFull or NameTypeRole next to
// the stored columns of the same set.
FieldDef calculated(const QString &name, int size)
{
    return FieldDef::string(name, size).calculated();
}

// Adds one optional integer field per name, in list order, so the fields appear in the data set in
// the order they are listed; the three helpers below do the same for floats, texts of one size and
// booleans.
void integers(DataSet *set, const QStringList &names)
{
    for (const QString &n : names)
        set->addField(FieldDef::integer(n));
}

void floats(DataSet *set, const QStringList &names)
{
    for (const QString &n : names)
        set->addField(FieldDef::floating(n));
}

void texts(DataSet *set, const QStringList &names, int size)
{
    for (const QString &n : names)
        set->addField(FieldDef::string(n, size));
}

// Plain boolean fields without a format or a required flag.
void booleans(DataSet *set, const QStringList &names)
{
    for (const QString &n : names)
        set->addField(FieldDef::boolean(n));
}

// The territorial tables share their columns between the main and the second cursor.
void advicePlaceFields(DataSet *set, bool place)
{
    // ID_Code is the internal key of every territorial set made here; the settlement and KSP sets
    // link to a council through it, not through the council's five-digit number.
    set->addField(required(QStringLiteral("ID_Code")));
    set->addField(required(QStringLiteral("ID_Area"), QStringLiteral("00")));
    set->addField(required(QStringLiteral("ID_Region"), QStringLiteral("000")));
    // A settlement row keeps its council's number as an optional ID_Advice and gets its own
    // required five-digit ID_Place. A council row has no ID_Place, and ID_Advice is its own
    // required five-digit number.
    if (place) {
        set->addField(integer(QStringLiteral("ID_Advice")));
        set->addField(required(QStringLiteral("ID_Place"), QStringLiteral("00000")));
    } else {
        set->addField(required(QStringLiteral("ID_Advice"), QStringLiteral("00000")));
    }
    set->addField(text(QStringLiteral("Name"), 100));
    // One character: the references list checks this value against TypePlace.NameSmall, which
    // TbTypePlace also defines as one character.
    set->addField(text(QStringLiteral("ID_TypePlace"), 1));
    set->addField(FieldDef::floating(QStringLiteral("Length")));
    set->addField(FieldDef::dateTime(QStringLiteral("Time")).withFormat(QStringLiteral("hh:mm")));
    // Numbers of a firm and of a person; the references list ties them to Firm.ID_Firm and
    // People.ID_People, so those rows cannot be deleted while a council or settlement names them.
    integers(set, {QStringLiteral("Rda_Firm"), QStringLiteral("Rda_People")});
}

// Shared by TbKsp and TsKSP. keyRequired makes ID_Ksp required only where it is true, which is
// TsKSP, the set with no master.
void kspFields(DataSet *set, bool keyRequired)
{
    set->addField(FieldDef::integer(QStringLiteral("ID_Ksp")).withRequired(keyRequired));
    set->addField(required(QStringLiteral("ID_Advice")));
    // ID_Firm, and further down People and PeopleOut, are checked by the references list against
    // Firm and People rows.
    set->addField(required(QStringLiteral("ID_Firm")));
    set->addField(text(QStringLiteral("Name"), 200));
    floats(set, {QStringLiteral("Cost"), QStringLiteral("LandNum"), QStringLiteral("Area"), QStringLiteral("AreaOut")});
    integers(set, {QStringLiteral("People"), QStringLiteral("PeopleOut")});
    floats(set, {QStringLiteral("RezFond"), QStringLiteral("AreaZapas"), QStringLiteral("AreaRezerv"),
                 QStringLiteral("AreaRil"), QStringLiteral("CostRil"), QStringLiteral("AgroRil"),
                 QStringLiteral("AreaPas"), QStringLiteral("CostPas"), QStringLiteral("AgroPas"),
                 QStringLiteral("AreaSad"), QStringLiteral("CostSad"), QStringLiteral("AgroSad"),
                 QStringLiteral("AreaSin"), QStringLiteral("CostSin"), QStringLiteral("AgroSin"),
                 QStringLiteral("Pay"), QStringLiteral("Agro"), QStringLiteral("AbsInCome"),
                 QStringLiteral("TimeCap"), QStringLiteral("CostGrain"), QStringLiteral("AreaPay"),
                 QStringLiteral("CostPay")});
}

// Columns shared by TbTypeStatus and TsTypeStatus; the two sets differ only in order, by Name or
// by the index PR_TypeStatus.
void typeStatusFields(DataSet *set)
{
    set->addField(integer(QStringLiteral("ID_TypeStatus")));
    set->addField(text(QStringLiteral("Name"), 100));
    floats(set, {QStringLiteral("RegCardSum"), QStringLiteral("TechDocSum"), QStringLiteral("GosAktSum")});
}

// Columns shared by TbTypeUses and TsTypeUses; ID_TypeUses is auto-incremented and read-only in
// both.
void typeUsesFields(DataSet *set)
{
    set->addField(identity(QStringLiteral("ID_TypeUses")));
    texts(set, {QStringLiteral("Groupe"), QStringLiteral("Number")}, 10);
    set->addField(text(QStringLiteral("Name"), 255));
}

}  // namespace

// Makes a data set bound to this module's connection and keeps ownership in m_dataSets. The
// returned raw pointer stays valid while m_dataSets holds it, because the vector moves only the
// unique_ptr, never the DataSet itself. m_connection must already exist when this runs.
ds::DataSet *TDM2::make(const QString &name)
{
    auto set = std::make_unique<DataSet>(name);
    set->setConnection(m_connection.get());
    m_dataSets.push_back(std::move(set));
    return m_dataSets.back().get();
}

void TDM2::CreateDataSets()
{
    // Every data set made through create below is both owned by this module and registered under
    // kModule with its name and kind.
    ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();
    // Creates, stores and registers one data set; the free-SQL sets at the end are made with this
    // alone, with no table or order.
    auto create = [&](const QString &name, DataSetKind kind) {
        DataSet *set = make(name);
        registry.add(kModule, name, kind, set);
        return set;
    };
    // A table ordered by columns ("A;B") or by one of its indexes ("PR_X", "SE_X").
    auto table = [&](const QString &name, DataSetKind kind, const QString &tableName, const QString &order) {
        // Only the prefix picks the branch: "PR_Access" or "SE_TypeOwner" become the index name,
        // while "ID_Area;Name" or "Name" become a column order.
        DataSet *set = create(name, kind);
        set->setTable(tableName);
        if (order.startsWith(QLatin1String("PR_")) || order.startsWith(QLatin1String("SE_")))
            set->setIndexName(order);
        else
            set->setOrder(order);
        return set;
    };
    // AdoTable kind; the tables made with it here are named without an owner prefix.
    auto adoTable = [&](const QString &name, const QString &tableName, const QString &order) {
        return table(name, DataSetKind::AdoTable, tableName, order);
    };
    // Table kind; the tables made with it here carry the "dbo." prefix, which tableOf drops when
    // the references list is matched.
    auto bdeTable = [&](const QString &name, const QString &tableName, const QString &order) {
        return table(name, DataSetKind::Table, tableName, order);
    };

    // ---------------------------------------------------------------------------------------
    // Territorial tables and streets

    TbArea = adoTable(QStringLiteral("TbArea"), QStringLiteral("Area"), QStringLiteral("Name"));
    // The key is the one column ID_Area, which TbRegion uses as its master link.
    TbArea->setKeyFields({QStringLiteral("ID_Area")});
    TbArea->addField(integer(QStringLiteral("ID_Area"), QStringLiteral("00")));
    TbArea->addField(text(QStringLiteral("Name"), 100));
    TbArea->addField(text(QStringLiteral("NameSmall"), 5));
    TbArea->addField(FieldDef::floating(QStringLiteral("Length")));
    TbArea->addField(FieldDef::dateTime(QStringLiteral("Time")).withFormat(QStringLiteral("hh:mm")));
    integers(TbArea, {QStringLiteral("Rda_Firm"), QStringLiteral("Rda_People"), QStringLiteral("Lnd_Firm"),
                      QStringLiteral("Lnd_People")});

    // Detail of TbArea through ID_Area, so it holds the districts of the current area; the order
    // starts with ID_Area to follow that link.
    TbRegion = bdeTable(QStringLiteral("TbRegion"), QStringLiteral("dbo.Region"), QStringLiteral("ID_Area;Name"));
    TbRegion->setMaster(TbArea, QStringLiteral("ID_Area"));
    TbRegion->setKeyFields({QStringLiteral("ID_Area"), QStringLiteral("ID_Region")});
    TbRegion->addField(required(QStringLiteral("ID_Area"), QStringLiteral("00")));
    TbRegion->addField(required(QStringLiteral("ID_Region"), QStringLiteral("000")));
    TbRegion->addField(text(QStringLiteral("Name"), 100));
    TbRegion->addField(FieldDef::floating(QStringLiteral("Length")));
    TbRegion->addField(FieldDef::dateTime(QStringLiteral("Time")).withFormat(QStringLiteral("hh:mm")));
    integers(TbRegion, {QStringLiteral("Rda_Firm"), QStringLiteral("Rda_People"), QStringLiteral("Lnd_Firm"),
                        QStringLiteral("Lnd_People"), QStringLiteral("Cad_Firm"), QStringLiteral("Cad_People"),
                        QStringLiteral("Med_Firm"), QStringLiteral("Med_People"), QStringLiteral("Nat_Firm"),
                        QStringLiteral("Nat_People"), QStringLiteral("Cul_Firm"), QStringLiteral("Cul_People"),
                        QStringLiteral("Fin_Firm"), QStringLiteral("Fin_People")});

    // A district's key is the pair of area and district, so councils link to TbRegion through both
    // columns.
    const QString adviceLink = QStringLiteral("ID_Area;ID_Region");
    const QString adviceOrder = QStringLiteral("ID_Area;ID_Region;Name");
    TbAdvice = bdeTable(QStringLiteral("TbAdvice"), QStringLiteral("dbo.Advice"), adviceOrder);
    TbAdvice->setMaster(TbRegion, adviceLink);
    TbAdvice->setKeyFields({QStringLiteral("ID_Code")});
    advicePlaceFields(TbAdvice, false);

    // Same table, master, order and fields as TbAdvice, but a separate DataSet object with its own
    // current row.
    TsAdvice = bdeTable(QStringLiteral("TsAdvice"), QStringLiteral("dbo.Advice"), adviceOrder);
    TsAdvice->setMaster(TbRegion, adviceLink);
    TsAdvice->setKeyFields({QStringLiteral("ID_Code")});
    advicePlaceFields(TsAdvice, false);

    // Settlements and KSP rows hang on the council's internal key.
    const QList<QPair<QString, QString>> councilLink{{QStringLiteral("ID_Advice"), QStringLiteral("ID_Code")}};
    // Detail of the current council in TbAdvice, ordered by ID_Advice.
    TbPlace = bdeTable(QStringLiteral("TbPlace"), QStringLiteral("dbo.Place"), QStringLiteral("ID_Advice"));
    TbPlace->setMaster(TbAdvice, councilLink);
    TbPlace->setKeyFields({QStringLiteral("ID_Code")});
    advicePlaceFields(TbPlace, true);

    // Detail of the current council through the same link as TbPlace.
    TbKsp = bdeTable(QStringLiteral("TbKsp"), QStringLiteral("dbo.Ksp"), QStringLiteral("ID_Advice"));
    TbKsp->setMaster(TbAdvice, councilLink);
    TbKsp->setKeyFields({QStringLiteral("ID_Ksp")});
    kspFields(TbKsp, false);

    // No master and ordered by its key, so this set reaches KSP rows of any council, not only
    // those of the current TbAdvice row.
    TsKSP = bdeTable(QStringLiteral("TsKSP"), QStringLiteral("dbo.Ksp"), QStringLiteral("ID_Ksp"));
    TsKSP->setKeyFields({QStringLiteral("ID_Ksp")});
    kspFields(TsKSP, true);

    // Ordered by the KOATUU code first, then by street name. ID_Street is filled by the database,
    // and RefuseDeleteOfUsedTerritory matches ID_Kuatu by code prefix.
    TbStreet = adoTable(QStringLiteral("TbStreet"), QStringLiteral("Street"), QStringLiteral("ID_Kuatu;NameStreet"));
    TbStreet->setIdentityField(QStringLiteral("ID_Street"));
    TbStreet->addField(identity(QStringLiteral("ID_Street")));
    TbStreet->addField(text(QStringLiteral("ID_Kuatu"), 10));
    TbStreet->addField(integer(QStringLiteral("ID_TypeStreet")));
    texts(TbStreet, {QStringLiteral("NameStreet"), QStringLiteral("NameWhom")}, 100);
    TbStreet->addField(text(QStringLiteral("ID_Index"), 20));
    TbStreet->addField(text(QStringLiteral("Note"), 100));
    TbStreet->addField(calculated(QStringLiteral("NameFull"), 100));

    // ---------------------------------------------------------------------------------------
    // Users, groups and rules

    TbAccess = adoTable(QStringLiteral("TbAccess"), QStringLiteral("Access"), QStringLiteral("PR_Access"));
    // ID_Status and ID_Role are checked by the references list against TypeStatus and Role.
    TbAccess->setIdentityField(QStringLiteral("ID_Access"));
    TbAccess->addField(identity(QStringLiteral("ID_Access")));
    integers(TbAccess, {QStringLiteral("ID_Status"), QStringLiteral("ID_Role")});
    texts(TbAccess, {QStringLiteral("Login"), QStringLiteral("Password")}, 20);
    TbAccess->addField(text(QStringLiteral("Name"), 200));
    TbAccess->addField(FieldDef::dateTime(QStringLiteral("DateCreate")));
    TbAccess->addField(FieldDef::dateTime(QStringLiteral("DateEdit")));

    TbRole = adoTable(QStringLiteral("TbRole"), QStringLiteral("Role"), QStringLiteral("PR_Role"));
    TbRole->setIdentityField(QStringLiteral("ID_Role"));
    TbRole->addField(identity(QStringLiteral("ID_Role")));
    TbRole->addField(text(QStringLiteral("Name"), 100));
    TbRole->addField(text(QStringLiteral("Note"), 250));

    TbTypeRole = adoTable(QStringLiteral("TbTypeRole"), QStringLiteral("TypeRole"), QStringLiteral("PR_TypeRole"));
    TbTypeRole->setIdentityField(QStringLiteral("ID_TypeRole"));
    TbTypeRole->addField(identity(QStringLiteral("ID_TypeRole")));
    TbTypeRole->addField(text(QStringLiteral("Name"), 100));
    TbTypeRole->addField(text(QStringLiteral("Note"), 250));

    // Detail of TbRole holding pairs of role and role type; its key is the pair of both columns.
    TbRoleLnk = bdeTable(QStringLiteral("TbRoleLnk"), QStringLiteral("dbo.RoleLnk"), QStringLiteral("PR_RoleLnk"));
    TbRoleLnk->setMaster(TbRole, QStringLiteral("ID_Role"));
    TbRoleLnk->setKeyFields({QStringLiteral("ID_Role"), QStringLiteral("ID_TypeRole")});
    TbRoleLnk->addField(required(QStringLiteral("ID_Role")));
    TbRoleLnk->addField(required(QStringLiteral("ID_TypeRole")));
    TbRoleLnk->addField(calculated(QStringLiteral("NameTypeRole"), 100));

    // ---------------------------------------------------------------------------------------
    // Change log

    QbEventUser = create(QStringLiteral("QbEventUser"), DataSetKind::AdoDataSet);
    // The set reads through SQL, and setUpdateTable names EventUser and its key ID_EventUser as
    // the target of its writes.
    QbEventUser->setSql(QStringLiteral("Select * from EventUser"));
    QbEventUser->setUpdateTable(QStringLiteral("EventUser"), {QStringLiteral("ID_EventUser")});
    QbEventUser->setIdentityField(QStringLiteral("ID_EventUser"));
    QbEventUser->addField(identity(QStringLiteral("ID_EventUser")));
    QbEventUser->addField(integer(QStringLiteral("ID_Access")));
    QbEventUser->addField(text(QStringLiteral("OS"), 100));
    texts(QbEventUser, {QStringLiteral("Computer"), QStringLiteral("Screen"), QStringLiteral("Login")}, 20);
    QbEventUser->addField(text(QStringLiteral("Name"), 100));
    QbEventUser->addField(FieldDef::dateTime(QStringLiteral("DateIn")));
    QbEventUser->addField(FieldDef::dateTime(QStringLiteral("DateOut")));
    // The handler captures this; the data set is owned by m_dataSets of the same object.
    QbEventUser->afterOpen = [this](DataSet &set) { QbEventUserAfterOpen(set); };

    // Detail of the run's log-in record, so new change-log rows get its key.
    TbEventEdit = adoTable(QStringLiteral("TbEventEdit"), QStringLiteral("EventEdit"), QStringLiteral("ID_EventUser;DateEdit"));
    // Ordered by log-in record and then by edit time, so the changes of one log-in come in time
    // order.
    TbEventEdit->setMaster(QbEventUser, QStringLiteral("ID_EventUser"));
    TbEventEdit->setIdentityField(QStringLiteral("ID_EventEdit"));
    TbEventEdit->addField(integer(QStringLiteral("ID_EventUser")));
    TbEventEdit->addField(FieldDef::dateTime(QStringLiteral("DateEdit")));
    integers(TbEventEdit, {QStringLiteral("ID_TypeEvent"), QStringLiteral("ID_Code")});
    TbEventEdit->addField(text(QStringLiteral("TableName"), 20));
    TbEventEdit->addField(text(QStringLiteral("Note"), 200));
    TbEventEdit->addField(identity(QStringLiteral("ID_EventEdit")));

    // The history viewer sets the record kind and key as parameters before it opens this.
    QbEvent = create(QStringLiteral("QbEvent"), DataSetKind::AdoDataSet);
    // The two parameters select the changes of one record of one table, each joined with the
    // log-in row that made it.
    QbEvent->setSql(QStringLiteral("Select * From EventEdit E, EventUser U Where E.TableName = :TableName "
                                   "And E.ID_Code = :ID_Code And U.ID_EventUser = E.ID_EventUser"));
    QbEvent->setParam(QStringLiteral("TableName"), QStringLiteral("building"));
    QbEvent->setParam(QStringLiteral("ID_Code"), 1);
    integers(QbEvent, {QStringLiteral("ID_EventUser"), QStringLiteral("ID_TypeEvent"), QStringLiteral("ID_Code")});
    QbEvent->addField(FieldDef::dateTime(QStringLiteral("DateEdit")));
    QbEvent->addField(text(QStringLiteral("TableName"), 20));
    QbEvent->addField(text(QStringLiteral("Note"), 200));
    // The join returns ID_EventUser from both tables; the EventUser copy is named ID_EventUser_1
    // here and defined like the identity key of QbEventUser.
    QbEvent->addField(identity(QStringLiteral("ID_EventUser_1")));
    QbEvent->addField(integer(QStringLiteral("ID_Access")));
    QbEvent->addField(text(QStringLiteral("OS"), 100));
    texts(QbEvent, {QStringLiteral("Computer"), QStringLiteral("Screen"), QStringLiteral("Login")}, 20);
    QbEvent->addField(text(QStringLiteral("Name"), 100));
    QbEvent->addField(FieldDef::dateTime(QStringLiteral("DateIn")));
    QbEvent->addField(FieldDef::dateTime(QStringLiteral("DateOut")));
    QbEvent->addField(calculated(QStringLiteral("EventName"), 20));

    // ---------------------------------------------------------------------------------------
    // Tables with events of their own

    TbCountry = adoTable(QStringLiteral("TbCountry"), QStringLiteral("Country"), QStringLiteral("Name"));
    // Key format "000"; People.ID_Country refers to this key in the references list.
    TbCountry->setKeyFields({QStringLiteral("ID_Country")});
    TbCountry->addField(integer(QStringLiteral("ID_Country"), QStringLiteral("000")));
    TbCountry->addField(text(QStringLiteral("Name"), 100));
    TbCountry->addField(integer(QStringLiteral("Flag")));

    TbTypeStatus = adoTable(QStringLiteral("TbTypeStatus"), QStringLiteral("TypeStatus"), QStringLiteral("Name"));
    TbTypeStatus->setKeyFields({QStringLiteral("ID_TypeStatus")});
    typeStatusFields(TbTypeStatus);

    // Same table and fields as TbTypeStatus, ordered by its primary index instead of by Name.
    TsTypeStatus = adoTable(QStringLiteral("TsTypeStatus"), QStringLiteral("TypeStatus"), QStringLiteral("PR_TypeStatus"));
    TsTypeStatus->setKeyFields({QStringLiteral("ID_TypeStatus")});
    typeStatusFields(TsTypeStatus);

    TbTypeAgrState = adoTable(QStringLiteral("TbTypeAgrState"), QStringLiteral("TypeAgrState"), QStringLiteral("PR_TypeAgrState"));
    TbTypeAgrState->setKeyFields({QStringLiteral("ID_TypeAgrState")});
    TbTypeAgrState->addField(integer(QStringLiteral("ID_TypeAgrState")));
    TbTypeAgrState->addField(text(QStringLiteral("Name"), 100));

    TbTypeWork = adoTable(QStringLiteral("TbTypeWork"), QStringLiteral("TypeWork"), QStringLiteral("Name"));
    TbTypeWork->setKeyFields({QStringLiteral("ID_TypeWork")});
    TbTypeWork->addField(integer(QStringLiteral("ID_TypeWork")));
    TbTypeWork->addField(text(QStringLiteral("Name"), 200));

    // The key column is of the auto-increment kind in the table, but the key is given here as the
    // maximum plus one and written with the row (the creation scripts accept an explicit key).
    TbTypeParameter = adoTable(QStringLiteral("TbTypeParameter"), QStringLiteral("TypeParameter"), QStringLiteral("Name"));
    TbTypeParameter->setKeyFields({QStringLiteral("ID_TypeParameter")});
    // Unlike identity(), this is neither read-only nor set as the identity field, so the key given
    // with the row is written as it is.
    TbTypeParameter->addField(FieldDef::autoInc(QStringLiteral("ID_TypeParameter")).withFormat(QStringLiteral("000")));
    TbTypeParameter->addField(text(QStringLiteral("Name"), 250));
    TbTypeParameter->addField(integer(QStringLiteral("ID_TypeValue")));

    // Ordered by the secondary index SE_TypeOwner.
    TbTypeOwner = adoTable(QStringLiteral("TbTypeOwner"), QStringLiteral("TypeOwner"), QStringLiteral("SE_TypeOwner"));
    TbTypeOwner->setKeyFields({QStringLiteral("ID_TypeOwner")});
    TbTypeOwner->addField(integer(QStringLiteral("ID_TypeOwner")));
    TbTypeOwner->addField(text(QStringLiteral("Number"), 5));
    TbTypeOwner->addField(text(QStringLiteral("Name"), 200));
    TbTypeOwner->addField(FieldDef::boolean(QStringLiteral("ID_TypeUser")));
    TbTypeOwner->addField(integer(QStringLiteral("ID_TypeRight")));
    TbTypeOwner->addField(calculated(QStringLiteral("NameFull"), 200));

    TbTypePerson = adoTable(QStringLiteral("TbTypePerson"), QStringLiteral("TypePerson"), QStringLiteral("Number"));
    TbTypePerson->setKeyFields({QStringLiteral("ID_TypePerson")});
    TbTypePerson->addField(integer(QStringLiteral("ID_TypePerson"), QStringLiteral("000")));
    texts(TbTypePerson, {QStringLiteral("Groupe"), QStringLiteral("Number")}, 10);
    TbTypePerson->addField(text(QStringLiteral("Name"), 255));
    TbTypePerson->addField(calculated(QStringLiteral("FullName"), 250));

    TbUses = adoTable(QStringLiteral("TbUses"), QStringLiteral("Uses"), QStringLiteral("Name"));
    // The database assigns ID_Uses; TbUsesLnk and AgrObject refer to it.
    TbUses->setIdentityField(QStringLiteral("ID_Uses"));
    TbUses->addField(identity(QStringLiteral("ID_Uses"), QStringLiteral("000")));
    TbUses->addField(text(QStringLiteral("Name"), 250));

    // Detail of TbUses: the pairs of a use and a kind of use, with the pair as key.
    TbUsesLnk = adoTable(QStringLiteral("TbUsesLnk"), QStringLiteral("UsesLnk"), QStringLiteral("PR_UsesLnk"));
    TbUsesLnk->setMaster(TbUses, QStringLiteral("ID_Uses"));
    TbUsesLnk->setKeyFields({QStringLiteral("ID_Uses"), QStringLiteral("ID_TypeUses")});
    integers(TbUsesLnk, {QStringLiteral("ID_Uses"), QStringLiteral("ID_TypeUses")});
    TbUsesLnk->addField(calculated(QStringLiteral("NameUses"), 200));

    // ---------------------------------------------------------------------------------------
    // Plain lookup tables

    TbTypeAkt = adoTable(QStringLiteral("TbTypeAkt"), QStringLiteral("TypeAkt"), QStringLiteral("PR_TypeAkt"));
    // The database assigns ID_TypeAkt; the rest are plain integers and flags.
    TbTypeAkt->setIdentityField(QStringLiteral("ID_TypeAkt"));
    TbTypeAkt->addField(identity(QStringLiteral("ID_TypeAkt")));
    integers(TbTypeAkt, {QStringLiteral("ID_TypeLegal"), QStringLiteral("ID_TypeRight")});
    booleans(TbTypeAkt, {QStringLiteral("IS_MULTIPLE"), QStringLiteral("IS_DEVIDE")});
    TbTypeAkt->addField(integer(QStringLiteral("ID_TypeUser")));
    booleans(TbTypeAkt, {QStringLiteral("IS_FIRM"), QStringLiteral("IS_FOREIGN")});

    // Tables of a key and one name.
    auto named = [&](const QString &name, const QString &table, const QString &order, const QString &key,
                     int nameSize, const QString &keyFormat = {}) {
        DataSet *set = adoTable(name, table, order);
        set->setKeyFields({key});
        set->addField(integer(key, keyFormat));
        set->addField(text(QStringLiteral("Name"), nameSize));
        return set;
    };
    // Column order shared by the sets below that are sorted by Name.
    const QString byName = QStringLiteral("Name");

    TbTypeRight = named(QStringLiteral("TbTypeRight"), QStringLiteral("TypeRight"), QStringLiteral("PR_TypeRight"),
                        QStringLiteral("ID_TypeRight"), 100);

    TbTypeUser = adoTable(QStringLiteral("TbTypeUser"), QStringLiteral("TypeUser"), QStringLiteral("PR_TypeUser"));
    TbTypeUser->setIdentityField(QStringLiteral("ID_TypeUser"));
    TbTypeUser->addField(identity(QStringLiteral("ID_TypeUser")));
    TbTypeUser->addField(text(QStringLiteral("Name"), 100));

    TbTypeWorking = named(QStringLiteral("TbTypeWorking"), QStringLiteral("TypeWorking"), byName,
                          QStringLiteral("ID_TypeWorking"), 200);
    // Two more names of the same size, added after the key and Name that named created.
    texts(TbTypeWorking, {QStringLiteral("Name2"), QStringLiteral("Name3")}, 200);
    // The Excel import adds a position by its name alone; a key typed in the editor stays.
    TbTypeWorking->setMaxPlusOneField(QStringLiteral("ID_TypeWorking"));

    // NameSmall is one character, and Advice and Place rows store this short name in ID_TypePlace.
    TbTypePlace = adoTable(QStringLiteral("TbTypePlace"), QStringLiteral("TypePlace"), QStringLiteral("PR_TypePlace"));
    TbTypePlace->setKeyFields({QStringLiteral("ID_TypePlace")});
    TbTypePlace->addField(integer(QStringLiteral("ID_TypePlace"), QStringLiteral("00")));
    TbTypePlace->addField(text(QStringLiteral("NameSmall"), 1));
    TbTypePlace->addField(text(QStringLiteral("Name"), 50));

    // Key format "00", with a short street-type name added after the shared columns.
    TbTypeStreet = named(QStringLiteral("TbTypeStreet"), QStringLiteral("TypeStreet"), byName,
                         QStringLiteral("ID_TypeStreet"), 50, QStringLiteral("00"));
    TbTypeStreet->addField(text(QStringLiteral("NameSmall"), 20));

    TbTypeReg = named(QStringLiteral("TbTypeReg"), QStringLiteral("TypeReg"), byName, QStringLiteral("ID_TypeReg"), 200);
    TbTypeFirm = named(QStringLiteral("TbTypeFirm"), QStringLiteral("TypeFirm"), byName, QStringLiteral("ID_TypeFirm"), 200);

    TbTypeCost = adoTable(QStringLiteral("TbTypeCost"), QStringLiteral("TypeCost"), QStringLiteral("PR_TypeCost"));
    TbTypeCost->setKeyFields({QStringLiteral("ID_TypeCost")});
    TbTypeCost->addField(integer(QStringLiteral("ID_TypeCost")));
    TbTypeCost->addField(text(QStringLiteral("NameSmall"), 1));
    TbTypeCost->addField(text(QStringLiteral("Name"), 50));

    TbTypeLegal = adoTable(QStringLiteral("TbTypeLegal"), QStringLiteral("TypeLegal"), byName);
    TbTypeLegal->setKeyFields({QStringLiteral("ID_TypeLegal")});
    TbTypeLegal->addField(integer(QStringLiteral("ID_TypeLegal")));
    texts(TbTypeLegal, {QStringLiteral("Groupe"), QStringLiteral("Number")}, 10);
    TbTypeLegal->addField(text(QStringLiteral("Name"), 255));

    TbTypeLitera = adoTable(QStringLiteral("TbTypeLitera"), QStringLiteral("TypeLitera"), QStringLiteral("PR_TypeLitera"));
    // The only key here that is text: one Litera column of up to five characters.
    TbTypeLitera->setKeyFields({QStringLiteral("Litera")});
    TbTypeLitera->addField(text(QStringLiteral("Litera"), 5));

    // One row holds the pen, brush, text and offset settings of one kind of point.
    TbTypePoint = adoTable(QStringLiteral("TbTypePoint"), QStringLiteral("TypePoint"), byName);
    TbTypePoint->setKeyFields({QStringLiteral("ID_TypePoint")});
    TbTypePoint->addField(integer(QStringLiteral("ID_TypePoint"), QStringLiteral("000")));
    TbTypePoint->addField(text(QStringLiteral("Name"), 50));
    TbTypePoint->addField(text(QStringLiteral("Note"), 200));
    integers(TbTypePoint, {QStringLiteral("PenColor"), QStringLiteral("PenWidth"), QStringLiteral("PenStyle"),
                           QStringLiteral("BrushColor"), QStringLiteral("BrushStyle")});
    TbTypePoint->addField(text(QStringLiteral("TextSymbol"), 1));
    integers(TbTypePoint, {QStringLiteral("TextColor"), QStringLiteral("TextStyle")});
    TbTypePoint->addField(text(QStringLiteral("TextFont"), 50));
    integers(TbTypePoint, {QStringLiteral("TextSize"), QStringLiteral("Rotate"), QStringLiteral("Scale")});
    TbTypePoint->addField(FieldDef::boolean(QStringLiteral("Visable")));
    floats(TbTypePoint, {QStringLiteral("Buffer"), QStringLiteral("MoveX"), QStringLiteral("MoveY")});

    TbTypeMat = named(QStringLiteral("TbTypeMat"), QStringLiteral("TypeMat"), byName, QStringLiteral("ID_TypeMat"), 100);
    TbTypeEng = named(QStringLiteral("TbTypeEng"), QStringLiteral("TypeEng"), byName, QStringLiteral("ID_TypeEng"), 100);
    TbTypeRoom = named(QStringLiteral("TbTypeRoom"), QStringLiteral("TypeRoom"), byName, QStringLiteral("ID_TypeRoom"), 100);

    // Key format "000"; TypeDec.ID_TypeOrg refers to this key in the references list.
    TbTypeOrg = named(QStringLiteral("TbTypeOrg"), QStringLiteral("TypeOrg"), QStringLiteral("PR_TypeOrg"),
                      QStringLiteral("ID_TypeOrg"), 100, QStringLiteral("000"));
    TbTypeOrg->addField(FieldDef::boolean(QStringLiteral("Type")));

    TbTypeDec = named(QStringLiteral("TbTypeDec"), QStringLiteral("TypeDec"), byName, QStringLiteral("ID_TypeDec"), 200);
    texts(TbTypeDec, {QStringLiteral("NameSmall1"), QStringLiteral("NameSmall2")}, 5);
    TbTypeDec->addField(integer(QStringLiteral("ID_TypeOrg")));
    TbTypeDec->addField(FieldDef::boolean(QStringLiteral("Type")));

    TbTypeDoc = named(QStringLiteral("TbTypeDoc"), QStringLiteral("TypeDoc"), byName, QStringLiteral("ID_TypeDoc"), 200);
    texts(TbTypeDoc, {QStringLiteral("NameSmall1"), QStringLiteral("NameSmall2")}, 5);
    booleans(TbTypeDoc, {QStringLiteral("Serial"), QStringLiteral("Number"), QStringLiteral("Given")});

    // Classifiers with a group and a number.
    auto classifier = [&](const QString &name, const QString &table, const QString &order, const QString &key,
                          const QString &keyFormat = {}) {
        DataSet *set = adoTable(name, table, order);
        set->setKeyFields({key});
        set->addField(integer(key, keyFormat));
        texts(set, {QStringLiteral("Groupe"), QStringLiteral("Number")}, 10);
        set->addField(text(QStringLiteral("Name"), 255));
        return set;
    };
    // Ordered by Number, which is text, so "10" sorts before "2".
    TbTypeLand = classifier(QStringLiteral("TbTypeLand"), QStringLiteral("TypeLand"), QStringLiteral("Number"),
                            QStringLiteral("ID_TypeLand"));
    TbTypeLand->addField(integer(QStringLiteral("ID_Type")));
    // Ordered by the index SE_TypeLimit, with key format "00".
    TbTypeLimit = classifier(QStringLiteral("TbTypeLimit"), QStringLiteral("TypeLimit"), QStringLiteral("SE_TypeLimit"),
                             QStringLiteral("ID_TypeLimit"), QStringLiteral("00"));

    TbTypeTake = adoTable(QStringLiteral("TbTypeTake"), QStringLiteral("TypeTake"), QStringLiteral("SE_TypeTake"));
    TbTypeTake->setKeyFields({QStringLiteral("ID_TypeTake")});
    TbTypeTake->addField(integer(QStringLiteral("ID_TypeTake")));
    TbTypeTake->addField(text(QStringLiteral("NameSmall"), 5));
    TbTypeTake->addField(text(QStringLiteral("Name"), 255));

    TbTypeServ = named(QStringLiteral("TbTypeServ"), QStringLiteral("TypeServ"), QStringLiteral("PR_TypeServ"),
                       QStringLiteral("ID_TypeServ"), 200, QStringLiteral("00"));

    TbTypeTech = named(QStringLiteral("TbTypeTech"), QStringLiteral("TypeTech"), QStringLiteral("SE_TypeTech"),
                       QStringLiteral("ID_TypeTech"), 200);
    TbTypeTech->addField(text(QStringLiteral("NameSmall"), 5));

    // TbTypeUses and TsTypeUses share table and fields and differ only in index, SE_TypeUses or
    // PR_TypeUses.
    TbTypeUses = adoTable(QStringLiteral("TbTypeUses"), QStringLiteral("TypeUses"), QStringLiteral("SE_TypeUses"));
    TbTypeUses->setIdentityField(QStringLiteral("ID_TypeUses"));
    typeUsesFields(TbTypeUses);
    TsTypeUses = adoTable(QStringLiteral("TsTypeUses"), QStringLiteral("TypeUses"), QStringLiteral("PR_TypeUses"));
    TsTypeUses->setIdentityField(QStringLiteral("ID_TypeUses"));
    typeUsesFields(TsTypeUses);

    TbTypeBlank = named(QStringLiteral("TbTypeBlank"), QStringLiteral("TypeBlank"), byName, QStringLiteral("ID_TypeBlank"), 200);
    TbTypeVisit = named(QStringLiteral("TbTypeVisit"), QStringLiteral("TypeVisit"), byName, QStringLiteral("ID_TypeVisit"), 200);

    // Ordered by Name_Who; the database assigns the key.
    TbTypeActivity = adoTable(QStringLiteral("TbTypeActivity"), QStringLiteral("TypeActivity"), QStringLiteral("Name_Who"));
    TbTypeActivity->setIdentityField(QStringLiteral("ID_TypeActivity"));
    TbTypeActivity->addField(identity(QStringLiteral("ID_TypeActivity")));
    texts(TbTypeActivity, {QStringLiteral("Name_Who"), QStringLiteral("Name_Whom")}, 250);

    TbTypeAgreement = adoTable(QStringLiteral("TbTypeAgreement"), QStringLiteral("TypeAgreement"), byName);
    TbTypeAgreement->setIdentityField(QStringLiteral("ID_TypeAgreement"));
    TbTypeAgreement->addField(identity(QStringLiteral("ID_TypeAgreement")));
    TbTypeAgreement->addField(text(QStringLiteral("Name"), 250));

    // ---------------------------------------------------------------------------------------
    // Free-SQL data sets; their texts are set by whoever runs them.

    Query = create(QStringLiteral("Query"), DataSetKind::AdoQuery);
    ADOQuery = create(QStringLiteral("ADOQuery"), DataSetKind::AdoQuery);
    ADOSQL = create(QStringLiteral("ADOSQL"), DataSetKind::AdoQuery);
    ADOAny = create(QStringLiteral("ADOAny"), DataSetKind::AdoQuery);

    // Runs last, after every data set above has been created and registered.
    AttachEvents();
}
