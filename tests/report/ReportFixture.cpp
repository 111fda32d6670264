/*
 * Builds an in-memory test world for report tests: an SQLite database with agreement, parcel and
 * payment tables filled from the constant arrays below, one DataSet over each table, and entries
 * for all three in the global DataSetRegistry. The constructor creates the tables, inserts every
 * row, and only then opens the data sets, so each set opens with all rows present. The registry is
 * a shared singleton, so constructing a second Fixture clears the first one's entries, and
 * destroying any Fixture empties it. TestLibrary exposes three script functions, three types and
 * five constants, and routes calls by name through call().
 */
#include "ReportFixture.h"

#include <QDateTime>

#include <stdexcept>

#include "WorkDirs.h"
#include "core/ZovFunctions.h"
#include "dataset/DataSetRegistry.h"
#include "report/Report.h"
#include "report/ReportError.h"

using ds::DataSet;
using ds::FieldDef;

namespace reporttest {

namespace {

// One Agr row. `day` is a day of January 2009 and is independent of the text in `num`. An empty
// `barcode` is stored as NULL, not as an empty string.
struct Agreement {
    const char *num;
    int day;
    const char *customer;
    double summ;
    const char *barcode;
};

// The third agreement has no bar code, so it gets a NULL Barcode and has no parcels in kParcels.
const Agreement kAgreements[] = {
    {"15/01/09", 15, "Іваненко Петро Степанович", 1250.50, "482000012345"},
    {"16/01/09", 16, "ТОВ \"Земельний кадастр\"", 3400.00, "482000012346"},
    {"17/01/09", 17, "Ґудзь Олена Іванівна", 780.25, ""},
    {"18/01/09", 20, "Шевченко Тарас Григорович", 99.99, "482000012347"},
};

// `agreement` refers to ID_Agr. The rows go into a freshly created AUTOINCREMENT table in array
// order, so the IDs run 1 to 4 and match the 1-based positions in kAgreements.
struct Parcel {
    int agreement;   // 1-based
    const char *address;
    double area;
};

// Agreement 1 has two parcels, agreement 2 has three, agreement 4 has one, and agreement 3 has
// none.
const Parcel kParcels[] = {
    {1, "с. Гатне, вул. Садова, 12", 0.1},
    {1, "с. Гатне, вул. Садова, 12а", 0.045},
    {2, "м. Васильків, вул. Шевченка, 3", 0.25},
    {2, "м. Васильків, вул. Шевченка, 5", 0.12},
    {2, "м. Васильків, пров. Тихий, 1", 0.08},
    {4, "с. Петрівське, ділянка 7", 1.5},
};

// One Pay row. Payments are not keyed to agreements, and the payer strings are short forms that do
// not equal any Cust_Name in Agr.
struct Payment {
    const char *payer;
    int day;
    const char *doc;
    double summ;
};

// There are 27 payments from three payers (9, 8 and 10 rows), listed by payer and then by day
// within January 2009.
const Payment kPayments[] = {
    {"Іваненко П. С.", 2, "ПД-101", 150.00},   {"Іваненко П. С.", 4, "ПД-102", 1250.50},
    {"Іваненко П. С.", 7, "ПД-103", 320.75},   {"Іваненко П. С.", 9, "ПД-104", 80.00},
    {"Іваненко П. С.", 12, "ПД-105", 2100.00}, {"Іваненко П. С.", 15, "ПД-106", 45.30},
    {"Іваненко П. С.", 19, "ПД-107", 600.00},  {"Іваненко П. С.", 23, "ПД-108", 999.99},
    {"Іваненко П. С.", 28, "ПД-109", 1000.01},
    {"Коваль М. П.", 3, "ПД-201", 500.00},     {"Коваль М. П.", 6, "ПД-202", 75.25},
    {"Коваль М. П.", 10, "ПД-203", 1200.00},   {"Коваль М. П.", 14, "ПД-204", 310.10},
    {"Коваль М. П.", 17, "ПД-205", 88.88},     {"Коваль М. П.", 21, "ПД-206", 1500.00},
    {"Коваль М. П.", 26, "ПД-207", 20.00},     {"Коваль М. П.", 30, "ПД-208", 640.40},
    {"ТОВ \"Їжак\"", 5, "ПД-301", 3000.00},    {"ТОВ \"Їжак\"", 8, "ПД-302", 150.50},
    {"ТОВ \"Їжак\"", 11, "ПД-303", 999.00},    {"ТОВ \"Їжак\"", 13, "ПД-304", 1001.00},
    {"ТОВ \"Їжак\"", 16, "ПД-305", 250.00},    {"ТОВ \"Їжак\"", 18, "ПД-306", 4000.40},
    {"ТОВ \"Їжак\"", 20, "ПД-307", 12.34},     {"ТОВ \"Їжак\"", 22, "ПД-308", 700.00},
    {"ТОВ \"Їжак\"", 27, "ПД-309", 1800.80},   {"ТОВ \"Їжак\"", 31, "ПД-310", 60.06},
};

// The arrays hold UTF-8 Cyrillic literals, so they must be decoded as UTF-8 rather than Latin-1.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

// m_connection is initialised from m_db.open(), so m_db must be declared before m_connection in
// the class. Members are initialised in declaration order, not in the order of this list.
Fixture::Fixture() : m_db(QStringLiteral("sqlite")), m_connection(m_db.open())
{
    db::Connection &c = *m_connection;
    c.exec(QStringLiteral("CREATE TABLE Agr (ID_Agr INTEGER PRIMARY KEY AUTOINCREMENT, Score_Num VARCHAR(30), "
                          "Score_Date DATETIME, Cust_Name VARCHAR(100), Summ FLOAT, Barcode VARCHAR(20))"));
    c.exec(QStringLiteral("CREATE TABLE Obj (ID_Obj INTEGER PRIMARY KEY AUTOINCREMENT, ID_Agr INTEGER, "
                          "Address VARCHAR(100), Area FLOAT)"));
    c.exec(QStringLiteral("CREATE TABLE Pay (ID_Pay INTEGER PRIMARY KEY AUTOINCREMENT, Cust_Name VARCHAR(100), "
                          "Pay_Date DATETIME, Doc_Num VARCHAR(20), Summ FLOAT)"));
    // Dates are stored as midnight on the given day. `*a.barcode` tests only the first character,
    // so an empty literal binds a null QVariant.
    for (const Agreement &a : kAgreements)
        c.exec(QStringLiteral("INSERT INTO Agr (Score_Num, Score_Date, Cust_Name, Summ, Barcode) VALUES (:n, :d, :c, :s, :b)"),
               {{QStringLiteral("n"), u(a.num)},
                {QStringLiteral("d"), QDateTime(QDate(2009, 1, a.day), QTime(0, 0))},
                {QStringLiteral("c"), u(a.customer)},
                {QStringLiteral("s"), a.summ},
                {QStringLiteral("b"), *a.barcode ? QVariant(u(a.barcode)) : QVariant()}});
    for (const Parcel &p : kParcels)
        c.exec(QStringLiteral("INSERT INTO Obj (ID_Agr, Address, Area) VALUES (:a, :d, :s)"),
               {{QStringLiteral("a"), p.agreement}, {QStringLiteral("d"), u(p.address)}, {QStringLiteral("s"), p.area}});
    for (const Payment &p : kPayments)
        c.exec(QStringLiteral("INSERT INTO Pay (Cust_Name, Pay_Date, Doc_Num, Summ) VALUES (:c, :d, :n, :s)"),
               {{QStringLiteral("c"), u(p.payer)},
                {QStringLiteral("d"), QDateTime(QDate(2009, 1, p.day), QTime(0, 0))},
                {QStringLiteral("n"), u(p.doc)},
                {QStringLiteral("s"), p.summ}});

    // The set is opened after all inserts, so its first read sees the four agreement rows.
    m_agreements = std::make_unique<DataSet>(QStringLiteral("QbAgreement"));
    m_agreements->setConnection(&c);
    m_agreements->setTable(QStringLiteral("Agr"), QStringLiteral("Score_Num"));
    m_agreements->setIdentityField(QStringLiteral("ID_Agr"));
    m_agreements->addField(FieldDef::autoInc(QStringLiteral("ID_Agr")));
    m_agreements->addField(FieldDef::string(QStringLiteral("Score_Num"), 30));
    m_agreements->addField(FieldDef::dateTime(QStringLiteral("Score_Date")));
    m_agreements->addField(FieldDef::string(QStringLiteral("Cust_Name"), 100));
    m_agreements->addField(FieldDef::floating(QStringLiteral("Summ")).withFormat(QStringLiteral("0.00")));
    m_agreements->addField(FieldDef::string(QStringLiteral("Barcode"), 20));
    m_agreements->open();

    m_objects = std::make_unique<DataSet>(QStringLiteral("TbAgrObject"));
    m_objects->setConnection(&c);
    m_objects->setTable(QStringLiteral("Obj"), QStringLiteral("ID_Agr;ID_Obj"));
    m_objects->setIdentityField(QStringLiteral("ID_Obj"));
    m_objects->addField(FieldDef::autoInc(QStringLiteral("ID_Obj")));
    m_objects->addField(FieldDef::integer(QStringLiteral("ID_Agr")));
    m_objects->addField(FieldDef::string(QStringLiteral("Address"), 100));
    m_objects->addField(FieldDef::floating(QStringLiteral("Area")).withFormat(QStringLiteral("0.0000")));
    // The ID_Agr master link to the agreements set is made before open(), so the set is opened
    // with the link already in place.
    m_objects->setMaster(m_agreements.get(), QStringLiteral("ID_Agr"));
    m_objects->open();

    m_payments = std::make_unique<DataSet>(QStringLiteral("QbPayment"));
    m_payments->setConnection(&c);
    // The payments set has no master, so it reads the Pay table on its own.
    m_payments->setTable(QStringLiteral("Pay"), QStringLiteral("Cust_Name;Pay_Date"));
    m_payments->setIdentityField(QStringLiteral("ID_Pay"));
    m_payments->addField(FieldDef::autoInc(QStringLiteral("ID_Pay")));
    m_payments->addField(FieldDef::string(QStringLiteral("Cust_Name"), 100));
    m_payments->addField(FieldDef::dateTime(QStringLiteral("Pay_Date")));
    m_payments->addField(FieldDef::string(QStringLiteral("Doc_Num"), 20));
    m_payments->addField(FieldDef::floating(QStringLiteral("Summ")).withFormat(QStringLiteral("0.00")));
    m_payments->open();

    // Clearing first drops entries left by any earlier Fixture. The raw pointers registered here
    // stay valid only while this Fixture's unique_ptrs live. Agreements and parcels are registered
    // under "dm1" and by report name, while payments are registered only by report name.
    ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();
    registry.clear();
    registry.add(QStringLiteral("dm1"), QStringLiteral("QbAgreement"), ds::DataSetKind::AdoDataSet, m_agreements.get());
    registry.add(QStringLiteral("dm1"), QStringLiteral("TbAgrObject"), ds::DataSetKind::Table, m_objects.get());
    registry.addReportName(QStringLiteral("fbAgreement"), m_agreements.get());
    registry.addReportName(QStringLiteral("fbAgrObject"), m_objects.get());
    registry.addReportName(QStringLiteral("fbPayment"), m_payments.get());
}

// The destructor body runs before the member unique_ptrs are destroyed. Clearing here therefore
// removes the registry's pointers before the data sets they point to are freed.
Fixture::~Fixture()
{
    ds::DataSetRegistry::instance().clear();
}

QString Fixture::dataDir()
{
    // Data files are located under the source tree rather than the build tree.
    return testsupport::sourceDir() + QStringLiteral("/tests/report/data");
}

QString Fixture::dataFile(const QString &name)
{
    return dataDir() + QLatin1Char('/') + name;
}

// Each entry gives a name, a declaration in script syntax, a description and a shared category.
// call() must handle every name listed here.
QList<report::ScriptFunctionInfo> TestLibrary::functions() const
{
    const QString category = QStringLiteral("ZOV функции");
    return {
        {QStringLiteral("SumWrite"), QStringLiteral("Function SumWrite( Summ: Extended; ShowCent: Boolean): String"),
         QStringLiteral("Возвращает сумму прописью"), category},
        {QStringLiteral("Fail"), QStringLiteral("Procedure Fail( Text: String)"), QStringLiteral("Throws"), category},
        {QStringLiteral("Evaluate"), QStringLiteral("Function Evaluate( Name: String): Variant"),
         QStringLiteral("Возвращает значение строки"), category},
    };
}

QList<report::ScriptTypeInfo> TestLibrary::types() const
{
    return {{QStringLiteral("Integer"), report::ScriptValueKind::Integer},
            {QStringLiteral("Boolean"), report::ScriptValueKind::Boolean},
            {QStringLiteral("Variant"), report::ScriptValueKind::Variant}};
}

// "Answer" is declared as Integer but its value is the string "42". "Null" holds a nullptr
// QVariant, which is not the same as the 0 given for "nil".
QList<report::ScriptConstantInfo> TestLibrary::constants() const
{
    return {{QStringLiteral("True"), QStringLiteral("Boolean"), true},
            {QStringLiteral("False"), QStringLiteral("Boolean"), false},
            {QStringLiteral("nil"), QStringLiteral("Variant"), 0},
            {QStringLiteral("Null"), QStringLiteral("Variant"), QVariant::fromValue(nullptr)},
            {QStringLiteral("Answer"), QStringLiteral("Integer"), QStringLiteral("42")}};
}

// Arguments are read with value(), so a missing one becomes a default QVariant (0 or false)
// instead of going out of range. An unknown name returns an invalid QVariant.
QVariant TestLibrary::call(const QString &name, const QVariantList &arguments)
{
    if (name == QLatin1String("SumWrite"))
        return ::SumWrite(arguments.value(1).toBool(), arguments.value(0).toDouble());
    if (name == QLatin1String("Fail"))
        throw std::runtime_error(arguments.value(0).toString().toStdString());
    if (name == QLatin1String("Evaluate")) {
        try {
            // With no report set, Evaluate yields an invalid QVariant. A ScriptError raised during
            // evaluation is returned as its message string instead of being propagated, whereas
            // Fail deliberately throws to the caller.
            return report ? report->evaluate(arguments.value(0).toString()) : QVariant();
        } catch (const report::ScriptError &e) {
            return e.scriptMessage();
        }
    }
    return {};
}

}  // namespace reporttest
