// Finding or adding persons and firms: for the imports, which bring customers as plain texts, and
// for the editors, whose boxes a clerk types a customer into. One rule serves them all: a name
// never joins a row to a holder of another code.
#include <QSqlQuery>
#include <QStringDecoder>

#include "core/ZovFunctions.h"
#include "data/register/RegisterModule.h"

#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "db/dialect/SqlDialect.h"

using ds::DataSet;

namespace {

constexpr int kKuatuLength = 10;
constexpr int kTaxCodeLength = 10;
constexpr int kShortNameLength = 100;

bool locate(DataSet *set, const QString &fields, const QVariantList &values)
{
    return set->locate(fields.split(QLatin1Char(';')), values, ds::CaseInsensitive);
}

int currentKey(DataSet *set, const QString &keyField)
{
    return set->fieldByName(keyField).asInteger();
}

QString codeField(bool firm)
{
    return firm ? QStringLiteral("ID_Code") : QStringLiteral("Taxcode");
}

}  // namespace

bool TDM1::IsFullLengthCode(bool firm, const QString &code)
{
    const qsizetype size = TrimText(code).size();
    return firm ? size >= 8 && size <= 10 : size == kTaxCodeLength;
}

bool TDM1::LocateNamesake(bool firm, const QStringList &fields, const QVariantList &values, const QString &code)
{
    DataSet *set = firm ? QbFirm : QbPeople;
    const QString typed = TrimText(code);
    if (!IsFullLengthCode(firm, typed))
        return set->locate(fields, values, ds::CaseInsensitive);
    const QString column = codeField(firm);
    return set->locate(fields, values, ds::CaseInsensitive, [&](const DataSet &row) {
        const QString stored = TrimText(row.fieldByName(column).asString());
        return !IsFullLengthCode(firm, stored) || stored.compare(typed, Qt::CaseInsensitive) == 0;
    });
}

TDM1::CustomerFound TDM1::PostTypedCustomer(bool firm, const TypedCustomer &typed)
{
    DataSet *set = firm ? QbFirm : QbPeople;
    const QString keyField = firm ? QStringLiteral("ID_Firm") : QStringLiteral("ID_People");
    const QString nameField = firm ? QStringLiteral("Name_Who") : QStringLiteral("Family");
    const QString code = TrimText(typed.code);
    const QString name = TrimText(typed.name);

    // Two codes of full length that differ name two holders, whichever way the row was reached.
    const auto namesAnother = [&] {
        const QString stored = TrimText(set->fieldByName(codeField(firm)).asString());
        return IsFullLengthCode(firm, code) && IsFullLengthCode(firm, stored)
               && stored.compare(code, Qt::CaseInsensitive) != 0;
    };
    CustomerFound found = CustomerFound::Added;
    if (typed.ownKey.toLongLong() > 0 && set->locate(keyField, typed.ownKey) && !namesAnother())
        found = CustomerFound::OwnRow;
    else if (code.size() > 5 && locate(set, codeField(firm), {code}))
        found = CustomerFound::ByCode;
    else if (!name.isEmpty() && LocateNamesake(firm, {nameField}, {name}, code))
        found = CustomerFound::ByName;

    if (found == CustomerFound::Added)
        set->append();
    else
        set->edit();
    // A stored row is shared by every document that names it, and one found by its code or name
    // was never shown in the boxes: a blank box leaves what the row holds. A stored code of full
    // length stays: the same code would not change it, and a shorter one would take it away.
    const auto write = [&](const QString &column, const QString &text) {
        if (found == CustomerFound::Added || !TrimText(text).isEmpty())
            set->fieldByName(column).setValue(text);
    };
    if (found == CustomerFound::Added || !IsFullLengthCode(firm, set->fieldByName(codeField(firm)).asString()))
        write(codeField(firm), typed.code);
    write(nameField, typed.name);
    for (const auto &[column, text] : typed.others)
        write(column, text);
    set->post();
    return found;
}

int TDM1::FindOrAddPeople(const QString &TaxCode, const QString &Kuatu, const QString &Family,
                          const QString &Address, const QString &PasSerial, const QString &PasNumber,
                          const QString &PasTake, const QString &Phone)
{
    // The address is written for a new person only: a person found keeps the address the
    // office typed.
    const QString taxCode = TrimText(TaxCode);
    const QString kuatu = TrimText(Kuatu).left(kKuatuLength);
    const QString family = TrimText(Family);
    const QString keyField = QStringLiteral("ID_People");

    if (taxCode.size() == kTaxCodeLength && locate(QbPeople, QStringLiteral("Taxcode"), {taxCode}))
        return currentKey(QbPeople, keyField);
    // The passport is matched as it came, blanks included.
    if (!PasSerial.isEmpty() && !PasNumber.isEmpty()
        && locate(QbPeople, QStringLiteral("Pas_Serial;Pas_Number"), {PasSerial, PasNumber}))
        return currentKey(QbPeople, keyField);
    // A name never joins a row to a person whose tax number is another one; the row's tax number
    // was looked for above.
    const auto byName = [&](const QString &fields, const QVariantList &values) {
        return LocateNamesake(false, fields.split(QLatin1Char(';')), values, taxCode);
    };
    if (!family.isEmpty() && !kuatu.isEmpty() && byName(QStringLiteral("ID_Kuatu;Family"), {kuatu, family}))
        return currentKey(QbPeople, keyField);
    if (family.isEmpty())
        return 0;
    if (byName(QStringLiteral("Family"), {family}))
        return currentKey(QbPeople, keyField);

    QbPeople->append();
    QbPeople->fieldByName(QStringLiteral("Taxcode")).setValue(taxCode);
    QbPeople->fieldByName(QStringLiteral("ID_Kuatu")).setValue(kuatu);
    QbPeople->fieldByName(QStringLiteral("Family")).setValue(family);
    QbPeople->fieldByName(QStringLiteral("Pas_Serial")).setValue(TrimText(PasSerial));
    QbPeople->fieldByName(QStringLiteral("Pas_Number")).setValue(TrimText(PasNumber));
    QbPeople->fieldByName(QStringLiteral("Pas_Take")).setValue(TrimText(PasTake));
    QbPeople->fieldByName(QStringLiteral("Address")).setValue(TrimText(Address));
    QbPeople->fieldByName(QStringLiteral("Phone")).setValue(TrimText(Phone));
    QbPeople->post();
    // The post leaves the new row current with the key the database gave this very insert.
    // "The greatest key" would be another workstation's person, or an older row with a larger
    // key, whenever one exists.
    const int key = currentKey(QbPeople, keyField);
    // Look-up copies serve the calculated fields of other data sets; they must know the new row.
    if (QsPeople && QsPeople->isActive())
        RefreshAfterPost(*QsPeople);
    return key;
}

int TDM1::FindOrAddFirm(const QString &Code, const QString &Kuatu, const QString &Name,
                        const QString &Address, const QString &Phone, const QVariantMap &newFirmValues)
{
    const QString code = TrimText(Code);
    const QString name = TrimText(Name);
    const QString shortName =
        name.size() <= kShortNameLength ? name : TrimText(name.left(kShortNameLength));
    const QString kuatu = TrimText(Kuatu).left(kKuatuLength);
    const QString keyField = QStringLiteral("ID_Firm");

    if (IsFullLengthCode(true, code) && locate(QbFirm, QStringLiteral("ID_Code"), {code}))
        return currentKey(QbFirm, keyField);
    // As for persons: a name never joins a row to a firm of another registration code.
    const auto byName = [&](const QString &fields, const QVariantList &values) {
        return LocateNamesake(true, fields.split(QLatin1Char(';')), values, code);
    };
    if (!name.isEmpty() && !kuatu.isEmpty()) {
        if (byName(QStringLiteral("ID_Kuatu;Name_Who"), {kuatu, name}))
            return currentKey(QbFirm, keyField);
        if (byName(QStringLiteral("ID_Kuatu;Name_Small"), {kuatu, shortName}))
            return currentKey(QbFirm, keyField);
    }
    if (name.isEmpty())
        return 0;
    if (byName(QStringLiteral("Name_Who"), {name}))
        return currentKey(QbFirm, keyField);
    if (byName(QStringLiteral("Name_Small"), {shortName}))
        return currentKey(QbFirm, keyField);

    QbFirm->append();
    QbFirm->fieldByName(QStringLiteral("ID_Code")).setValue(code);
    QbFirm->fieldByName(QStringLiteral("ID_Kuatu")).setValue(kuatu);
    QbFirm->fieldByName(QStringLiteral("Name_Who")).setValue(name);
    QbFirm->fieldByName(QStringLiteral("Name_Small")).setValue(shortName);
    QbFirm->fieldByName(QStringLiteral("Address")).setValue(TrimText(Address));
    QbFirm->fieldByName(QStringLiteral("Phone")).setValue(TrimText(Phone));
    // In the insert itself: an update after it would cost the server a statement more per firm.
    for (auto it = newFirmValues.cbegin(); it != newFirmValues.cend(); ++it)
        QbFirm->fieldByName(it.key()).setValue(it.value());
    QbFirm->post();
    // The key of this insert, not the greatest key (see FindOrAddPeople).
    const int key = currentKey(QbFirm, keyField);
    // Look-up copies serve the calculated fields of other data sets; they must know the new row.
    if (QsFirm && QsFirm->isActive())
        RefreshAfterPost(*QsFirm);
    return key;
}

std::vector<TDM1::NamedCustomer> TDM1::CustomersStartingWith(bool firms, const QString &prefix)
{
    const QString key = firms ? QStringLiteral("ID_Firm") : QStringLiteral("ID_People");
    const QString name = firms ? QStringLiteral("Name_Who") : QStringLiteral("Family");
    const QString table = firms ? QStringLiteral("Firm") : QStringLiteral("People");
    const db::SqlDialect &dialect = m_dm2.connection().dialect();
    // Wildcards typed into the box are matched as themselves. Namesakes keep the order in which
    // they were stored.
    QSqlQuery query = m_dm2.connection().execForwardOnly(
        QStringLiteral("Select %1, %2, %3, Address From %4 Where %5 Order By %6, %1")
            .arg(key, name, codeField(firms), table, dialect.typedLike(name, QStringLiteral(":Prefix")),
                 dialect.collateUkrainian(name)),
        {{QStringLiteral("Prefix"), dialect.likePattern(prefix, db::SqlDialect::LikeAt::Start)}});
    std::vector<NamedCustomer> found;
    while (query.next())
        found.push_back({query.value(0).toInt(), query.value(1).toString(), TrimText(query.value(2).toString()),
                         TrimText(query.value(3).toString())});
    return found;
}

QString TDM1::PrintedFlag()
{
    static const QString flag = [] {
        QStringDecoder cp1251("windows-1251");
        const char code = char(252);
        QString text = cp1251.isValid() ? cp1251.decode(QByteArrayView(&code, 1)) : QString();
        return text.size() == 1 ? text : QString(QChar(0x044C));
    }();
    return flag;
}
