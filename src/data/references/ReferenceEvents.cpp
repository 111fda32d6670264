// The record events of TDM2's reference tables.
#include "data/references/ReferenceModule.h"

#include <QDateTime>

#include "core/ZovFunctions.h"
#include "data/references/RowReferences.h"
#include "dataset/DataSetError.h"

using ds::DataSet;
using ds::Field;

namespace {

QString joined(const QString &a, const QString &b)
{
    return a + QLatin1Char(' ') + b;
}

// Deletes every row the detail shows (the rows of the master's current record), first to last.
void deleteDetailRows(DataSet *detail)
{
    while (detail->isActive() && !detail->isEmpty()) {
        detail->first();
        detail->remove();
    }
}

}  // namespace

void TDM2::AttachEvents()
{
    auto bind = [this](void (TDM2::*handler)(DataSet &)) {
        return [this, handler](DataSet &set) { (this->*handler)(set); };
    };

    TbCountry->beforePost = bind(&TDM2::TbCountryBeforePost);
    TbAdvice->beforePost = bind(&TDM2::TbAdviceBeforePost);
    TbPlace->beforePost = bind(&TDM2::TbPlaceBeforePost);
    TbTypeStatus->beforePost = bind(&TDM2::TbTypeStatusBeforePost);
    TbTypeAgrState->beforePost = bind(&TDM2::TbTypeAgrStateBeforePost);
    TbTypeWork->beforePost = bind(&TDM2::TbTypeWorkBeforePost);
    TbTypeWorking->beforePost = bind(&TDM2::TbTypeWorkingBeforePost);
    TbTypeParameter->beforePost = bind(&TDM2::TbTypeParameterBeforePost);
    // The visit and document kinds have no generated key either; the follow-up editors add the
    // kinds typed there.
    TbTypeVisit->beforePost = [this](DataSet &set) { NumberOnInsert(set, QStringLiteral("TypeVisit"), QStringLiteral("ID_TypeVisit")); };
    TbTypeBlank->beforePost = [this](DataSet &set) { NumberOnInsert(set, QStringLiteral("TypeBlank"), QStringLiteral("ID_TypeBlank")); };

    TbUses->beforeDelete = bind(&TDM2::TbUsesBeforeDelete);
    TbRole->beforeDelete = bind(&TDM2::TbRoleBeforeDelete);
    TbArea->beforeDelete = bind(&TDM2::TbAreaBeforeDelete);
    TbRegion->beforeDelete = bind(&TDM2::TbRegionBeforeDelete);
    TbAdvice->beforeDelete = bind(&TDM2::TbAdviceBeforeDelete);
    TsAdvice->beforeDelete = bind(&TDM2::TbAdviceBeforeDelete);
    TbPlace->beforeDelete = bind(&TDM2::TbPlaceBeforeDelete);

    TbAccess->onNewRecord = bind(&TDM2::TbAccessNewRecord);
    TbAccess->beforePost = bind(&TDM2::TbAccessBeforePost);

    TbStreet->beforeInsert = bind(&TDM2::TbStreetBeforeInsert);
    TbStreet->onNewRecord = bind(&TDM2::TbStreetNewRecord);
    TbPlace->onNewRecord = bind(&TDM2::TbPlaceNewRecord);
    TbKsp->afterPost = bind(&TDM2::TbKspAfterPost);

    TbStreet->onCalcFields = bind(&TDM2::TbStreetCalcFields);
    TbTypeOwner->onCalcFields = bind(&TDM2::TbTypeOwnerCalcFields);
    TbTypePerson->onCalcFields = bind(&TDM2::TbTypePersonCalcFields);
    TbUsesLnk->onCalcFields = bind(&TDM2::TbUsesLnkCalcFields);
    TbRoleLnk->onCalcFields = bind(&TDM2::TbRoleLnkCalcFields);
    QbEvent->onCalcFields = bind(&TDM2::QbEventCalcFields);

    GuardReferencedRows(connection(), m_dataSets);
}

// A new row takes the table's greatest key plus one, computed inside the post's transaction
// under the numbering lock so that two workstations never hand out the same key. A key typed
// into the editor is replaced; an edited row keeps its key.
void TDM2::NumberOnInsert(DataSet &set, const QString &table, const QString &keyColumn)
{
    if (set.state() != ds::State::Insert)
        return;
    connection().lockForNumbering(table);
    const int next = GetNextNumber(QStringLiteral("Select MAX( ") + keyColumn + QStringLiteral(") From ") + table);
    set.fieldByName(keyColumn).setValue(next);
}

void TDM2::TbCountryBeforePost(DataSet &set)
{
    NumberOnInsert(set, QStringLiteral("Country"), QStringLiteral("ID_Country"));
}

void TDM2::TbAdviceBeforePost(DataSet &set)
{
    NumberOnInsert(set, QStringLiteral("Advice"), QStringLiteral("ID_Code"));
}

// "Код ради" of a settlement is the council's internal key: one that names no council would
// leave the settlement out of every council's list.
void TDM2::TbPlaceBeforePost(DataSet &set)
{
    const Field &council = set.fieldByName(QStringLiteral("ID_Advice"));
    const qlonglong found =
        council.isNull() ? 0
                         : connection()
                               .scalar(QStringLiteral("Select Count(*) From Advice Where ID_Code = :Code"),
                                       {{QStringLiteral("Code"), council.value()}})
                               .toLongLong();
    if (found == 0)
        throw ds::DataSetError(QStringLiteral("Ради з кодом запису %1 немає у довіднику рад: "
                                              "перевірте поле \"Код ради\".")
                                   .arg(council.asString()));
    NumberOnInsert(set, QStringLiteral("Place"), QStringLiteral("ID_Code"));
}

// A new settlement is made under the current council, so its area and district are the
// council's: the editor shows them above its boxes and must not ask for them again.
void TDM2::TbPlaceNewRecord(DataSet &set)
{
    if (!TbAdvice->isActive() || TbAdvice->isEmpty())
        return;
    for (const QString &code : {QStringLiteral("ID_Area"), QStringLiteral("ID_Region")})
        if (set.fieldByName(code).isNull())
            set.fieldByName(code).setValue(TbAdvice->fieldByName(code).value());
}

void TDM2::TbTypeStatusBeforePost(DataSet &set)
{
    NumberOnInsert(set, QStringLiteral("TypeStatus"), QStringLiteral("ID_TypeStatus"));
}

void TDM2::TbTypeAgrStateBeforePost(DataSet &set)
{
    NumberOnInsert(set, QStringLiteral("TypeAgrState"), QStringLiteral("ID_TypeAgrState"));
}

// A position typed into the invoice editor comes without a code: it gets the next one. A code
// typed into the positions list stays.
void TDM2::TbTypeWorkingBeforePost(DataSet &set)
{
    if (set.fieldByName(QStringLiteral("ID_TypeWorking")).value().isNull())
        NumberOnInsert(set, QStringLiteral("TypeWorking"), QStringLiteral("ID_TypeWorking"));
}

void TDM2::TbTypeWorkBeforePost(DataSet &set)
{
    NumberOnInsert(set, QStringLiteral("TypeWork"), QStringLiteral("ID_TypeWork"));
}

// The key column is of the auto-increment kind in the table, but the key is given here as the
// maximum plus one and written with the row (the creation scripts accept an explicit key).
void TDM2::TbTypeParameterBeforePost(DataSet &set)
{
    NumberOnInsert(set, QStringLiteral("TypeParameter"), QStringLiteral("ID_TypeParameter"));
}

// The links of a land-use kind go before the kind.
void TDM2::TbUsesBeforeDelete(DataSet &)
{
    deleteDetailRows(TbUsesLnk);
}

// The rules of a group go before the group.
// A level that lower levels or stored KOATUU codes still use is not deleted: the directory
// deletes no lower level itself, and the codes would name nothing.
void TDM2::TbAreaBeforeDelete(DataSet &set)
{
    RefuseDeleteOfUsedTerritory(connection(), TerritoryLevel::Area, set);
}

void TDM2::TbRegionBeforeDelete(DataSet &set)
{
    RefuseDeleteOfUsedTerritory(connection(), TerritoryLevel::Region, set);
}

void TDM2::TbAdviceBeforeDelete(DataSet &set)
{
    RefuseDeleteOfUsedTerritory(connection(), TerritoryLevel::Advice, set);
}

void TDM2::TbPlaceBeforeDelete(DataSet &set)
{
    RefuseDeleteOfUsedTerritory(connection(), TerritoryLevel::Place, set);
}

void TDM2::TbRoleBeforeDelete(DataSet &)
{
    deleteDetailRows(TbRoleLnk);
}

void TDM2::TbAccessNewRecord(DataSet &set)
{
    set.fieldByName(QStringLiteral("DateCreate")).setValue(QDateTime::currentDateTime());
    set.fieldByName(QStringLiteral("ID_Status")).setValue(1);
}

void TDM2::TbAccessBeforePost(DataSet &set)
{
    set.fieldByName(QStringLiteral("DateEdit")).setValue(QDateTime::currentDateTime());
}

// A street added while the list shows one settlement's streets belongs to that settlement.
void TDM2::TbStreetBeforeInsert(DataSet &set)
{
    NewStreetKuatu = set.isFiltered() ? StreetFilterKuatu(set.filterText())
                                      : set.fieldByName(QStringLiteral("ID_Kuatu")).asString();
}

void TDM2::TbStreetNewRecord(DataSet &set)
{
    set.fieldByName(QStringLiteral("ID_Kuatu")).setValue(NewStreetKuatu);
}

void TDM2::TbKspAfterPost(DataSet &set)
{
    set.refresh();
}

void TDM2::TbStreetCalcFields(DataSet &set)
{
    const QString name = set.fieldByName(QStringLiteral("NameStreet")).asString();
    const Field &kind = set.fieldByName(QStringLiteral("ID_TypeStreet"));
    QString full = name;
    if (!kind.isNull() && TbTypeStreet->isActive() && TbTypeStreet->locate(QStringLiteral("ID_TypeStreet"), kind.value()))
        full = joined(TbTypeStreet->fieldByName(QStringLiteral("NameSmall")).asString(), name);
    set.fieldByName(QStringLiteral("NameFull")).setValue(full);
}

void TDM2::TbTypeOwnerCalcFields(DataSet &set)
{
    set.fieldByName(QStringLiteral("NameFull"))
        .setValue(joined(set.fieldByName(QStringLiteral("Number")).asString(),
                         set.fieldByName(QStringLiteral("Name")).asString()));
}

void TDM2::TbTypePersonCalcFields(DataSet &set)
{
    set.fieldByName(QStringLiteral("FullName"))
        .setValue(joined(set.fieldByName(QStringLiteral("Number")).asString(),
                         set.fieldByName(QStringLiteral("Name")).asString()));
}

void TDM2::TbUsesLnkCalcFields(DataSet &set)
{
    const Field &kind = set.fieldByName(QStringLiteral("ID_TypeUses"));
    QString name;
    if (!kind.isNull() && TsTypeUses->isActive() && TsTypeUses->locate(QStringLiteral("ID_TypeUses"), kind.value()))
        name = joined(TsTypeUses->fieldByName(QStringLiteral("Number")).asString(),
                      TsTypeUses->fieldByName(QStringLiteral("Name")).asString());
    set.fieldByName(QStringLiteral("NameUses")).setValue(name);
}

void TDM2::TbRoleLnkCalcFields(DataSet &set)
{
    const Field &rule = set.fieldByName(QStringLiteral("ID_TypeRole"));
    QString name;
    if (!rule.isNull() && TbTypeRole->isActive() && TbTypeRole->locate(QStringLiteral("ID_TypeRole"), rule.value()))
        name = TbTypeRole->fieldByName(QStringLiteral("Name")).asString();
    set.fieldByName(QStringLiteral("NameTypeRole")).setValue(name);
}

void TDM2::QbEventCalcFields(DataSet &set)
{
    QString name;
    switch (set.fieldByName(QStringLiteral("ID_TypeEvent")).asInteger()) {
    case 1: name = QStringLiteral("создание"); break;
    case 2: name = QStringLiteral("изменение"); break;
    case 3: name = QStringLiteral("удаление"); break;
    case 4: name = QStringLiteral("печать"); break;
    default: break;
    }
    set.fieldByName(QStringLiteral("EventName")).setValue(name);
}
