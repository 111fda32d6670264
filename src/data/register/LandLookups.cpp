// Look-ups of the subject-of-right and parcel editors and of the land-base list: decisions by
// number, an agreement's last parcel, and the read-only land base (Object, UserRec, Polygon,
// Point). Every typed text is bound as a value.
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "db/dialect/SqlDialect.h"

using ds::DataSet;

namespace {

// Closes the scratch query however the caller leaves.
struct Closer {
    // The guard holds a reference, so the query must outlive it; it is closed when the guard's
    // scope ends, also when that scope is left by an exception.
    DataSet &set;
    ~Closer() { set.close(); }
};

// Close comes first because a shared query may still hold the result of its last use. The old
// parameters are cleared so that none of a previous statement's bound values linger, and each
// given pair is then bound by name before opening. An empty map opens the statement with no
// parameters.
void openWith(DataSet &set, const QString &sql, const QVariantMap &params)
{
    set.close();
    set.setSql(sql);
    set.clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        set.setParam(it.key(), it.value());
    set.open();
}

}  // namespace

// The land base belongs to the cadastral database; where the register runs on a database without
// it (the embedded one), its tables are made empty from their scripts, as any missing table is,
// so that the list shows no rows instead of failing.
void TDM1::EnsureLandBase()
{
    // Checked once for each module object: after the first full pass no table is looked up again.
    if (m_landBaseChecked)
        return;
    // Each table is checked on its own, so a database that holds only some of them gets just the
    // missing ones, run from "<table>.Sql" in the SQL folder.
    for (const char *table : {"Object", "UserRec", "Polygon", "Point"}) {
        if (!m_dm2.TableExists(QLatin1String(table)))
            m_dm2.ExecSqlFile(m_dm2.SqlFolder() + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".Sql"));
    }
    // Set only after every table was checked or made, so a script that throws leaves the check to
    // run again on the next call.
    m_landBaseChecked = true;
}

QString TDM1::DecisionText(const DataSet &decision)
{
    // The date comes from the field's display text, so it follows that field's display format
    // rather than a fixed one.
    return decision.fieldByName(QStringLiteral("Name")).asString() + QStringLiteral(" № ")
           + decision.fieldByName(QStringLiteral("Dec_Num")).asString() + QStringLiteral(" від ")
           + decision.fieldByName(QStringLiteral("Dec_Date")).displayText();
}

QStringList TDM1::DecisionsNumbered(const QString &kuatu, const QString &numberPrefix)
{
    const db::SqlDialect &dialect = m_dm2.connection().dialect();
    QStringList lines;
    using LikeAt = db::SqlDialect::LikeAt;
    // The KOATUU code must match whole, while the decision number need only begin with the typed
    // prefix; both texts are bound as values through the dialect's LIKE helpers.
    m_dm2.SqlToStrings(QStringLiteral("Select Dec_Num, Dec_Date, ID_Decision, Name From Decision Where %1 "
                                      "And %2 Order By Dec_Num")
                           .arg(dialect.typedLike(QStringLiteral("ID_Kuatu"), QStringLiteral(":Kuatu")),
                                dialect.typedLike(QStringLiteral("Dec_Num"), QStringLiteral(":Num"))),
                       lines, true, true,
                       {{QStringLiteral("Kuatu"), dialect.likePattern(kuatu, LikeAt::Whole)},
                        {QStringLiteral("Num"), dialect.likePattern(numberPrefix, LikeAt::Start)}});
    return lines;
}

bool TDM1::ReadLastParcel(const QVariant &agreement)
{
    // The parcel with the greatest key among the agreement's parcels counts as the last one; its
    // row stays open in QbAdo for the caller to read.
    openWith(*QbAdo,
             QStringLiteral("Select * From AgrObject Where ID_AgrObject = "
                            "(Select Max(ID_AgrObject) From AgrObject Where ID_Agreement = :Agreement)"),
             {{QStringLiteral("Agreement"), agreement}});
    // False when the agreement has no parcels: the subquery then gives null and no row matches it.
    return !QbAdo->isEmpty();
}

QString TDM1::LandObjectAddress(const QVariant &idObject)
{
    EnsureLandBase();
    return m_dm2.GetSqlValue(QStringLiteral("Select Address From Object Where ID_Object = :Id"),
                             {{QStringLiteral("Id"), idObject}})
        .toString();
}

int TDM1::LandObjectPointCount(const QVariant &idObject)
{
    EnsureLandBase();
    // Distinct points minus distinct polygons of the object: two polygons holding 5 and 4 points
    // give 9 - 2 = 7.
    return m_dm2
        .GetSqlValue(QStringLiteral("Select Count(DISTINCT P.ID_Point) - Count(DISTINCT L.ID_Polygon) From Polygon L, Point P "
                                    "Where P.ID_Polygon = L.ID_Polygon And L.ID_Object = :Id"),
                     {{QStringLiteral("Id"), idObject}})
        .toInt();
}

void TDM1::OpenObjUser(const QString &kuatu, int sort)
{
    EnsureLandBase();
    // The sort index picks one of these orders; any value outside 0..3 falls back to the second,
    // by cadastral number, then address.
    static const char *const orders[] = {"Order By O.ID_Object, U.ID_User", "Order By O.IKN, O.Address, U.NameUser",
                                         "Order By O.Address, U.NameUser", "Order By U.NameUser, O.Address"};
    const QString code = TrimText(kuatu);
    QString sql = QStringLiteral("Select O.ID_Object, U.ID_User, U.ID_TypeOwner, U.ID_TypePerson, U.ID_Decision, "
                                 "U.DateFirst, U.DateLast, U.Part, O.IKN, O.Address, U.NameUser, O.Area\n"
                                 "From Object O, UserRec U\n");
    QVariantMap params;
    if (code.isEmpty()) {
        // With no code, every object and user pair whose ID_Type is below 3 is listed.
        sql += QStringLiteral("Where U.ID_Object = O.ID_Object And U.ID_Type < 3\n");
    } else {
        // The cadastral number begins with the KOATUU code.
        const db::SqlDialect &dialect = m_dm2.connection().dialect();
        sql += QStringLiteral("Where %1 And U.ID_Object = O.ID_Object And U.ID_Type < 3\n")
                   .arg(dialect.typedLike(QStringLiteral("O.IKN"), QStringLiteral(":Kuatu")));
        // The code is trimmed first, so a code of only spaces lists every object.
        params.insert(QStringLiteral("Kuatu"), dialect.likePattern(code, db::SqlDialect::LikeAt::Start));
    }
    sql += QLatin1String(orders[sort >= 0 && sort < 4 ? sort : 1]);
    openWith(*QbObjUser, sql, params);
}

QList<TDM1::ObjectHit> TDM1::SeekObjects(int kind, const QString &text)
{
    EnsureLandBase();
    const db::SqlDialect &dialect = m_dm2.connection().dialect();
    // Kind 0 searches users by name, 1 objects by address, and any other value objects by
    // cadastral number; %2 is always one of these fixed names, never typed text.
    const QString column = kind == 0 ? QStringLiteral("NameUser") : kind == 1 ? QStringLiteral("Address") : QStringLiteral("IKN");
    const QString sql = kind == 0 ? QStringLiteral("Select ID_Object, NameUser, ID_User From UserRec Where %1 "
                                                   "Order By NameUser")
                                  : QStringLiteral("Select ID_Object, %2 From Object Where %1 Order By %2");
    DataSet &query = *m_dm2.Query;
    // The trimmed text may match anywhere in the column.
    openWith(query, sql.arg(dialect.typedLike(column, QStringLiteral(":Text")), column),
             {{QStringLiteral("Text"), dialect.likePattern(TrimText(text), db::SqlDialect::LikeAt::Anywhere)}});
    // Declared only after the open succeeded, so the shared query is closed once the hits are
    // copied out, also if reading throws.
    Closer closer{query};
    QList<ObjectHit> hits;
    for (query.first(); !query.eof(); query.next()) {
        ObjectHit hit;
        hit.idObject = query.fieldByName(QStringLiteral("ID_Object")).value();
        hit.text = query.fieldByName(column).asString();
        if (kind == 0)
            hit.idUser = query.fieldByName(QStringLiteral("ID_User")).value();
        hits << hit;
    }
    // Empty when nothing matches.
    return hits;
}
