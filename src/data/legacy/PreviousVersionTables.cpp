/*
 * Builds one read-only data set per table of the previous generation's Paradox files, all reading
 * through one shared backend. Each set's columns are declared from a compact "Name:type" list, and
 * the sets are wired with their master-detail links and filters. The sets are kept in the order
 * they are made, which is the order OpenLegacy opens them, so every master is opened before its
 * details. DM3 creates the single instance on first use under the application object, and the
 * destructor clears that pointer. OpenLegacy sets the backend's folder before any set is opened;
 * CloseLegacy closes them all.
 */
#include "data/legacy/PreviousVersionTables.h"

#include <QCoreApplication>

#include "dataset/DataSetError.h"
#include "paradox/ParadoxBackend.h"

using ds::DataSet;
using ds::FieldDef;

namespace {

// Column lists as "Name:type": + auto-increment, I integer, F float, D date, T date-time,
// B logical, S<n> text of n characters, C<n> a calculated text (never computed: stays empty).
void declare(DataSet &set, const QString &columns)
{
    // Items are split on spaces with empty ones skipped, so repeated or trailing spaces are
    // harmless. The name is everything before the first colon and the type everything after it,
    // e.g. "Note:S250" gives name Note and type S250.
    for (const QString &item : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        const QString type = item.section(QLatin1Char(':'), 1);
        FieldDef def;
        switch (type.at(0).toLatin1()) {
        case '+': def = FieldDef::autoInc(name); break;
        case 'I': def = FieldDef::integer(name); break;
        case 'F': def = FieldDef::floating(name); break;
        case 'D': def = FieldDef::date(name); break;
        case 'T': def = FieldDef::dateTime(name); break;
        case 'B': def = FieldDef::boolean(name); break;
        // The digits after the letter give the length: "S250" gives 250, "S2" gives 2.
        case 'S': def = FieldDef::string(name, type.mid(1).toInt()); break;
        case 'C': def = FieldDef::string(name, type.mid(1).toInt()).calculated(); break;
        // Any other letter, lower case included, stops the declaration with an error naming the
        // whole item; fields added before it stay on the set.
        default: throw ds::DataSetError(QStringLiteral("unknown column type ") + item);
        }
        set.addField(def);
    }
}

// The instance DM3 hands out; the destructor clears it, so a later call makes a new module.
TDM3 *g_dm3 = nullptr;

}  // namespace

TDM3 *DM3()
{
    // Made on the first call, with the application object as its parent and owner.
    if (!g_dm3)
        g_dm3 = new TDM3(qApp);
    return g_dm3;
}

DataSet *TDM3::make(const QString &name, const QString &file, const QString &order, const QString &columns)
{
    // m_sets owns the set; the named members and callers get only the raw pointer, valid while
    // this module lives.
    auto set = std::make_unique<DataSet>(name, this);
    // All sets share this one backend, so the folder set in OpenLegacy moves every table at once.
    set->setBackend(m_backend);
    set->setTable(file, order);
    set->setReadOnly(true);
    declare(*set, columns);
    DataSet *raw = set.get();
    m_sets.push_back(std::move(set));
    return raw;
}

// The named indexes of the old tables ("KeyAgreements", ...) are on each table's key: the tables
// are read in that column's order.
TDM3::TDM3(QObject *parent) : QObject(parent), m_backend(std::make_shared<px::ParadoxBackend>())
{
    TbAgreements = make(QStringLiteral("TbAgreements"), QStringLiteral("Agreements.DB"), QStringLiteral("ID_agreements"),
        QStringLiteral("ID_agreements:+ Score_num:I Score_date:D Registrator:I Customer:I Agreement_num:I "
                       "Agreement_date:D Reg_Bankscores:I Reg_Working:I Reg_Writeing:I Cust_Bankscores:I Cust_Working:I "
                       "Sum_Full:F FTake:B FComplit:B Termin:I Akt_Date:D Note:S250 Created:T Edited:T Flag:B "
                       "Application_Date:D Termin_Date:D Date_Expert:D Date_Registr:D Date_Finish:D Akt_Number:I "
                       "Cust_Type:I Payment_Sum:F Payment_Date:D Payment_Note:S200 Application_Num:I Sum:F Sum_PDV:F FPay:I"));
    // Shows the application number padded to three digits: 7 shows as 007.
    TbAgreements->fieldByName(QStringLiteral("Application_Num")).setDisplayFormat(QStringLiteral("000"));
    TbServices = make(QStringLiteral("TbServices"), QStringLiteral("Services.DB"), QStringLiteral("ID_Agreements;DateGo"),
        QStringLiteral("ID_Services:+ ID_Agreements:I ID_Working:I ID_Objects:I ID_Works:I DateGo:D DateEnd:D Note:S250 "
                       "Created:T Edited:T Flag:B"));
    // Services and objects follow the current agreement: their ID_Agreements matches the master's
    // ID_agreements, the names differing only in case.
    TbServices->setMaster(TbAgreements, {{QStringLiteral("ID_Agreements"), QStringLiteral("ID_agreements")}});
    TbObjects = make(QStringLiteral("TbObjects"), QStringLiteral("Objects.Db"), QStringLiteral("ID_Agreements;ID_Region"),
        QStringLiteral("ID_Objects:+ ID_Agreements:I ID_Region:I LandAddress:S250 LandArea:F PointsCount:I Summ:F Note:S250 "
                       "Created:T Edited:T Flag:B Code_Take:I Code_Uses:I Code_Doc:I Akt_Text:S250 Akt_Date:D "
                       "Akt_Number:S50 Akt_BlankNum:S50 Tax_Sum:F Tax_Date:D Lease_DateFirst:D Lease_DateLast:D "
                       "Lease_Cost:F Lease_Term:I ID_Decision:I"));
    TbObjects->setMaster(TbAgreements, {{QStringLiteral("ID_Agreements"), QStringLiteral("ID_agreements")}});
    TbLandUses = make(QStringLiteral("TbLandUses"), QStringLiteral("LandUses.db"), QStringLiteral("Id_Objects;Id_TypeUses"),
        QStringLiteral("Id_Objects:I Id_TypeUses:I Area:F Created:T Edited:T Flag:B"));
    // Land uses follow the current object through Id_Objects.
    TbLandUses->setMaster(TbObjects, {{QStringLiteral("Id_Objects"), QStringLiteral("ID_Objects")}});
    TbFirms = make(QStringLiteral("TbFirms"), QStringLiteral("Firms.DB"), QStringLiteral("ID_Firm"),
        QStringLiteral("ID_Firm:+ NameSmall:S100 Name_who:S200 Name_whom:S200 Name_towhom:S200 ID_Number:F ID_Region:I "
                       "Index:S10 Address:S200 Place:S50 Phone:S100 ID_Certificate:I ID_TaxPDV:I PDV:B Agreement:S100 "
                       "Created:T Edited:T Flag:B"));
    TbWorking = make(QStringLiteral("TbWorking"), QStringLiteral("Working.DB"), QStringLiteral("ID_Firm;ID_People"),
        QStringLiteral("ID_Working:+ ID_Firm:I ID_People:I ID_Post:I ID_Activity:I Created:T Edited:T Flag:B Activity:B"));
    // This link names one column, ID_Firm, which both tables have.
    TbWorking->setMaster(TbFirms, QStringLiteral("ID_Firm"));
    TbBankscores = make(QStringLiteral("TbBankscores"), QStringLiteral("Bankscores.DB"), QStringLiteral("ID_Firm;ID_Bank"),
        QStringLiteral("ID_BankScores:+ ID_Firm:I ID_Bank:I Created:T Edited:T Flag:B CountNumber:F"));
    TbBankscores->setMaster(TbFirms, QStringLiteral("ID_Firm"));
    TbTypeUses = make(QStringLiteral("TbTypeUses"), QStringLiteral("TypeUses.Db"), QStringLiteral("Code_TypeUses"),
        QStringLiteral("Code_TypeUses:I SmallName:S10 Name:S255 Groupe:S10 FullName:C255 Type:I"));
    // Only type-use rows whose Type is below 1 pass.
    TbTypeUses->setFilterText(QStringLiteral("Type < 1"));
    TbTypeUses->setFiltered(true);
    TbDecision = make(QStringLiteral("TbDecision"), QStringLiteral("Decision.DB"), QStringLiteral("Code_Decision"),
        QStringLiteral("Code_Decision:I Name:S50 Type:B Groupe:I NameSmall:S1 NameSmall2:S2"));
    TbTypeDoc = make(QStringLiteral("TbTypeDoc"), QStringLiteral("TypeDoc.DB"), QStringLiteral("Name"),
        QStringLiteral("Code_TDoc:I Name:S50 Serial:B Number:B Given:B NameSmall:S2 NameSmall2:S2 DocType:I"));
    // Only document types with DocType 1 pass.
    TbTypeDoc->setFilterText(QStringLiteral("DocType = 1"));
    TbTypeDoc->setFiltered(true);
    TbPeople = make(QStringLiteral("TbPeople"), QStringLiteral("People.DB"), QStringLiteral("ID_People"),
        QStringLiteral("ID_People:+ Family:S100 Name:S50 Parent:S50 Address:S200 Phone:S50 Created:T Edited:T Flag:B "
                       "FullName:C200 FIO_whum:S150 Pas_Serial:S5 Pas_Number:S20 Pas_Date:D Pas_Take:S200 DateBirthes:D "
                       "Citizenship:I ID_Kuatu:I TaxCode:S50 SmallName:C100"));
    TbBank = make(QStringLiteral("TbBank"), QStringLiteral("Bank.DB"), QStringLiteral("ID_Bank"),
        QStringLiteral("ID_Bank:I Name:S200 Created:T Edited:T Flag:B"));
    TbWorks = make(QStringLiteral("TbWorks"), QStringLiteral("Works.DB"), QStringLiteral("ID_Works"),
        QStringLiteral("ID_Works:+ Name:S200 Created:T Edited:T Flag:B"));
    TbActivity = make(QStringLiteral("TbActivity"), QStringLiteral("Activity.DB"), QStringLiteral("ID_Activity"),
        QStringLiteral("ID_Activity:+ Name_who:S100 Name_whom:S100 Created:T Edited:T Flag:B"));
    TbPost = make(QStringLiteral("TbPost"), QStringLiteral("Post.DB"), QStringLiteral("ID_Post"),
        QStringLiteral("ID_Post:+ Created:T Edited:T Flag:B Name:S100 Name_whom:S100"));
    TbMinistry = make(QStringLiteral("TbMinistry"), QStringLiteral("Ministry.DB"), QString(),
        QStringLiteral("Code:+ Name:S255 Created:T Edited:T Flag:B"));
    TbCountry = make(QStringLiteral("TbCountry"), QStringLiteral("Country.DB"), QStringLiteral("Name"),
        QStringLiteral("Code_Country:I Name:S100 Flag:B"));
    TbArea = make(QStringLiteral("TbArea"), QStringLiteral("Area.DB"), QStringLiteral("Name_Obl"),
        QStringLiteral("Code_Obl:I Name_Obl:S50 LandBoss:S100 Phone:S50 Area:F Address:S100 SmallName:S2 Flag:B"));
    TbRegion = make(QStringLiteral("TbRegion"), QStringLiteral("Region.DB"), QStringLiteral("Code_Obl;Name_Ray"),
        QStringLiteral("Code_Ray:I Code_Obl:I Name_Ray:S50 RayBoss:S100 LandBoss:S100 Phone:S50 Address:S100 FIO_Cad:S50 "
                       "FIO_Med:S50 FIO_Land:S50 FIO_Nature:S50 Area:F"));
    // Regions follow the current area through Code_Obl.
    TbRegion->setMaster(TbArea, QStringLiteral("Code_Obl"));
    // TbAdvice, TbPlace and TiPlace all read Place.Db with these same columns and differ in order,
    // master and filter. TbAdvice keeps places of type 'д' or 'м', TbPlace keeps every type but
    // 'д', and TiPlace has all places in Code order with no master.
    const QString placeColumns = QStringLiteral("Code:I Code_Obl:I Code_Ray:I Code_Place:I Name_Place:S100 Type_Place:S1 Area:F");
    TbAdvice = make(QStringLiteral("TbAdvice"), QStringLiteral("Place.Db"), QStringLiteral("Code_Obl;Code_Ray;Name_Place"), placeColumns);
    // A two-column link: the places follow the current region by both its area code and its region
    // code.
    TbAdvice->setMaster(TbRegion, QStringLiteral("Code_Obl;Code_Ray"));
    TbAdvice->setFilterText(QStringLiteral("Type_Place = 'д' Or Type_Place = 'м'"));
    TbAdvice->setFiltered(true);
    TbPlace = make(QStringLiteral("TbPlace"), QStringLiteral("Place.Db"), QStringLiteral("Code_Obl;Code_Ray;Name_Place"), placeColumns);
    TbPlace->setMaster(TbRegion, QStringLiteral("Code_Obl;Code_Ray"));
    TbPlace->setFilterText(QStringLiteral("Type_Place <> 'д'"));
    TbPlace->setFiltered(true);
    TiPlace = make(QStringLiteral("TiPlace"), QStringLiteral("Place.Db"), QStringLiteral("Code"), placeColumns);
    // Zero-padded codes: area 5 shows as 05, region 12 as 012, place 42 as 00042.
    TiPlace->fieldByName(QStringLiteral("Code_Obl")).setDisplayFormat(QStringLiteral("00"));
    TiPlace->fieldByName(QStringLiteral("Code_Ray")).setDisplayFormat(QStringLiteral("000"));
    TiPlace->fieldByName(QStringLiteral("Code_Place")).setDisplayFormat(QStringLiteral("00000"));
}

TDM3::~TDM3()
{
    // Only the instance DM3 hands out clears the pointer, so deleting another TDM3 leaves DM3's
    // module in place.
    if (g_dm3 == this)
        g_dm3 = nullptr;
}

QString TDM3::folder() const
{
    // The folder as last set by OpenLegacy, after its trailing separator was dropped.
    return m_backend->folder();
}

void TDM3::OpenLegacy(const QString &folder)
{
    // Closing first means no set stays open on the previous folder.
    CloseLegacy();
    QString f = folder;
    // Exactly one trailing separator of either kind is dropped: "data/old/" becomes "data/old",
    // while "data/old//" keeps one slash.
    if (f.endsWith(QLatin1Char('\\')) || f.endsWith(QLatin1Char('/')))
        f.chop(1);
    m_backend->setFolder(f);
    for (const auto &set : m_sets) {
        // LandUses.db is the only optional table. When the folder lacks it, TbLandUses stays
        // closed and the other sets still open.
        if (set.get() == TbLandUses && !m_backend->exists(QStringLiteral("LandUses.db")))
            continue;
        // Going in m_sets order opens each master before its details. An error from open leaves
        // the earlier sets open.
        set->open();
    }
}

void TDM3::CloseLegacy()
{
    // Goes over every set, including any that OpenLegacy skipped.
    for (const auto &set : m_sets)
        set->close();
}
