// The shared SQL routines of TDM2 and the KOATUU codes.
#include "data/references/ReferenceModule.h"

#include "core/ZovFunctions.h"
#include "db/dialect/SqlDialect.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;
using ds::Field;
using ds::FieldType;

namespace {

// Replaces the query's text and parameters and opens it.
void openQuery(DataSet &query, const QString &sql, const QVariantMap &params)
{
    // Closing first lets the text change, and clearing the parameters drops those of the previous
    // statement, so only the keys of `params` are bound. Each key is a placeholder name without
    // its colon.
    query.close();
    query.setSql(sql);
    query.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.setParam(it.key(), it.value());
    query.open();
}

// Opens the query; when that fails, tells the user which statement failed and passes the error on.
void openOrReport(DataSet &query, const QString &sql, const QVariantMap &params)
{
    // The message quotes the statement text. The query is closed before the same exception is
    // rethrown, so a failed call leaves the shared query closed for the next user.
    try {
        openQuery(query, sql, params);
    } catch (...) {
        ui::messageBox(QStringLiteral("Не можливо виконати SQL запрос:\n") + sql, ui::Icon::Error);
        query.close();
        throw;
    }
}

// Closes the query however the caller leaves.
struct CloseAtEnd {
    // The query must outlive this holder. The destructor swallows any error because an exception
    // leaving a destructor while another is unwinding would end the program.
    DataSet &query;
    ~CloseAtEnd()
    {
        try {
            query.close();
        } catch (...) {
            // A read-only query has nothing pending that closing could fail on.
        }
    }
};

// Zero-pads without cutting: padded(5, 3) gives "005", while padded(1234, 3) stays "1234".
QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

// Runs on the shared Query. With one column, each non-empty value is added, and a Float value is
// rounded to two decimals first. With two or more columns, "first second" is added only when the
// second column is non-empty. An integer third column is stored in SqlIds at the row's position in
// the result, not its position in `list`, so skipped rows or a list that was not cleared make the
// two differ. For example, rows ("A", "", 3) and ("B", "x", 7) add only "B x", and SqlIds becomes
// {3, 7}.
void TDM2::SqlToStrings(const QString &sql, QStringList &list, bool clearFirst, bool closeAfter, const QVariantMap &params)
{
    DataSet &query = *Query;
    openQuery(query, sql, params);
    if (clearFirst)
        list.clear();
    // SqlIds gets one slot per result row. A row without an integer third column keeps 0.
    SqlIds.assign(std::size_t(query.recordCount()), 0);
    const int columns = query.fieldCount();
    int row = 0;
    for (query.first(); !query.eof(); query.next(), ++row) {
        if (columns == 1) {
            const Field &f = query.field(0);
            const QString value = f.asString();
            if (!value.isEmpty())
                list << (f.type() == FieldType::Float ? RoundValue(f.value(), 2, true).toString() : value.trimmed());
        } else if (columns >= 2) {
            const QString second = query.field(1).asString();
            if (!second.isEmpty())
                list << (query.field(0).asString() + QLatin1Char(' ') + second).trimmed();
        }
        if (columns >= 3) {
            const Field &id = query.field(2);
            if (id.type() == FieldType::Integer || id.type() == FieldType::AutoInc)
                SqlIds[std::size_t(row)] = id.asInteger();
        }
    }
    // With closeAfter false, the query is left open after its last row for the caller to read
    // again.
    if (closeAfter)
        query.close();
}

// Returns the first column of the last row, or the integer 0 when the statement returns no rows.
// CloseAtEnd closes the shared query on either path.
QVariant TDM2::GetSqlValue(const QString &sql, const QVariantMap &params)
{
    DataSet &query = *Query;
    QVariant result = 0;
    openOrReport(query, sql, params);
    CloseAtEnd closer{query};
    if (!query.isEmpty()) {
        query.last();
        result = query.field(0).value();
    }
    return result;
}

// Meant for a statement whose last row holds a maximum. For example, a maximum of 41 gives 42, and
// no rows at all gives 1.
int TDM2::GetNextNumber(const QString &sql, const QVariantMap &params)
{
    DataSet &query = *Query;
    openOrReport(query, sql, params);
    CloseAtEnd closer{query};
    if (query.isEmpty())
        return 1;
    query.last();
    // A maximum over no rows is null, which counts as 0.
    return query.field(0).asInteger() + 1;
}

// Same contract as GetNextNumber, but the value may exceed an int.
qint64 TDM2::GetNextInt64(const QString &sql, const QVariantMap &params)
{
    DataSet &query = *Query;
    openOrReport(query, sql, params);
    CloseAtEnd closer{query};
    if (query.isEmpty())
        return 1;
    query.last();
    const Field &f = query.field(0);
    // A null (the maximum of an empty table) counts as 0, as it does for GetNextNumber.
    if (f.isNull())
        return 1;
    bool ok = false;
    // A Float goes through asLargeInt, so a large value becomes plain digits rather than text with
    // an exponent that toLongLong could not read. Other types are parsed from their trimmed text.
    const QString text = f.type() == FieldType::Float ? QString::number(f.asLargeInt()) : f.asString().trimmed();
    const qint64 value = text.toLongLong(&ok);
    // Text that is not a whole number, such as "12a", raises EConvertError naming that text
    // instead of returning a wrong number.
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' не є цілим числом").arg(text).toStdString());
    return value + 1;
}

// StreetName and StreetIndex are cleared first, so an unknown idStreet leaves both empty and
// returns an empty name. The street table's filter is switched off so that streets outside the
// current settlement can be found. It is restored on both the normal and the error path.
QString TDM2::GetStreetName(int idStreet)
{
    QString result;
    StreetName.clear();
    StreetIndex.clear();
    DataSet &streets = *TbStreet;
    const bool wasFiltered = streets.isFiltered();
    streets.setFiltered(false);
    try {
        if (streets.locate(QStringLiteral("ID_Street"), idStreet)) {
            const QString name = streets.fieldByName(QStringLiteral("NameStreet")).asString();
            result = name;
            const Field &kind = streets.fieldByName(QStringLiteral("ID_TypeStreet"));
            // The kind's short name is prefixed only when the kind is set and found; otherwise the
            // bare street name is returned.
            if (!kind.isNull() && TbTypeStreet->isActive()
                && TbTypeStreet->locate(QStringLiteral("ID_TypeStreet"), kind.value()))
                result = TbTypeStreet->fieldByName(QStringLiteral("NameSmall")).asString() + QLatin1Char(' ') + name;
            StreetName = result;
            StreetIndex = streets.fieldByName(QStringLiteral("ID_Index")).asString();
        }
    } catch (...) {
        streets.setFiltered(wasFiltered);
        throw;
    }
    streets.setFiltered(wasFiltered);
    return result;
}

namespace {

// "Kind name" of the settlement on the current row of `places`, or its name alone when its
// kind is not in `kinds`.
QString placeName(DataSet &places, DataSet &kinds)
{
    const QString name = places.fieldByName(QStringLiteral("Name")).asString();
    const QString kind = places.fieldByName(QStringLiteral("ID_TypePlace")).asString();
    // The kind is matched case-insensitively against the short names in `kinds`, and that kind's
    // full Name is then prefixed.
    if (!kind.isEmpty() && kinds.isActive() && kinds.locate(QStringLiteral("NameSmall"), kind, ds::CaseInsensitive))
        return kinds.fieldByName(QStringLiteral("Name")).asString() + QLatin1Char(' ') + name;
    return name;
}

}  // namespace

// The code's digits are read as area (1-2), region (3-5), council (6-8, padded with "00") and
// place (6-10). Every output name is cleared first, so parts that are not reached stay empty.
void TDM2::DecodeKuatu(const QString &code, int kspId)
{
    AreaName.clear();
    AreaNameSmall.clear();
    RegionName.clear();
    AdviceName.clear();
    PlaceName.clear();
    KspFirmName.clear();
    const QString digits = DigitsOnly(code);
    const auto number = [&](int from, int count) { return digits.mid(from, count).toInt(); };

    // Each part is looked up among the entries of the part before it; the first part that is
    // not found ends the decoding.
    if (digits.size() < 2 || !TbArea->isActive())
        return;
    const int area = number(0, 2);
    if (!TbArea->locate(QStringLiteral("ID_Area"), area))
        return;
    AreaName = TbArea->fieldByName(QStringLiteral("Name")).asString();
    AreaNameSmall = TbArea->fieldByName(QStringLiteral("NameSmall")).asString();

    if (digits.size() < 5 || !TbRegion->isActive())
        return;
    const int region = number(2, 3);
    if (!TbRegion->locate({QStringLiteral("ID_Area"), QStringLiteral("ID_Region")}, {area, region}))
        return;
    RegionName = TbRegion->fieldByName(QStringLiteral("Name")).asString();

    if (digits.size() < 8 || !TbAdvice->isActive())
        return;
    // For "0512345601", the council digits "456" become 45600, and the place 45601 differs from
    // it, so the place is looked up. For "0512345600", digits 6-10 equal the council, and no place
    // is named.
    const QString council = digits.mid(5, 3) + QStringLiteral("00");
    if (!TbAdvice->locate({QStringLiteral("ID_Area"), QStringLiteral("ID_Region"), QStringLiteral("ID_Advice")},
                          {area, region, council.toInt()}))
        return;
    AdviceName = TbAdvice->fieldByName(QStringLiteral("Name")).asString();

    // Digits 6-10 equal to the council's own number name the council, not a settlement.
    if (digits.size() >= 10 && TbPlace->isActive() && digits.mid(5, 5) != council
        && TbPlace->locate(QStringLiteral("ID_Place"), number(5, 5)))
        PlaceName = placeName(*TbPlace, *TbTypePlace);

    // This is reached only when the code decodes down to its council, so a short or unknown code
    // leaves KspFirmName empty even with a positive kspId.
    if (kspId > 0 && TbKsp->isActive() && TbKsp->locate(QStringLiteral("ID_Ksp"), kspId) && KspFirms
        && KspFirms->isActive()
        && KspFirms->locate(QStringLiteral("ID_Firm"), TbKsp->fieldByName(QStringLiteral("ID_Firm")).value()))
        KspFirmName = KspFirms->fieldByName(QStringLiteral("Name_Who")).asString();
}

QString TDM2::SelectKuatu(const QString &oldCode, int stopLevel)
{
    const QString old = oldCode.trimmed();
    QString composed = old;
    QString a = QStringLiteral("00");
    QString r = QStringLiteral("000");

    // The lookups move the tables' current rows onto the old code's entries. The names they filled
    // are then cleared, so only the levels chosen below fill them again.
    DecodeKuatu(old, 0);
    AreaName.clear();
    AreaNameSmall.clear();
    RegionName.clear();
    AdviceName.clear();
    PlaceName.clear();

    // How the list of a level was closed; "Ok" at the stop level counts as "Selected".
    const auto show = [&](KuatuList list, int level) {
        // Without a chooser, every list counts as cancelled, and the old code is returned
        // unchanged.
        KuatuAnswer answer = KuatuChooser ? KuatuChooser(list) : KuatuAnswer::Cancel;
        if (answer == KuatuAnswer::Ok && stopLevel == level)
            answer = KuatuAnswer::Selected;
        return answer;
    };
    const auto value = [](DataSet *set, const char *field) {
        return set->fieldByName(QString::fromLatin1(field)).asInteger();
    };
    const auto name = [](DataSet *set) { return set->fieldByName(QStringLiteral("Name")).asString(); };

    // Each walk answers whether a choice ended the whole walk; a cancelled list hands back to the
    // list above it.
    const auto walkAdvice = [&]() {
        for (;;) {
            const KuatuAnswer answer = show(KuatuList::Advice, 3);
            if (answer == KuatuAnswer::Cancel)
                return false;
            const QString c = padded(value(TbAdvice, "ID_Advice"), 5);
            AdviceName = name(TbAdvice);
            if (answer == KuatuAnswer::Selected) {
                // The council's padded number ends the code: area 05, region 123 and council 45600
                // give "0512345600".
                composed = a + r + c;
                return true;
            }
            // The place list bypasses `show`, so stopLevel never turns its Ok into Selected. Ok
            // and Selected both take the place, and Cancel returns to the council list.
            const KuatuAnswer place = KuatuChooser ? KuatuChooser(KuatuList::Place) : KuatuAnswer::Cancel;
            if (place == KuatuAnswer::Ok || place == KuatuAnswer::Selected) {
                PlaceName = placeName(*TbPlace, *TbTypePlace);
                composed = a + r + padded(value(TbPlace, "ID_Place"), 5);
                return true;
            }
        }
    };
    const auto walkRegion = [&]() {
        for (;;) {
            const KuatuAnswer answer = show(KuatuList::Region, 2);
            if (answer == KuatuAnswer::Cancel)
                return false;
            r = padded(value(TbRegion, "ID_Region"), 3);
            RegionName = name(TbRegion);
            if (answer == KuatuAnswer::Selected) {
                // For example, area 05 and region 123 give "0512300000".
                composed = a + r + QStringLiteral("00000");
                return true;
            }
            if (walkAdvice())
                return true;
        }
    };
    for (;;) {
        const KuatuAnswer answer = show(KuatuList::Area, 1);
        if (answer == KuatuAnswer::Cancel)
            break;
        a = padded(value(TbArea, "ID_Area"), 2);
        AreaName = name(TbArea);
        if (answer == KuatuAnswer::Selected) {
            // For example, area 05 gives "0500000000". AreaNameSmall stays empty on this path
            // because it is set only when the walk goes deeper.
            composed = a + QStringLiteral("000") + QStringLiteral("00000");
            break;
        }
        AreaNameSmall = TbArea->fieldByName(QStringLiteral("NameSmall")).asString();
        if (walkRegion())
            break;
    }

    // A code at the start of a longer text keeps the rest of that text.
    if (composed.size() < old.size())
        return composed + old.mid(composed.size());
    // For example, an old text "0512345601 extra" with a new code "0512300000" keeps " extra"
    // after the new code.
    return composed;
}

QString TDM2::StreetFilterKuatu(const QString &filterText)
{
    // Keeps the first ten digits found anywhere in the filter text, which is the length of a full
    // KOATUU code. Any other digits in the filter would mix into the result.
    return DigitsOnly(filterText).left(10);
}

QString TDM2::LikePattern(const QString &text, bool anywhere)
{
    using LikeAt = db::SqlDialect::LikeAt;
    return connection().dialect().likePattern(text, anywhere ? LikeAt::Anywhere : LikeAt::Start);
}

QString TDM2::WildcardPattern(const QString &text, bool anywhere)
{
    using LikeAt = db::SqlDialect::LikeAt;
    return connection().dialect().wildcardPattern(text, anywhere ? LikeAt::Anywhere : LikeAt::Start);
}

// The colon is added so the condition names the same parameter that openQuery binds from a map key
// without it, for example ":Name" for the key "Name".
QString TDM2::LikeCondition(const QString &column, const QString &placeholder)
{
    return connection().dialect().typedLike(column, QLatin1Char(':') + placeholder);
}

void TDM2::SeekStreets(DataSet &hits, const QString &text)
{
    // The trimmed text is matched anywhere in the street name, not only at its start.
    QVariantMap params{{QStringLiteral("Name"), LikePattern(text.trimmed(), true)}};
    QString where = QStringLiteral("WHERE ") + LikeCondition(QStringLiteral("NameStreet"), QStringLiteral("Name"));
    // Inside one settlement's streets the search stays there.
    if (TbStreet->isFiltered()) {
        where += QStringLiteral(" And ID_Kuatu = :Kuatu");
        params.insert(QStringLiteral("Kuatu"), StreetFilterKuatu(TbStreet->filterText()));
    }
    // The hits query is bound to this module's connection before opening, so the caller need not
    // set one.
    hits.setConnection(&connection());
    openQuery(hits, QStringList{QStringLiteral("select ID_Street, NameStreet"), QStringLiteral("from Street"), where,
                                QStringLiteral("ORDER BY NameStreet")}
                        .join(QLatin1Char('\n')),
              params);
}
