// Finding or adding persons and firms for the imports, which bring customers as plain texts.
#include <QStringDecoder>

#include "core/ZovFunctions.h"
#include "data/register/RegisterModule.h"

#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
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

}  // namespace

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
    // A name is shared by many people: it never joins a row to a person whose tax number is
    // another one. Where the first person of the name has one, the name is matched among those
    // without any; the row's tax number was looked for above.
    const auto byName = [&](const QString &fields, const QVariantList &values) {
        if (!locate(QbPeople, fields, values))
            return false;
        const QString stored = TrimText(QbPeople->fieldByName(QStringLiteral("Taxcode")).asString());
        if (taxCode.size() != kTaxCodeLength || stored.size() != kTaxCodeLength
            || stored.compare(taxCode, Qt::CaseInsensitive) == 0)
            return true;
        const QString withCode = fields + QStringLiteral(";Taxcode");
        // Stored blank by the imports, missing where typed elsewhere.
        return locate(QbPeople, withCode, QVariantList(values) << QStringLiteral(""))
               || locate(QbPeople, withCode, QVariantList(values) << QVariant());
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

    if (code.size() >= 8 && code.size() <= 10 && locate(QbFirm, QStringLiteral("ID_Code"), {code}))
        return currentKey(QbFirm, keyField);
    if (!name.isEmpty() && !kuatu.isEmpty()) {
        if (locate(QbFirm, QStringLiteral("ID_Kuatu;Name_Who"), {kuatu, name}))
            return currentKey(QbFirm, keyField);
        if (locate(QbFirm, QStringLiteral("ID_Kuatu;Name_Small"), {kuatu, shortName}))
            return currentKey(QbFirm, keyField);
    }
    if (name.isEmpty())
        return 0;
    if (locate(QbFirm, QStringLiteral("Name_Who"), {name}))
        return currentKey(QbFirm, keyField);
    if (locate(QbFirm, QStringLiteral("Name_Small"), {shortName}))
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

QStringList TDM1::NamesStartingWith(bool firms, const QString &prefix)
{
    const QString column = firms ? QStringLiteral("Name_Who") : QStringLiteral("Family");
    const QString table = firms ? QStringLiteral("Firm") : QStringLiteral("People");
    const db::SqlDialect &dialect = m_dm2.connection().dialect();
    // Wildcards typed into the box are matched as themselves.
    const QString pattern = dialect.likePattern(prefix, db::SqlDialect::LikeAt::Start);
    QStringList names;
    m_dm2.SqlToStrings(QStringLiteral("Select '', %1 From %2 Where %3 Order By %4")
                           .arg(column, table, dialect.typedLike(column, QStringLiteral(":Prefix")),
                                dialect.collateUkrainian(column)),
                       names, true, true, {{QStringLiteral("Prefix"), pattern}});
    return names;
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
