// Engine differences behind SqlDialect, checked on both engines (TAVO_NEEDS_PGSQL for the
// PostgreSQL rows).
#include <QByteArray>
#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QTest>

#include <algorithm>
#include <tuple>

#include "TestDatabases.h"
#include "TestRegistry.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/dialect/PgsqlDialect.h"
#include "db/dialect/SqlDialect.h"

namespace {

// Server names handed to SqlDialect::forServer. splitScript_data labels this one the embedded
// engine and kServer, a host with a port, the server. outsideStatementsNameCalls expects the
// dialect for this name to pass free SQL back unchanged.
const QString kEmbedded = QStringLiteral("(local)");
const QString kServer = QStringLiteral("dbserver:5432");

// Runs sql with its named parameters and collects the first column of every row as an int, in the
// order the query returns them, so callers add ORDER BY to get a stable list. A query with no rows
// gives an empty list, which the match tests compare with {} to mean that nothing matched.
QList<int> intColumn(db::Connection &c, const QString &sql, const QVariantMap &params = {})
{
    QList<int> values;
    QSqlQuery q = c.exec(sql, params);
    while (q.next())
        values << q.value(0).toInt();
    return values;
}

// Like intColumn but reads text, for checks where the order of the names is itself what is tested.
QStringList textColumn(db::Connection &c, const QString &sql, const QVariantMap &params = {})
{
    QStringList values;
    QSqlQuery q = c.exec(sql, params);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

// Engine rows, and a server database whose own locale knows no Cyrillic letter cases.
void addLocaleEngineRows()
{
    // Each row gives an engine name and options for the test database; an empty option string
    // leaves the database as the engine creates it by default.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("serverOptions");
    QTest::newRow("sqlite") << QStringLiteral("sqlite") << QString();
    QTest::newRow("pgsql") << QStringLiteral("pgsql") << QString();
    // The options are PostgreSQL CREATE DATABASE clauses. A locale unlike the template's may only
    // be given when copying template0, and with LC_CTYPE 'C' the server's lower() and upper()
    // change ASCII letters only, so any Cyrillic case folding in these rows has to come from the
    // dialect's own spelling.
    QTest::newRow("pgsql, C locale")
        << QStringLiteral("pgsql") << QStringLiteral("TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
}

// Inserts the names with ID 1, 2, … in list order, so tests can name expected matches by position:
// the fifth name gets ID 5. CREATE TABLE has no IF NOT EXISTS, so this runs once on each fresh
// database.
void fillPeople(db::Connection &c, const QStringList &names)
{
    c.exec(QStringLiteral("CREATE TABLE Person (ID integer, Name varchar(60))"));
    // All inserts share one transaction that is committed after the last row.
    db::Transaction t(c);
    for (int i = 0; i < names.size(); ++i)
        c.insert(QStringLiteral("Person"), {{QStringLiteral("ID"), i + 1}, {QStringLiteral("Name"), names.at(i)}});
    t.commit();
}

}  // namespace

// Each private slot is a test function. Where a slot of the same name ending in _data exists,
// QtTest runs the function once for every row that slot adds, and QFETCH reads that row's columns.
class SqlDialectTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The server's own operators named in the statements sent, each operation's operands
    // grouped as the bare spelling grouped them; what cannot be named so is sent as written.
    void operatorsNamedAsTheServersOwn_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");   // empty: as written, and reported as left bare
        // Turns UTF-8 literals into a row, so the SQL and the expected text can hold non-ASCII
        // characters such as the ICU collation name below.
        const auto row = [](const char *name, const char *sql, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(expected);
        };
        // Only the comparison is named; the column names and the :id placeholder stay as written.
        row("lookup by key", "Select Name From Service Where ID_Service = :id",
            "Select Name From Service Where ID_Service OPERATOR(pg_catalog.=) :id");
        // Each operand is a single term, so the named operators need no added parentheses. And and
        // Or are keywords, not operators, and keep their spelling.
        row("joined and compared", "Select P.Name From People P, Agreement A Where A.ID_People=P.ID_People And A.Summ >= :s Or A.Summ<>0",
            "Select P.Name From People P, Agreement A Where A.ID_People OPERATOR(pg_catalog.=) P.ID_People And "
            "A.Summ OPERATOR(pg_catalog.>=) :s Or A.Summ OPERATOR(pg_catalog.<>) 0");
        // The OPERATOR(...) form parses at the precedence PostgreSQL gives any other operator,
        // whichever operator it names. So the grouping the bare spelling implied is written out:
        // || binds tighter than =, and b || c becomes one parenthesized operand.
        row("= below ||", "Select 1 Where a = b || c",
            "Select 1 Where a OPERATOR(pg_catalog.=) (b OPERATOR(pg_catalog.||) c)");
        // || groups left to right, so the first pair is parenthesized and the last operand stays
        // outside.
        row("|| left to right", "Select Surname || ' ' || Name From People",
            "Select (Surname OPERATOR(pg_catalog.||) ' ') OPERATOR(pg_catalog.||) Name From People");
        // Worked grouping: * takes b and c, + takes a and (b * c), and = compares that sum with d,
        // which gives two nested pairs of parentheses.
        row("* above + above =", "Select 1 Where a + b * c = d",
            "Select 1 Where (a OPERATOR(pg_catalog.+) (b OPERATOR(pg_catalog.*) c)) OPERATOR(pg_catalog.=) d");
        // Parentheses already in the input are kept, and the left-to-right chain gets its own.
        row("- left to right", "Select a - b - c, a - (b - c)",
            "Select (a OPERATOR(pg_catalog.-) b) OPERATOR(pg_catalog.-) c, a OPERATOR(pg_catalog.-) (b OPERATOR(pg_catalog.-) c)");
        // NOT binds looser than =, so it stays outside the named comparison without parentheses.
        row("NOT below =", "Select 1 Where NOT a = b", "Select 1 Where NOT a OPERATOR(pg_catalog.=) b");
        // IS binds looser than =, and the named = binds tighter still, so (a = b) IS NULL keeps
        // its meaning without parentheses.
        row("IS below =", "Select 1 Where a = b IS NULL And c Is Not Null",
            "Select 1 Where a OPERATOR(pg_catalog.=) b IS NULL And c Is Not Null");
        // A sign is wrapped with its number, as (-1) and (- 2), so it stays one operand next to
        // the named operator.
        row("sign of a number", "Select 1 Where N=-1 And M > - 2",
            "Select 1 Where N OPERATOR(pg_catalog.=) (-1) And M OPERATOR(pg_catalog.>) (- 2)");
        // :: casts belong to their operand, and :d::date is one named placeholder followed by a
        // cast.
        row("casts", "Select 1 Where D::date >= :d::date And pg_catalog.lower(t.relname::text) = x",
            "Select 1 Where D::date OPERATOR(pg_catalog.>=) :d::date And pg_catalog.lower(t.relname::text) OPERATOR(pg_catalog.=) x");
        // Operators already written as OPERATOR(...) are left alone, but the bare ones are still
        // grouped around them: + binds tighter than ||, so the text reads a || (b + c), and that
        // whole expression is compared with d.
        row("already named", "Select 1 Where t.oid OPERATOR(pg_catalog.=) x.indrelid And a OPERATOR(pg_catalog.||) b + c = d",
            "Select 1 Where t.oid OPERATOR(pg_catalog.=) x.indrelid And "
            "(a OPERATOR(pg_catalog.||) (b OPERATOR(pg_catalog.+) c)) OPERATOR(pg_catalog.=) d");
        // The * in count(*) and in A.* is not an operator; only A.N * 2 is.
        row("count(*) and A.*", "Select count(*), A.* From A Where A.N * 2 > 0",
            "Select count(*), A.* From A Where (A.N OPERATOR(pg_catalog.*) 2) OPERATOR(pg_catalog.>) 0");
        // The = after Set assigns rather than compares and is left bare, as is the quoted column
        // name; only the + and the Where comparison are named.
        row("assignments", "Update Agreement Set Summ = Summ + :d, \"Name\" = :n Where ID = :id",
            "Update Agreement Set Summ = Summ OPERATOR(pg_catalog.+) :d, \"Name\" = :n Where ID OPERATOR(pg_catalog.=) :id");
        // Inside Do Update Set, V = Excluded.V is an assignment too; only the conflict filter's <>
        // is named.
        row("upsert", "Insert Into T (K, V) Values (:k, :v) On Conflict (K) Do Update Set V = Excluded.V Where T.V <> Excluded.V",
            "Insert Into T (K, V) Values (:k, :v) On Conflict (K) Do Update Set V = Excluded.V Where T.V OPERATOR(pg_catalog.<>) Excluded.V");
        // Nothing inside quoted texts, double-quoted names, line comments or nested block comments
        // is touched. In E'x\' = y' the backslash-escaped quote does not end the text, and $1
        // counts as an operand.
        row("texts, names, comments", "Select 'a = b', E'x\\' = y', \"c=d\" From T -- e = f\nWhere /* g < /* h */ i */ j = $1",
            "Select 'a = b', E'x\\' = y', \"c=d\" From T -- e = f\nWhere /* g < /* h */ i */ j OPERATOR(pg_catalog.=) $1");
        // LIKE becomes ~~ and NOT LIKE becomes !~~. An ESCAPE clause has no operator form, so the
        // pattern and the escape character move into pg_catalog.like_escape(pattern , escape),
        // which becomes the right operand. The NOT LIKE pattern 'x%' || :q is grouped because ||
        // binds tighter than LIKE.
        row("LIKE with ESCAPE", "Select 1 Where Name Like :p ESCAPE '\\' And Kind Not Like 'x%' || :q",
            "Select 1 Where Name OPERATOR(pg_catalog.~~) pg_catalog.like_escape(:p , '\\') And "
            "Kind OPERATOR(pg_catalog.!~~) ('x%' OPERATOR(pg_catalog.||) :q)");
        // ILIKE becomes ~~*, and COLLATE and the casts stay with their operands.
        row("ILIKE", "Select 1 Where (Name)::text COLLATE \"uk-UA-x-icu\" ILIKE (:p)::text ESCAPE '!'",
            "Select 1 Where (Name)::text COLLATE \"uk-UA-x-icu\" OPERATOR(pg_catalog.~~*) pg_catalog.like_escape((:p)::text , '!')");
        // IN with a subquery becomes = ANY, and the subquery's own comparison is named as well.
        row("IN a query", "Delete From CostValue Where ID_CostLnk In (Select ID_CostLnk From CostLnk Where ID_Agreement = :a)",
            "Delete From CostValue Where ID_CostLnk OPERATOR(pg_catalog.=) ANY (Select ID_CostLnk From CostLnk "
            "Where ID_Agreement OPERATOR(pg_catalog.=) :a)");
        // NOT IN a subquery becomes <> ALL, after the left operand a || b is grouped.
        row("NOT IN a query", "Select 1 Where a || b Not In (Select x From y)",
            "Select 1 Where (a OPERATOR(pg_catalog.||) b) OPERATOR(pg_catalog.<>) ALL (Select x From y)");
        // -A after Else is a sign, not a subtraction, and is left as written.
        row("CASE WHEN", "Select Case When A > 0 Then A Else -A End From T",
            "Select Case When A OPERATOR(pg_catalog.>) 0 Then A Else -A End From T");
        // NULLIF is spelled as a CASE that compares with the named =, so its first argument, here
        // a whole subquery, appears twice in the output.
        row("NULLIF", "Select S / NullIf((Select Sum(A.Summ) From A Where A.K = P.K), 0) As PDV From P",
            "Select S OPERATOR(pg_catalog./) (CASE WHEN ((Select Sum(A.Summ) From A Where A.K OPERATOR(pg_catalog.=) P.K)) "
            "OPERATOR(pg_catalog.=) (0) THEN NULL ELSE ((Select Sum(A.Summ) From A Where A.K OPERATOR(pg_catalog.=) P.K)) END) As PDV From P");
        // ? placeholders count as operands just like named ones.
        row("positional placeholders", "Insert Into T (A, B) Values (?, ? + 1)",
            "Insert Into T (A, B) Values (?, ? OPERATOR(pg_catalog.+) 1)");
        // Left( is a function call here, not the LEFT of a join.
        row("left()", "Select 'x' || Left(Name, 3) From T", "Select 'x' OPERATOR(pg_catalog.||) Left(Name, 3) From T");
        // Definitions and settings go as written: only queries and writes are rewritten.
        QTest::newRow("definition") << QStringLiteral("CREATE TABLE T (A integer CHECK (A > 0))")
                                    << QStringLiteral("CREATE TABLE T (A integer CHECK (A > 0))");
        QTest::newRow("setting") << QStringLiteral("SET TIME ZONE 'UTC'") << QStringLiteral("SET TIME ZONE 'UTC'");
        // The forms that compare with "=" of their types, spelled as the comparisons they mean.
        row("IN a list", "Select 1 Where x = 1 And x In (1, 'a' || b, (Select 2))",
            "Select 1 Where x OPERATOR(pg_catalog.=) 1 And (x OPERATOR(pg_catalog.=) 1 OR x OPERATOR(pg_catalog.=) "
            "('a' OPERATOR(pg_catalog.||) b) OR x OPERATOR(pg_catalog.=) (Select 2))");
        // NOT IN a list becomes <> comparisons joined by AND, with the grouped left operand
        // repeated in each.
        row("NOT IN a list", "Select 1 Where a || b Not In ('x', :p)",
            "Select 1 Where ((a OPERATOR(pg_catalog.||) b) OPERATOR(pg_catalog.<>) 'x' AND "
            "(a OPERATOR(pg_catalog.||) b) OPERATOR(pg_catalog.<>) :p)");
        // The And inside BETWEEN belongs to it, giving x >= 1 AND x <= (y + 2); the query's own
        // And follows outside the parentheses.
        row("BETWEEN", "Select 1 Where x Between 1 And y + 2 And z = 0",
            "Select 1 Where (x OPERATOR(pg_catalog.>=) 1 AND x OPERATOR(pg_catalog.<=) (y OPERATOR(pg_catalog.+) 2)) "
            "And z OPERATOR(pg_catalog.=) 0");
        // NOT BETWEEN becomes < low OR > high. ASYMMETRIC means the bounds are taken in the order
        // written, not swapped.
        row("NOT BETWEEN", "Select 1 Where x Not Between Asymmetric 1 And 2",
            "Select 1 Where (x OPERATOR(pg_catalog.<) 1 OR x OPERATOR(pg_catalog.>) 2)");
        // IS DISTINCT FROM treats NULL as a value, so it becomes a CASE. A null on the left is
        // distinct when the right is not null, a null only on the right is distinct, and otherwise
        // the result is NOT =. The right operand appears three times.
        row("IS DISTINCT FROM", "Select 1 Where x Is Distinct From y || 'z'",
            "Select 1 Where (CASE WHEN x IS NULL THEN (y OPERATOR(pg_catalog.||) 'z') IS NOT NULL WHEN "
            "(y OPERATOR(pg_catalog.||) 'z') IS NULL THEN true ELSE NOT (x OPERATOR(pg_catalog.=) (y OPERATOR(pg_catalog.||) 'z')) END)");
        // The NOT form: two nulls match, one null does not, and otherwise the result is the named
        // =.
        row("IS NOT DISTINCT FROM", "Select 1 Where x Is Not Distinct From y",
            "Select 1 Where (CASE WHEN x IS NULL THEN y IS NULL WHEN y IS NULL THEN false ELSE x OPERATOR(pg_catalog.=) y END)");
        // A simple CASE becomes a searched CASE. The subject is removed after Case, which leaves
        // two spaces, and is repeated in parentheses in each When; a Then holding a comparison is
        // named too.
        row("CASE x WHEN", "Select Case x When 1 Then 2 When 3 Then a = b Else 4 End",
            "Select Case  When (x) OPERATOR(pg_catalog.=) (1) Then 2 When (x) OPERATOR(pg_catalog.=) (3) Then "
            "a OPERATOR(pg_catalog.=) b Else 4 End");
        // An operator outside the common ones is named the same way.
        row("any other operator", "Select 1 Where a @> b And c = d", "Select 1 Where a OPERATOR(pg_catalog.@>) b And c OPERATOR(pg_catalog.=) d");
        // Rows Between in a window frame is no comparison and is not expanded.
        row("a window's frame", "Select Sum(x) Over (Order By d Rows Between 1 Preceding And Current Row) From t Where a = b",
            "Select Sum(x) Over (Order By d Rows Between 1 Preceding And Current Row) From t Where a OPERATOR(pg_catalog.=) b");
        // The In inside position() is part of the call, not a list.
        row("position()", "Select Position('a' In x) From t Where x <> ''",
            "Select Position('a' In x) From t Where x OPERATOR(pg_catalog.<>) ''");
        // What selection by criteria sends for a criterion ending in an apostrophe, and a cast to a
        // type of two words: the operators after them are named too.
        row("text ending in a doubled quote", "Select 1 Where Name Like 'x''' And A = B || 'y'",
            "Select 1 Where Name OPERATOR(pg_catalog.~~) 'x''' And A OPERATOR(pg_catalog.=) (B OPERATOR(pg_catalog.||) 'y')");
        // double precision is read as one type name, so the * takes all of x::double precision as
        // its left operand.
        row("cast to double precision", "Select 1 Where x::double precision * 2 > y And z::double precision = 1",
            "Select 1 Where (x::double precision OPERATOR(pg_catalog.*) 2) OPERATOR(pg_catalog.>) y And "
            "z::double precision OPERATOR(pg_catalog.=) 1");
        // An empty expected text means the statement must come back unchanged with bare set to
        // true.
        row("SIMILAR TO", "Select 1 Where x Similar To 'a%'", "");
        row("AT TIME ZONE", "Select 1 Where x At Time Zone 'UTC' > y", "");
        row("a prefix operator", "Select 1 Where @ x > 1", "");
        // Written twice, a positional placeholder would take the next value; a row is no value.
        row("a positional placeholder against a list", "Select 1 Where ? In (1, 2)", "");
        // A parenthesized row is not one value that could be repeated into = comparisons.
        row("a row against a list", "Select 1 Where (a, b) In ((1, 2))", "");
    }
    void operatorsNamedAsTheServersOwn()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        // bare starts false, so a row that expects the text to be left bare passes only if
        // qualifyOperators sets the flag.
        bool bare = false;
        const QString sent = db::PgsqlDialect::qualifyOperators(sql, &bare);
        // An empty expected text stands for the input itself.
        QCOMPARE(sent, expected.isEmpty() ? sql : expected);
        QCOMPARE(bare, expected.isEmpty());
    }

    // A template's free SQL: its calls of functions named as the server's own as well; a
    // statement that cannot be spelled so is not sent at all.
    void outsideStatementsNameCalls_data()
    {
        QTest::addColumn<QString>("sql");
        // qualifyOutside answers std::nullopt for a refused statement, which these rows mark with
        // an empty expected text.
        QTest::addColumn<QString>("expected");   // empty: refused
        const auto row = [](const char *name, const char *sql, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(expected);
        };
        // Each call gets a pg_catalog. prefix with its name's case kept, and the IN list is
        // expanded as in the operator rows.
        row("calls and a list", "Select Lower(Name) From People Where upper(x) In ('A', Substr(y, 1, 2))",
            "Select pg_catalog.Lower(Name) From People Where (pg_catalog.upper(x) OPERATOR(pg_catalog.=) 'A' OR "
            "pg_catalog.upper(x) OPERATOR(pg_catalog.=) pg_catalog.Substr(y, 1, 2))");
        // Coalesce, Cast, Exists and Extract are written like calls but are constructs, so they
        // get no schema; count(*) is a real function and does.
        row("constructs written like calls", "Select Coalesce(a, b), Cast(x As varchar(10)), count(*), Exists (Select 1), "
            "Extract(year From d) From t",
            "Select Coalesce(a, b), Cast(x As varchar(10)), pg_catalog.count(*), Exists (Select 1), Extract(year From d) From t");
        // c(a) names the WITH query's columns and is not a call.
        row("a WITH query's columns", "With c(a) As (Select length(x) From t) Select a From c",
            "With c(a) As (Select pg_catalog.length(x) From t) Select a From c");
        // Calls that already carry a schema, of any name, stay as they are.
        row("named with a schema", "Select pg_catalog.lower(x), public.f(y) From t",
            "Select pg_catalog.lower(x), public.f(y) From t");
        // The operator rewrite leaves SIMILAR TO bare, so the whole statement is refused here
        // rather than sent partly named.
        row("SIMILAR TO", "Select 1 From t Where x Similar To 'a%'", "");
        // Only queries pass; a Delete is refused outright.
        row("not a query", "Delete From t", "");
    }
    void outsideStatementsNameCalls()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        const std::optional<QString> sent = db::PgsqlDialect::qualifyOutside(sql);
        QCOMPARE(sent.has_value(), !expected.isEmpty());
        if (sent)
            QCOMPARE(*sent, expected);
        // Sent again through the program's own path, nothing is left bare.
        if (sent) {
            // bare starts true, so this passes only if qualifyOperators clears it:
            // qualifyOutside's output must already have every operator in a form the rewrite can
            // name.
            bool bare = true;
            db::PgsqlDialect::qualifyOperators(*sent, &bare);
            QVERIFY(!bare);
        }
        // The embedded engine has no logins that could make anything: sent as written.
        QVERIFY(db::SqlDialect::forServer(kEmbedded)->outsideText(sql) == std::optional<QString>(sql));
    }

    // The server computes the same with the operators named as without: a value per row, worked
    // out from the server's own precedence.
    void namedOperatorsKeepTheValue_data()
    {
        QTest::addColumn<QString>("expression");
        // Values are texts because the query casts each result to text; booleans read back as true
        // or false.
        QTest::addColumn<QString>("value");
        const auto row = [](const char *expression, const char *value) {
            QTest::newRow(expression) << QString::fromUtf8(expression) << QString::fromUtf8(value);
        };
        row("1 + 2 * 3", "7");
        row("2 * 3 + 4 * 5", "26");
        row("20 - 6 - 4", "10");
        // PostgreSQL's ^ groups left to right: (2 ^ 3) ^ 2 = 8 ^ 2 = 64, not 2 ^ 9 = 512.
        row("2 ^ 3 ^ 2", "64");
        // The sign binds tighter than ^: (-2) ^ 2 = 4, not -(2 ^ 2) = -4.
        row("- 2 ^ 2", "4");
        // ((24 / 4) / 2) * 3 = 3 * 3 = 9.
        row("24 / 4 / 2 * 3", "9");
        row("7 % 4 * 2", "6");
        row("'ab' = 'a' || 'b'", "true");
        // + comes before ||, so this is 'a' || 3, giving a3.
        row("'a' || 1 + 2", "a3");
        row("NOT 1 = 2", "true");
        // The sum and the comparison come first: (1 + 1 = 2) IS TRUE.
        row("1 + 1 = 2 IS TRUE", "true");
        row("'ab' LIKE 'a' || '%'", "true");
        // LIKE binds tighter than =, so the NOT LIKE result, true, is compared with true.
        row("'ab' NOT LIKE 'b' || '%' = true", "true");
        // ! escapes the _, so the pattern is a, a literal underscore, then c: 'a_c' matches and
        // 'abc' does not.
        row("'a_c' LIKE 'a!_' || 'c' ESCAPE '!'", "true");
        row("'abc' LIKE 'a!_' || 'c' ESCAPE '!'", "false");
        row("'ABC' ILIKE 'ab%'", "true");
        row("(1 < 2) = (3 > 4)", "false");
        // 2 IN (2) is true and 1 NOT IN (1) is false, so true = false gives false.
        row("2 IN (SELECT 1 + 1) = (1 NOT IN (SELECT 1))", "false");
        row("CASE WHEN 1 + 1 = 2 THEN 'so' ELSE 'not' END", "so");
        // NULLIF(2, 0) is 2, and 10 / 2 = 5.
        row("10 / NULLIF(3 - 1, 0)", "5");
        row("NULLIF(2 * 0, 0) IS NULL", "true");
        row("1 - -1", "2");
        row("2 IN (1, 2, 3)", "true");
        row("2 NOT IN (1, 3)", "true");
        // 2 <> NULL is unknown, so the NOT IN result is NULL rather than true.
        row("2 NOT IN (1, NULL) IS NULL", "true");
        // IN binds tighter than =: (2 IN (2)) = true.
        row("1 + 1 IN (3 - 1) = true", "true");
        // The untyped literals in the list take the date type of the left operand.
        row("DATE '2020-01-02' IN ('2020-01-01', '2020-01-02')", "true");
        row("'b' BETWEEN 'a' AND 'c'", "true");
        row("1 + 1 BETWEEN 2 AND 1 + 2", "true");
        row("5 NOT BETWEEN 1 AND 3", "true");
        row("NULL IS DISTINCT FROM 1", "true");
        row("1 IS DISTINCT FROM 1", "false");
        row("NULL IS NOT DISTINCT FROM NULL", "true");
        // The subject is 2, so the second When matches.
        row("CASE 1 + 1 WHEN 1 THEN 'one' WHEN 2 THEN 'two' END", "two");
        // 'x''' holds x and one apostrophe, the same as 'x' || ''''.
        row("'x''' = 'x' || ''''", "true");
        row("'1.5'::double precision * 2 = 3", "true");
        row("position('b' IN 'abc') = 2", "true");
    }
    void namedOperatorsKeepTheValue()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        QFETCH(QString, expression);
        QFETCH(QString, value);
        // The parentheses keep the whole expression one operand of the cast, and the cast lets
        // every row's value be compared as text.
        const QString sql = QStringLiteral("SELECT (%1)::text").arg(expression);
        bool bare = true;
        // Makes sure the expression is one that qualifyOperators names rather than leaves bare, so
        // the row is about the named form at all.
        QVERIFY(db::PgsqlDialect::qualifyOperators(sql, &bare).contains(QLatin1String("OPERATOR(pg_catalog.")));
        QVERIFY(!bare);
        testsupport::TestDatabase tdb(QStringLiteral("pgsql"));
        auto c = tdb.open();
        // Through the engine's own interface and through the Qt driver.
        QCOMPARE(c->scalar(sql).toString(), value);
        QSqlQuery query = c->exec(sql);
        // The Qt driver path must return exactly one row to read.
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), value);
    }
    void splitScript_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");

        // The same rows run for both dialects, labelled by engine.
        for (const QString &server : {kEmbedded, kServer}) {
            const char *engine = server == kEmbedded ? "embedded" : "server";
            QTest::addRow("%s: semicolons end statements", engine)
                << server << QStringLiteral("CREATE TABLE a (x int);\nINSERT INTO a VALUES (1);\nSELECT 1")
                << QStringList{QStringLiteral("CREATE TABLE a (x int)"), QStringLiteral("INSERT INTO a VALUES (1)"),
                               QStringLiteral("SELECT 1")};
            QTest::addRow("%s: semicolons inside quotes", engine)
                << server << QStringLiteral("INSERT INTO a VALUES ('x;y', 'it''s; ok');SELECT \"odd;name\" FROM a")
                << QStringList{QStringLiteral("INSERT INTO a VALUES ('x;y', 'it''s; ok')"),
                               QStringLiteral("SELECT \"odd;name\" FROM a")};
            // A comment before a statement stays with that statement, while a comment after the
            // last semicolon is no statement and is dropped.
            QTest::addRow("%s: semicolons inside comments", engine)
                << server
                << QStringLiteral("-- note; not a statement\nSELECT 1; /* block; comment */ SELECT 2;\n"
                                  "-- trailing; comment only\n")
                << QStringList{QStringLiteral("-- note; not a statement\nSELECT 1"),
                               QStringLiteral("/* block; comment */ SELECT 2")};
            // Pieces of only whitespace between semicolons are dropped.
            QTest::addRow("%s: empty statements dropped", engine)
                << server << QStringLiteral(" ;;\nSELECT 1;;\n ; \n") << QStringList{QStringLiteral("SELECT 1")};
            // GO alone on a line, in any case and with surrounding spaces, ends a statement like a
            // semicolon. A GO inside a quoted text or used as a column alias does not.
            QTest::addRow("%s: GO lines end statements", engine)
                << server << QStringLiteral("SELECT 1\nGO\nSELECT 2\n  go  \nSELECT 'x\nGO\ny' AS GO\nGO\n")
                << QStringList{QStringLiteral("SELECT 1"), QStringLiteral("SELECT 2"),
                               QStringLiteral("SELECT 'x\nGO\ny' AS GO")};
        }

        // Semicolons between a trigger's BEGIN and END stay inside its body; the statement ends at
        // the semicolon after END.
        QTest::newRow("embedded: trigger body stays whole")
            << kEmbedded
            << QStringLiteral("CREATE TRIGGER t AFTER INSERT ON a\nBEGIN\n"
                              "  UPDATE a SET x = CASE WHEN new.x > 0 THEN 1 ELSE 0 END;\n"
                              "  INSERT INTO b VALUES (';');\nEND;\nSELECT 1;")
            << QStringList{QStringLiteral("CREATE TRIGGER t AFTER INSERT ON a\nBEGIN\n"
                                          "  UPDATE a SET x = CASE WHEN new.x > 0 THEN 1 ELSE 0 END;\n"
                                          "  INSERT INTO b VALUES (';');\nEND"),
                           QStringLiteral("SELECT 1")};
        // A TEMP trigger's body is kept whole too, while a BEGIN that stands alone is a statement
        // of its own.
        QTest::newRow("embedded: temporary trigger, then a plain BEGIN")
            << kEmbedded
            << QStringLiteral("CREATE TEMP TRIGGER t BEFORE DELETE ON a BEGIN DELETE FROM b; END;"
                              "BEGIN; DELETE FROM a; COMMIT;")
            << QStringList{QStringLiteral("CREATE TEMP TRIGGER t BEFORE DELETE ON a BEGIN DELETE FROM b; END"),
                           QStringLiteral("BEGIN"), QStringLiteral("DELETE FROM a"), QStringLiteral("COMMIT")};
        // Semicolons inside a $$-quoted routine body do not end the statement.
        QTest::newRow("server: $$ body stays whole")
            << kServer
            << QStringLiteral("CREATE FUNCTION f() RETURNS trigger AS $$\nBEGIN\n  NEW.x := 1; RETURN NEW;\n"
                              "END;\n$$ LANGUAGE plpgsql;\nSELECT 1;")
            << QStringList{QStringLiteral("CREATE FUNCTION f() RETURNS trigger AS $$\nBEGIN\n  NEW.x := 1; "
                                          "RETURN NEW;\nEND;\n$$ LANGUAGE plpgsql"),
                           QStringLiteral("SELECT 1")};
        // A tagged body ends only at its own tag, so the $$ inside it does nothing; $1 and the
        // name x$y do not open a body.
        QTest::newRow("server: tagged body holding $$, parameters are no bodies")
            << kServer
            << QStringLiteral("DO $body$ BEGIN PERFORM 'a;$$'; END $body$; SELECT $1, x$y FROM t; SELECT 2")
            << QStringList{QStringLiteral("DO $body$ BEGIN PERFORM 'a;$$'; END $body$"),
                           QStringLiteral("SELECT $1, x$y FROM t"), QStringLiteral("SELECT 2")};
    }
    void splitScript()
    {
        QFETCH(QString, server);
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        // Pieces come back without their ending semicolon and without surrounding whitespace, as
        // the rows show.
        QCOMPARE(db::SqlDialect::forServer(server)->splitScript(script), expected);
    }

    void scriptRunsWithBodies_data()
    {
        testsupport::addEngineRows();
    }
    void scriptRunsWithBodies()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        // The leading comment holds a semicolon, which must not split the script.
        const QString tables = QStringLiteral(
            "-- items and their notes; one note per insert\n"
            "CREATE TABLE Item (ID integer, Name varchar(40));\n"
            "CREATE TABLE ItemLog (ID integer, Note varchar(40));\n");
        // Each engine's trigger in its own syntax: SQLite puts the body between BEGIN and END,
        // while PostgreSQL needs a plpgsql function in a $$ body plus a trigger that calls it.
        // Both bodies hold semicolons and a LIKE pattern containing ';'.
        const QString trigger = engine == QLatin1String("sqlite")
            ? QStringLiteral("CREATE TRIGGER ItemLogged AFTER INSERT ON Item\nBEGIN\n"
                             "  INSERT INTO ItemLog VALUES (new.ID,\n"
                             "    CASE WHEN new.Name LIKE '%;%' THEN 'semi' ELSE 'plain' END);\n"
                             "END;\n")
            : QStringLiteral("CREATE FUNCTION item_logged() RETURNS trigger AS $$\nBEGIN\n"
                             "  INSERT INTO ItemLog VALUES (NEW.ID,\n"
                             "    CASE WHEN NEW.Name LIKE '%;%' THEN 'semi' ELSE 'plain' END);\n"
                             "  RETURN NEW;\nEND;\n$$ LANGUAGE plpgsql;\n"
                             "CREATE TRIGGER ItemLogged AFTER INSERT ON Item FOR EACH ROW "
                             "EXECUTE FUNCTION item_logged();\n");
        // A GO line and semicolons appear in the same script. The 'a;b' name makes the trigger
        // write 'semi', and 'it''s' makes it write 'plain'.
        const QString rows = QStringLiteral(
            "GO\n"
            "INSERT INTO Item VALUES (1, 'a;b');\n"
            "INSERT INTO Item VALUES (2, 'it''s');\n");
        c->execScript(tables + trigger + rows);
        // The script must not leave a transaction open on the connection.
        QVERIFY(!c->inTransaction());
        QCOMPARE(textColumn(*c, QStringLiteral("SELECT Name FROM Item ORDER BY ID")),
                 QStringList({QStringLiteral("a;b"), QStringLiteral("it's")}));
        // One note per insert, in ID order, shows the trigger body ran whole on each row.
        QCOMPARE(textColumn(*c, QStringLiteral("SELECT Note FROM ItemLog ORDER BY ID")),
                 QStringList({QStringLiteral("semi"), QStringLiteral("plain")}));
    }

    void failingScriptLeavesNothing_data() { testsupport::addEngineRows(); }
    void failingScriptLeavesNothing()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        try {
            // The third statement fails. Partial and its row come before the failure and Later
            // comes after it, so neither table existing afterwards shows the whole script was
            // undone and the rest never ran.
            c->execScript(QStringLiteral("CREATE TABLE Partial (X integer);\nINSERT INTO Partial VALUES (1);\n"
                                         "INSERT INTO NoSuchTable VALUES (2);\nCREATE TABLE Later (X integer);"));
            QFAIL("the script ran");
        } catch (const db::DbError &e) {
            // The error names the failing statement as it was split, without its semicolon.
            QCOMPARE(e.statement(), QStringLiteral("INSERT INTO NoSuchTable VALUES (2)"));
        }
        QVERIFY(!c->inTransaction());
        QVERIFY(!c->tableExists(QStringLiteral("Partial")));
        QVERIFY(!c->tableExists(QStringLiteral("Later")));
    }

    // A script cannot end or split the transaction it runs in: a failing upgrade would be left
    // half applied. Refused before anything runs; bodies of triggers and routines are no control.
    void scriptTransactionControlIsRefused_data()
    {
        // Every engine is paired with every control statement, including ones behind a block or
        // line comment, so a leading comment cannot hide the control.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("control");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")})
            for (const char *control : {"COMMIT", "commit transaction", "END", "ROLLBACK", "BEGIN", "begin transaction",
                                        "START TRANSACTION", "SAVEPOINT s1", "RELEASE SAVEPOINT s1", "ROLLBACK TO s1",
                                        "/* done */ COMMIT", "-- done\nCOMMIT"})
                QTest::addRow("%s: %s", qPrintable(engine), control) << engine << QString::fromLatin1(control);
    }
    void scriptTransactionControlIsRefused()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, control);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        // The control sits after two statements that would create Partial and before an insert
        // that fails. If the control ran, a COMMIT could keep Partial; the refusal message and
        // Partial's absence show the script was refused before it ran.
        const QString script = QStringLiteral("CREATE TABLE Partial (X integer);\nINSERT INTO Partial VALUES (1);\n%1;\n"
                                              "INSERT INTO NoSuchTable VALUES (2);\n")
                                   .arg(control);
        try {
            c->execScript(script);
            QFAIL("the script ran");
        } catch (const db::DbError &e) {
            // The refusal's Ukrainian text must mention a transaction, which tells it apart from
            // the failure of the later insert; the message is printed if it does not.
            QVERIFY2(e.message().contains(QStringLiteral("транзакці")), qPrintable(e.message()));
        }
        QVERIFY(!c->inTransaction());
        QVERIFY(!c->tableExists(QStringLiteral("Partial")));
    }

    void cyrillicMatchIgnoresCase_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("serverOptions");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escape");
        QTest::addColumn<QList<int>>("expected");
        // One match case, run against each of the three database setups.
        struct Case {
            const char *name;
            const char *kind;
            QString value;
            QString escape;
            QList<int> expected;
        };
        // People: 1 Іваненко, 2 ІВАНЕНКО, 3 іваненко-Петрук, 4 Ґудзь, 5 гудзь, 6 Їжак,
        // 7 ЇЖАЧЕНКО, 8 Єременко, 9 100% Їжак, 10 1000 Їжаків, 11 Ivanenko
        const QList<Case> cases = {
            {"like whole name", "like", QStringLiteral("іваненко"), {}, {1, 2}},
            {"like prefix", "like", QStringLiteral("іваненко%"), {}, {1, 2, 3}},
            {"like Ґ is not Г", "like", QStringLiteral("ґ%"), {}, {4}},
            {"like Г is not Ґ", "like", QStringLiteral("Г%"), {}, {5}},
            {"like inner part", "like", QStringLiteral("%ЇЖА%"), {}, {6, 7, 9, 10}},
            {"like one Cyrillic letter", "like", QStringLiteral("_жак"), {}, {6}},
            {"like Є", "like", QStringLiteral("є%"), {}, {8}},
            {"like escaped percent", "like", QStringLiteral("100!%%"), QStringLiteral("!"), {9}},
            {"like Latin", "like", QStringLiteral("IVAN%"), {}, {11}},
            {"equals upper", "equals", QStringLiteral("ІВАНЕНКО"), {}, {1, 2}},
            {"equals ґ", "equals", QStringLiteral("ґудзь"), {}, {4}},
            {"equals ї", "equals", QStringLiteral("їжак"), {}, {6}},
            {"equals takes % literally", "equals", QStringLiteral("100% їжак"), {}, {9}},
        };
        // The same C-locale options as addLocaleEngineRows, so the dialect's folding is tested
        // where the server itself cannot fold Cyrillic.
        const QString cLocale = QStringLiteral("TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'");
        // 3 setups × 13 cases give 39 rows, named as setup: case.
        for (const auto &[row, engine, options] :
             {std::tuple{"sqlite", "sqlite", QString()}, std::tuple{"pgsql", "pgsql", QString()},
              std::tuple{"pgsql, C locale", "pgsql", cLocale}})
            for (const Case &c : cases)
                QTest::addRow("%s: %s", row, c.name)
                    << QString::fromLatin1(engine) << options << QString::fromLatin1(c.kind) << c.value
                    << c.escape << c.expected;
    }
    void cyrillicMatchIgnoresCase()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, serverOptions);
        QFETCH(QString, kind);
        QFETCH(QString, value);
        QFETCH(QString, escape);
        QFETCH(QList<int>, expected);
        testsupport::TestDatabase tdb(engine, serverOptions);
        auto c = tdb.open();
        fillPeople(*c, {QStringLiteral("Іваненко"), QStringLiteral("ІВАНЕНКО"), QStringLiteral("іваненко-Петрук"),
                        QStringLiteral("Ґудзь"), QStringLiteral("гудзь"), QStringLiteral("Їжак"),
                        QStringLiteral("ЇЖАЧЕНКО"), QStringLiteral("Єременко"), QStringLiteral("100% Їжак"),
                        QStringLiteral("1000 Їжаків"), QStringLiteral("Ivanenko")});
        const db::SqlDialect &d = c->dialect();
        // The dialect spells the condition over the column and the :v placeholder. In the cases,
        // whole-name LIKE matches 1 and 2 but not the hyphenated 3, Ґ and Г stay distinct letters,
        // and _жак with one _ for one letter finds only 6.
        QString condition = kind == QLatin1String("equals")
            ? d.equalsInsensitive(QStringLiteral("Name"), QStringLiteral(":v"))
            : d.likeInsensitive(QStringLiteral("Name"), QStringLiteral(":v"));
        // ESCAPE is appended after the dialect's condition, so the condition has to end with the
        // pattern operand for the clause to attach to it. With ! escaping, 100!%% finds 9 but not
        // 10, 1000 Їжаків.
        if (!escape.isEmpty())
            condition += QStringLiteral(" ESCAPE '%1'").arg(escape);
        QCOMPARE(intColumn(*c, QStringLiteral("SELECT ID FROM Person WHERE %1 ORDER BY ID").arg(condition),
                           {{QStringLiteral("v"), value}}),
                 expected);
    }

    // A typed text matches as itself: "%", "_" and the escape character typed are characters of
    // the value, wherever the text is looked for.
    void typedTextMatchesItself_data()
    {
        QTest::addColumn<QString>("engine");
        // The LikeAt value is stored in the data table as an int and turned back into LikeAt when
        // the pattern is built.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("at");
        QTest::addColumn<QList<int>>("expected");
        using At = db::SqlDialect::LikeAt;
        // People here are 1 Іваненко, 2 ІВАНЕНКО, 3 100% Їжак, 4 Код_1, 5 Шлях\Тека, 6 1000
        // Їжаків. If _ were a wildcard, 10_0 would find 6; if % were one, 100% at the start would
        // find 6 too. An empty text anywhere matches all six.
        const struct {
            const char *name;
            QString typed;
            At at;
            QList<int> expected;
        } cases[] = {
            {"percent anywhere", QStringLiteral("%"), At::Anywhere, {3}},
            {"underscore anywhere", QStringLiteral("_"), At::Anywhere, {4}},
            {"underscore between", QStringLiteral("10_0"), At::Anywhere, {}},
            {"percent at the start", QStringLiteral("100%"), At::Start, {3}},
            {"backslash", QStringLiteral("\\"), At::Anywhere, {5}},
            {"backslash before a percent", QStringLiteral("\\%"), At::Anywhere, {}},
            {"whole, any case", QStringLiteral("іВАНЕНКО"), At::Whole, {1, 2}},
            {"whole is not a start", QStringLiteral("Іван"), At::Whole, {}},
            {"start, any case", QStringLiteral("ІВАН"), At::Start, {1, 2}},
            {"empty anywhere", QString(), At::Anywhere, {1, 2, 3, 4, 5, 6}},
        };
        for (const char *engine : {"sqlite", "pgsql"})
            for (const auto &c : cases)
                QTest::addRow("%s: %s", engine, c.name) << QString::fromLatin1(engine) << c.typed << int(c.at) << c.expected;
    }
    void typedTextMatchesItself()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, typed);
        QFETCH(int, at);
        QFETCH(QList<int>, expected);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        fillPeople(*c, {QStringLiteral("Іваненко"), QStringLiteral("ІВАНЕНКО"), QStringLiteral("100% Їжак"),
                        QStringLiteral("Код_1"), QStringLiteral("Шлях\\Тека"), QStringLiteral("1000 Їжаків")});
        const db::SqlDialect &d = c->dialect();
        // typedLike spells the condition and likePattern turns the typed text into its pattern,
        // escaping the wildcards and the escape character and adding the wildcards its LikeAt asks
        // for; the two have to agree on the escape character for these rows to match.
        QCOMPARE(intColumn(*c,
                           QStringLiteral("SELECT ID FROM Person WHERE %1 ORDER BY ID")
                               .arg(d.typedLike(QStringLiteral("Name"), QStringLiteral(":v"))),
                           {{QStringLiteral("v"), d.likePattern(typed, db::SqlDialect::LikeAt(at))}}),
                 expected);
    }

    void caseFunctionsCoverCyrillic_data() { testsupport::addEngineRows(); }
    void caseFunctionsCoverCyrillic()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        // One name holds Ґ, Ї, Є, І and Latin letters, so both folding directions are checked on
        // mixed text.
        fillPeople(*c, {QStringLiteral("ґанок Їжак є і Ivan")});
        QCOMPARE(c->scalar(QStringLiteral("SELECT upper(Name) FROM Person")).toString(),
                 QStringLiteral("ҐАНОК ЇЖАК Є І IVAN"));
        QCOMPARE(c->scalar(QStringLiteral("SELECT lower(upper(Name)) FROM Person")).toString(),
                 QStringLiteral("ґанок їжак є і ivan"));
        // A NULL argument must stay NULL.
        QVERIFY(c->scalar(QStringLiteral("SELECT upper(NULL)")).isNull());
        // Texts of ASCII alone and texts with other letters fold alike, short or long.
        c->exec(QStringLiteral("CREATE TABLE Folded (ID integer, T varchar(600))"));
        // The texts are ASCII with the punctuation next to the letter ranges (@ [ ` {), mixed
        // Latin and Cyrillic, a null text, 400 ASCII letters with and without a trailing Ї, and
        // control characters.
        const QStringList texts = {QStringLiteral("K-17/AZ az@[`{"), QStringLiteral("Ivan Ґанок"), QString(),
                                   QStringLiteral("ZY").repeated(200), QStringLiteral("ZY").repeated(200) + QStringLiteral("Ї"),
                                   QStringLiteral("\t\x7f MIX")};
        for (int i = 0; i < texts.size(); ++i)
            c->insert(QStringLiteral("Folded"), {{QStringLiteral("ID"), i}, {QStringLiteral("T"), texts[i]}});
        for (int i = 0; i < texts.size(); ++i) {
            const QVariant folded = c->scalar(QStringLiteral("SELECT lower(T) FROM Folded WHERE ID = :id"),
                                              {{QStringLiteral("id"), i}});
            // Only the null text may come back null; the empty result of every other row must
            // still be a value.
            QCOMPARE(folded.isNull(), texts[i].isNull());
            // The expected fold is QString::toLower of the stored text.
            QCOMPARE(folded.toString(), texts[i].toLower());
        }
    }

    void namesSortInUkrainianOrder_data() { addLocaleEngineRows(); }
    void namesSortInUkrainianOrder()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, serverOptions);
        testsupport::TestDatabase tdb(engine, serverOptions);
        auto c = tdb.open();
        const QStringList alphabetical = {
            QStringLiteral("Абрамов"), QStringLiteral("Бондар"),   QStringLiteral("Гаврилюк"),
            QStringLiteral("Ґава"),    QStringLiteral("ґудзь"),    QStringLiteral("Дмитренко"),
            QStringLiteral("Ейсмонт"), QStringLiteral("Єрмак"),    QStringLiteral("Жук"),
            QStringLiteral("Зінченко"), QStringLiteral("Иванов"),  QStringLiteral("Іваненко"),
            QStringLiteral("Їжак"),    QStringLiteral("Йосипенко"), QStringLiteral("Кравець"),
            QStringLiteral("Щур"),     QStringLiteral("Ющенко"),   QStringLiteral("Яковенко")};
        QStringList shuffled;
        // Indices 0, 7, 14, 3, 10, … reach every name once, because 7 and 18 share no factor.
        for (int i = 0; i < alphabetical.size(); ++i)
            shuffled << alphabetical.at((i * 7) % alphabetical.size());   // 7 is prime to 18
        fillPeople(*c, shuffled);
        // The names must come back in Ukrainian alphabetical order: Г before Ґ, Е before Є, and И,
        // І, Ї, Й in that order, with ґудзь after Ґава whatever the case. This holds in the
        // C-locale database as well.
        QCOMPARE(textColumn(*c, QStringLiteral("SELECT Name FROM Person ORDER BY %1")
                                    .arg(c->dialect().collateUkrainian(QStringLiteral("Name")))),
                 alphabetical);
    }

    // The embedded catalog orders texts as the collator compares them, whatever their letters
    // and length: ASCII alone, Cyrillic, letters beyond the 16-bit range, texts longer than the
    // room a comparison keeps on the stack and texts that differ only at their end.
    void catalogSortsAsTheCollatorCompares()
    {
        testsupport::TestDatabase tdb(QStringLiteral("sqlite"));
        auto c = tdb.open();
        // A Ґ followed by 300 я gives three long texts that differ only in their last letter or in
        // a missing one.
        const QString longCyrillic = QStringLiteral("Ґ") + QStringLiteral("я").repeated(300);
        const QString longAscii = QStringLiteral("Zy").repeated(150);
        const QStringList texts = {
            QStringLiteral("100001/07"), QStringLiteral("9/07"), QStringLiteral("10-07"), QStringLiteral("ivan"),
            QStringLiteral("Ivan"), QStringLiteral("IVAN petro"), QStringLiteral("Їжак"), QStringLiteral("їжак"),
            QStringLiteral("Іваненко"), QStringLiteral("Ivanenko Іван"), QStringLiteral(""), QStringLiteral("Жук"),
            QStringLiteral("Жук \U0001F600"), QStringLiteral("Жук \U0001D11E"), longCyrillic + QStringLiteral("а"),
            longCyrillic + QStringLiteral("б"), longCyrillic, longAscii + QStringLiteral("a"), longAscii + QStringLiteral("B"),
            longAscii + QStringLiteral("Ї"), QStringLiteral("ТОВ \"Їжак\""), QStringLiteral("ТОВ «Ґанок»"),
            QStringLiteral("Рахунок № 5 Ґудзь"), QStringLiteral("Рахунок – 5 Ґудзь"), QStringLiteral("Ґудзь\u00A0Їжак")};
        // The expected order is computed from the Ukrainian collator itself instead of being
        // written out, so the catalog has to agree with it case by case.
        QCollator collator(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
        QStringList expected = texts;
        std::sort(expected.begin(), expected.end(),
                  [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        // No two texts may compare equal: equal ones could come back in either order and make the
        // comparison below fail by chance.
        for (int i = 1; i < expected.size(); ++i)
            QVERIFY2(collator.compare(expected[i - 1], expected[i]) != 0, "the fixture's texts must differ");
        QStringList shuffled;
        // With 25 texts, index 4 maps to 28 mod 25 = 3, and every index is still reached once.
        for (int i = 0; i < texts.size(); ++i)
            shuffled << texts.at((i * 7) % texts.size());   // 7 is prime to 25
        c->exec(QStringLiteral("CREATE TABLE Person (ID integer, Name varchar(400))"));
        // All rows go in under one transaction, committed before the query.
        db::Transaction t(*c);
        for (int i = 0; i < shuffled.size(); ++i)
            c->insert(QStringLiteral("Person"), {{QStringLiteral("ID"), i + 1},
                                                 {QStringLiteral("Name"), shuffled[i]}});
        t.commit();
        QCOMPARE(textColumn(*c, QStringLiteral("SELECT Name FROM Person ORDER BY %1")
                                    .arg(c->dialect().collateUkrainian(QStringLiteral("Name")))),
                 expected);
    }

    void columnTypesHoldTheirValues_data() { testsupport::addEngineRows(); }
    // The spellings are a mix of SQL Server names, some with odd case or spaces, and the dialect's
    // columnType turns each into one its own engine accepts.
    void columnTypesHoldTheirValues()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        // Column types as the upgrade lists spell them, added the way an upgrade adds them.
        const QList<QPair<QString, QVariant>> columns = {
            {QStringLiteral("Int"), 42},
            {QStringLiteral("smallint"), 7},
            {QStringLiteral("tinyint"), 3},
            {QStringLiteral("bit"), true},
            {QStringLiteral("money"), 1234.5678},
            {QStringLiteral("float"), 0.1},
            {QStringLiteral("real"), 2.5},
            {QStringLiteral("datetime"), QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9))},
            {QStringLiteral("smalldatetime"), QDate(2021, 5, 6)},
            {QStringLiteral("Varchar(200)"), QStringLiteral("Текст; з 'лапками'")},
            {QStringLiteral("char(10)"), QStringLiteral("ABC")},
            {QStringLiteral("nvarchar(50)"), QStringLiteral("Ї")},
            {QStringLiteral("text"), QString(5000, QChar(0x0491))},
            {QStringLiteral("ntext"), QStringLiteral("ґ")},
            {QStringLiteral("image"), QByteArray("\x00\x01\xfe\xff'\\", 6)},
            {QStringLiteral("numeric(15,2)"), 12345.67},
            {QStringLiteral("decimal(10, 3)"), 1.125},
            {QStringLiteral("Int Default 5"), QVariant()},
        };
        // The table starts with ID only, and each column is then added by ALTER TABLE ADD under
        // the name C0, C1, … in list order.
        c->exec(QStringLiteral("CREATE TABLE Typed (ID integer)"));
        QVariantMap values{{QStringLiteral("ID"), 1}};
        for (int i = 0; i < columns.size(); ++i) {
            const QString name = QStringLiteral("C%1").arg(i);
            c->exec(QStringLiteral("ALTER TABLE Typed ADD %1 %2").arg(name, c->dialect().columnType(columns.at(i).first)));
            // The Int Default 5 column gets no value, so only its default can fill it.
            if (columns.at(i).second.isValid())
                values.insert(name, columns.at(i).second);
        }
        // One insert writes every value; the read that follows checks each column through the same
        // name.
        c->insert(QStringLiteral("Typed"), values);

        QSqlQuery q = c->exec(QStringLiteral("SELECT * FROM Typed"));
        QVERIFY(q.next());
        for (int i = 0; i < columns.size(); ++i) {
            const QString spelling = columns.at(i).first;
            const QVariant expected = columns.at(i).second;
            const QVariant got = q.value(QStringLiteral("C%1").arg(i));
            // The message names the spelling and the first 40 characters read back, to show which
            // column failed.
            const QByteArray what = spelling.toUtf8() + " read back as " + got.toString().left(40).toUtf8();
            // The check is chosen by the type of the value written: an invalid QVariant has no
            // type id of its own and falls through to the default branch.
            switch (expected.metaType().id()) {
            case QMetaType::Double:
                // money, float, real, numeric and decimal may come back as another numeric type,
                // so they are compared as doubles with qFuzzyCompare, for example 1234.5678 or
                // 12345.67.
                QVERIFY2(qFuzzyCompare(got.toDouble(), expected.toDouble()), what.constData());
                break;
            case QMetaType::QDateTime:
            case QMetaType::QDate: {
                // A date written into smalldatetime is expected back as that date at midnight.
                // Only the date and the time are compared, not the time zone.
                const QDateTime want = expected.metaType().id() == QMetaType::QDate
                    ? QDateTime(expected.toDate(), QTime(0, 0))
                    : expected.toDateTime();
                const QDateTime have = got.toDateTime();
                QVERIFY2(have.date() == want.date() && have.time() == want.time(), what.constData());
                break;
            }
            case QMetaType::QByteArray:
                QVERIFY2(got.toByteArray() == expected.toByteArray(), what.constData());
                break;
            case QMetaType::Bool:
                // Only true is written, so the bit column must read back true.
                QVERIFY2(got.toBool(), what.constData());
                break;
            case QMetaType::Int:
                QVERIFY2(got.toInt() == expected.toInt(), what.constData());
                break;
            case QMetaType::QString:
                QVERIFY2(got.toString() == expected.toString(), what.constData());
                break;
            // The only case left is the column left empty, whose default must be 5.
            default:   // the column with a default
                QVERIFY2(got.toInt() == 5, what.constData());
            }
        }
    }
};

TAVO_TEST(SqlDialectTest)
#include "SqlDialectTest.moc"
