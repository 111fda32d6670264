// The place text of an address, made from a KOATUU code.
#include "data/references/ReferenceModule.h"

#include "core/ZovFunctions.h"

using ds::DataSet;

namespace {

// The name proper: what stands before the first "/" ("Київська/м." gives "Київська").
QString cutAtSlash(const QString &text)
{
    const int slash = text.indexOf(QLatin1Char('/'));
    return slash >= 0 ? text.left(slash) : text;
}

QString nameOf(const DataSet &set)
{
    return set.fieldByName(QStringLiteral("Name")).asString();
}

// "с. Name", or "смт Name" for a short kind name longer than one letter; empty when the kind
// `small` is not in `kinds`.
QString withKind(DataSet &kinds, const QString &small, const QString &name)
{
    if (small.isEmpty() || !kinds.isActive() || !kinds.locate(QStringLiteral("NameSmall"), small, ds::CaseInsensitive))
        return {};
    const QString kind = kinds.fieldByName(QStringLiteral("NameSmall")).asString();
    return kind + (kind.size() > 1 ? QStringLiteral(" ") : QStringLiteral(". ")) + name;
}

}  // namespace

QString TDM2::KuatuPlaceText(const QString &code)
{
    QString a, r, p;
    const auto result = [&]() -> QString {
        // The place comes first, then the district, then the area, so the deepest level found is
        // the one shown.
        for (const QString *part : {&p, &r, &a})
            if (!part->trimmed().isEmpty())
                return cutAtSlash(EscapeQuotes(*part));
        return {};
    };
    if (code.trimmed().isEmpty())
        return result();
    // Only digits count, so a typed code such as "05 123 456 01" reads as "0512345601".
    const QString d = DigitsOnly(code);
    // The first two digits key the area: "0512345601" looks up area 5. A failed lookup returns
    // what is filled so far.
    if (d.size() < 2 || !TbArea->isActive()
        || !TbArea->locate(QStringLiteral("ID_Area"), TxtToInt(d.mid(0, 2))))
        return result();
    a = EscapeQuotes(cutAtSlash(nameOf(*TbArea)));

    // Digits three to five key the district: 123 in the example.
    if (d.size() < 5 || !TbRegion->isActive()
        || !TbRegion->locate(QStringLiteral("ID_Region"), TxtToInt(d.mid(2, 3))))
        return result();
    r = EscapeQuotes(cutAtSlash(nameOf(*TbRegion)));

    // The council key is its three digits padded with two zeros: "456" gives "45600".
    const QString councilDigits = d.mid(5, 3) + QStringLiteral("00");
    // A council whose place type is "р" is passed over, so p stays empty and the district is
    // shown.
    if (d.size() >= 8 && TbAdvice->isActive()
        && TbAdvice->locate(QStringLiteral("ID_Advice"), TxtToInt(councilDigits))
        && TbAdvice->fieldByName(QStringLiteral("ID_TypePlace")).asString() != QStringLiteral("р")) {
        const QString full = nameOf(*TbAdvice);
        p = EscapeQuotes(cutAtSlash(full));
        // The suffix after the slash tells the kind of council; the tests are case-sensitive.
        if (full.contains(QStringLiteral("/м.")))
            p += QStringLiteral(" міська рада");
        else if (full.contains(QStringLiteral("/с.")))
            p += QStringLiteral(" сільська рада");
        else if (full.contains(QStringLiteral("/с-Ще")))
            p += QStringLiteral(" селищна рада");
        else if (full.size() > 1) {
            const QString kinded =
                withKind(*TbTypePlace, TbAdvice->fieldByName(QStringLiteral("ID_TypePlace")).asString(), full);
            if (!kinded.isEmpty())
                p = kinded;
        }
        // The five digits from the sixth key the settlement, "45601" in the example. When they
        // equal the council key, the code names the council itself and no settlement is looked up.
        if (d.size() >= 10 && TbPlace->isActive() && d.mid(5, 5) != councilDigits
            && TbPlace->locate(QStringLiteral("ID_Place"), TxtToInt(d.mid(5, 5)))) {
            const QString name = nameOf(*TbPlace);
            QString t = withKind(*TbTypePlace, TbPlace->fieldByName(QStringLiteral("ID_TypePlace")).asString(), name);
            // An unknown kind falls back to the bare name.
            if (t.isEmpty())
                t = name;
            p = EscapeQuotes(cutAtSlash(t));
        }
    }
    p.remove(QLatin1Char('-'));
    // The district text gets the town prefix unless it already says "район" or "м.". It is shown
    // only when no place was found.
    if (!r.toLower().contains(QStringLiteral("район")) && !r.contains(QStringLiteral("м.")))
        r = QStringLiteral("м. ") + r;
    return result();
}
