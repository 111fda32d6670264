// The invoice import from Excel on both engines (TAVO_NEEDS_PGSQL), from workbooks written here
// in the import's layout: new and known customers, unreadable rows in the middle, duplicates,
// a database refusal half-way through a row, and files that must be refused whole.
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ModuleFixture.h"
#include "SpreadsheetWriter.h"
#include "StatementTrace.h"
#include "TestRegistry.h"
#include "core/FAbout.h"
#include "core/FGreed.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "db/dialect/SqlDialect.h"
#include "excel/Workbook.h"
#include "excel/WorkbookError.h"
#include "journal/ExcelImport.h"
#include "journal/FMain.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

namespace {

const QVariantList kHeader{
    QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Фірма"), QStringLiteral("ЄДРПОУ"),
    QStringLiteral("Свідоцтво ПДВ"), QStringLiteral("Посада"), QStringLiteral("ПІБ"), QStringLiteral("ІПН"),
    QStringLiteral("Адреса"), QStringLiteral("Телефон"), QStringLiteral("Сума"), QStringLiteral("ПДВ"),
    QStringLiteral("Кадастровий номер"), QStringLiteral("Адреса ділянки"), QStringLiteral("Площа"),
    QStringLiteral("Периметр"), QStringLiteral("Точок")};

// One data row in the import's column order; numbers may be given as texts or as numbers.
QVariantList invoiceRow(const QString &number, const QVariant &date, const QString &firm, const QString &code,
                        const QString &vat, const QString &position, const QString &person, const QString &taxCode,
                        const QVariant &sum, const QString &ikn, const QVariant &area = QStringLiteral("0,5"))
{
    return {number, date, firm, code, vat, position, person, taxCode, QStringLiteral("м. Житомир"),
            QStringLiteral("0412 22-33-44"), sum, QStringLiteral("200"), ikn, QStringLiteral("с. Вереси, ділянка 1"),
            area, QStringLiteral("310,2"), QStringLiteral("7,6")};
}

excel::Sheet sheetOf(const QList<QVariantList> &rows)
{
    excel::Sheet sheet;
    for (const QVariantList &row : rows) {
        QList<excel::Cell> cells;
        for (const QVariant &v : row)
            cells.append(v.typeId() == QMetaType::QString ? excel::Cell{excel::CellType::Text, v}
                                                           : excel::Cell{excel::CellType::Number, v});
        sheet.appendRow(cells);
    }
    return sheet;
}

// A header and `count` invoices of one person, numbered prefix-1, prefix-2, ...
QList<QVariantList> numberedRows(const QString &prefix, int count)
{
    QList<QVariantList> rows{kHeader};
    for (int i = 1; i <= count; ++i)
        rows << invoiceRow(QStringLiteral("%1-%2").arg(prefix).arg(i), "5 березня 2009", {}, {}, {}, {},
                           QStringLiteral("Замовник Імпорту"), "3030303030", "10", QStringLiteral("ikn-%1").arg(i));
    return rows;
}

// How many statements whose text holds `needle` the connection sends while `work` runs.
template <typename Work>
int statementsRun(db::Connection &connection, const QString &engine, const QByteArray &needle, Work work)
{
    const QVariant handle = connection.database().driver()->handle();
    if (engine == QLatin1String("sqlite"))
        return testsupport::sqliteStatementsRun(connection, needle, work);
    PGconn *conn = *static_cast<PGconn *const *>(handle.constData());
    QTemporaryDir dir;
    const QString traceFile = dir.filePath(QStringLiteral("trace"));
    FILE *trace = std::fopen(QFile::encodeName(traceFile).constData(), "w");
    if (!trace)
        return -1;
    PQtrace(conn, trace);
    {
        const auto untrace = qScopeGuard([&] {
            PQuntrace(conn);
            std::fclose(trace);
        });
        work();
    }
    QFile f(traceFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A statement goes out once as a simple query or as the Parse of a prepared one.
    int n = 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains("\tF\t") || line.startsWith("F\t"))
            if ((line.contains("\tQuery\t") || line.contains("\tParse\t")) && line.toLower().contains(needle.toLower()))
                ++n;
    return n;
}

// The numbers the numbering gives a new invoice of `performer` by what the table holds now, asked
// in the test's own words (the numbering's statement is counted, and kept prepared once asked):
// on from the greatest key, the newest number that is not blank, the greatest running number,
// and the greatest of all stored bar codes that lie in the performer's range.
TDM1::InvoiceNumbers numbersAsStored(db::Connection &c, const QString &dateText, const QVariant &performer)
{
    constexpr qint64 range = 1000000;
    const QVariantList greatest =
        c.firstRowValues(QStringLiteral("SELECT Max(ID_Agreement) AS id, Max(Number) AS n FROM Agreement"));
    const QString lastNumber =
        c.scalar(QStringLiteral("SELECT Score_Num FROM Agreement WHERE Trim(Score_Num) <> '' "
                                "ORDER BY ID_Agreement DESC LIMIT 1"))
            .toString();
    const QString code = c.scalar(QStringLiteral("SELECT ID_Code FROM Firm WHERE ID_Firm = :f"),
                                  {{QStringLiteral("f"), performer}})
                             .toString();
    const qint64 base = TDM1::BarcodeBase(code, TDM1::NumberingSettings::Current().UniqueCode);
    qint64 top = base;
    QSqlQuery codes = c.exec(QStringLiteral("SELECT Barcode FROM Agreement WHERE Barcode IS NOT NULL"));
    while (codes.next()) {
        const QString text = codes.value(0).toString().trimmed();
        bool digits = !text.isEmpty() && text.size() <= 18;
        for (const QChar ch : text)
            digits = digits && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        const qint64 value = digits ? text.toLongLong() : 0;
        if (value > base && value < base + range)
            top = std::max(top, value);
    }
    TDM1::InvoiceNumbers numbers;
    numbers.Score_Num =
        TDM1::NextDocumentNumber(lastNumber, dateText, greatest.value(0).toLongLong(), TDM1::NumberingSettings::Current());
    numbers.Number = greatest.value(1).toInt() + 1;
    numbers.Barcode = QString::number(top + 1);
    return numbers;
}

struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine)
    {
        dm1.Rights.fill(true);
        // A known firm with its certificate number and its representative already on its staff.
        connection().exec(QStringLiteral("INSERT INTO People (ID_People, Family, Taxcode, Address) "
                                         "VALUES (501, :f, '1111111111', :a)"),
                          {{QStringLiteral("f"), QStringLiteral("Мельник Олег Петрович")},
                           {QStringLiteral("a"), QStringLiteral("вул. Офісна, 1")}});
        connection().exec(QStringLiteral("INSERT INTO Firm (ID_Firm, Name_Who, Name_Small, ID_Code, ID_Taxpdv) "
                                         "VALUES (601, :n, :n, '87654321', '999888777666')"),
                          {{QStringLiteral("n"), QStringLiteral("ПП Межа")}});
        connection().exec(QStringLiteral("INSERT INTO Working (ID_Firm, ID_People) VALUES (601, 501)"));
        connection().exec(QStringLiteral("INSERT INTO Agreement (Score_Num, Agreement_Num, Akt_Num, Cust_Name, Barcode, Number) "
                                         "VALUES ('a-001', 'a-001', 'a-001', :c, '4820000000001', 1)"),
                          {{QStringLiteral("c"), QStringLiteral("Старий замовник")}});
        for (ds::DataSet *set : {dm1.QbPeople, dm1.QsPeople, dm1.QbFirm, dm1.QsFirm, dm1.TbWorking, dm1.QbAgreement})
            set->requery();
    }

    QVariant value(const QString &sql, const QVariantMap &params = {})
    {
        return connection().scalar(sql, params);
    }
    int count(const QString &table, const QString &where = QStringLiteral("1=1"), const QVariantMap &params = {})
    {
        return value(QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params).toInt();
    }
};

}  // namespace

class ExcelImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = testsupport::TempSettings::withNumberingDefaults();
        QVERIFY(m_settings);
    }
    void cleanupTestCase() { m_settings.reset(); }

    // The register, open while the import runs, shows each imported invoice's area, perimeter
    // and count of parcels as stored, although the import re-reads it only once, at its end.
    void registerShowsImportedTotals_data() { testsupport::addEngineRows(); }
    void registerShowsImportedTotals()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const double areas[] = {0.5, 1.25, 2.0};
        QList<QVariantList> rows{kHeader};
        for (int i = 0; i < 3; ++i)
            rows << invoiceRow(QStringLiteral("T-%1").arg(i + 1), "5 березня 2009", {}, {}, {}, {},
                               QStringLiteral("Замовник Імпорту"), "3030303030", "10", QStringLiteral("ikn-%1").arg(i + 1),
                               areas[i]);
        QCOMPARE(ExcelImport(m.dm1).importSheet(sheetOf(rows)).imported, 3);
        ds::DataSet *reg = m.dm1.QbAgreement;
        QCOMPARE(reg->state(), ds::State::Browse);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(reg->locate(QStringLiteral("Score_Num"), QStringLiteral("T-%1").arg(i + 1)));
            QCOMPARE(reg->fieldByName(QStringLiteral("Area")).asFloat(), areas[i]);
            QCOMPARE(reg->fieldByName(QStringLiteral("Perimeter")).asFloat(), 310.2);
            QCOMPARE(reg->fieldByName(QStringLiteral("CountObjects")).asInteger(), 1);
        }
    }

    // A sheet with new and known customers, unreadable rows and a duplicate between good rows:
    // the good rows come in whole, each bad one is named with its row, nothing after the first
    // blank number is read; a second run brings nothing twice.
    void importsGoodRowsAndNamesTheOthers_data() { testsupport::addEngineRows(); }
    void importsGoodRowsAndNamesTheOthers()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        // The register shows none of the stored invoices: duplicates are still found.
        m.dm1.QbAgreement->setFilterPredicate([](const ds::DataSet &) { return false; });
        m.dm1.QbAgreement->setFiltered(true);

        const QString path = m_dir.filePath(engine + QStringLiteral("-invoices.xlsx"));
        testsupport::writeXlsx(path, {{
            kHeader,
            invoiceRow("12/03/00", "5 березня 2009", {}, {}, {}, {}, "Іваненко Петро Олексійович", "2233445566",
                       "1200,50", "1822080000:01:001:0001"),
            invoiceRow("13/03/00", "6 березня 2009 р.", "ТОВ Земля", "12345678", "123456789012", "Директор",
                       "Коваль Ганна Іванівна", "", 3000.0, "1822080000:01:001:0002"),
            invoiceRow("14/03/00", "31 лютого 2009", {}, {}, {}, {}, "Сидоренко Іван", "", "100", "x"),
            invoiceRow("15/03/00", "7 березня 2009", "пп межа", "87654321", "", "Директор", "Мельник Олег Петрович",
                       "1111111111", "450", "1822080000:01:001:0003"),
            invoiceRow("A-001", "8 березня 2009", {}, {}, {}, {}, "Шевчук Марія", "", "10", "y"),
            invoiceRow("16/03/00", "9 березня 2009", {}, {}, {}, {}, "Бондар Віра", "", "сто гривень", "z"),
            invoiceRow("17/01/00", "12 січня 2010", {}, {}, {}, {}, "Іваненко Петро Олексійович", "2233445566",
                       "80", "1822080000:01:001:0004"),
            invoiceRow("18/04/00", QDate(2011, 4, 5), {}, {}, {}, {}, "Ткаченко Олена", "", "90",
                       "1822080000:01:001:0005"),
            invoiceRow("19/04/00", "10 квітня 2011", {}, {}, {}, {}, {}, {}, "90", "w"),
            QVariantList{QVariant(), QStringLiteral("not read")},
            invoiceRow("20/04/00", "11 квітня 2011", {}, {}, {}, {}, "Після порожнього", "", "1", "v"),
        }});

        // Stored by another workstation, unseen until the persons re-read after the import's posts.
        m.connection().exec(QStringLiteral("INSERT INTO People (Family) VALUES (:f)"),
                            {{QStringLiteral("f"), QStringLiteral("Запис іншого робочого місця")}});

        const ExcelImport::Result result = ExcelImport(m.dm1).run(path);
        QVERIFY(m.dm1.QbPeople->locate(QStringLiteral("Family"), QStringLiteral("Запис іншого робочого місця")));
        QVERIFY(m.dm1.QbPeople->locate(QStringLiteral("Family"), QStringLiteral("Ткаченко Олена")));
        QCOMPARE(result.rowsRead, 9);
        QCOMPARE(result.imported, 5);
        QVERIFY(result.stoppedAt.isEmpty());
        QCOMPARE(result.skipped.size(), 4);
        QVERIFY2(result.skipped[0].startsWith(QStringLiteral("рядок 4: дати рахунку \"31 лютого 2009\" не існує")),
                 qPrintable(result.skipped[0]));
        QVERIFY2(result.skipped[1].startsWith(QStringLiteral("рядок 6: рахунок № A-001 вже є")), qPrintable(result.skipped[1]));
        QVERIFY2(result.skipped[2].startsWith(QStringLiteral("рядок 7: у колонці 11 не число")), qPrintable(result.skipped[2]));
        QVERIFY2(result.skipped[3].startsWith(QStringLiteral("рядок 10: не заповнено")), qPrintable(result.skipped[3]));
        const QString message = ExcelImport::closingMessage(result);
        for (const QString &line : result.skipped)
            QVERIFY(message.contains(line));

        // Every invoice whole: one number for all three, a running number, a bar code, a parcel
        // with the payable sum and a subject of the customer's kind.
        QCOMPARE(m.count(QStringLiteral("Agreement")), 6);
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num = Agreement_Num AND Score_Num = Akt_Num")), 6);
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("length(Barcode) = 13")), 6);
        QCOMPARE(m.value(QStringLiteral("SELECT count(DISTINCT Number) FROM Agreement")).toInt(), 6);
        QCOMPARE(m.count(QStringLiteral("AgrObject")), 5);
        QCOMPARE(m.count(QStringLiteral("AgrUser")), 5);
        QCOMPARE(m.count(QStringLiteral("AgrObject O, Agreement S"),
                         QStringLiteral("O.ID_Agreement = S.ID_Agreement AND O.Summ = S.Sum_Full AND O.PointsCount = 8 "
                                        "AND O.Area = 0.5 AND O.Perimeter = 310.2")),
                 5);
        // Each invoice's totals are those of its parcel, stored with it.
        QCOMPARE(m.count(QStringLiteral("AgrObject O, Agreement S"),
                         QStringLiteral("O.ID_Agreement = S.ID_Agreement AND S.Area = O.Area AND S.Perimeter = O.Perimeter "
                                        "AND S.CountObjects = 1")),
                 5);
        QCOMPARE(m.value(QStringLiteral("SELECT Sum_Full FROM Agreement WHERE Score_Num = '12/03/00'")).toDouble(), 1200.5);
        // The VAT is column 12, not the full sum of column 11.
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Sum_PDV = 200 AND Sum_Full <> 200")), 5);
        const auto dateOf = [&](const char *number) {
            return m.value(QStringLiteral("SELECT Score_Date FROM Agreement WHERE Score_Num = :n"),
                           {{QStringLiteral("n"), QString::fromLatin1(number)}}).toDate();
        };
        QCOMPARE(dateOf("12/03/00"), QDate(2009, 3, 5));
        QCOMPARE(dateOf("17/01/00"), QDate(2010, 1, 12));
        QCOMPARE(dateOf("18/04/00"), QDate(2011, 4, 5));

        // Customers: a person found again by tax number, a new firm with its representative and
        // position, the known firm's certificate number kept and no second staff row.
        QCOMPARE(m.count(QStringLiteral("People"), QStringLiteral("Taxcode = '2233445566'")), 1);
        QCOMPARE(m.count(QStringLiteral("AgrUser U, Agreement S"),
                         QStringLiteral("U.ID_Agreement = S.ID_Agreement AND S.Cust_TypeUser = 1 AND U.ID_TypeOwner = 1 "
                                        "AND U.NameUser = S.Cust_Name")),
                 3);
        QCOMPARE(m.count(QStringLiteral("AgrUser U, Agreement S"),
                         QStringLiteral("U.ID_Agreement = S.ID_Agreement AND S.Cust_TypeUser = 3 AND U.ID_TypeOwner = 4")),
                 2);
        const QVariant newFirm = m.value(QStringLiteral("SELECT ID_Firm FROM Firm WHERE ID_Code = '12345678'"));
        QCOMPARE(m.value(QStringLiteral("SELECT ID_Taxpdv FROM Firm WHERE ID_Firm = :f"), {{QStringLiteral("f"), newFirm}})
                     .toString(),
                 QStringLiteral("123456789012"));
        QCOMPARE(m.value(QStringLiteral("SELECT ID_Taxpdv FROM Firm WHERE ID_Firm = 601")).toString(),
                 QStringLiteral("999888777666"));
        QCOMPARE(m.count(QStringLiteral("Working"), QStringLiteral("ID_Firm = 601")), 1);
        QCOMPARE(m.count(QStringLiteral("Working W, TypeWorking T, People P"),
                         QStringLiteral("W.ID_Firm = :f AND W.ID_TypeWorking = T.ID_TypeWorking AND T.Name = :pos "
                                        "AND P.ID_People = W.ID_People AND P.Family = :rep"),
                         {{QStringLiteral("f"), newFirm},
                          {QStringLiteral("pos"), QStringLiteral("Директор")},
                          {QStringLiteral("rep"), QStringLiteral("Коваль Ганна Іванівна")}}),
                 1);
        QCOMPARE(m.count(QStringLiteral("TypeWorking"), QStringLiteral("Name = :p"), {{QStringLiteral("p"), QStringLiteral("Директор")}}), 1);
        QCOMPARE(m.value(QStringLiteral("SELECT Cust_Firm FROM Agreement WHERE Score_Num = '15/03/00'")).toInt(), 601);
        // Column 9 is a new person's address; a person found keeps the address the office typed.
        QCOMPARE(m.value(QStringLiteral("SELECT Address FROM People WHERE Taxcode = '2233445566'")).toString(),
                 QStringLiteral("м. Житомир"));
        QCOMPARE(m.value(QStringLiteral("SELECT Address FROM People WHERE ID_People = 501")).toString(),
                 QStringLiteral("вул. Офісна, 1"));

        // The same sheet again: every readable row is already there.
        const ExcelImport::Result again = ExcelImport(m.dm1).run(path);
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.skipped.size(), 9);
        QCOMPARE(m.count(QStringLiteral("Agreement")), 6);
    }

    // A code is stored whole or not at all: a tax number of 15 digits (as a text or as a
    // number), a registration code longer than its column or holding other characters, and a
    // negative area skip their row, named with the reason; nothing is cut, so two tax numbers
    // sharing their first 12 digits never become one person. A code that fills its column
    // exactly comes in.
    void codesThatDoNotFitAreSkipped_data() { testsupport::addEngineRows(); }
    void codesThatDoNotFitAreSkipped()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const auto person = [](const QString &number, const QString &name, const QVariant &taxCode,
                               const QVariant &area = QStringLiteral("0,5")) {
            QVariantList row = invoiceRow(number, "5 березня 2009", {}, {}, {}, {}, name, {}, "10",
                                          QStringLiteral("ikn-") + number, area);
            row[7] = taxCode;
            return row;
        };
        const QString longIkn(31, QLatin1Char('7'));
        const ExcelImport::Result result = ExcelImport(m.dm1).importSheet(sheetOf({
            kHeader,
            person("C-1", "Код Текстом", QStringLiteral("123456789012345")),
            person("C-2", "Код Числом", 123456789012345.0),
            person("C-3", "Код Текстом", QStringLiteral("123456789012999")),
            person("C-4", "Від'ємна Площа", QStringLiteral("3111111110"), QStringLiteral("-0,25")),
            invoiceRow("C-5", "5 березня 2009", "ТОВ Довгий код", "1234567890123456789012", {}, {}, "Директор Фірми", {},
                       "10", "ikn-c5"),
            invoiceRow("C-6", "5 березня 2009", "ТОВ Риски", "12-345-678", {}, {}, "Директор Фірми", {}, "10", "ikn-c6"),
            invoiceRow("C-7", "5 березня 2009", {}, {}, {}, {}, "Довгий Кадастровий", {}, "10", longIkn),
            person("C-8", "Рівно Дванадцять", QStringLiteral("123456789012")),
            person("C-9", "Звичайний Код", 3111111110.0),
        }));

        const QStringList expected{
            "рядок 2: у колонці 8 код \"123456789012345\" не вміщується в поле: його довжина 15, а поле вміщує 12",
            "рядок 3: у колонці 8 код \"123456789012345\" не вміщується в поле: його довжина 15, а поле вміщує 12",
            "рядок 4: у колонці 8 код \"123456789012999\" не вміщується в поле: його довжина 15, а поле вміщує 12",
            "рядок 5: у колонці 15 від'ємна площа: \"-0,25\"",
            "рядок 6: у колонці 4 код \"1234567890123456789012\" не вміщується в поле: його довжина 22, а поле вміщує 20",
            "рядок 7: у колонці 4 \"12-345-678\" не є кодом: код складається лише з цифр",
            QStringLiteral("рядок 8: у колонці 13 код \"%1\" не вміщується в поле: його довжина 31, а поле вміщує 30").arg(longIkn)};
        QCOMPARE(result.skipped, expected);
        QCOMPARE(result.imported, 2);
        const QString message = ExcelImport::closingMessage(result);
        for (const QString &line : expected)
            QVERIFY2(message.contains(line), qPrintable(message));

        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num LIKE 'C-%'")), 2);
        QCOMPARE(m.count(QStringLiteral("People"), QStringLiteral("Taxcode LIKE '123456789012%'")), 1);
        QCOMPARE(m.value(QStringLiteral("SELECT Family FROM People WHERE Taxcode = '123456789012'")).toString(),
                 QStringLiteral("Рівно Дванадцять"));
        QCOMPARE(m.value(QStringLiteral("SELECT Family FROM People WHERE Taxcode = '3111111110'")).toString(),
                 QStringLiteral("Звичайний Код"));
        QCOMPARE(m.count(QStringLiteral("People"), QStringLiteral("Family IN ('Код Текстом', 'Код Числом', 'Від''ємна Площа')")), 0);
        QCOMPARE(m.count(QStringLiteral("Firm"), QStringLiteral("Name_Who IN ('ТОВ Довгий код', 'ТОВ Риски')")), 0);
        QCOMPARE(m.count(QStringLiteral("AgrObject"), QStringLiteral("Area < 0")), 0);
    }

    // The sheet's VAT certificate number: a new firm is inserted with it, no update after; a
    // known firm gets it by an update only where the sheet has another one.
    void firmVatNumberFromTheSheet_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("firm");      // name in the sheet
        QTest::addColumn<QString>("code");      // registration code in the sheet
        QTest::addColumn<QString>("vat");       // the sheet's column
        QTest::addColumn<QVariant>("stored");   // ID_Taxpdv afterwards; invalid: NULL
        QTest::addColumn<int>("updates");       // UPDATE statements on the firms
        for (const char *e : {"sqlite", "pgsql"}) {
            const QString engine = QString::fromLatin1(e);
            QTest::addRow("%s new firm with a number", e)
                << engine << QStringLiteral("ТОВ Нова") << QStringLiteral("12345678") << QStringLiteral("123456789012")
                << QVariant(QStringLiteral("123456789012")) << 0;
            QTest::addRow("%s new firm, blank column", e)
                << engine << QStringLiteral("ТОВ Нова") << QStringLiteral("12345678") << QString() << QVariant() << 0;
            QTest::addRow("%s known firm, another number", e)
                << engine << QStringLiteral("ПП Межа") << QStringLiteral("87654321") << QStringLiteral("111222333444")
                << QVariant(QStringLiteral("111222333444")) << 1;
            QTest::addRow("%s known firm, same number", e)
                << engine << QStringLiteral("ПП Межа") << QStringLiteral("87654321") << QStringLiteral("999888777666")
                << QVariant(QStringLiteral("999888777666")) << 0;
            QTest::addRow("%s known firm, blank column", e)
                << engine << QStringLiteral("ПП Межа") << QStringLiteral("87654321") << QString()
                << QVariant(QStringLiteral("999888777666")) << 0;
        }
    }
    void firmVatNumberFromTheSheet()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, firm);
        QFETCH(QString, code);
        QFETCH(QString, vat);
        QFETCH(QVariant, stored);
        QFETCH(int, updates);
        Modules m(engine);
        const QList<QVariantList> rows{kHeader, invoiceRow(QStringLiteral("V-1"), "5 березня 2009", firm, code, vat,
                                                           QStringLiteral("Директор"), QStringLiteral("Коваль Ганна"),
                                                           {}, "10", QStringLiteral("ikn-1"))};
        int imported = 0;
        QCOMPARE(statementsRun(m.connection(), engine, QByteArrayLiteral("update \"firm\""),
                               [&] { imported = ExcelImport(m.dm1).importSheet(sheetOf(rows)).imported; }),
                 updates);
        QCOMPARE(imported, 1);
        const QVariant number = m.value(QStringLiteral("SELECT ID_Taxpdv FROM Firm WHERE ID_Code = :c"),
                                        {{QStringLiteral("c"), code}});
        QCOMPARE(number.isNull(), !stored.isValid());
        if (stored.isValid())
            QCOMPARE(number.toString(), stored.toString());
        QCOMPARE(m.count(QStringLiteral("Firm"), QStringLiteral("ID_Code = :c"), {{QStringLiteral("c"), code}}), 1);
        // The invoice names the firm the number was stored for.
        QCOMPARE(m.value(QStringLiteral("SELECT F.ID_Code FROM Agreement A JOIN Firm F ON F.ID_Firm = A.Cust_Firm "
                                        "WHERE A.Score_Num = 'V-1'")).toString(),
                 code);
    }

    // An invoice number already stored in another letter case (Cyrillic or Latin) is a duplicate,
    // found through the index of folded numbers; a number differing in more than case is not.
    void duplicatesInAnyLetterCase_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("duplicate");
        for (const char *engine : {"sqlite", "pgsql"}) {
            const auto row = [&](const char *name, const char *stored, const char *typed, bool duplicate) {
                QTest::addRow("%s %s", engine, name) << QString::fromLatin1(engine) << QString::fromUtf8(stored)
                                                     << QString::fromUtf8(typed) << duplicate;
            };
            row("cyrillic lower", "К-15/Ж", "к-15/ж", true);
            row("cyrillic upper", "рахунок-Є7", "РАХУНОК-є7", true);
            row("latin", "ab-7", "AB-7", true);
            row("mixed scripts", "Kв-3", "kВ-3", true);
            row("other number", "К-15/Ж", "к-16/ж", false);
            row("latin for cyrillic", "К-1", "K-1", false);
        }
    }
    void duplicatesInAnyLetterCase()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, duplicate);
        Modules m(engine);
        m.connection().exec(QStringLiteral("INSERT INTO Agreement (Score_Num, Agreement_Num, Akt_Num, Cust_Name, Barcode, "
                                           "Number) VALUES (:n, :n, :n, 'Є', '4820000000002', 2)"),
                            {{QStringLiteral("n"), stored}});
        excel::Sheet sheet;
        for (const QVariantList &row : {kHeader, invoiceRow(typed, "5 березня 2009", {}, {}, {}, {}, "Петренко Іван", "",
                                                            "10", "a")}) {
            QList<excel::Cell> cells;
            for (const QVariant &v : row)
                cells.append(excel::Cell{excel::CellType::Text, v});
            sheet.appendRow(cells);
        }
        const ExcelImport::Result result = ExcelImport(m.dm1).importSheet(sheet);
        QCOMPARE(result.imported, duplicate ? 0 : 1);
        QCOMPARE(result.skipped.size(), duplicate ? 1 : 0);
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num IN (:a, :b)"),
                         {{QStringLiteral("a"), stored}, {QStringLiteral("b"), typed}}),
                 duplicate ? 1 : 2);

        // The look-up goes through the index of folded numbers, not through every stored number.
        // The stored folded number, or the number itself where a row was written without it.
        const QString lookUp = QStringLiteral("SELECT ID_Agreement FROM Agreement WHERE Score_Fold = :f OR (Score_Fold IS NULL AND ")
                               + m.connection().dialect().equalsInsensitive(QStringLiteral("Score_Num"), QStringLiteral(":n"))
                               + QStringLiteral(")");
        QStringList plan;
        if (engine == QLatin1String("sqlite")) {
            QSqlQuery q = m.connection().exec(QStringLiteral("EXPLAIN QUERY PLAN ") + lookUp,
                                              {{QStringLiteral("n"), typed}, {QStringLiteral("f"), typed.toLower()}});
            while (q.next())
                plan << q.value(3).toString();
        } else {
            // EXPLAIN cannot be prepared: the number goes in as a literal.
            db::Transaction transaction(m.connection());
            m.connection().exec(QStringLiteral("SET LOCAL enable_seqscan = off"));
            QString literal = typed;
            literal.replace(QLatin1Char('\''), QStringLiteral("''"));
            QSqlQuery q(m.connection().database());
            QVERIFY2(q.exec(QStringLiteral("EXPLAIN ")
                            + QString(lookUp)
                                  .replace(QStringLiteral(":n"), QLatin1Char('\'') + literal + QLatin1Char('\''))
                                  .replace(QStringLiteral(":f"), QLatin1Char('\'') + literal.toLower() + QLatin1Char('\''))),
                     qPrintable(q.lastError().text()));
            while (q.next())
                plan << q.value(0).toString();
        }
        QVERIFY2(plan.join(QLatin1Char(' ')).contains(QStringLiteral("ix_agreement_scorefold"), Qt::CaseInsensitive),
                 qPrintable(plan.join(QLatin1Char('\n'))));
    }

    // The session that creates the catalog looks invoice numbers up as every later session does:
    // through the index of folded numbers, not by reading every stored invoice. The start makes
    // the invoice table only after the reference tables' upgrade; what it decides about that
    // table is decided once the table is there.
    void firstSessionLooksNumbersUpThroughTheIndex_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("firstSession");
        for (const char *engine : {"sqlite", "pgsql"}) {
            QTest::addRow("%s session that creates the catalog", engine) << QString::fromLatin1(engine) << true;
            QTest::addRow("%s later session", engine) << QString::fromLatin1(engine) << false;
        }
    }
    void firstSessionLooksNumbersUpThroughTheIndex()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, firstSession);
        // The first session starts on the reference tables only, as the start leaves a new
        // catalog before the business module makes its tables.
        testsupport::ModuleFixture fixture(engine, QStringLiteral("sa"),
                                           firstSession ? testsupport::Catalog::Reference : testsupport::Catalog::Business);
        TDM1 *previous = DM1();
        TDM1 dm1(fixture.dm2(), TDM1::NoStartup{});
        setDM1(&dm1);
        const auto restore = qScopeGuard([&] { setDM1(previous); });
        dm1.DataModuleCreate();
        QVERIFY(fixture.connection().columnExists(QStringLiteral("Agreement"), QStringLiteral("Score_Fold")));
        constexpr int kStored = 400;
        fixture.connection().exec(
            QStringLiteral("INSERT INTO Agreement (Score_Num, Score_Fold, Agreement_Num, Akt_Num, Cust_Name, Number) "
                           "WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < %1) "
                           "SELECT 'К-' || i, 'к-' || i, 'К-' || i, 'К-' || i, 'Замовник', i FROM g")
                .arg(kStored));

        // Rows the look-ups read from the whole table, as the engine counts them.
        qint64 scanned = 0;
        QList<QVariant> found;
        const auto lookUp = [&] {
            for (const char *number : {"к-200", "К-399", "к-1000"})
                found << dm1.FindAgreementByScoreNum(QString::fromUtf8(number));
        };
        if (engine == QLatin1String("sqlite")) {
            auto *handle = *static_cast<sqlite3 *const *>(fixture.connection().database().driver()->handle().data());
            QVERIFY(handle);
            sqlite3_trace_v2(
                handle, SQLITE_TRACE_PROFILE,
                [](unsigned, void *context, void *statement, void *) {
                    auto *stmt = static_cast<sqlite3_stmt *>(statement);
                    if (QString::fromUtf8(sqlite3_sql(stmt)).contains(QStringLiteral("FROM Agreement WHERE"), Qt::CaseInsensitive))
                        *static_cast<qint64 *>(context) += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
                    return 0;
                },
                &scanned);
            lookUp();
            // The last statement reports once it is reset or finalized.
            fixture.connection().scalar(QStringLiteral("SELECT 1"));
            sqlite3_trace_v2(handle, 0, nullptr, nullptr);
        } else {
            // The counts of this transaction's reads; a sequential scan only where no index serves.
            db::Transaction transaction(fixture.connection());
            fixture.connection().exec(QStringLiteral("SET LOCAL enable_seqscan = off"));
            lookUp();
            scanned = fixture.connection()
                          .scalar(QStringLiteral("SELECT seq_tup_read FROM pg_stat_xact_user_tables WHERE relname = 'agreement'"))
                          .toLongLong();
            transaction.rollback();
        }
        QCOMPARE(found.size(), 3);
        QVERIFY(found.at(0).isValid() && found.at(1).isValid());
        QVERIFY(!found.at(2).isValid());
        QCOMPARE(scanned, qint64(0));
    }

    // The import stores each invoice with the totals of the one parcel it adds, so the parcel's
    // post works nothing out on the server; a parcel that does not give exactly the stored totals
    // (a second one, several objects, an invoice stored without totals) still has them worked out.
    void importedParcelNeedsNoTotalsStatement_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariant>("invoiceArea");   // as the invoice is stored; invalid: not given
        QTest::addColumn<QVariantList>("parcels");   // area, perimeter, object count of each
        QTest::addColumn<int>("statements");
        const QVariantList plain{0.5, 310.2, QVariant()};
        for (const char *e : {"sqlite", "pgsql"}) {
            const QString engine = QString::fromLatin1(e);
            QTest::addRow("%s one parcel as the invoice", e) << engine << QVariant(0.5) << QVariantList{plain} << 0;
            QTest::addRow("%s one parcel of no area", e)
                << engine << QVariant(0.0) << QVariantList{QVariantList{0.0, 310.2, QVariant()}} << 0;
            QTest::addRow("%s one parcel, area not given", e)
                << engine << QVariant(0.0) << QVariantList{QVariantList{QVariant(), 310.2, QVariant()}} << 0;
            QTest::addRow("%s one parcel of one object", e)
                << engine << QVariant(0.5) << QVariantList{QVariantList{0.5, 310.2, 1}} << 0;
            QTest::addRow("%s invoice stored without totals", e) << engine << QVariant() << QVariantList{plain} << 1;
            QTest::addRow("%s another area", e)
                << engine << QVariant(0.5) << QVariantList{QVariantList{0.25, 310.2, QVariant()}} << 1;
            QTest::addRow("%s three objects", e)
                << engine << QVariant(0.5) << QVariantList{QVariantList{0.5, 310.2, 3}} << 1;
            QTest::addRow("%s a second parcel", e)
                << engine << QVariant(0.5) << QVariantList{plain, QVariantList{0.25, 1.5, QVariant()}} << 1;
        }
    }
    void importedParcelNeedsNoTotalsStatement()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QVariant, invoiceArea);
        QFETCH(QVariantList, parcels);
        QFETCH(int, statements);
        Modules m(engine);
        const QByteArray totals("Set (Area, Perimeter, CountObjects)");
        ds::DataSet *agreement = m.dm1.QbAgreement;
        ds::DataSet *parcel = m.dm1.TbAgrObject;
        const int run = statementsRun(m.connection(), engine, totals, [&] {
            db::Transaction transaction(m.connection());
            m.dm1.BeginBulkPosting();
            const auto end = qScopeGuard([&] { m.dm1.EndBulkPosting(); });
            agreement->append();
            agreement->fieldByName(QStringLiteral("Cust_Name")).setValue(QStringLiteral("Замовник"));
            if (invoiceArea.isValid()) {
                agreement->fieldByName(QStringLiteral("Area")).setValue(invoiceArea);
                agreement->fieldByName(QStringLiteral("Perimeter")).setValue(310.2);
                agreement->fieldByName(QStringLiteral("CountObjects")).setValue(1);
            }
            agreement->post();
            for (const QVariant &p : parcels) {
                const QVariantList values = p.toList();
                parcel->append();
                parcel->fieldByName(QStringLiteral("Area")).setValue(values.at(0));
                parcel->fieldByName(QStringLiteral("Perimeter")).setValue(values.at(1));
                parcel->fieldByName(QStringLiteral("ObjectCount")).setValue(values.at(2));
                parcel->post();
            }
            transaction.commit();
        });
        QCOMPARE(run, statements);
        // What is stored is what the parcels add up to, as the statement counts them.
        const QVariantList stored = m.connection().firstRowValues(
            QStringLiteral("SELECT A.Area, A.Perimeter, A.CountObjects, Coalesce(Sum(O.Area), 0), Coalesce(Sum(O.Perimeter), 0), "
                           "Sum(CASE WHEN O.ObjectCount >= 1 THEN O.ObjectCount ELSE 1 END) "
                           "FROM Agreement A JOIN AgrObject O ON O.ID_Agreement = A.ID_Agreement WHERE A.Cust_Name = :c "
                           "GROUP BY A.Area, A.Perimeter, A.CountObjects"),
            {{QStringLiteral("c"), QStringLiteral("Замовник")}});
        QCOMPARE(stored.size(), 6);
        QCOMPARE(stored.at(0).toDouble(), stored.at(3).toDouble());
        QCOMPARE(stored.at(1).toDouble(), stored.at(4).toDouble());
        QCOMPARE(stored.at(2).toInt(), stored.at(5).toInt());
        QVERIFY(!stored.at(0).isNull() && !stored.at(1).isNull() && !stored.at(2).isNull());

        // The import itself: one statement fewer for every row, and the same totals stored.
        QList<QVariantList> rows{kHeader};
        for (int i = 1; i <= 3; ++i)
            rows << invoiceRow(QStringLiteral("S-%1").arg(i), "5 березня 2009", {}, {}, {}, {},
                               QStringLiteral("Замовник Імпорту"), "3030303030", "10", QStringLiteral("ikn-%1").arg(i),
                               i == 3 ? QVariant(0) : QVariant(0.75 * i));
        int imported = 0;
        QCOMPARE(statementsRun(m.connection(), engine, totals,
                               [&] { imported = ExcelImport(m.dm1).importSheet(sheetOf(rows)).imported; }),
                 0);
        QCOMPARE(imported, 3);
        QCOMPARE(m.count(QStringLiteral("Agreement A"),
                         QStringLiteral("A.Score_Num LIKE 'S-%' AND A.CountObjects = 1 AND A.Perimeter = 310.2 AND A.Area = "
                                        "(SELECT O.Area FROM AgrObject O WHERE O.ID_Agreement = A.ID_Agreement)")),
                 3);
    }

    // A new invoice takes its performer, term and customer kind from the last invoice. Right
    // after this transaction stored one (as an import does for every row) it is the last one,
    // and they are taken from it without asking the database again; once anything could have
    // made another the last one, or changed it, they are asked for, and are what is stored.
    void newInvoiceTakesTheLastOnesColumnsAsStored_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("between");   // what happens after the first invoice is stored
        QTest::addColumn<int>("statements");    // reads of the last invoice for the second one
        QTest::addColumn<int>("termin");        // the second invoice's term
        for (const char *e : {"sqlite", "pgsql"}) {
            const QString engine = QString::fromLatin1(e);
            QTest::addRow("%s nothing", e) << engine << QStringLiteral("nothing") << 0 << 45;
            QTest::addRow("%s the first invoice edited", e) << engine << QStringLiteral("edited") << 1 << 60;
            QTest::addRow("%s committed", e) << engine << QStringLiteral("committed") << 1 << 45;
            QTest::addRow("%s committed, then a later one stored", e) << engine << QStringLiteral("later") << 1 << 90;
            QTest::addRow("%s the first invoice rolled back", e) << engine << QStringLiteral("rolled back") << 1 << 7;
            QTest::addRow("%s a parcel's totals written", e) << engine << QStringLiteral("totals") << 1 << 45;
        }
    }
    void newInvoiceTakesTheLastOnesColumnsAsStored()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, between);
        QFETCH(int, statements);
        QFETCH(int, termin);
        Modules m(engine);
        db::Connection &c = m.connection();
        c.exec(QStringLiteral("UPDATE Agreement SET Termin = 7, Reg_Firm = 601"));
        ds::DataSet *agreement = m.dm1.QbAgreement;
        agreement->requery();
        const auto store = [&](const QString &name, int term) {
            agreement->append();
            agreement->fieldByName(QStringLiteral("Cust_Name")).setValue(name);
            agreement->fieldByName(QStringLiteral("Termin")).setValue(term);
            agreement->fieldByName(QStringLiteral("Reg_People")).setValue(501);
            agreement->post();
        };
        const QString last = QStringLiteral("Select Termin, Reg_Firm, Reg_People From Agreement "
                                            "Where ID_Agreement = (Select Max(ID_Agreement) From Agreement)");
        c.begin();
        c.begin();
        store(QStringLiteral("Перший"), 45);
        if (between == QLatin1String("rolled back")) {
            c.rollback();
            agreement->requery();
        } else {
            c.commit();
        }
        if (between == QLatin1String("edited")) {
            agreement->edit();
            agreement->fieldByName(QStringLiteral("Termin")).setValue(60);
            agreement->post();
        } else if (between == QLatin1String("committed") || between == QLatin1String("later")) {
            c.commit();
            // As another workstation would, between two groups of an import.
            if (between == QLatin1String("later"))
                c.exec(QStringLiteral("INSERT INTO Agreement (Score_Num, Cust_Name, Barcode, Number, Termin, Reg_Firm) "
                                      "VALUES ('z-9', :c, '4820000000999', 99, 90, 601)"),
                       {{QStringLiteral("c"), QStringLiteral("Інше місце")}});
            c.begin();
        } else if (between == QLatin1String("totals")) {
            ds::DataSet *parcel = m.dm1.TbAgrObject;
            parcel->append();
            parcel->fieldByName(QStringLiteral("Area")).setValue(0.5);
            parcel->post();
        }
        const QVariantList expected = c.firstRowValues(last);
        QCOMPARE(expected.value(0).toInt(), termin);
        const int run = statementsRun(c, engine, QByteArrayLiteral("Select Reg_Firm, Reg_BankScore"), [&] {
            agreement->append();
        });
        QCOMPARE(run, statements);
        QCOMPARE(agreement->fieldByName(QStringLiteral("Termin")).value().toInt(), termin);
        QCOMPARE(agreement->fieldByName(QStringLiteral("Reg_Firm")).value().toInt(), expected.value(1).toInt());
        QCOMPARE(agreement->fieldByName(QStringLiteral("Reg_People")).value().toInt(), expected.value(2).toInt());
        agreement->fieldByName(QStringLiteral("Cust_Name")).setValue(QStringLiteral("Другий"));
        agreement->post();
        c.commit();
        QCOMPARE(m.value(QStringLiteral("SELECT Termin FROM Agreement WHERE Cust_Name = :n"), {{QStringLiteral("n"), QStringLiteral("Другий")}}).toInt(),
                 termin);
    }

    // A new invoice's number, running number and bar code count on from the greatest ones
    // stored. Right after this transaction stored an invoice that is provably the last one (as
    // an import does for every row) they count on from that invoice without reading the table;
    // whatever could make another invoice the last one, change it, or leave it short of the
    // table's greatest values sends the statement again. Either way they are what the statement
    // gives at that moment, and what is stored.
    void newInvoiceNumberedFromTheLastOneAsStored_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("between");   // what happens after the first invoice is stored
        QTest::addColumn<int>("invoices");      // how many are stored after it
        QTest::addColumn<int>("statements");    // numbering statements for them
        for (const char *e : {"sqlite", "pgsql"}) {
            const QString engine = QString::fromLatin1(e);
            const auto row = [&](const char *name, const char *between, int invoices, int statements) {
                QTest::addRow("%s %s", e, name) << engine << QString::fromLatin1(between) << invoices << statements;
            };
            row("nothing", "nothing", 3, 0);
            row("its number cleared", "number cleared", 1, 1);
            row("its number stored blank", "number blank", 1, 1);
            row("edited", "edited", 1, 1);
            row("another performer's range", "other performer", 1, 1);
            row("committed", "committed", 1, 1);
            row("committed, then a later one stored elsewhere", "later", 1, 1);
            row("rolled back", "rolled back", 1, 1);
            // The server's key sequence stays below a key stored by hand; the embedded catalog
            // counts on from the greatest.
            QTest::addRow("%s a greater key stored by hand before", e)
                << engine << QStringLiteral("greater key") << 1 << (engine == QLatin1String("pgsql") ? 1 : 0);
            row("its running number given below the greatest", "running number below", 1, 1);
            row("its bar code put in place after its numbering", "bar code replaced", 1, 1);
        }
    }
    void newInvoiceNumberedFromTheLastOneAsStored()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, between);
        QFETCH(int, invoices);
        QFETCH(int, statements);
        // Numbers counted on from the last number, not from the key: the last number matters.
        const QString settingsKey = QStringLiteral("\\SOFTWARE\\Tavo2");
        RegWriteString(HKEY_LOCAL_MACHINE, settingsKey, QStringLiteral("VariantNumber"), QStringLiteral("0"));
        RegWriteString(HKEY_LOCAL_MACHINE, settingsKey, QStringLiteral("FormatScore"), QStringLiteral("0"));
        const auto restore = qScopeGuard([&] { m_settings->writeNumberingDefaults(); });
        Modules m(engine);
        db::Connection &c = m.connection();
        // Performer 601's range (code 87654321, department 00) already has a code; 602's is another.
        const qint64 base = TDM1::BarcodeBase(QStringLiteral("87654321"), QStringLiteral("00"));
        c.exec(QStringLiteral("INSERT INTO Firm (ID_Firm, Name_Who, Name_Small, ID_Code) VALUES (602, 'Інший', 'Інший', '11112222')"));
        c.exec(QStringLiteral("INSERT INTO Agreement (Score_Num, Cust_Name, Barcode, Number) "
                              "VALUES ('k-40', 'Давній', :code, 40)"),
               {{QStringLiteral("code"), QString::number(base + 50)}});
        if (between == QLatin1String("greater key"))
            c.exec(QStringLiteral("INSERT INTO Agreement (ID_Agreement, Score_Num, Cust_Name) VALUES (1000, 'h-1000', 'Давній')"));
        ds::DataSet *agreement = m.dm1.QbAgreement;
        agreement->requery();
        const ds::DataSet::Event original = agreement->beforePost;
        if (between == QLatin1String("number blank") || between == QLatin1String("bar code replaced"))
            agreement->beforePost = [&](ds::DataSet &set) {
                if (original)
                    original(set);
                if (between == QLatin1String("number blank"))
                    set.fieldByName(QStringLiteral("Score_Num")).setValue(QStringLiteral(" "));
                else
                    set.fieldByName(QStringLiteral("Barcode")).setValue(QString::number(base + 7));
            };
        const auto put = [&](const char *name, const QVariant &value) {
            agreement->fieldByName(QLatin1String(name)).setValue(value);
        };

        c.begin();
        c.begin();
        agreement->append();
        put("Cust_Name", QStringLiteral("Перший"));
        put("Reg_Firm", 601);
        if (between == QLatin1String("running number below"))
            put("Number", 5);
        agreement->post();
        agreement->beforePost = original;
        if (between == QLatin1String("rolled back")) {
            c.rollback();
            agreement->requery();
        } else {
            c.commit();
        }
        if (between == QLatin1String("number cleared") || between == QLatin1String("edited")) {
            agreement->edit();
            if (between == QLatin1String("edited"))
                put("Termin", 60);
            else
                put("Score_Num", QString());
            agreement->post();
        } else if (between == QLatin1String("committed") || between == QLatin1String("later")) {
            c.commit();
            if (between == QLatin1String("later")) {
                db::Connection other;
                other.open(m.fixture.database().params());
                other.exec(QStringLiteral("INSERT INTO Agreement (Score_Num, Cust_Name, Barcode, Number) "
                                          "VALUES ('z-9', 'Інше місце', :code, 90)"),
                           {{QStringLiteral("code"), QString::number(base + 900)}});
            }
            c.begin();
        }

        int run = 0;
        QList<TDM1::InvoiceNumbers> given;
        for (int i = 1; i <= invoices; ++i) {
            agreement->append();
            put("Cust_Name", QStringLiteral("Наступний %1").arg(i));
            put("Reg_Firm", between == QLatin1String("other performer") ? 602 : 601);
            const TDM1::InvoiceNumbers expected = numbersAsStored(
                c, agreement->fieldByName(QStringLiteral("Score_Date")).displayText(),
                agreement->fieldByName(QStringLiteral("Reg_Firm")).value());
            run += statementsRun(c, engine, QByteArrayLiteral("(Select Max(Number) From Agreement)"),
                                 [&] { agreement->post(); });
            QCOMPARE(agreement->fieldByName(QStringLiteral("Score_Num")).asString(), expected.Score_Num);
            QCOMPARE(agreement->fieldByName(QStringLiteral("Number")).asInteger(), expected.Number);
            QCOMPARE(agreement->fieldByName(QStringLiteral("Barcode")).asString(), expected.Barcode);
            given << expected;
        }
        QCOMPARE(run, statements);
        c.commit();
        for (int i = 1; i <= invoices; ++i) {
            const QVariantList stored =
                c.firstRowValues(QStringLiteral("SELECT Score_Num, Number, Barcode FROM Agreement WHERE Cust_Name = :n"),
                                 {{QStringLiteral("n"), QStringLiteral("Наступний %1").arg(i)}});
            QCOMPARE(stored.value(0).toString(), given.at(i - 1).Score_Num);
            QCOMPARE(stored.value(1).toInt(), given.at(i - 1).Number);
            QCOMPARE(stored.value(2).toString(), given.at(i - 1).Barcode);
        }
    }

    // A refusal of the database in the middle of a row leaves nothing of that row (not its new
    // customer either); the rows before it stay, the import stops and says where.
    void refusalRollsBackTheWholeRow_data() { testsupport::addEngineRows(); }
    void refusalRollsBackTheWholeRow()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const ds::DataSet::Event original = m.dm1.TbAgrUser->beforePost;
        m.dm1.TbAgrUser->beforePost = [&](ds::DataSet &set) {
            if (original)
                original(set);
            if (set.fieldByName(QStringLiteral("NameUser")).asString() == QStringLiteral("ТОВ Відмова"))
                throw ds::DataSetError(QStringLiteral("відмовлено"));
        };
        excel::Sheet sheet;
        for (const QVariantList &row :
             {kHeader,
              invoiceRow("1", "5 березня 2009", {}, {}, {}, {}, "Перший Петро", "", "10", "a"),
              invoiceRow("2", "5 березня 2009", "ТОВ Відмова", "55555555", "1", "Директор", "Новий Представник", "", "10", "b"),
              invoiceRow("3", "5 березня 2009", {}, {}, {}, {}, "Третій Іван", "", "10", "c")}) {
            QList<excel::Cell> cells;
            for (const QVariant &v : row)
                cells.append(v.typeId() == QMetaType::QString ? excel::Cell{excel::CellType::Text, v}
                                                               : excel::Cell{excel::CellType::Number, v});
            sheet.appendRow(cells);
        }
        const ExcelImport::Result result = ExcelImport(m.dm1).importSheet(sheet);
        m.dm1.TbAgrUser->beforePost = original;
        QCOMPARE(result.imported, 1);
        QVERIFY2(result.stoppedAt.startsWith(QStringLiteral("рядок 3: відмовлено")), qPrintable(result.stoppedAt));
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num IN ('1', '2', '3')")), 1);
        QCOMPARE(m.count(QStringLiteral("AgrObject")), 1);
        QCOMPARE(m.count(QStringLiteral("Firm"), QStringLiteral("ID_Code = '55555555'")), 0);
        QCOMPARE(m.count(QStringLiteral("People"), QStringLiteral("Family = :f"), {{QStringLiteral("f"), QStringLiteral("Новий Представник")}}), 0);
        QCOMPARE(m.count(QStringLiteral("TypeWorking"), QStringLiteral("Name = :p"), {{QStringLiteral("p"), QStringLiteral("Директор")}}), 0);
        // The data sets show the database again and take the next import.
        QVERIFY(!m.dm1.QbAgreement->isEditing());
        QVERIFY(!m.dm1.QbFirm->isEditing());
        QVERIFY(!m.dm1.QbFirm->locate(QStringLiteral("ID_Code"), QStringLiteral("55555555")));
        // Once the database takes it, a second run brings the rows that did not come in.
        const ExcelImport::Result next = ExcelImport(m.dm1).importSheet(sheet);
        QCOMPARE(next.imported, 2);
        QCOMPARE(next.skipped.size(), 1);
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num IN ('1', '2', '3')")), 3);
        QCOMPARE(m.count(QStringLiteral("Working W, Firm F"), QStringLiteral("W.ID_Firm = F.ID_Firm AND F.ID_Code = '55555555'")), 1);
    }

    // A group whose COMMIT the database refuses (a rule checked only at commit): the invoices of
    // that group are not stored, so they leave the count and are named; the import stops there
    // and returns its result, also when the refused commit is the last one after the loop.
    void refusedGroupCommitCountsOnlyWhatIsStored_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("refusedRow");
        for (const char *engine : {"sqlite", "pgsql"}) {
            QTest::addRow("%s one group, refused at the end", engine) << QString::fromLatin1(engine) << 4 << 2;
            QTest::addRow("%s a full group before", engine) << QString::fromLatin1(engine) << 540 << 520;
        }
    }
    void refusedGroupCommitCountsOnlyWhatIsStored()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(int, rows);
        QFETCH(int, refusedRow);
        Modules m(engine);
        // An invoice numbered "REFUSED" writes a row whose reference the database checks only at
        // COMMIT: the whole group goes back with it.
        if (engine == QLatin1String("sqlite")) {
            m.connection().exec(QStringLiteral("PRAGMA foreign_keys = ON"));
            m.connection().exec(QStringLiteral("CREATE TABLE CommitGate (Id INTEGER PRIMARY KEY, "
                                               "Ref INTEGER REFERENCES CommitGate (Id) DEFERRABLE INITIALLY DEFERRED)"));
            m.connection().exec(QStringLiteral("CREATE TRIGGER RefuseAtCommit AFTER INSERT ON Agreement "
                                               "WHEN NEW.Score_Num = 'REFUSED' BEGIN INSERT INTO CommitGate (Ref) VALUES (-1); END"));
        } else {
            m.connection().exec(QStringLiteral("CREATE TABLE CommitGate (Id SERIAL PRIMARY KEY, "
                                               "Ref INTEGER REFERENCES CommitGate (Id) DEFERRABLE INITIALLY DEFERRED)"));
            m.connection().exec(QStringLiteral("CREATE FUNCTION RefuseAtCommit() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                               "BEGIN IF NEW.Score_Num = 'REFUSED' THEN INSERT INTO CommitGate (Ref) "
                                               "VALUES (-1); END IF; RETURN NEW; END $$"));
            m.connection().exec(QStringLiteral("CREATE TRIGGER RefuseAtCommit AFTER INSERT ON Agreement "
                                               "FOR EACH ROW EXECUTE FUNCTION RefuseAtCommit()"));
        }
        QList<QVariantList> sheetRows = numberedRows(QStringLiteral("G"), rows);
        sheetRows[refusedRow][0] = QStringLiteral("REFUSED");
        const ExcelImport::Result result = ExcelImport(m.dm1).importSheet(sheetOf(sheetRows));

        const int stored = m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num <> 'a-001'"));
        QCOMPARE(result.imported, stored);
        QVERIFY2(!result.lost.isEmpty(), qPrintable(ExcelImport::closingMessage(result)));
        QVERIFY(result.stoppedAt.isEmpty());
        QVERIFY(!ExcelImport::succeeded(result));
        // Every row read is either stored or named as lost, and each named one is not there.
        QCOMPARE(result.imported + int(result.lost.size()), result.rowsRead);
        // No invoice of the catalog names a performer: every one stored is counted without one,
        // and none that the refused group took back.
        QCOMPARE(result.withoutPerformer, result.imported);
        QVERIFY2(result.lost.contains(QStringLiteral("рядок %1: рахунок № REFUSED").arg(refusedRow + 1)),
                 qPrintable(result.lost.join(QLatin1Char('\n'))));
        for (const QString &lost : result.lost) {
            const QString number = lost.section(QStringLiteral("№ "), 1);
            QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num = :n"), {{QStringLiteral("n"), number}}), 0);
        }
        // Nothing after the refusal was read; the stored invoices are whole.
        QVERIFY(result.rowsRead <= rows);
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num = :n"),
                         {{QStringLiteral("n"), QStringLiteral("G-%1").arg(rows)}}),
                 0);
        QCOMPARE(m.count(QStringLiteral("AgrObject")), stored);
        QCOMPARE(m.count(QStringLiteral("AgrUser")), stored);
        const QString message = ExcelImport::closingMessage(result);
        QVERIFY2(message.contains(QStringLiteral("імпортовано рахунків: %1.").arg(stored)), qPrintable(message));
        QCOMPARE(message.contains(QStringLiteral("Без виконавця імпортовано рахунків: %1.").arg(stored)), stored > 0);
        // How many records a group holds depends on the machine's speed (a group also closes after
        // a second), so the message is checked for the group's first row; a long list is cut.
        QVERIFY2(message.contains(result.lost.first()), qPrintable(message));
        QVERIFY(!m.dm1.QbAgreement->isEditing());
        QCOMPARE(m.dm1.QbAgreement->recordCount(), stored + 1);
    }

    // A rerun that brings one new invoice and then skips known rows commits that invoice within
    // the group's time bound: another workstation numbering an invoice meanwhile waits at most
    // about a second, not until the sheet ends.
    void skippedRowsLetGoOfTheNumberingLock_data() { testsupport::addEngineRows(); }
    void skippedRowsLetGoOfTheNumberingLock()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        QList<QVariantList> rows{kHeader, invoiceRow("NEW-1", "5 березня 2009", {}, {}, {}, {}, "Нова Особа", "", "10", "n")};
        // The stored invoice, again and again: each row is read and skipped.
        for (int i = 0; i < 3000; ++i)
            rows << invoiceRow("A-001", "5 березня 2009", {}, {}, {}, {}, "Стара Особа", "", "10", "o");

        const db::ConnectParams params = m.fixture.database().params();
        std::atomic<bool> done{false};
        std::atomic<qint64> waited{-1};
        QString error;
        std::thread other;
        TGreed greed;
        // Runs in the import's pump after each row: once the new invoice is in, the other
        // workstation asks for the numbering lock, while the skipped rows go slowly until it has it.
        QTimer pump;
        pump.setInterval(0);
        QObject::connect(&pump, &QTimer::timeout, [&] {
            if (greed.PBar->progress() < 1)
                return;
            if (!other.joinable()) {
                other = std::thread([&] {
                    try {
                        db::Connection b;
                        b.open(params);
                        QElapsedTimer clock;
                        clock.start();
                        db::Transaction t(b);
                        b.lockForNumbering(QStringLiteral("Agreement"));
                        waited = clock.elapsed();
                        t.rollback();
                    } catch (const std::exception &e) {
                        error = QString::fromUtf8(e.what());
                    }
                    done = true;
                });
            } else if (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        pump.start();
        const ExcelImport::Result result = ExcelImport(m.dm1).importSheet(sheetOf(rows), &greed);
        pump.stop();
        if (other.joinable())
            other.join();
        greed.close();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(result.imported, 1);
        QCOMPARE(int(result.skipped.size()), 3000);
        QVERIFY2(waited >= 0 && waited < 2000, qPrintable(QString::number(waited)));
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num = 'NEW-1'")), 1);
    }

    // "Зупинити", Esc or the close box half-way: the import stops after the row in progress,
    // says how many invoices it stored, and only whole invoices are there.
    // Stopped at the last row, nothing is left unread: the import is not "stopped".
    void stopHalfWayStoresWholeInvoices_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("atLastRow");
        QTest::newRow("button") << QStringLiteral("button") << false;
        QTest::newRow("Esc") << QStringLiteral("esc") << false;
        QTest::newRow("close box") << QStringLiteral("close") << false;
        QTest::newRow("button at the last row") << QStringLiteral("button") << true;
    }
    void stopHalfWayStoresWholeInvoices()
    {
        QFETCH(QString, how);
        QFETCH(bool, atLastRow);
        Modules m(QStringLiteral("sqlite"));
        constexpr int kRows = 60;
        TGreed greed;
        int stopAt = -1;
        QTimer pump;
        pump.setInterval(0);
        QObject::connect(&pump, &QTimer::timeout, [&] {
            if (stopAt >= 0 || greed.PBar->progress() < (atLastRow ? kRows : kRows / 2) || !greed.isVisible())
                return;
            stopAt = greed.PBar->progress();
            if (how == QLatin1String("button"))
                QTest::mouseClick(greed.btStop, Qt::LeftButton);
            else if (how == QLatin1String("esc"))
                QTest::keyPress(&greed, Qt::Key_Escape);
            else
                greed.close();
        });
        pump.start();
        const ExcelImport::Result result = ExcelImport(m.dm1).importSheet(sheetOf(numberedRows(QStringLiteral("S"), kRows)), &greed);
        pump.stop();
        if (how == QLatin1String("esc"))
            QTest::keyRelease(&greed, Qt::Key_Escape);
        QVERIFY(stopAt > 0);
        QCOMPARE(greed.PBar->maximum(), kRows);
        if (atLastRow) {
            QCOMPARE(stopAt, kRows);
            QVERIFY(!result.stopped);
            QCOMPARE(result.imported, kRows);
            const QString message = ExcelImport::closingMessage(result);
            QVERIFY2(!message.contains(QStringLiteral("зупинено")), qPrintable(message));
            QVERIFY(ExcelImport::succeeded(result));
            return;
        }
        QVERIFY(result.stopped);
        QCOMPARE(result.rowsRead, stopAt);
        QCOMPARE(result.imported, stopAt);
        const int stored = m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num LIKE 'S-%'"));
        QCOMPARE(stored, stopAt);
        QCOMPARE(m.count(QStringLiteral("AgrObject")), stored);
        QCOMPARE(m.count(QStringLiteral("AgrUser")), stored);
        const QString message = ExcelImport::closingMessage(result);
        QVERIFY2(message.contains(QStringLiteral("імпортовано рахунків: %1.").arg(stored)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("зупинено користувачем")), qPrintable(message));
    }

    // The gauge counts rows: "n з N" of the sheet's data rows, full at the end.
    void gaugeCountsTheSheetsRows()
    {
        Modules m(QStringLiteral("sqlite"));
        TGreed greed;
        const ExcelImport::Result result = ExcelImport(m.dm1).importSheet(sheetOf(numberedRows(QStringLiteral("R"), 1200)), &greed);
        greed.close();
        QCOMPARE(result.imported, 1200);
        QVERIFY(!result.stopped);
        QCOMPARE(greed.PBar->maximum(), 1200);
        QCOMPARE(greed.PBar->progress(), 1200);
        QCOMPARE(greed.PBar->text(), QStringLiteral("1200 з 1200"));
    }

    // Another tool checks and rebuilds the catalog's indexes without the program's functions:
    // the folded numbers are stored values, so the catalog is sound to it and the program still
    // finds every number in any letter case afterwards.
    void foldedNumbersSurviveOtherTools_data() { testsupport::addEngineRows(); }
    void foldedNumbersSurviveOtherTools()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const QStringList numbers{QStringLiteral("ІМП-1"), QStringLiteral("Рах-Є/2"), QStringLiteral("Lat-3"),
                                  QStringLiteral("Kв-4")};
        QList<QVariantList> rows{kHeader};
        for (const QString &number : numbers)
            rows << invoiceRow(number, "5 березня 2009", {}, {}, {}, {}, "Особа " + number, "", "10", "i");
        QCOMPARE(ExcelImport(m.dm1).importSheet(sheetOf(rows)).imported, int(numbers.size()));

        if (engine == QLatin1String("sqlite")) {
            sqlite3 *plain = nullptr;
            const QByteArray file = m.fixture.database().params().catalogFile.toUtf8();
            QCOMPARE(sqlite3_open_v2(file.constData(), &plain, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            const auto answer = [&](const char *sql) {
                sqlite3_stmt *statement = nullptr;
                QStringList lines;
                if (sqlite3_prepare_v2(plain, sql, -1, &statement, nullptr) != SQLITE_OK)
                    return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(plain));
                int rc = SQLITE_ROW;
                while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
                    lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
                if (rc != SQLITE_DONE)
                    lines << QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(plain));
                sqlite3_finalize(statement);
                return lines.join(QLatin1Char('\n'));
            };
            QCOMPARE(answer("PRAGMA integrity_check"), QStringLiteral("ok"));
            QCOMPARE(answer("REINDEX"), QString());
            QCOMPARE(answer("VACUUM"), QString());
            QCOMPARE(answer("PRAGMA integrity_check"), QStringLiteral("ok"));
            sqlite3_close(plain);
        } else {
            m.connection().exec(QStringLiteral("REINDEX TABLE Agreement"));
        }

        for (const QString &number : numbers) {
            const QVariant id = m.connection().scalar(QStringLiteral("SELECT ID_Agreement FROM Agreement WHERE Score_Num = :n"),
                                                      {{QStringLiteral("n"), number}});
            QVERIFY(id.isValid());
            for (const QString &typed : {number, number.toUpper(), number.toLower()})
                QCOMPARE(m.dm1.FindAgreementByScoreNum(typed), id);
        }
        // A number that differs in more than case is not found.
        QVERIFY(!m.dm1.FindAgreementByScoreNum(QStringLiteral("IMП-1")).isValid());
        // An invoice the user renumbers is found by its new number only.
        ds::DataSet &invoices = *m.dm1.QbAgreement;
        QVERIFY(invoices.locate(QStringLiteral("Score_Num"), QStringLiteral("Lat-3")));
        invoices.edit();
        invoices.fieldByName(QStringLiteral("Score_Num")).setValue(QStringLiteral("Нов-5"));
        invoices.post();
        QVERIFY(!m.dm1.FindAgreementByScoreNum(QStringLiteral("lat-3")).isValid());
        QCOMPARE(m.dm1.FindAgreementByScoreNum(QStringLiteral("НОВ-5")), invoices.fieldByName(QStringLiteral("ID_Agreement")).value());
    }

    // Files refused whole: nothing is written, the message tells why.
    void refusedFilesWriteNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("text file renamed .xls") << "text" << "не є книгою MS Excel";
        QTest::newRow("empty workbook") << "empty" << "немає рахунків для імпорту";
        QTest::newRow("header only") << "header" << "немає рахунків для імпорту";
        QTest::newRow("damaged workbook") << "damaged" << "пошкоджений";
    }
    void refusedFilesWriteNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        Modules m(QStringLiteral("sqlite"));
        QString path = m_dir.filePath(kind + QStringLiteral(".xls"));
        if (kind == QLatin1String("text")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("12/03/00\t5 березня 2009\n");
        } else if (kind == QLatin1String("empty")) {
            path = m_dir.filePath(kind + QStringLiteral(".xlsx"));
            testsupport::writeXlsx(path, {{}});
        } else if (kind == QLatin1String("header")) {
            path = m_dir.filePath(kind + QStringLiteral(".xlsx"));
            testsupport::writeXlsx(path, {{kHeader}});
        } else {
            QFile damaged(path);
            QVERIFY(damaged.open(QIODevice::WriteOnly));
            damaged.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x01'));
        }
        try {
            ExcelImport(m.dm1).run(path);
            QFAIL("the file was imported");
        } catch (const excel::WorkbookError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(m.count(QStringLiteral("Agreement")), 1);
        QCOMPARE(m.count(QStringLiteral("People")), 1);
    }

    // The closing message is a success unless a database error stopped the import or rows were
    // there and none came in.
    void closingMessageIsSuccess_data()
    {
        QTest::addColumn<int>("imported");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<bool>("success");
        QTest::newRow("all in") << 3 << 0 << false << true;
        QTest::newRow("some skipped") << 3 << 2 << false << true;
        QTest::newRow("empty sheet") << 0 << 0 << false << true;
        QTest::newRow("none in, all skipped") << 0 << 2 << false << false;
        QTest::newRow("stopped by the database") << 3 << 0 << true << false;
    }
    void closingMessageIsSuccess()
    {
        QFETCH(int, imported);
        QFETCH(int, skipped);
        QFETCH(bool, stopped);
        QFETCH(bool, success);
        ExcelImport::Result result;
        result.rowsRead = imported + skipped + (stopped ? 1 : 0);
        result.imported = imported;
        for (int i = 0; i < skipped; ++i)
            result.skipped << QStringLiteral("рядок %1: не заповнено").arg(i + 2);
        if (stopped)
            result.stoppedAt = QStringLiteral("рядок 9: відмова бази даних");
        QCOMPARE(ExcelImport::succeeded(result), success);
    }

    // The menu item as a user reaches it: under "Імпорт", gated by the import right; the file
    // chosen, the closing message shown.
    // Where the invoice before has no performer (or there is no invoice yet), the import says so
    // before it starts: the user chooses the performer from the firms, goes on without one
    // knowingly, or does not import. The closing message counts the invoices left without.
    void asksForAPerformerWhenThereIsNoneToTake_data()
    {
        QTest::addColumn<int>("lastPerformer");   // the stored invoice's performer, 0 for none, -1 stored as 0
        QTest::addColumn<int>("answer");          // ui::Answer to the question, -1: none asked
        QTest::addColumn<bool>("chosen");         // the firms list answers with firm 601
        QTest::addColumn<int>("expectedPerformer");
        QTest::addColumn<int>("imported");
        QTest::newRow("performer to take: nothing asked") << 601 << -1 << false << 601 << 2;
        QTest::newRow("none to take, one chosen") << 0 << int(ui::Answer::Yes) << true << 601 << 2;
        QTest::newRow("none to take, the list closed unanswered") << 0 << int(ui::Answer::Yes) << false << 0 << 0;
        QTest::newRow("none to take, go on without") << 0 << int(ui::Answer::No) << false << 0 << 2;
        QTest::newRow("none to take, cancelled") << 0 << int(ui::Answer::Cancel) << false << 0 << 0;
        QTest::newRow("performer stored as 0, one chosen") << -1 << int(ui::Answer::Yes) << true << 601 << 2;
        QTest::newRow("performer stored as 0, go on without") << -1 << int(ui::Answer::No) << false << 0 << 2;
    }
    void asksForAPerformerWhenThereIsNoneToTake()
    {
        QFETCH(int, lastPerformer);
        QFETCH(int, answer);
        QFETCH(bool, chosen);
        QFETCH(int, expectedPerformer);
        QFETCH(int, imported);
        Modules m(QStringLiteral("sqlite"));
        // The performer's account, beside the staff member the fixture gives its firm.
        m.connection().exec(QStringLiteral("INSERT INTO Bank (ID_Bank, Name) VALUES (300001, 'Банк')"));
        m.connection().exec(QStringLiteral("INSERT INTO BankScore (ID_BankScore, ID_Firm, ID_Bank, CountNumber) "
                                           "VALUES (701, 601, 300001, '26001234567')"));
        if (lastPerformer != 0)
            m.connection().exec(QStringLiteral("UPDATE Agreement SET Reg_Firm = :f"),
                                {{QStringLiteral("f"), std::max(lastPerformer, 0)}});
        for (ds::DataSet *set : {m.dm1.QbFirm, m.dm1.TbBankScore})
            set->requery();
        TAbout about;
        TMain main(about);
        main.show();
        int listsShown = 0;
        main.choosePerformer = [&](QWidget *) {
            ++listsShown;
            return chosen && m.dm1.QbFirm->locate(QStringLiteral("ID_Firm"), 601);
        };
        const QString path = m_dir.filePath(QStringLiteral("performer.xlsx"));
        testsupport::writeXlsx(path, {{kHeader, invoiceRow("P-1", "5 березня 2009", {}, {}, {}, {}, "Перший Іван", "", "5", "p1"),
                                       invoiceRow("P-2", "6 березня 2009", "ТОВ Друга", "12121212", {}, {}, "Другий Петро",
                                                  "", "5", "p2")}});
        ui::FileDialogScript dialogs({path});
        ui::MessageBoxScript boxes(answer >= 0 ? QList<ui::Answer>{ui::Answer(answer)} : QList<ui::Answer>{});
        main.MSExcel1->trigger();

        const int questions = answer >= 0 ? 1 : 0;
        QCOMPARE(listsShown, answer == int(ui::Answer::Yes) ? 1 : 0);
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num LIKE 'P-%'")), imported);
        if (questions)
            QVERIFY2(boxes.texts().value(0).contains(QStringLiteral("без виконавця")), qPrintable(boxes.texts().value(0)));
        if (imported == 0) {
            // Nothing imported and nothing more said than the question.
            QCOMPARE(boxes.shown().size(), questions);
            return;
        }
        QCOMPARE(boxes.shown().size(), questions + 1);
        const QString closing = boxes.texts().last();
        QVERIFY2(closing.contains(QStringLiteral("імпортовано рахунків: 2")), qPrintable(closing));
        QCOMPARE(closing.contains(QStringLiteral("Без виконавця імпортовано рахунків: 2.")), expectedPerformer == 0);
        for (const char *number : {"P-1", "P-2"}) {
            const QVariantList stored = m.connection().firstRowValues(
                QStringLiteral("SELECT Reg_Firm, Reg_Name, Reg_People, Reg_BankScore FROM Agreement WHERE Score_Num = :n"),
                {{QStringLiteral("n"), QString::fromLatin1(number)}});
            QCOMPARE(stored.size(), 4);
            if (expectedPerformer == 0) {
                QVERIFY2(stored.at(0).isNull(), number);
                continue;
            }
            QCOMPARE(stored.at(0).toInt(), expectedPerformer);
            if (lastPerformer <= 0) {
                // Chosen as the invoice editor fills it: the firm's staff and account, and on the
                // invoice it went into, its name (the later ones take the rest from it).
                if (qstrcmp(number, "P-1") == 0)
                    QCOMPARE(stored.at(1).toString(), QStringLiteral("ПП Межа"));
                QCOMPARE(stored.at(2).toInt(), 501);
                QCOMPARE(stored.at(3).toInt(), 701);
            }
        }
    }

    void menuItemRunsTheImport()
    {
        Modules m(QStringLiteral("sqlite"));
        TAbout about;
        TMain main(about);
        main.show();
        QMenu *import = nullptr;
        for (QAction *a : main.menuBar()->actions())
            if (a->text() == QStringLiteral("Імпорт"))
                import = a->menu();
        QVERIFY(import);
        QVERIFY(import->actions().contains(main.MSExcel1));
        QVERIFY(main.MSExcel1->isEnabled());

        const QString path = m_dir.filePath(QStringLiteral("menu.xlsx"));
        // One row in, one skipped beside it: a success, with the skipped row named.
        testsupport::writeXlsx(path, {{kHeader, invoiceRow("M-1", "5 березня 2009", {}, {}, {}, {}, "Меню Іван", "", "5", "m"),
                                       invoiceRow("M-2", "31 лютого 2009", {}, {}, {}, {}, "Меню Петро", "", "5", "n")}});
        // The invoice before has a performer to take: the import asks nothing before it starts.
        m.connection().exec(QStringLiteral("UPDATE Agreement SET Reg_Firm = 601"));
        ui::FileDialogScript dialogs({path});
        ui::MessageBoxScript boxes;
        main.MSExcel1->trigger();
        QCOMPARE(dialogs.requests().size(), 1);
        // Both kinds of workbook are shown at once, whichever the user has.
        QVERIFY2(dialogs.requests().at(0).filter.startsWith(QStringLiteral("Книги MS Excel (*.xls *.xlsx)|*.xls;*.xlsx|")),
                 qPrintable(dialogs.requests().at(0).filter));
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("імпортовано рахунків: 1")), qPrintable(boxes.texts().at(0)));
        QVERIFY2(boxes.texts().at(0).contains(QStringLiteral("рядок 3")), qPrintable(boxes.texts().at(0)));
        QCOMPARE(boxes.shown().at(0).icon, ui::Icon::Information);
        QCOMPARE(m.count(QStringLiteral("Agreement"), QStringLiteral("Score_Num = 'M-1'")), 1);

        m.dm1.Rights[76 - 70] = false;
        main.hide();
        main.show();
        QVERIFY(!main.MSExcel1->isEnabled());
    }
};

TAVO_TEST(ExcelImportTest)
#include "ExcelImportTest.moc"
