// The default templates the program ships, each prepared on one catalog (a firm's and a person's
// agreement with parcels, subjects, services, estimate, payments and a tax invoice) with the
// program's own data sets and function library, and compared as text with files checked by eye;
// the PDF export has the pages the preview shows; a template saved by the designer prepares the
// same pages; the period report's XLSX export reads back. TAVO_UPDATE_GOLDEN=1 rewrites the
// expected files; TAVO_SCREENSHOT_DIR keeps the PDFs.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "ModuleFixture.h"
#include "ShownMainWindow.h"
#include "journal/frxZovLib.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "data/Data1.h"
#include "data/Data2.h"
#include "data/Data4.h"
#include "dataset/DataSet.h"
#include "excel/Workbook.h"
#include "journal/FMain.h"
#include "report/ReportExport.h"
#include "report/ReportTemplate.h"

namespace {

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

QString templatesDir()
{
    return testsupport::sourceDir() + QStringLiteral("/reports");
}

QString expectedDir()
{
    return testsupport::sourceDir() + QStringLiteral("/tests/journal/data/templates");
}

// Pages in a PDF file, counted from its page objects.
int pdfPages(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(file.readAll()).count(page));
}

struct Catalog : testsupport::BusinessModules {
    Catalog() : BusinessModules(QStringLiteral("sqlite")), dm4(fixture.dm2(), TDM4::NoStartup{})
    {
        dm1.Rights.fill(true);
        // The estimate's tables come with the catalog module, not with the business tables.
        for (const char *table : {"CostLnk", "CostParam", "CostValue"})
            fixture.dm2().ExecSqlFile(fixture.dm2().SqlFolder() + QStringLiteral("/%1.Sql").arg(QLatin1String(table)));
        auto ins = [this](const QString &table, const QVariantMap &values, const QString &key = {}) {
            return connection().insert(table, values, key).toLongLong();
        };
        ins(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 320649}, {QStringLiteral("Name"), QStringLiteral("АТ КБ \"Приватбанк\"")}});
        const qint64 office = ins(QStringLiteral("Firm"),
                                  {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ \"Земельне бюро\"")},
                                   {QStringLiteral("Name_Whom"), QStringLiteral("ТОВ \"Земельне бюро\"")},
                                   {QStringLiteral("ID_Number"), 34567812},
                                   {QStringLiteral("Address"), QStringLiteral("м. Полтава, вул. Соборності, 12")},
                                   {QStringLiteral("Phone"), QStringLiteral("(0532) 56-12-34")},
                                   {QStringLiteral("ID_Taxpdv"), QStringLiteral("345678116021")}},
                                  QStringLiteral("ID_Firm"));
        const qint64 farm = ins(QStringLiteral("Firm"),
                                {{QStringLiteral("Name_Who"), QStringLiteral("ПП \"Агроколос\"")},
                                 {QStringLiteral("ID_Number"), 23456781},
                                 {QStringLiteral("Address"), QStringLiteral("с. Мачухи, вул. Миру, 3")}},
                                QStringLiteral("ID_Firm"));
        ins(QStringLiteral("BankScore"), {{QStringLiteral("ID_Firm"), office}, {QStringLiteral("ID_Bank"), 320649},
                                          {QStringLiteral("CountNumber"), QStringLiteral("26004052712345")}},
            QStringLiteral("ID_BankScore"));
        ins(QStringLiteral("BankScore"), {{QStringLiteral("ID_Firm"), farm}, {QStringLiteral("ID_Bank"), 320649},
                                          {QStringLiteral("CountNumber"), QStringLiteral("26002000011111")}},
            QStringLiteral("ID_BankScore"));
        const qint64 director = ins(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Коваленко Петро Іванович")}},
                                    QStringLiteral("ID_People"));
        const qint64 farmer = ins(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Бондар Олена Миколаївна")}},
                                  QStringLiteral("ID_People"));
        ins(QStringLiteral("Working"), {{QStringLiteral("ID_Firm"), office}, {QStringLiteral("ID_People"), director}}, QStringLiteral("ID_Working"));
        ins(QStringLiteral("Working"), {{QStringLiteral("ID_Firm"), farm}, {QStringLiteral("ID_People"), farmer}}, QStringLiteral("ID_Working"));
        const qint64 person = ins(QStringLiteral("People"),
                                  {{QStringLiteral("Family"), QStringLiteral("Шевченко Марія Петрівна")},
                                   {QStringLiteral("Family2"), QStringLiteral("Шевченко Марії Петрівні")},
                                   {QStringLiteral("Family3"), QStringLiteral("Шевченко Марії Петрівни")},
                                   {QStringLiteral("Pas_Serial"), QStringLiteral("КН")},
                                   {QStringLiteral("Pas_Number"), QStringLiteral("123456")},
                                   {QStringLiteral("Pas_Take"), QStringLiteral("Київським РВ УМВС")},
                                   {QStringLiteral("Taxcode"), QStringLiteral("2876512345")},
                                   {QStringLiteral("Address"), QStringLiteral("м. Полтава, вул. Шевченка, 5, кв. 7")}},
                                  QStringLiteral("ID_People"));
        const auto agreement = [&](const QString &number, int kind, qint64 firm, qint64 people, const QString &name,
                                   double sum, const QString &barcode) {
            return ins(QStringLiteral("Agreement"),
                       {{QStringLiteral("Score_Num"), number}, {QStringLiteral("Score_Date"), day(2026, 3, 2)},
                        {QStringLiteral("Agreement_Num"), number}, {QStringLiteral("Agreement_Date"), day(2026, 3, 2)},
                        {QStringLiteral("Akt_Num"), number}, {QStringLiteral("Akt_Date"), day(2026, 4, 15)},
                        {QStringLiteral("Reg_Firm"), office}, {QStringLiteral("Reg_Name"), QStringLiteral("ТОВ \"Земельне бюро\"")},
                        {QStringLiteral("Cust_TypeUser"), kind}, {QStringLiteral("Cust_Firm"), firm ? QVariant(firm) : QVariant()},
                        {QStringLiteral("Cust_People"), people ? QVariant(people) : QVariant()}, {QStringLiteral("Cust_Name"), name},
                        {QStringLiteral("Sum_Full"), sum}, {QStringLiteral("Sum_PDV"), sum / 6}, {QStringLiteral("Termin"), 30},
                        {QStringLiteral("Termin_Date"), day(2026, 4, 1)}, {QStringLiteral("Area"), 5.25},
                        {QStringLiteral("CountObjects"), 2}, {QStringLiteral("Barcode"), barcode},
                        {QStringLiteral("Payment_Sum"), sum}, {QStringLiteral("Payment_Date"), day(2026, 3, 10)}},
                       QStringLiteral("ID_Agreement"));
        };
        firmInvoice = agreement(QStringLiteral("12/03/26"), 3, farm, 0, QStringLiteral("ПП \"Агроколос\""), 3600, QStringLiteral("200000000012"));
        personInvoice = agreement(QStringLiteral("13/03/26"), 1, 0, person, QStringLiteral("Шевченко Марія Петрівна"), 1800,
                                  QStringLiteral("200000000013"));
        for (const auto &[invoice, ikn, address, area, sum] :
             {std::tuple{firmInvoice, "5324081200:00:001:0012", "с. Мачухи, поле № 3", 5.0, 3000.0},
              std::tuple{firmInvoice, "5324081200:00:001:0013", "с. Мачухи, вул. Миру, 3", 0.25, 600.0},
              std::tuple{personInvoice, "5310136300:12:004:0155", "м. Полтава, вул. Шевченка, 5", 0.1, 1800.0}}) {
            const qint64 object = ins(QStringLiteral("AgrObject"),
                                      {{QStringLiteral("ID_Agreement"), invoice}, {QStringLiteral("IKN"), QString::fromUtf8(ikn)},
                                       {QStringLiteral("Address"), QString::fromUtf8(address)}, {QStringLiteral("Area"), area},
                                       {QStringLiteral("Summ"), sum}},
                                      QStringLiteral("ID_AgrObject"));
            ins(QStringLiteral("AgrUser"), {{QStringLiteral("ID_Agreement"), invoice}, {QStringLiteral("ID_AgrObject"), object},
                                            {QStringLiteral("DateFirst"), day(2026, 3, 2)},
                                            {QStringLiteral("NameUser"), invoice == firmInvoice ? QStringLiteral("ПП \"Агроколос\"")
                                                                                                 : QStringLiteral("Шевченко Марія Петрівна")}},
                QStringLiteral("ID_AgrUser"));
            ins(QStringLiteral("AgrService"), {{QStringLiteral("ID_Agreement"), invoice}, {QStringLiteral("ID_AgrObject"), object},
                                               {QStringLiteral("DateFirst"), day(2026, 3, 3)},
                                               {QStringLiteral("NameTypeWork"), QStringLiteral("Геодезична зйомка")}},
                QStringLiteral("ID_AgrService"));
        }
        int number = 0;
        for (const auto &[name, sum] : {std::pair{"Польові геодезичні роботи", 2100.0}, std::pair{"Камеральні роботи", 900.0},
                                        std::pair{"Погодження документації", 600.0}})
            ins(QStringLiteral("CostLnk"), {{QStringLiteral("ID_Agreement"), firmInvoice}, {QStringLiteral("Number"), ++number},
                                            {QStringLiteral("Name"), QString::fromUtf8(name)}, {QStringLiteral("Sum"), sum}},
                QStringLiteral("ID_CostLnk"));
        const qint64 pay = ins(QStringLiteral("AgrPay"),
                               {{QStringLiteral("Summ"), 3600.0}, {QStringLiteral("Number"), QStringLiteral("481")},
                                {QStringLiteral("PaymentDate"), day(2026, 3, 10)}, {QStringLiteral("ID_TypePayment"), 1},
                                {QStringLiteral("ID_TypeUser"), 3}, {QStringLiteral("ID_Firm"), farm}},
                               QStringLiteral("ID_AgrPay"));
        const qint64 pay2 = ins(QStringLiteral("AgrPay"),
                                {{QStringLiteral("Summ"), 1800.0}, {QStringLiteral("Number"), QStringLiteral("17")},
                                 {QStringLiteral("PaymentDate"), day(2026, 3, 12)}, {QStringLiteral("ID_TypePayment"), 1},
                                 {QStringLiteral("ID_TypeUser"), 1}},
                                QStringLiteral("ID_AgrPay"));
        connection().insert(QStringLiteral("AgrPayLnk"), {{QStringLiteral("ID_AgrPay"), pay}, {QStringLiteral("ID_Agreement"), firmInvoice}});
        connection().insert(QStringLiteral("AgrPayLnk"), {{QStringLiteral("ID_AgrPay"), pay2}, {QStringLiteral("ID_Agreement"), personInvoice}});
        const qint64 tax = ins(QStringLiteral("AgrTax"),
                               {{QStringLiteral("Number"), QStringLiteral("31")}, {QStringLiteral("DatePrint"), day(2026, 3, 10)},
                                {QStringLiteral("Reg_Firm"), office}, {QStringLiteral("Cust_TypeUser"), 3},
                                {QStringLiteral("Cust_Firm"), farm}, {QStringLiteral("Cust_Name"), QStringLiteral("ПП \"Агроколос\"")},
                                {QStringLiteral("Summ"), 3600.0}, {QStringLiteral("PDV"), 600.0}},
                               QStringLiteral("ID_AgrTax"));
        connection().insert(QStringLiteral("AgrTaxLnk"), {{QStringLiteral("ID_AgrTax"), tax}, {QStringLiteral("ID_AgrPay"), pay},
                                                          {QStringLiteral("DateExecution"), day(2026, 3, 10)}});
        for (ds::DataSet *set : {dm1.TsPayment, dm1.QbBank, dm1.QsBank, dm1.QsPeople, dm1.QbFirm, dm1.QbPeople, dm1.TbBankScore, dm1.TbWorking})
            if (set && set->isActive())
                set->requery();
        dm4.setAgreementMaster(dm1.QbAgreement);
        dm4.DataModuleCreate();
        setDM4(&dm4);
    }
    ~Catalog() { setDM4(nullptr); }

    TDM4 dm4;
    qint64 firmInvoice = 0;
    qint64 personInvoice = 0;
};

}  // namespace

class DefaultTemplatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        RegisterFrxZovLib();   // as the program does at start
    }

    void goldenText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("firm");   // which invoice is current
        QTest::addColumn<int>("selection");   // 0 none, 1 invoices of March, 2 tax invoices of March, 3 the selection by criteria
        QTest::addColumn<int>("pages");
        const auto row = [](const char *name, bool firm, int selection, int pages) {
            QTest::newRow(name) << QString::fromUtf8(name) << firm << selection << pages;
        };
        row("Счёт.fr3", true, 0, 1);
        row("Договор для юридических лиц.fr3", true, 0, 1);
        row("Договор для физических лиц.fr3", false, 0, 1);
        row("Смета.fr3", true, 0, 1);
        row("Список объектов.fr3", true, 0, 1);
        row("Акт здачи выполненных работ для юридических лиц.fr3", true, 0, 1);
        row("Акт здачи выполненных работ для физических лиц.fr3", false, 0, 1);
        row("Комплект документов для юридических лиц.fr3", true, 0, 4);
        row("Комплект документов для физических лиц.fr3", false, 0, 4);
        row("Налоговая накладная.fr3", true, 0, 1);
        row("Отчёт за период.fr3", true, 1, 1);
        row("Реестр налоговых накладных.fr3", true, 2, 1);
        row("Список отобранных записей.fr3", true, 3, 1);
    }
    void goldenText()
    {
        QFETCH(QString, name);
        QFETCH(bool, firm);
        QFETCH(int, selection);
        QFETCH(int, pages);
        Catalog c;
        ShownMainWindow w(c.dm1);
        QVERIFY(c.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), firm ? c.firmInvoice : c.personInvoice));
        if (selection == 1)
            c.dm1.OpenInvoicePeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
        else if (selection == 2)
            c.dm1.OpenTaxRegisterPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
        else if (selection == 3)
            c.dm1.OpenSelection(TDM1::SelectionCriteria());
        report::Report &r = w.main.frxReport;
        QVERIFY(r.loadFromFile(templatesDir() + QLatin1Char('/') + name));
        r.setVariable(QStringLiteral("DateFrom"), QStringLiteral("'01.03.2026'"));
        r.setVariable(QStringLiteral("DateTo"), QStringLiteral("'31.03.2026'"));
        r.prepare();
        const QString text = report::exportToText(r.preparedReport());

        const QString expectedFile = expectedDir() + QLatin1Char('/') + QFileInfo(name).completeBaseName() + QStringLiteral(".txt");
        if (qEnvironmentVariableIsSet("TAVO_UPDATE_GOLDEN")) {
            QFile out(expectedFile);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
        }
        QFile expected(expectedFile);
        QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expectedFile));
        QCOMPARE(text, QString::fromUtf8(expected.readAll()));

        QCOMPARE(r.preparedReport().pageCount(), pages);
        QTemporaryDir dir;
        const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
        const QString pdf = (keep.isEmpty() ? dir.path() : keep) + QLatin1Char('/') + QFileInfo(name).completeBaseName()
            + QStringLiteral(".pdf");
        report::exportToPdf(r.preparedReport(), pdf);
        QCOMPARE(pdfPages(pdf), pages);

        // Saved by the designer's writer and read again, it prepares the same text.
        const QString saved = dir.filePath(QStringLiteral("saved.fr3"));
        r.saveToFile(saved);
        report::Report again;
        QVERIFY(again.loadFromFile(saved));
        again.setVariable(QStringLiteral("DateFrom"), QStringLiteral("'01.03.2026'"));
        again.setVariable(QStringLiteral("DateTo"), QStringLiteral("'31.03.2026'"));
        again.prepare();
        QCOMPARE(report::exportToText(again.preparedReport()), text);
        c.dm1.QbSelect->close();
    }

    // A period report longer than a page repeats its column heads at the top of every page (the
    // title stays on the first); the rows are the period's invoices many times over.
    void periodReportRepeatsItsHeads()
    {
        Catalog c;
        ShownMainWindow w(c.dm1);
        c.dm1.QbSelect->close();
        c.dm1.QbSelect->setSql(QStringLiteral("Select A.* From Agreement A, Agreement B, Agreement C, Agreement D, Agreement E, Agreement F "
                                              "Order By A.Score_Date, A.Score_Num"));
        c.dm1.QbSelect->open();
        const int rows = c.dm1.QbSelect->recordCount();
        report::Report &r = w.main.frxReport;
        QVERIFY(r.loadFromFile(templatesDir() + QStringLiteral("/Отчёт за период.fr3")));
        r.setVariable(QStringLiteral("DateFrom"), QStringLiteral("'01.03.2026'"));
        r.setVariable(QStringLiteral("DateTo"), QStringLiteral("'31.03.2026'"));
        r.prepare();
        c.dm1.QbSelect->close();
        const QStringList pages = report::exportToText(r.preparedReport()).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(r.preparedReport().pageCount() >= 2, qPrintable(QString::number(rows)));
        QCOMPARE(pages.size(), r.preparedReport().pageCount());
        for (int i = 0; i < pages.size(); ++i) {
            QCOMPARE(pages[i].count(QStringLiteral("Дата рахунку")), 1);
            QCOMPARE(pages[i].count(QStringLiteral("Звіт про кількість наданих")), i == 0 ? 1 : 0);
        }
        QVERIFY(pages.last().contains(QStringLiteral("Разом рахунків: %1").arg(rows)));
        const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
        if (!keep.isEmpty())
            report::exportToPdf(r.preparedReport(), keep + QStringLiteral("/period-long.pdf"));
    }

    // The period report exported to XLSX reads back through the program's own workbook reader:
    // the title, every invoice of the period in its own row, and the totals.
    void periodReportXlsxReadsBack()
    {
        Catalog c;
        ShownMainWindow w(c.dm1);
        c.dm1.OpenInvoicePeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
        report::Report &r = w.main.frxReport;
        QVERIFY(r.loadFromFile(templatesDir() + QStringLiteral("/Отчёт за период.fr3")));
        r.setVariable(QStringLiteral("DateFrom"), QStringLiteral("'01.03.2026'"));
        r.setVariable(QStringLiteral("DateTo"), QStringLiteral("'31.03.2026'"));
        r.prepare();
        QTemporaryDir dir;
        const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
        const QString file = (keep.isEmpty() ? dir.path() : keep) + QStringLiteral("/period.xlsx");
        report::exportToXlsx(r.preparedReport(), file);
        c.dm1.QbSelect->close();

        const excel::Workbook book = excel::Workbook::open(file);
        const excel::Sheet &sheet = book.active();
        QStringList rows;
        for (int row = 0; row < sheet.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < sheet.columnCount(row); ++column)
                if (!sheet.text(row, column).isEmpty())   // the group separator is a no-break space
                    cells << sheet.text(row, column).replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
            if (!cells.isEmpty())
                rows << cells.join(QLatin1Char('|'));
        }
        const QString all = rows.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("Звіт про кількість наданих та оплачених рахунків")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("за період з 01.03.2026 по 31.03.2026")), qPrintable(all));
        const auto rowWith = [&](const QString &text) {
            for (const QString &row : rows)
                if (row.contains(text))
                    return row;
            return QString();
        };
        QVERIFY2(rowWith(QStringLiteral("12/03/26")).contains(QStringLiteral("ПП \"Агроколос\"")), qPrintable(all));
        QVERIFY2(rowWith(QStringLiteral("13/03/26")).contains(QStringLiteral("Шевченко Марія Петрівна")), qPrintable(all));
        QVERIFY2(rowWith(QStringLiteral("Разом рахунків: 2")).contains(QStringLiteral("5 400,00")), qPrintable(all));
    }

private:
    testsupport::TempSettings m_settings;
};

TAVO_TEST(DefaultTemplatesTest)
#include "DefaultTemplatesTest.moc"
