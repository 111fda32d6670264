// The table creation and upgrade scripts of sql/<engine>/ on both engines (TAVO_NEEDS_PGSQL for
// the PostgreSQL rows): every table the program opens, its columns, keys, indexes and seed rows.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <memory>

#include "TestDatabases.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"

namespace {

// The columns each table must have, in order. Kinds: k identity key, K integer key the program
// or the user gives, i integer, sN text of at most N characters, m long text, f float,
// d date-time, b boolean, g the generated payable sum; "!" marks a required column.
struct ExpectedTable {
    // Table name, which is also the stem of its creation script: runScript opens "<table>.Sql" in
    // the engine's folder.
    const char *table;
    // Space-separated "Name:kind" items in the order the table must list them, read by
    // parseColumns; the letters are the kinds described above.
    const char *columns;
};

// Every table the program opens, each with one creation script of the same name.
// runCreationScripts runs them in this order, and everyTableHasItsScript expects one .Sql file per
// entry.
const ExpectedTable kTables[] = {
    {"Area",
     "ID_Area:K Name:s100 NameSmall:s5 Length:f Time:d Rda_Firm:i Rda_People:i Lnd_Firm:i "
     "Lnd_People:i"},
    {"Region",
     "ID_Area:i! ID_Region:i! Name:s100 Length:f Time:d Rda_Firm:i Rda_People:i Lnd_Firm:i "
     "Lnd_People:i Cad_Firm:i Cad_People:i Med_Firm:i Med_People:i Nat_Firm:i Nat_People:i "
     "Cul_Firm:i Cul_People:i Fin_Firm:i Fin_People:i"},
    {"Advice",
     "ID_Code:K ID_Area:i! ID_Region:i! ID_Advice:i! Name:s100 ID_TypePlace:s1 Length:f "
     "Time:d Rda_Firm:i Rda_People:i"},
    {"Place",
     "ID_Code:K ID_Area:i! ID_Region:i! ID_Advice:i ID_Place:i! Name:s100 ID_TypePlace:s1 "
     "Length:f Time:d Rda_Firm:i Rda_People:i"},
    {"Ksp",
     "ID_Ksp:K ID_Advice:i! ID_Firm:i! Name:s200 Cost:f LandNum:f Area:f AreaOut:f "
     "People:i PeopleOut:i RezFond:f AreaZapas:f AreaRezerv:f AreaRil:f CostRil:f "
     "AgroRil:f AreaPas:f CostPas:f AgroPas:f AreaSad:f CostSad:f AgroSad:f AreaSin:f "
     "CostSin:f AgroSin:f Pay:f Agro:f AbsInCome:f TimeCap:f CostGrain:f AreaPay:f "
     "CostPay:f"},
    {"Street",
     "ID_Street:k ID_Kuatu:s10 ID_TypeStreet:i NameStreet:s100 NameWhom:s100 ID_Index:s20 "
     "Note:s100"},
    {"Access",
     "ID_Access:k ID_Status:i ID_Role:i Login:s20 Password:s20 Name:s200 DateCreate:d "
     "DateEdit:d"},
    {"Role",
     "ID_Role:k Name:s100 Note:s250"},
    {"RoleLnk",
     "ID_Role:i! ID_TypeRole:i!"},
    {"TypeRole",
     "ID_TypeRole:k Name:s100 Note:s250"},
    {"EventUser",
     "ID_EventUser:k ID_Access:i OS:s100 Computer:s20 Screen:s20 Login:s20 Name:s100 "
     "DateIn:d DateOut:d"},
    {"EventEdit",
     "ID_EventUser:i DateEdit:d ID_TypeEvent:i ID_Code:i TableName:s20 Note:s200 "
     "ID_EventEdit:k"},
    {"Country",
     "ID_Country:K Name:s100 Flag:i"},
    {"TypeStatus",
     "ID_TypeStatus:K Name:s100 RegCardSum:f TechDocSum:f GosAktSum:f"},
    {"TypeAgrState",
     "ID_TypeAgrState:K Name:s100"},
    {"TypeWork",
     "ID_TypeWork:K Name:s200"},
    {"TypeParameter",
     "ID_TypeParameter:K Name:s250 ID_TypeValue:i"},
    {"TypeOwner",
     "ID_TypeOwner:K Number:s5 Name:s200 ID_TypeUser:b ID_TypeRight:i"},
    {"TypePerson",
     "ID_TypePerson:K Groupe:s10 Number:s10 Name:s255"},
    {"Uses",
     "ID_Uses:k Name:s250"},
    {"UsesLnk",
     "ID_Uses:i! ID_TypeUses:i!"},
    {"TypeAkt",
     "ID_TypeAkt:k ID_TypeLegal:i ID_TypeRight:i IS_MULTIPLE:b IS_DEVIDE:b ID_TypeUser:i "
     "IS_FIRM:b IS_FOREIGN:b"},
    {"TypeRight",
     "ID_TypeRight:K Name:s100"},
    {"TypeUser",
     "ID_TypeUser:k Name:s100"},
    {"TypeWorking",
     "ID_TypeWorking:K Name:s200 Name2:s200 Name3:s200"},
    {"TypePlace",
     "ID_TypePlace:K NameSmall:s1 Name:s50"},
    {"TypeStreet",
     "ID_TypeStreet:K Name:s50 NameSmall:s20"},
    {"TypeReg",
     "ID_TypeReg:K Name:s200"},
    {"TypeFirm",
     "ID_TypeFirm:K Name:s200"},
    {"TypeCost",
     "ID_TypeCost:K NameSmall:s1 Name:s50"},
    {"TypeLegal",
     "ID_TypeLegal:K Groupe:s10 Number:s10 Name:s255"},
    {"TypeLitera",
     "Litera:s5!"},
    {"TypePoint",
     "ID_TypePoint:K Name:s50 Note:s200 PenColor:i PenWidth:i PenStyle:i BrushColor:i "
     "BrushStyle:i TextSymbol:s1 TextColor:i TextStyle:i TextFont:s50 TextSize:i Rotate:i "
     "Scale:i Visable:b Buffer:f MoveX:f MoveY:f"},
    {"TypeMat",
     "ID_TypeMat:K Name:s100"},
    {"TypeEng",
     "ID_TypeEng:K Name:s100"},
    {"TypeRoom",
     "ID_TypeRoom:K Name:s100"},
    {"TypeOrg",
     "ID_TypeOrg:K Name:s100 Type:b"},
    {"TypeDec",
     "ID_TypeDec:K Name:s200 NameSmall1:s5 NameSmall2:s5 ID_TypeOrg:i Type:b"},
    {"TypeDoc",
     "ID_TypeDoc:K Name:s200 NameSmall1:s5 NameSmall2:s5 Serial:b Number:b Given:b"},
    {"TypeLand",
     "ID_TypeLand:K Groupe:s10 Number:s10 Name:s255 ID_Type:i"},
    {"TypeLimit",
     "ID_TypeLimit:K Groupe:s10 Number:s10 Name:s255"},
    {"TypeTake",
     "ID_TypeTake:K NameSmall:s5 Name:s255"},
    {"TypeServ",
     "ID_TypeServ:K Name:s200"},
    {"TypeTech",
     "ID_TypeTech:K Name:s200 NameSmall:s5"},
    {"TypeUses",
     "ID_TypeUses:k Groupe:s10 Number:s10 Name:s255"},
    {"TypeBlank",
     "ID_TypeBlank:K Name:s200"},
    {"TypeVisit",
     "ID_TypeVisit:K Name:s200"},
    {"TypeActivity",
     "ID_TypeActivity:k Name_Who:s250 Name_Whom:s250"},
    {"TypeAgreement",
     "ID_TypeAgreement:k Name:s250"},
    {"Agreement",
     "ID_Agreement:k Barcode:s20 Score_Num:s30 Score_Date:d Agreement_Num:s30 "
     "Agreement_Date:d Akt_Num:s30 Akt_Date:d Reg_Firm:i Reg_People:i Reg_Writeing:i "
     "Reg_BankScore:i Reg_Name:s250 Cust_Firm:i Cust_People:i Cust_BankScore:i "
     "Cust_Name:s250 Cust_TypeUser:i Termin:i Termin_Date:d Summ:g Sum_PDV:f Sum_Full:f "
     "Sum_Real:f Payment_Sum:f Payment_Date:d Note:m Flag:s1 fPay:b fTake:b fComplite:b "
     "Created:d Edited:d ListName:s100 Number:i ID_TypeAgrState:i ID_TypeAgreement:i "
     "Color:i Area:f CountObjects:i Perimeter:f Area_Show:i Application_Num:s30 "
     "Application_Date:d Date_Expert:d Date_Registr:d Date_Finish:d Sum_Other:f "
     "Date_Start:d fAutoCalc:b Score_Fold:m"},
    {"AgrObject",
     "ID_AgrObject:k ID_Agreement:i! ID_Object:i IKN:s30 Address:s250 PointsCount:i Area:f "
     "Summ:f Edited:d Created:d ID_Uses:i Rating_Sum:f Rating_Date:d Lease_DateFirst:d "
     "Lease_DateLast:d Lease_Cost:f Lease_Term:i Perimeter:f ObjectCount:i"},
    {"AgrUser",
     "ID_AgrUser:k ID_Agreement:i! ID_AgrObject:i ID_TypeOwner:i ID_TypePerson:i ID_Firm:i "
     "ID_People:i ID_Decision:i Part:s10 DateFirst:d! DateLast:d NameUser:s200 "
     "NameDec:s200 Attach:s200 Created:d Edited:d"},
    {"AgrService",
     "ID_AgrService:k ID_Agreement:i! ID_AgrObject:i ID_People:i ID_TypeWork:i DateFirst:d "
     "Termin:i DateLast:d NOTE:s250 Created:d Edited:d NamePeople:s200 NameTypeWork:s200"},
    {"AgrVisit",
     "ID_AgrVisit:k ID_Agreement:i! DateInput:d! ID_TypeVisit:i! Reg_People:i "
     "Cust_People:i Note:s250 Created:d Edited:d"},
    {"AgrDoc",
     "ID_AgrDoc:k ID_Agreement:i! DateTake:d ID_TypeBlank:i NOTE:s250 AttachDoc:s250 "
     "Created:d Edited:d"},
    {"AgrPay",
     "ID_AgrPay:k ID_TypeUser:i ID_People:i ID_Firm:i ID_Bank:i ID_BankScore:s34 "
     "PaymentDate:d Number:s10 Note:s250 Created:d Edited:d Summ:f ID_TypePayment:i "
     "Firm_Name:s250"},
    {"AgrPayLnk",
     "ID_AgrPay:i! ID_Agreement:i! Created:d Edited:d"},
    {"AgrTax",
     "ID_AgrTax:k Reg_Firm:i Reg_People:i Cust_TypeUser:i Cust_Firm:i Cust_People:i "
     "DatePrint:d Number:s30 PDV:f Original:b Created:d Edited:d Cust_Name:s250 Summ:f"},
    {"AgrTaxLnk",
     "ID_AgrTax:i! ID_AgrPay:i! DateExecution:d Created:d Edited:d"},
    {"People",
     "ID_People:k Family:s200! Family2:s200 Family3:s200 ID_Country:i ID_Street:i "
     "Num_House:s20 Num_GrpHouse:s20 Num_Flat:s20 Address:s200 Phone:s50 Citizenship:i "
     "Pas_Serial:s5 Pas_Number:s20 Pas_Date:d Pas_Take:s200 DateBirthes:d ID_Kuatu:s10 "
     "ID_TypeDoc:i Taxcode:s12 Numdriver:s20"},
    {"Firm",
     "ID_Firm:k Name_Who:s200! Name_Small:s100 Name_Whom:s200 Name_Towhom:s200 ID_Number:i "
     "ID_Code:s20 ID_Region:i ID_Certificate:i PDV:i ID_Ukud:s10 ID_Kuatu:s10 Address:s200 "
     "Phone:s100 Agreement:s100 Citizenship:i ID_TypeFirm:i ID_TypeDoc:i ID_Street:i "
     "Num_House:s20 Num_GrpHouse:s20 Num_Flat:s20 Date_Reg:d Num_Doc:s20 License:s200 "
     "ID_Taxpdv:s20"},
    {"Working",
     "ID_Working:k ID_Firm:i! ID_People:i! ID_TypeWorking:i ID_TypeActivity:i DateIn:d "
     "DateOut:d"},
    {"BankScore",
     "ID_BankScore:k ID_Firm:i! ID_Bank:i! ID_Val:i CountNumber:s34! Created:d Edited:d"},
    {"Bank",
     "ID_Bank:K Name:s200 Created:d Edited:d"},
    {"Decision",
     "ID_Decision:k Name:s255 ID_Kuatu:s10 Dec_Date:d Dec_Num:s100 Blank_Num:s20 "
     "ID_Typeorgan:i ID_Firm:i ID_People:i Area:f Cost:f"},
    {"ListDoc",
     "ID_ListDoc:k ID_TypeUser:i ID_TypeAgreement:i Name:s250 Created:d Edited:d"},
    {"ListDocLnk",
     "ID_ListDoc:i! ID_TypeBlank:i! Number:i NameBlank:s250! Created:d Edited:d"},
    {"ListWork",
     "ID_ListWork:k ID_TypeAgreement:i ID_TypeUser:i Name:s250 Note:m Created:d Edited:d"},
    {"ListWorkLnk",
     "ID_ListWork:i! ID_TypeWork:i! Number:i Termin:i NameWork:s250 Created:d Edited:d"},
    {"Object",
     "ID_Object:k IKN:s30 Address:s200 Area:f"},
    {"UserRec",
     "ID_User:K ID_Object:i ID_Type:i ID_TypeOwner:i ID_TypePerson:i ID_Decision:i "
     "DateFirst:d DateLast:d Part:s10 NameUser:s200"},
    {"Polygon",
     "ID_Polygon:K ID_Object:i"},
    {"Point",
     "ID_Point:K ID_Polygon:i"},
    {"Service",
     "ID_Service:K Name:s250 Date:d Created:d Edited:d"},
    {"ServiceList",
     "ID_ServiceList:K ID_Service:i ID_ServiceLnk:i ID_ServiceType:i Number:i Table:s50 "
     "Small:s10 Name:s250 Note:m Created:d Edited:d"},
    {"ServiceCat",
     "ID_ServiceCat:K ID_ServiceList:i Number:i Name:m Created:d Edited:d"},
    {"ServiceParam",
     "ID_ServiceParam:K ID_ServiceList:i ID_TypeParameter:i ID_TypeValue:i Number:i "
     "Name:s100 Created:d Edited:d"},
    {"ServiceTbl",
     "ID_ServiceTbl:K ID_ServiceList:i Number:i ID_Category:i Parameter2:f Parameter3:f "
     "Parameter4:f A:f B:f DaysA:f DaysB:f Created:d Edited:d"},
    {"ServiceNote",
     "ID_ServiceNote:K ID_ServiceList:i Number:i Name:m Formula:s100 ID_TypeParameter:i "
     "ID_TypeCalc:i ID_TypeValue:i NameParameter:s100 Kof:f Created:d Edited:d ValueFrom:f "
     "ValueTo:f Default:f ID_CategoryFrom:i ID_CategoryTo:i"},
    {"ListService",
     "ID_ListService:k Name:s100 Note:s250 Created:d Edited:d"},
    {"ListServiceLnk",
     "ID_ListServiceLnk:k ID_ListService:i Number:i ID_Service:i ID_ServiceList:i "
     "ID_ServiceType:i Name:s250 Note:s250 Created:d Edited:d"},
    {"CostLnk",
     "ID_CostLnk:k ID_Agreement:i Number:i ID_Service:i ID_ServiceList:i ID_ServiceType:i "
     "Name:s250 Note:s250 Sum:f"},
    {"CostParam",
     "ID_CostParam:k ID_CostLnk:i ID_TypeParameter:i Number:i Name:s100 PValue:f"},
    {"CostValue",
     "ID_CostValue:k ID_CostLnk:i ID_TypeValue:i ID_TypeCalc:i ID_ServiceTbl:i "
     "ID_TypeParameter:i Name:s250 A:f B:f DaysA:f DaysB:f Formula:s100 Kof:f ParamA:f "
     "ParamB:f"},
};

// Index names the data sets order by, with their columns.
struct NamedIndex {
    // Table that holds the index, used when the dialect looks up the index's columns.
    const char *table;
    const char *index;
    // Key columns of the index in key order, separated by ';'. They are compared without regard to
    // case against what the catalog reports.
    const char *columns;
};

// Every index the data sets order by. namedIndexesExist builds each table from its script and
// checks each named index against the columns listed here.
const NamedIndex kIndexes[] = {
    {"Access", "PR_Access", "ID_Access"},
    {"Role", "PR_Role", "ID_Role"},
    {"RoleLnk", "PR_RoleLnk", "ID_Role;ID_TypeRole"},
    {"TypeRole", "PR_TypeRole", "ID_TypeRole"},
    {"TypeStatus", "PR_TypeStatus", "ID_TypeStatus"},
    {"TypeAgrState", "PR_TypeAgrState", "ID_TypeAgrState"},
    {"TypeOwner", "SE_TypeOwner", "Number"},
    {"UsesLnk", "PR_UsesLnk", "ID_Uses;ID_TypeUses"},
    {"TypeAkt", "PR_TypeAkt", "ID_TypeAkt"},
    {"TypeRight", "PR_TypeRight", "ID_TypeRight"},
    {"TypeUser", "PR_TypeUser", "ID_TypeUser"},
    {"TypePlace", "PR_TypePlace", "ID_TypePlace"},
    {"TypeCost", "PR_TypeCost", "ID_TypeCost"},
    {"TypeLitera", "PR_TypeLitera", "Litera"},
    {"TypeOrg", "PR_TypeOrg", "ID_TypeOrg"},
    {"TypeLimit", "SE_TypeLimit", "Number"},
    {"TypeTake", "SE_TypeTake", "Name"},
    {"TypeServ", "PR_TypeServ", "ID_TypeServ"},
    {"TypeTech", "SE_TypeTech", "Name"},
    {"TypeUses", "SE_TypeUses", "Number"},
    {"TypeUses", "PR_TypeUses", "ID_TypeUses"},
    {"People", "PR_People", "ID_People"},
    {"People", "SE_People_ID", "Taxcode"},
    {"People", "SE_People_Name", "Family"},
    {"Firm", "PR_Firm", "ID_Firm"},
    {"Firm", "SE_Firm_ID", "ID_Code"},
    {"Firm", "SE_Firm_Name", "Name_Who"},
    {"Decision", "PR_Decision", "ID_Decision"},
    {"Decision", "SE_Decision_Date", "Dec_Date;Dec_Num"},
    {"Decision", "SE_Decision_Name", "Name"},
};

// One parsed item of an ExpectedTable column list.
struct Column {
    // Column name as the program quotes it; it is compared case-insensitively with the catalog's
    // names.
    QString name;
    // Kind letter from the legend above, with the '!' already taken off.
    QChar kind;
    // Character limit of an 's' column; 0 for every other kind, since only the digits after the
    // letter set it.
    int size = 0;
    // Set by a trailing '!': checkTable then expects an insert that leaves this column out to be
    // refused.
    bool required = false;
};

// Splits a column list into Column values in the same order, so index i of the result matches
// result column i of the SELECT that checkTable builds. For example "Name:s100" gives name Name,
// kind s, size 100, and "ID_Area:i!" gives kind i, size 0, required.
QList<Column> parseColumns(const char *text)
{
    QList<Column> columns;
    // SkipEmptyParts keeps repeated or trailing spaces from producing empty items.
    const QStringList items = QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        Column c;
        // Everything before the first colon is the name.
        c.name = item.section(QLatin1Char(':'), 0, 0);
        // Everything after the first colon is the kind text, e.g. "s200!".
        QString kind = item.section(QLatin1Char(':'), 1);
        c.required = kind.endsWith(QLatin1Char('!'));
        // The '!' goes before the letter and size are read, so "s200!" still gives size 200.
        kind.remove(QLatin1Char('!'));
        c.kind = kind.at(0);
        // Digits after the kind letter; an empty or non-numeric rest gives 0, which is the size
        // every non-text kind carries.
        c.size = kind.mid(1).toInt();
        columns << c;
    }
    return columns;
}

// The field type the data-set layer must report for a kind letter. Both key kinds read as
// integers, and the generated payable sum reads as a float. Text 's', long text 'm' and any
// unknown letter all land in String.
ds::FieldType fieldTypeOf(QChar kind)
{
    switch (kind.toLatin1()) {
    case 'k': case 'K': case 'i': return ds::FieldType::Integer;
    case 'f': case 'g': return ds::FieldType::Float;
    case 'd': return ds::FieldType::DateTime;
    case 'b': return ds::FieldType::Boolean;
    default: return ds::FieldType::String;
    }
}

// A value of the kind's type that every column of that kind accepts, used to fill required columns
// in test inserts. Keys and integers get 1, and text gets a single character, which fits even the
// narrowest s1 column.
QVariant sampleValue(QChar kind)
{
    switch (kind.toLatin1()) {
    case 'k': case 'K': case 'i': return 1;
    case 'f': return 1.5;
    case 'd': return QDateTime(QDate(2009, 3, 5), QTime(10, 20, 30));
    case 'b': return true;
    default: return QStringLiteral("x");
    }
}

// The engine's script folder under the source tree's sql directory; the dialect names the
// sub-folder.
QString scriptFolder(db::Connection &c)
{
    return testsupport::sourceDir() + QStringLiteral("/sql/") + c.dialect().scriptFolder();
}

// Runs a script file of the engine's folder; answers the reason when it fails, else nothing.
QString runScript(db::Connection &c, const QString &name)
{
    // The extension is spelled ".Sql", matching the filter everyTableHasItsScript lists the folder
    // with; on a case-sensitive file system another spelling would not be found.
    QFile file(scriptFolder(c) + QLatin1Char('/') + name + QStringLiteral(".Sql"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no script ") + file.fileName();
    try {
        // The whole file is read as UTF-8 and handed to execScript in one call, so the script may
        // hold several statements.
        c.execScript(QString::fromUtf8(file.readAll()));
    } catch (const db::DbError &e) {
        // Only DbError becomes a message, prefixed with the script name; any other exception
        // leaves the test.
        return name + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    return QString();
}

// Runs every table's script on one database in kTables order and goes on past failures. The result
// joins one line per failed script, so an empty string means every script ran, which the tests
// compare against QString().
QString runCreationScripts(db::Connection &c)
{
    QStringList errors;
    for (const ExpectedTable &t : kTables) {
        const QString error = runScript(c, QString::fromLatin1(t.table));
        if (!error.isEmpty())
            errors << error;
    }
    return errors.join(QLatin1Char('\n'));
}

// Quotes a name the dialect's way. Column and table names here are mixed case, and PostgreSQL
// folds unquoted names to lower case.
QString q(db::Connection &c, const QString &name)
{
    return c.dialect().quoteIdentifier(name);
}

// First column of every row as an int, sorted so comparisons do not depend on the order the engine
// returns rows. A NULL reads as 0.
QList<int> ints(db::Connection &c, const QString &sql)
{
    QList<int> values;
    QSqlQuery query = c.exec(sql);
    while (query.next())
        values << query.value(0).toInt();
    std::sort(values.begin(), values.end());
    return values;
}

// Number of rows in a table, with the table name quoted for the engine.
int rowCount(db::Connection &c, const QString &table)
{
    return c.scalar(QStringLiteral("SELECT count(*) FROM ") + q(c, table)).toInt();
}

// Lower-cases each name, so lists compare without regard to the case in which an engine reports
// names.
QStringList lowered(const QStringList &names)
{
    QStringList result;
    for (const QString &n : names)
        result << n.toLower();
    return result;
}

// A declared text size: the driver's field length where it reports one, else the number in the
// declared type ("VARCHAR(30)").
int textSize(const QSqlField &field, const QString &declared)
{
    // QSqlField::length() is negative when the driver does not know it, so only a positive length
    // is trusted.
    if (field.length() > 0)
        return field.length();
    const qsizetype open = declared.indexOf(QLatin1Char('('));
    // For "VARCHAR(30)" the text after '(' is "30)", and its part before ')' gives 30. A type
    // without '(' such as TEXT gives 0, which is what a long-text column must show.
    return open < 0 ? 0 : declared.mid(open + 1).section(QLatin1Char(')'), 0, 0).toInt();
}

// Everything wrong with a freshly created table, one line per fault.
QStringList checkTable(db::Connection &c, const QString &table, const QList<Column> &columns)
{
    // Faults are text lines so one run can report every table at once instead of stopping at the
    // first.
    QStringList faults;
    QStringList selected;
    for (const Column &col : columns)
        selected << q(c, col.name);
    // WHERE 1 = 0 returns no rows but still gives the result's metadata. Columns are selected in
    // spec order, so result column i is columns.at(i).
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(selected.join(QStringLiteral(", ")), q(c, table));

    // Every promised column answers to the name the program quotes it by, with the kind the
    // data-set layer reads.
    ds::DataSet data;
    // The data set opens the same SELECT the program would, so field types come from the layer the
    // program reads through.
    data.setConnection(&c);
    data.setSql(sql);
    try {
        // If the SELECT cannot open, for instance because a column is missing under its quoted
        // name, the table gets one fault and no further checks, since every later step indexes
        // these fields.
        data.open();
    } catch (const std::exception &e) {
        return {table + QStringLiteral(": ") + QString::fromUtf8(e.what())};
    }
    // A second, plain query supplies the QSqlRecord and the declared types that textSize needs.
    QSqlQuery query = c.exec(sql);
    const QSqlRecord record = query.record();
    // One declared type per result column; value(i) below gives an empty string when the list is
    // shorter.
    const QStringList declared = c.dialect().resultDeclaredTypes(query);
    for (int i = 0; i < columns.size(); ++i) {
        const Column &col = columns.at(i);
        const QString where = table + QLatin1Char('.') + col.name;
        // Compares the kind the layer reads with the kind the spec promises. A name the embedded
        // engine does not know reads as text, so this is also where such a column shows up.
        if (data.field(i).type() != fieldTypeOf(col.kind))
            faults << where + QStringLiteral(": read as ") + ds::fieldTypeName(data.field(i).type());
        // Found for every column, but only compared for 's' (exact width) and 'm' (no width at
        // all).
        const int size = textSize(record.field(i), declared.value(i));
        if (col.kind == QLatin1Char('s') && size != col.size)
            faults << where + QStringLiteral(": text of %1 characters, expected %2").arg(size).arg(col.size);
        if (col.kind == QLatin1Char('m') && size != 0)
            faults << where + QStringLiteral(": long text limited to %1 characters").arg(size);
    }

    // The table has those columns and no others. (The embedded engine does not list a
    // generated column, and reads an unknown quoted name as a text: the kinds above catch that.)
    QStringList expected;
    // Lower-cased so the catalog's spelling of names does not matter.
    for (const Column &col : columns)
        expected << col.name.toLower();
    // The catalog's own column list, independent of the SELECT above.
    const QStringList present = lowered(c.columns(table));
    for (const Column &col : columns) {
        // The generated 'g' column is skipped here; its presence is only proven by the kind check
        // above, which needed it to resolve.
        if (col.kind != QLatin1Char('g') && !present.contains(col.name.toLower()))
            faults << table + QStringLiteral(": missing column ") + col.name;
    }
    // Any catalog column the spec does not name is a fault, so a script cannot add columns
    // unnoticed.
    for (const QString &name : present) {
        if (!expected.contains(name))
            faults << table + QStringLiteral(": unexpected column ") + name;
    }

    // Keys: an identity key is given by the database past any seed row; an integer key that
    // the program gives is never made up by the database.
    QVariantMap required;
    // Name of the table's 'k' identity key and of its 'K' program-given key; either stays empty
    // when the table has none, and the last one wins if a list had two.
    QString identity, plainKey;
    // Required non-key columns get a sample value; keys are kept out of this map because they are
    // handled on their own below.
    for (const Column &col : columns) {
        if (col.kind == QLatin1Char('k'))
            identity = col.name;
        else if (col.kind == QLatin1Char('K'))
            plainKey = col.name;
        else if (col.required)
            required.insert(col.name, sampleValue(col.kind));
    }
    try {
        if (!identity.isEmpty()) {
            // max() of an empty table is NULL, which reads as 0, so with no seed rows the first
            // generated key must be at least 1. With seed rows it must pass the largest seeded
            // key.
            const int before = c.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(q(c, identity), q(c, table))).toInt();
            // The insert names the identity column so the connection can return the key the
            // database gave.
            const QVariant key = c.insert(table, required, identity);
            // An invalid key, or one not above the previous maximum, would collide with seed rows
            // or show that no identity exists.
            if (!key.isValid() || key.toInt() <= before)
                faults << table + QStringLiteral(": identity gave %1 after %2").arg(key.toString()).arg(before);
        }
        if (!plainKey.isEmpty()) {
            bool refused = false;
            try {
                // A 'K' key is never generated, so a row that leaves it out must fail with
                // DbError; only that exception counts as a refusal.
                c.insert(table, required);
            } catch (const db::DbError &) {
                refused = true;
            }
            if (!refused)
                faults << table + QStringLiteral(": a row without its key ") + plainKey + QStringLiteral(" was taken");
            // The next free key is one past the current maximum, e.g. 0 + 1 = 1 on an empty table.
            const int next = c.scalar(QStringLiteral("SELECT max(%1) FROM %2").arg(q(c, plainKey), q(c, table))).toInt() + 1;
            QVariantMap withKey = required;
            withKey.insert(plainKey, next);
            // With the key given, this insert must succeed; a DbError here goes to the outer catch
            // and ends this table's checks with one fault.
            c.insert(table, withKey);
        }
        // A required column left empty is refused.
        for (auto it = required.cbegin(); it != required.cend(); ++it) {
            QVariantMap missing = required;
            missing.remove(it.key());
            // A fixed key is added for 'K' tables so the insert is not refused for lacking the key
            // instead of the column under test.
            if (!plainKey.isEmpty())
                missing.insert(plainKey, 100000);
            bool refused = false;
            try {
                c.insert(table, missing);
            } catch (const db::DbError &) {
                refused = true;
            }
            if (!refused)
                faults << table + QLatin1Char('.') + it.key() + QStringLiteral(": an empty value was taken");
        }
    } catch (const db::DbError &e) {
        // Any other database error during the key or required-column checks becomes one fault
        // naming the table.
        faults << table + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
    return faults;
}

// Plain SQL that both engines accept. It seeds one Agreement row and one AgrObject row, so the
// upgrade tests can check that old rows survive and get NULL in the new column. The seeded
// Score_Num has no letters, so its folded form equals the original.
QString upgradeSchema()
{
    // A catalog of a version before the four upgrades: the tables without their marker columns.
    return QStringLiteral(
        "CREATE TABLE Agreement (ID_Agreement INTEGER PRIMARY KEY, Score_Num VARCHAR(30), "
        "Sum_Full FLOAT, Sum_Real FLOAT);\n"
        "CREATE TABLE AgrObject (ID_AgrObject INTEGER PRIMARY KEY, ID_Agreement INTEGER NOT NULL, Area FLOAT);\n"
        "INSERT INTO Agreement (ID_Agreement, Score_Num, Sum_Full) VALUES (1, '15/03/07', 800);\n"
        "INSERT INTO AgrObject (ID_AgrObject, ID_Agreement, Area) VALUES (1, 1, 0.25);\n");
}

// One upgrade script and the column whose presence shows it has run.
struct Marker {
    // Script name without the ".Sql" extension, run through runScript.
    const char *script;
    // Table the script alters.
    const char *table;
    // Column the script adds; columnExists on it tells whether this upgrade is still due.
    const char *column;
    // Type the data-set layer must read the added column as.
    ds::FieldType type;
};

// In the order the program tests them.
const Marker kMarkers[] = {
    {"Update2004", "Agreement", "Area_Show", ds::FieldType::Integer},
    {"Update2006", "Agreement", "Sum_Other", ds::FieldType::Float},
    {"Update2007", "AgrObject", "ObjectCount", ds::FieldType::Integer},
    {"Update2009", "Agreement", "Date_Start", ds::FieldType::DateTime},
};

}  // namespace

// Each test gets its own TestDatabase for the engine of its data row, and reads scripts from the
// source tree through runScript.
class SchemaScriptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per engine, supplied by the shared test registry.
    void everyTableHasItsScript_data() { testsupport::addEngineRows(); }
    // The engine's script folder must hold exactly the expected .Sql files: one per table, one per
    // upgrade marker and the engine's extra upgrades. A stray or missing file fails the
    // comparison.
    void everyTableHasItsScript()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        QStringList expected;
        for (const ExpectedTable &t : kTables)
            expected << QString::fromLatin1(t.table) + QStringLiteral(".Sql");
        for (const Marker &m : kMarkers)
            expected << QString::fromLatin1(m.script) + QStringLiteral(".Sql");
        // Both engines add the index of case-folded invoice numbers to older catalogs.
        expected << QStringLiteral("UpdateScoreFold.Sql");
        // Only the server keeps widths and grants: widening account numbers, and its rights.
        if (engine == QLatin1String("pgsql"))
            expected << QStringLiteral("UpdateAccountNumber.Sql") << QStringLiteral("Rights.Sql");
        // Both lists use QStringList's own sort, so the comparison does not depend on how QDir
        // orders names.
        expected.sort();
        QStringList present = QDir(scriptFolder(*c)).entryList({QStringLiteral("*.Sql")}, QDir::Files, QDir::Name);
        present.sort();
        QCOMPARE(present, expected);
    }

    // Each script, alone on an empty database, makes exactly its table with every column, kind,
    // size, key and required column the program relies on.
    void scriptCreatesItsTable_data() { testsupport::addEngineRows(); }
    // Runs each creation script alone, checks that it made exactly one table with the right name,
    // runs checkTable on it, then drops whatever the script made.
    void scriptCreatesItsTable()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        QStringList faults;
        for (const ExpectedTable &t : kTables) {
            const QString table = QString::fromLatin1(t.table);
            // The database must be empty before each script. This relies on the drops at the end
            // of the previous pass, so a failed script that left a table behind stops the test
            // here on the next table.
            QVERIFY2(c->tables().isEmpty(), qPrintable(c->tables().join(QLatin1Char(' '))));
            const QString error = runScript(*c, table);
            if (!error.isEmpty()) {
                faults << error;
                // A failed script's tables are not dropped; only its message is kept.
                continue;
            }
            const QStringList made = c->tables();
            // The script must make its own table and nothing else; names compare
            // case-insensitively because catalogs may fold them.
            if (lowered(made) != QStringList{table.toLower()}) {
                faults << table + QStringLiteral(": the script made ") + made.join(QLatin1Char(' '));
            } else {
                // Column faults are only looked for when the script made exactly the expected
                // table.
                faults << checkTable(*c, table, parseColumns(t.columns));
            }
            // Every table the script made is dropped, extra ones included, so the next script
            // starts on an empty database.
            for (const QString &name : made)
                c->exec(QStringLiteral("DROP TABLE ") + q(*c, name));
        }
        // All faults of all tables are reported together.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void namedIndexesExist_data() { testsupport::addEngineRows(); }
    // Builds every table in one database and checks that each named index exists with its columns
    // in key order; then shows that a data set ordered by a secondary index really reads in that
    // index's order.
    void namedIndexesExist()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        // Every creation script must run cleanly, or the index checks would look at missing
        // tables.
        QCOMPARE(runCreationScripts(*c), QString());
        QStringList faults;
        for (const NamedIndex &ix : kIndexes) {
            // The dialect reports the index's columns in key order; a missing index gives a list
            // that cannot match the expected one.
            const QStringList columns = c->dialect().indexColumns(*c, QString::fromLatin1(ix.table), QString::fromLatin1(ix.index));
            const QStringList expected = QString::fromLatin1(ix.columns).split(QLatin1Char(';'));
            // A fault line shows the columns actually found, separated by ';' as in kIndexes.
            if (lowered(columns) != lowered(expected))
                faults << QStringLiteral("%1.%2: %3").arg(QString::fromLatin1(ix.table), QString::fromLatin1(ix.index),
                                                         columns.join(QLatin1Char(';')));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // A data set ordered by a secondary index reads in that order.
        c->insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Шевченко Тарас")}});
        // This row is inserted second but sorts first by Family, so reading it first shows index
        // order, not insertion order.
        c->insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Бойко Олена")}});
        ds::DataSet people;
        people.setConnection(c.get());
        people.setTable(QStringLiteral("People"));
        people.setIndexName(QStringLiteral("SE_People_Name"));
        people.open();
        // The data set opens on its first record, which is the first in the name index.
        QCOMPARE(people.fieldByName(QStringLiteral("Family")).asString(), QStringLiteral("Бойко Олена"));
    }

    // Running every script a second time (as a fresh catalog is built over an existing one)
    // leaves each seed row once; the rules' script restores a rule that went missing.
    void seedRowsOnceAfterRerun_data() { testsupport::addEngineRows(); }
    // Counts each table's rows after one run of all scripts, runs them again and expects the same
    // counts; then checks the seed rows the program names by key.
    void seedRowsOnceAfterRerun()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        QCOMPARE(runCreationScripts(*c), QString());
        QHash<QString, int> counts;
        for (const ExpectedTable &t : kTables)
            counts.insert(QString::fromLatin1(t.table), rowCount(*c, QString::fromLatin1(t.table)));
        // A second run on an existing catalog must succeed, so each script has to tolerate a table
        // that already exists and its seed rows.
        QCOMPARE(runCreationScripts(*c), QString());
        for (const ExpectedTable &t : kTables)
            QCOMPARE(rowCount(*c, QString::fromLatin1(t.table)), counts.value(QString::fromLatin1(t.table)));

        // The expected rule keys in ascending order, matching the sorted output of ints().
        const QList<int> rules{60, 70, 71, 72, 73, 74, 75, 76, 77};
        QCOMPARE(ints(*c, QStringLiteral("SELECT ID_TypeRole FROM TypeRole")), rules);
        // Nine rows for nine distinct keys means no key is seeded twice.
        QCOMPARE(rowCount(*c, QStringLiteral("TypeRole")), 9);
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM TypeRole WHERE Name IS NULL OR Name = ''")).toInt(), 0);
        QCOMPARE(ints(*c, QStringLiteral("SELECT ID_Role FROM Role")), QList<int>{1});
        // Role 1 is linked to every rule, and the total of nine link rows shows it is linked to
        // nothing else.
        QCOMPARE(ints(*c, QStringLiteral("SELECT ID_TypeRole FROM RoleLnk WHERE ID_Role = 1")), rules);
        QCOMPARE(rowCount(*c, QStringLiteral("RoleLnk")), 9);
        // The only seeded login must belong to role 1 with status 1 and a NULL password.
        QSqlQuery sa = c->exec(QStringLiteral("SELECT ID_Role, ID_Status, Password FROM Access WHERE Login = 'sa'"));
        QVERIFY(sa.next());
        QCOMPARE(sa.value(0).toInt(), 1);
        QCOMPARE(sa.value(1).toInt(), 1);
        QVERIFY(sa.value(2).isNull());
        // A second row here would mean the login was seeded twice.
        QVERIFY(!sa.next());
        QCOMPARE(rowCount(*c, QStringLiteral("Access")), 1);

        // One parameter kind per value format; 0 stays free, the editors read it as "none".
        QCOMPARE(ints(*c, QStringLiteral("SELECT ID_TypeValue FROM TypeParameter")),
                 QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
        // Key 0 must not exist among the parameter kinds.
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM TypeParameter WHERE ID_TypeParameter = 0")).toInt(), 0);

        // The keys the defaults of new persons and firms name.
        QCOMPARE(c->scalar(QStringLiteral("SELECT Name FROM Country WHERE ID_Country = 804")).toString(),
                 QStringLiteral("Україна"));
        // Exactly these two document kinds and this one firm kind are seeded.
        QCOMPARE(ints(*c, QStringLiteral("SELECT ID_TypeDoc FROM TypeDoc")), QList<int>({1, 19}));
        QCOMPARE(ints(*c, QStringLiteral("SELECT ID_TypeFirm FROM TypeFirm")), QList<int>{1});

        // Customer kinds: persons 1 and 2, a firm 3; a share is right kind 2; owner kinds below 4
        // are persons, the rest firms, and each names a right kind that exists.
        QCOMPARE(ints(*c, QStringLiteral("SELECT ID_TypeUser FROM TypeUser")), QList<int>({1, 2, 3}));
        QVERIFY(ints(*c, QStringLiteral("SELECT ID_TypeRight FROM TypeRight")).contains(2));
        const QList<int> owners = ints(*c, QStringLiteral("SELECT ID_TypeOwner FROM TypeOwner"));
        // Both sides of the person/firm boundary at 4 must be seeded.
        QVERIFY(owners.contains(1) && owners.contains(4));
        // ID_TypeUser is a boolean used directly as a condition: kinds below 4 must hold false and
        // the rest true. A NULL is counted as a fault too, so the count must be 0.
        QCOMPARE(c->scalar(QStringLiteral(
                     "SELECT count(*) FROM TypeOwner WHERE (ID_TypeOwner < 4 AND ID_TypeUser) "
                     "OR (ID_TypeOwner >= 4 AND NOT ID_TypeUser) OR ID_TypeUser IS NULL")).toInt(), 0);
        // Each owner kind must name a right kind that exists.
        QCOMPARE(c->scalar(QStringLiteral(
                     "SELECT count(*) FROM TypeOwner O WHERE NOT EXISTS "
                     "(SELECT 1 FROM TypeRight R WHERE R.ID_TypeRight = O.ID_TypeRight)")).toInt(), 0);

        // The full sorted list of seeded area keys; a missing, extra or repeated key changes the
        // list.
        QCOMPARE(ints(*c, QStringLiteral("SELECT ID_Area FROM Area")),
                 QList<int>({1, 5, 7, 12, 14, 18, 21, 23, 26, 32, 35, 44, 46, 48, 51, 53, 56, 59, 61, 63, 65,
                             68, 71, 73, 74, 80, 85}));
        QSqlQuery areas = c->exec(QStringLiteral("SELECT ID_Area, Name, NameSmall FROM Area"));
        // Each area needs a name and a short name of 1 to 5 characters, the s5 width of NameSmall.
        while (areas.next()) {
            QVERIFY2(!areas.value(1).toString().isEmpty(), qPrintable(areas.value(0).toString()));
            const QString small = areas.value(2).toString();
            QVERIFY2(!small.isEmpty() && small.size() <= 5, qPrintable(small));
        }
        QCOMPARE(c->scalar(QStringLiteral("SELECT Name FROM Area WHERE ID_Area = 80")).toString(), QStringLiteral("м. Київ"));

        // A catalog whose rule 70 went missing gets it back from the rules' script, the others once.
        c->exec(QStringLiteral("DELETE FROM TypeRole WHERE ID_TypeRole = 70"));
        // Rerunning only the rules' script must bring the deleted rule back without repeating the
        // eight still present.
        QCOMPARE(runScript(*c, QStringLiteral("TypeRole")), QString());
        QCOMPARE(ints(*c, QStringLiteral("SELECT ID_TypeRole FROM TypeRole")), rules);
    }

    // The payable sum is a column of its own, so SQL sorts and filters by it.
    void payableSumInSql_data() { testsupport::addEngineRows(); }
    // Seeds five agreements and checks the generated Summ column through SQL ordering and
    // filtering, after an update of a sum it depends on, and through the data-set layer.
    void payableSumInSql()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        QCOMPARE(runScript(*c, QStringLiteral("Agreement")), QString());
        struct Row {
            const char *number;
            QVariant full, real;
        };
        // Traced through the rule in the row comments, Summ is A 100, B 250, C 300, D 50 and E
        // 400.
        const Row rows[] = {
            {"A", 100.0, 0.0},        // no contract price: the estimate sum
            {"B", 500.0, 250.0},      // the contract price
            {"C", 300.0, QVariant()}, // empty contract price
            {"D", QVariant(), 50.0},  // no estimate at all
            {"E", 400.0, -5.0},       // a price not above 0 does not count
        };
        // An invalid QVariant leaves the column out of the insert, so it stays NULL.
        for (const Row &r : rows) {
            QVariantMap values{{QStringLiteral("Score_Num"), QString::fromLatin1(r.number)}};
            if (r.full.isValid())
                values.insert(QStringLiteral("Sum_Full"), r.full);
            if (r.real.isValid())
                values.insert(QStringLiteral("Sum_Real"), r.real);
            // Naming the identity column lets the insert get a key from the database.
            c->insert(QStringLiteral("Agreement"), values, QStringLiteral("ID_Agreement"));
        }
        // Runs a query and joins its first column with spaces, so a whole ordering compares as one
        // string.
        auto numbers = [&](const QString &sql) {
            QStringList list;
            QSqlQuery query = c->exec(sql);
            while (query.next())
                list << query.value(0).toString();
            return list.join(QLatin1Char(' '));
        };
        // Ascending Summ: D 50, A 100, B 250, C 300, E 400.
        QCOMPARE(numbers(QStringLiteral("SELECT Score_Num FROM Agreement ORDER BY Summ")), QStringLiteral("D A B C E"));
        // Above 200, descending: E 400, C 300, B 250; A and D fall out.
        QCOMPARE(numbers(QStringLiteral("SELECT Score_Num FROM Agreement WHERE Summ > 200 ORDER BY Summ DESC")),
                 QStringLiteral("E C B"));

        // It follows the sums it is made of.
        c->exec(QStringLiteral("UPDATE Agreement SET Sum_Real = 0 WHERE Score_Num = 'B'"));
        // B now falls back to its Sum_Full of 500.
        QCOMPARE(c->scalar(QStringLiteral("SELECT Summ FROM Agreement WHERE Score_Num = 'B'")).toDouble(), 500.0);

        // The data-set layer reads it with the other columns.
        ds::DataSet agreements;
        agreements.setConnection(c.get());
        // The second argument orders the table by Summ, so the first record is the smallest sum.
        agreements.setTable(QStringLiteral("Agreement"), QStringLiteral("Summ"));
        agreements.open();
        QCOMPARE(agreements.fieldByName(QStringLiteral("Score_Num")).asString(), QStringLiteral("D"));
        // D's sum of 50 comes from its contract price alone, with no estimate.
        QCOMPARE(agreements.fieldByName(QStringLiteral("Summ")).asFloat(), 50.0);
    }

    // Builds its own rows rather than the shared engine rows: each of four link tables on both
    // engines, eight rows in all, with the link table and its two key columns.
    void duplicateLinkRefused_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QStringList links[] = {
            {QStringLiteral("UsesLnk"), QStringLiteral("ID_Uses"), QStringLiteral("ID_TypeUses")},
            {QStringLiteral("RoleLnk"), QStringLiteral("ID_Role"), QStringLiteral("ID_TypeRole")},
            {QStringLiteral("AgrPayLnk"), QStringLiteral("ID_AgrPay"), QStringLiteral("ID_Agreement")},
            {QStringLiteral("AgrTaxLnk"), QStringLiteral("ID_AgrTax"), QStringLiteral("ID_AgrPay")},
        };
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            for (const QStringList &l : links)
                QTest::newRow(qPrintable(engine + QLatin1Char(' ') + l.at(0))) << engine << l.at(0) << l.at(1) << l.at(2);
        }
    }
    // Creates one link table and checks that the same pair of keys is refused the second time
    // while pairs differing in either column are taken.
    void duplicateLinkRefused()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, table);
        QFETCH(QString, first);
        QFETCH(QString, second);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        QCOMPARE(runScript(*c, table), QString());
        // Returns false only when the insert throws DbError; other exceptions still fail the test.
        auto link = [&](int a, int b) {
            try {
                c->insert(table, {{first, a}, {second, b}});
                return true;
            } catch (const db::DbError &) {
                return false;
            }
        };
        QVERIFY(link(5, 2));
        // The repeated pair (5, 2) must be refused.
        QVERIFY(!link(5, 2));
        // A second value may share the first column when the pair differs.
        QVERIFY(link(5, 3));
        QVERIFY(link(6, 2));
        // Three rows, not four, confirms the refused insert left nothing behind.
        QCOMPARE(c->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IN (5, 6)").arg(q(*c, table), q(*c, first))).toInt(), 3);
    }

    // Each upgrade script adds its marker column to an old table and nothing that a later test
    // looks for, so the program's four tests run each script in turn.
    void upgradeAddsMarker_data()
    {
        // Index into kMarkers, so each row runs one upgrade script.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("marker");
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            for (int i = 0; i < int(std::size(kMarkers)); ++i)
                QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QString::fromLatin1(kMarkers[i].script))) << engine << i;
        }
    }
    // Runs one upgrade on the old schema and checks that only its own marker column appears, that
    // the seeded row survives, and that the new column reads as the promised type and is NULL.
    void upgradeAddsMarker()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(int, marker);
        const Marker &m = kMarkers[marker];
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        c->execScript(upgradeSchema());
        const QString table = QString::fromLatin1(m.table);
        const QString column = QString::fromLatin1(m.column);

        // The script must run without errors on a catalog that lacks all four markers.
        QCOMPARE(runScript(*c, QString::fromLatin1(m.script)), QString());

        for (const Marker &other : kMarkers)
            QCOMPARE(c->columnExists(QString::fromLatin1(other.table), QString::fromLatin1(other.column)), &other == &m);
        ds::DataSet data;
        data.setConnection(c.get());
        data.setTable(table);
        data.open();
        // The old row stays, so the upgrade altered the table rather than rebuilding it empty.
        QCOMPARE(data.recordCount(), 1);   // the old row stays
        // The data set must read the new column as the marker's type.
        QCOMPARE(data.fieldByName(column).type(), m.type);
        // The old row gets no value in the new column.
        QVERIFY(data.fieldByName(column).isNull());
    }

    // An older catalog indexed the folded expression; the upgrade stores every number folded
    // beside it (Cyrillic and Latin alike, none for none) and indexes that column instead.
    void upgradeStoresFoldedNumbers_data() { testsupport::addEngineRows(); }
    // Builds an old catalog with an expression index on the lower-cased number, runs
    // UpdateScoreFold, and checks the stored folded values and that the index now covers the
    // stored column.
    void upgradeStoresFoldedNumbers()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        c->execScript(upgradeSchema());
        // Row 2 is all Cyrillic, row 3 mixes Latin and Cyrillic, and row 4 has no number.
        c->exec(QStringLiteral("INSERT INTO Agreement (ID_Agreement, Score_Num) VALUES (2, :a), (3, :b), (4, NULL)"),
                {{QStringLiteral("a"), QStringLiteral("ІМП-Є/7")}, {QStringLiteral("b"), QStringLiteral("Lat-ЖK")}});
        // The old expression index differs per engine; the PostgreSQL form lower-cases under an
        // ICU collation.
        c->exec(engine == QLatin1String("sqlite")
                    ? QStringLiteral("CREATE INDEX IX_Agreement_ScoreFold ON Agreement ((lower(Score_Num)))")
                    : QStringLiteral("CREATE INDEX IX_Agreement_ScoreFold ON Agreement ((lower((Score_Num) COLLATE \"uk-UA-x-icu\")))"));

        QCOMPARE(runScript(*c, QStringLiteral("UpdateScoreFold")), QString());
        const auto fold = [&](int id) {
            return c->scalar(QStringLiteral("SELECT Score_Fold FROM Agreement WHERE ID_Agreement = :id"), {{QStringLiteral("id"), id}});
        };
        // The seeded number has only digits and slashes, so folding leaves it unchanged.
        QCOMPARE(fold(1).toString(), QStringLiteral("15/03/07"));
        QCOMPARE(fold(2).toString(), QStringLiteral("імп-є/7"));
        QCOMPARE(fold(3).toString(), QStringLiteral("lat-жk"));
        // A NULL number folds to NULL, not to an empty string.
        QVERIFY(fold(4).isNull());
        // The index keeps its name after the upgrade.
        QVERIFY(c->dialect().indexExists(*c, QStringLiteral("IX_Agreement_ScoreFold")));
        // Reads the index definition from each engine's catalog. The PostgreSQL lookup uses the
        // lower-case name, since the index was created without quotes.
        const QString indexed = engine == QLatin1String("sqlite")
            ? c->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'IX_Agreement_ScoreFold'")).toString()
            : c->scalar(QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = 'ix_agreement_scorefold'")).toString();
        // The definition must mention the stored column and no lower() call, so it indexes the
        // column instead of the expression.
        QVERIFY2(indexed.contains(QStringLiteral("score_fold"), Qt::CaseInsensitive)
                     && !indexed.contains(QStringLiteral("lower"), Qt::CaseInsensitive),
                 qPrintable(indexed));
    }

    void upgradesInTurnGiveEveryMarker_data() { testsupport::addEngineRows(); }
    // Runs each upgrade in marker order only when its marker is missing, and expects every marker
    // afterwards, so no later script removes or blocks an earlier one's column.
    void upgradesInTurnGiveEveryMarker()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::TestDatabase tdb(engine);
        auto c = tdb.open();
        c->execScript(upgradeSchema());
        for (const Marker &m : kMarkers) {
            if (!c->columnExists(QString::fromLatin1(m.table), QString::fromLatin1(m.column)))
                QCOMPARE(runScript(*c, QString::fromLatin1(m.script)), QString());
        }
        for (const Marker &m : kMarkers)
            QVERIFY2(c->columnExists(QString::fromLatin1(m.table), QString::fromLatin1(m.column)), m.column);
    }
};

TAVO_TEST(SchemaScriptsTest)
#include "SchemaScriptsTest.moc"
