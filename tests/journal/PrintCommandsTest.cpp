// The print commands of the main window on the real window (TAVO_NEEDS_PGSQL for the register's
// sum on both engines): the printed mark and its log row written once per real print, the
// copies, the templates by customer kind, a missing template, the period picker's preset and
// the tax-invoice register.
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QDir>
#include <QMap>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include <cmath>
#include <functional>

#include "ModalDriver.h"
#include "ModuleFixture.h"
#include "ShownMainWindow.h"
#include "WorkDirs.h"
#include "journal/frxZovLib.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "documents/EdAgreement.h"
#include "documents/FSelect.h"
#include "documents/FSelectDate.h"
#include "documents/LstSelect.h"
#include "journal/FMain.h"
#include "report/ReportError.h"
#include "report/ReportExport.h"
#include "report/ReportPreview.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

namespace {

struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine = QStringLiteral("sqlite")) : BusinessModules(engine)
    {
        dm1.Rights.fill(true);
    }
    qint64 insert(const QString &table, const QVariantMap &values, const QString &key)
    {
        return connection().insert(table, values, key).toLongLong();
    }
    QVariant scalar(const QString &sql) { return connection().scalar(sql); }
};

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// A one-line template naming itself, so a test sees which file a command loaded.
void writeTemplate(const QString &folder, const QString &name)
{
    QFile file(folder + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\"><page name=\"Page1\">"
                              "<band type=\"ReportTitle\" name=\"Title\" height=\"10\">"
                              "<text left=\"0\" top=\"0\" width=\"150\" height=\"6\">%1</text></band></page></report>\n")
                   .arg(name)
                   .toUtf8());
}

// What the preview showed, and how the user left it.
struct PreviewSeen {
    int shown = 0;
    int copies = 0;
    QString firstText;
};

enum class UserDoes { Close, Print, CancelPrint };

using testsupport::ModalAnswer;

// Answers the next preview (and its print dialog) as the user would.
PreviewSeen answerPreview(UserDoes what, const QString &pdf, const std::function<void()> &command)
{
    PreviewSeen seen;
    report::PrintDialogScript dialog([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return what == UserDoes::Print;
    });
    ModalAnswer<report::ReportPreview> user([&](report::ReportPreview *preview) {
        ++seen.shown;
        seen.copies = preview->copies();
        if (what != UserDoes::Close)
            preview->action(QStringLiteral("actionPrint"))->trigger();
        preview->action(QStringLiteral("actionClose"))->trigger();
    });
    command();
    return seen;
}

}  // namespace

class PrintCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        RegisterFrxZovLib();   // as the program does at start
    }

    // A real print sets the mark and writes one "score" row of type 4; printing again writes a
    // second row; a preview closed unprinted, a cancelled print dialog and the prints that clear
    // the mark write nothing.
    void printMarkFollowsRealPrints()
    {
        Modules m;
        const qint64 invoice = m.insert(QStringLiteral("Agreement"),
                                        {{QStringLiteral("Score_Num"), QStringLiteral("15/03/26")},
                                         {QStringLiteral("Score_Date"), day(2026, 3, 5)},
                                         {QStringLiteral("Cust_TypeUser"), 3}},
                                        QStringLiteral("ID_Agreement"));
        QTemporaryDir dir;
        for (const QString &name : {QStringLiteral("Счёт.fr3"), QStringLiteral("Налоговая накладная.fr3")})
            writeTemplate(dir.path(), name);
        ShownMainWindow w(m.dm1);
        w.main.PathReports = dir.path();
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        const auto logRows = [&] {
            return m.scalar(QStringLiteral("select count(*) from EventEdit where TableName = 'score' and ID_TypeEvent = 4 "
                                           "and ID_Code = %1")
                                .arg(invoice))
                .toInt();
        };
        const auto flag = [&] {
            return m.scalar(QStringLiteral("select Flag from Agreement where ID_Agreement = %1").arg(invoice)).toString();
        };

        QCOMPARE(answerPreview(UserDoes::Close, pdf, [&] { w.main.mPrintScoreClick(); }).shown, 1);
        QCOMPARE(answerPreview(UserDoes::CancelPrint, pdf, [&] { w.main.mPrintScoreClick(); }).shown, 1);
        QCOMPARE(logRows(), 0);
        QVERIFY(flag() != TDM1::PrintedFlag());

        QCOMPARE(answerPreview(UserDoes::Print, pdf, [&] { w.main.mPrintScoreClick(); }).shown, 1);
        QCOMPARE(flag(), TDM1::PrintedFlag());
        QCOMPARE(logRows(), 1);
        const QString note = m.scalar(QStringLiteral("select Note from EventEdit where TableName = 'score'")).toString();
        QCOMPARE(note, QStringLiteral("15/03/26 | 05.03.2026 | Счёт.fr3"));

        answerPreview(UserDoes::Print, pdf, [&] { w.main.mPrintScoreClick(); });
        QCOMPARE(logRows(), 2);
        QCOMPARE(flag(), TDM1::PrintedFlag());

        // Right after an invoice print: the tax invoice and an opened template write nothing.
        answerPreview(UserDoes::Print, pdf, [&] { w.main.mPrintTaxBlankClick(); });
        QCOMPARE(logRows(), 2);
        ui::FileDialogScript dialogs({dir.filePath(QStringLiteral("Счёт.fr3"))});
        answerPreview(UserDoes::Print, pdf, [&] { w.main.mOpenReportClick(); });
        QCOMPARE(logRows(), 2);
        QCOMPARE(m.scalar(QStringLiteral("select count(*) from EventEdit where TableName = 'score'")).toInt(), 2);
    }

    // The act and the document set preview with two copies, loaded templates do not reset them,
    // and the next invoice print has one again; the customer kind picks the template.
    void copiesAndTemplateByCustomerKind_data()
    {
        QTest::addColumn<int>("customerKind");
        QTest::addColumn<int>("command");   // 0 act, 1 document set, 2 agreement, 3 invoice
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<int>("copies");
        QTest::newRow("act, firm") << 3 << 0 << QStringLiteral("Акт здачи выполненных работ для юридических лиц.fr3") << 2;
        QTest::newRow("act, person") << 1 << 0 << QStringLiteral("Акт здачи выполненных работ для физических лиц.fr3") << 2;
        QTest::newRow("set, firm") << 4 << 1 << QStringLiteral("Комплект документов для юридических лиц.fr3") << 2;
        QTest::newRow("set, kind 2 is a person") << 2 << 1 << QStringLiteral("Комплект документов для физических лиц.fr3") << 2;
        QTest::newRow("agreement, firm") << 3 << 2 << QStringLiteral("Договор для юридических лиц.fr3") << 1;
        QTest::newRow("agreement, person") << 1 << 2 << QStringLiteral("Договор для физических лиц.fr3") << 1;
    }
    void copiesAndTemplateByCustomerKind()
    {
        QFETCH(int, customerKind);
        QFETCH(int, command);
        QFETCH(QString, templateName);
        QFETCH(int, copies);
        Modules m;
        m.insert(QStringLiteral("Agreement"),
                 {{QStringLiteral("Score_Num"), QStringLiteral("1")}, {QStringLiteral("Cust_TypeUser"), customerKind}},
                 QStringLiteral("ID_Agreement"));
        QTemporaryDir dir;
        writeTemplate(dir.path(), templateName);
        writeTemplate(dir.path(), QStringLiteral("Счёт.fr3"));
        ShownMainWindow w(m.dm1);
        w.main.PathReports = dir.path();
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        const std::function<void()> commands[] = {[&] { w.main.mPrintAktClick(); }, [&] { w.main.mPrintAllClick(); },
                                                  [&] { w.main.mPrintAgreementClick(); },
                                                  [&] { w.main.mPrintScoreClick(); }};
        const PreviewSeen seen = answerPreview(UserDoes::Close, pdf, commands[command]);
        QCOMPARE(seen.shown, 1);
        QCOMPARE(seen.copies, copies);
        QCOMPARE(w.main.frxReport.fileName(), dir.filePath(templateName));
        QCOMPARE(w.main.frxReport.copies(), 1);
        QCOMPARE(answerPreview(UserDoes::Close, pdf, commands[3]).copies, 1);
    }

    // A template that is missing or is no template is named in the error; no preview shows.
    void missingOrBrokenTemplateIsNamed()
    {
        Modules m;
        QTemporaryDir dir;
        QFile broken(dir.filePath(QStringLiteral("Смета.fr3")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<report><page><band type=\"NoSuchBand\"/></page></report>");
        broken.close();
        ShownMainWindow w(m.dm1);
        w.main.PathReports = dir.path();
        for (const auto &[command, name] :
             {std::pair<std::function<void()>, QString>{[&] { w.main.mPrintScoreClick(); }, QStringLiteral("Счёт.fr3")},
              {[&] { w.main.mPrintCostClick(); }, QStringLiteral("Смета.fr3")}}) {
            QString message;
            const PreviewSeen seen = answerPreview(UserDoes::Close, dir.filePath(QStringLiteral("o.pdf")), [&] {
                try {
                    command();
                } catch (const report::ReportError &e) {
                    message = e.message();
                }
            });
            QCOMPARE(seen.shown, 0);
            QVERIFY2(message.contains(name), qPrintable(message));
        }
    }

    // The picker starts on the month of the current tax invoice; an empty register, or a tax
    // invoice without its date, gives the current month; December's end comes from the next
    // year's first of January.
    void periodPreset_data()
    {
        QTest::addColumn<bool>("taxInvoice");
        QTest::addColumn<QDateTime>("printed");   // invalid: stored without a date
        QTest::addColumn<QDate>("from");          // invalid: the current month
        QTest::addColumn<QDate>("to");
        QTest::newRow("empty register") << false << QDateTime() << QDate() << QDate();
        QTest::newRow("tax invoice without a date") << true << QDateTime() << QDate() << QDate();
        QTest::newRow("December") << true << day(2025, 12, 17) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        QTest::newRow("February of a leap year") << true << day(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    }
    void periodPreset()
    {
        QFETCH(bool, taxInvoice);
        QFETCH(QDateTime, printed);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        Modules m;
        if (taxInvoice)
            m.insert(QStringLiteral("AgrTax"), {{QStringLiteral("DatePrint"), printed.isValid() ? QVariant(printed) : QVariant()},
                                                {QStringLiteral("Number"), QStringLiteral("7")}},
                     QStringLiteral("ID_AgrTax"));
        if (!from.isValid()) {
            const QDate today = QDate::currentDate();
            from = QDate(today.year(), today.month(), 1);
            to = from.addMonths(1).addDays(-1);
        }
        ShownMainWindow w(m.dm1);
        QCOMPARE(w.main.periodPreset(), std::make_pair(from, to));
    }

    // Closing the picker any other way after an "Ok" answers "Cancel": no report runs.
    void pickerClosedIsCancel()
    {
        Modules m;
        ShownMainWindow w(m.dm1);
        QTemporaryDir dir;
        writeTemplate(dir.path(), QStringLiteral("Отчёт за период.fr3"));
        w.main.PathReports = dir.path();
        TSelectDate *picker = EnsureSelectDate(&w.main);
        const auto run = [&](bool calculate) {
            ModalAnswer<TSelectDate> user([calculate, &w](TSelectDate *p) {
                // The picker and the control bar as the user sees them, kept where asked.
                const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
                if (!keep.isEmpty() && calculate) {
                    p->grab().save(keep + QStringLiteral("/period-picker.png"));
                    w.main.grab().save(keep + QStringLiteral("/main-window.png"));
                }
                if (calculate)
                    p->SpeedButton1->click();
                else
                    p->close();
            });
            return answerPreview(UserDoes::Close, dir.filePath(QStringLiteral("o.pdf")), [&] { w.main.SpeedButton1Click(); });
        };
        QCOMPARE(run(true).shown, 1);
        QCOMPARE(picker->hint(), QStringLiteral("Ok"));
        // The invoices report gets the period as two texts: the current month, as no tax
        // invoice gives another.
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        QCOMPARE(w.main.frxReport.variable(QStringLiteral("DateFrom")),
                 QLatin1Char('\'') + first.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\''));
        QCOMPARE(w.main.frxReport.variable(QStringLiteral("DateTo")),
                 QLatin1Char('\'') + first.addMonths(1).addDays(-1).toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\''));
        QCOMPARE(run(false).shown, 0);
        QCOMPARE(picker->hint(), QStringLiteral("Cancel"));
        QVERIFY(!m.dm1.QbSelect->isActive());
    }

    // A payment order linked to two agreements counts once in its tax invoice's sum, and the
    // sum column is "Summ" on both engines; the invoices of the period are those dated in it.
    void periodSelections_data() { testsupport::addEngineRows(); }
    void periodSelections()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const qint64 a1 = m.insert(QStringLiteral("Agreement"),
                                   {{QStringLiteral("Score_Num"), QStringLiteral("1")}, {QStringLiteral("Score_Date"), day(2026, 3, 1)},
                                    {QStringLiteral("Sum_Full"), 600.0}, {QStringLiteral("Sum_PDV"), 100.0}},
                                   QStringLiteral("ID_Agreement"));
        const qint64 a2 = m.insert(QStringLiteral("Agreement"),
                                   {{QStringLiteral("Score_Num"), QStringLiteral("2")}, {QStringLiteral("Score_Date"), day(2026, 3, 31)},
                                    {QStringLiteral("Sum_Full"), 1200.0}, {QStringLiteral("Sum_PDV"), 200.0}},
                                   QStringLiteral("ID_Agreement"));
        m.insert(QStringLiteral("Agreement"),
                 {{QStringLiteral("Score_Num"), QStringLiteral("3")}, {QStringLiteral("Score_Date"), day(2026, 4, 1)}},
                 QStringLiteral("ID_Agreement"));
        const qint64 pay = m.insert(QStringLiteral("AgrPay"),
                                    {{QStringLiteral("Summ"), 1200.5}, {QStringLiteral("ID_TypePayment"), 1},
                                     {QStringLiteral("Number"), QStringLiteral("11")}},
                                    QStringLiteral("ID_AgrPay"));
        const qint64 pay2 = m.insert(QStringLiteral("AgrPay"),
                                     {{QStringLiteral("Summ"), 100.0}, {QStringLiteral("ID_TypePayment"), 1},
                                      {QStringLiteral("Number"), QStringLiteral("12")}},
                                     QStringLiteral("ID_AgrPay"));
        for (qint64 a : {a1, a2})
            m.connection().insert(QStringLiteral("AgrPayLnk"), {{QStringLiteral("ID_AgrPay"), pay}, {QStringLiteral("ID_Agreement"), a}});
        m.connection().insert(QStringLiteral("AgrPayLnk"), {{QStringLiteral("ID_AgrPay"), pay2}, {QStringLiteral("ID_Agreement"), a1}});
        const qint64 tax = m.insert(QStringLiteral("AgrTax"),
                                    {{QStringLiteral("DatePrint"), day(2026, 3, 20)}, {QStringLiteral("Number"), QStringLiteral("5")},
                                     {QStringLiteral("Cust_Name"), QStringLiteral("ТОВ \"Колос\"")}},
                                    QStringLiteral("ID_AgrTax"));
        for (qint64 p : {pay, pay2})
            m.connection().insert(QStringLiteral("AgrTaxLnk"), {{QStringLiteral("ID_AgrTax"), tax}, {QStringLiteral("ID_AgrPay"), p}});

        ds::DataSet &select = *m.dm1.QbSelect;
        m.dm1.OpenTaxRegisterPeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(select.recordCount(), 1);
        QCOMPARE(select.fieldByName(QStringLiteral("Summ")).asFloat(), 1300.5);
        // The VAT each payment carries is the VAT share of what it pays: 1 200,50 for invoices of
        // 600 + 1 200 with 100 + 200 VAT, 100 for the one of 600 with 100.
        QVERIFY2(std::fabs(select.fieldByName(QStringLiteral("PDV")).asFloat() - (1200.5 * 300 / 1800 + 100.0 * 100 / 600)) < 1e-6,
                 qPrintable(select.fieldByName(QStringLiteral("PDV")).asString()));
        QCOMPARE(select.fieldByName(QStringLiteral("Number")).asString(), QStringLiteral("5"));
        m.dm1.OpenTaxRegisterPeriod(QDate(2026, 4, 1), QDate(2026, 3, 1));   // reversed: nothing
        QCOMPARE(select.recordCount(), 0);

        m.dm1.OpenInvoicePeriod(QDate(2026, 3, 1), QDate(2026, 3, 31));
        QStringList numbers;
        for (select.first(); !select.eof(); select.next())
            numbers << select.fieldByName(QStringLiteral("Score_Num")).asString();
        QCOMPARE(numbers, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        select.close();
    }

    // A document of the invoice is proposed for a printed file under its own name and the
    // number the customer knows it by, whichever window printed it: the estimate previewed from
    // the agreement editor's estimate tab (Ctrl+P there) as from the main window.
    void printedFileNames_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("estimate, agreement editor") << 0 << QStringLiteral("Кошторис № 15-03-26");
        QTest::newRow("estimate, main window") << 1 << QStringLiteral("Кошторис № 15-03-26");
        QTest::newRow("agreement, main window") << 2 << QStringLiteral("Договір № Д-7");
    }
    void printedFileNames()
    {
        QFETCH(int, command);
        QFETCH(QString, proposed);
        Modules m;
        const qint64 invoice = m.insert(QStringLiteral("Agreement"),
                                        {{QStringLiteral("Score_Num"), QStringLiteral("15/03/26")},
                                         {QStringLiteral("Agreement_Num"), QStringLiteral("Д-7")},
                                         {QStringLiteral("Cust_TypeUser"), 3}},
                                        QStringLiteral("ID_Agreement"));
        QTemporaryDir dir;
        for (const QString &name : {QStringLiteral("Смета.fr3"), QStringLiteral("Договор для юридических лиц.fr3")})
            writeTemplate(dir.path(), name);
        ShownMainWindow w(m.dm1);
        w.main.PathReports = dir.path();
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice));
        QString shown;
        ModalAnswer<report::ReportPreview> user([&](report::ReportPreview *preview) {
            shown = preview->documentName();
            preview->action(QStringLiteral("actionClose"))->trigger();
        });
        if (command == 0) {
            QVERIFY(TNewAgreement::estimateReports.preview);
            TNewAgreement::estimateReports.preview(dir.filePath(QStringLiteral("Смета.fr3")), &w.main);
        } else if (command == 1) {
            w.main.mPrintCostClick();
        } else {
            w.main.mPrintAgreementClick();
        }
        QCOMPARE(shown, proposed);
    }

    // The invoice's bar code, printed from the preview to a PDF and read back by a scanner
    // (zbarimg on the page rendered at 300 dpi), is the stored number: for a code whose last
    // digit happens to be an EAN-13 check digit and for one whose last digit is not. The print
    // to file proposes the invoice's name, not the preview's caption.
    void barcodeScansAsStored()
    {
        for (const char *tool : {"pdftoppm", "zbarimg"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing: run scripts/setup").arg(QLatin1String(tool))));
        Modules m;
        ShownMainWindow w(m.dm1);
        w.main.PathReports = testsupport::sourceDir() + QStringLiteral("/reports");
        const auto eanCheckDigitFits = [](const QString &code) {
            int sum = 0;
            for (int i = 0; i < 12; ++i)
                sum += code.at(i).digitValue() * (i % 2 ? 3 : 1);
            return (10 - sum % 10) % 10 == code.at(12).digitValue();
        };
        // Codes run on by one from invoice to invoice, so among twenty there is one of each kind.
        QMap<bool, qint64> invoiceByKind;
        ds::DataSet &invoices = *m.dm1.QbAgreement;
        for (int i = 0; i < 20 && invoiceByKind.size() < 2; ++i) {
            invoices.append();
            invoices.fieldByName(QStringLiteral("Cust_TypeUser")).setValue(1);
            invoices.fieldByName(QStringLiteral("Cust_Name")).setValue(QStringLiteral("Замовник"));
            invoices.fieldByName(QStringLiteral("Score_Num")).setValue(QStringLiteral("%1/03/26").arg(i + 1));
            invoices.post();
            const QString code = invoices.fieldByName(QStringLiteral("Barcode")).asString();
            QCOMPARE(code.size(), 13);
            invoiceByKind.insert(eanCheckDigitFits(code), invoices.fieldByName(QStringLiteral("ID_Agreement")).asLargeInt());
        }
        QCOMPARE(invoiceByKind.size(), 2);
        QTemporaryDir dir;
        for (const bool fits : {true, false}) {
            QVERIFY(invoices.locate(QStringLiteral("ID_Agreement"), invoiceByKind.value(fits)));
            const QString stored = invoices.fieldByName(QStringLiteral("Barcode")).asString();
            const QString number = invoices.fieldByName(QStringLiteral("Score_Num")).asString();
            const QString pdf = dir.filePath(QStringLiteral("score-%1.pdf").arg(fits));
            QString proposed;
            report::PrintDialogScript dialog([&](QPrinter &printer) {
                proposed = printer.docName();
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
                return true;
            });
            ModalAnswer<report::ReportPreview> user([](report::ReportPreview *preview) {
                preview->action(QStringLiteral("actionPrint"))->trigger();
                preview->action(QStringLiteral("actionClose"))->trigger();
            });
            w.main.mPrintScoreClick();
            QCOMPARE(proposed, QStringLiteral("Рахунок № ") + QString(number).replace(QLatin1Char('/'), QLatin1Char('-')));
            const QString text = report::exportToText(w.main.frxReport.preparedReport());
            QVERIFY2(!text.contains(QStringLiteral("Error")), qPrintable(text));

            QProcess render;
            render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QStringLiteral("1"),
                                                      QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf,
                                                      dir.filePath(QStringLiteral("page-%1").arg(fits))});
            QVERIFY(render.waitForFinished(60000));
            QCOMPARE(render.exitCode(), 0);
            const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page-%1*.png").arg(fits)});
            QCOMPARE(pages.size(), 1);
            QProcess scan;
            scan.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), dir.filePath(pages.first())});
            QVERIFY(scan.waitForFinished(60000));
            QCOMPARE(scan.exitCode(), 0);
            QCOMPARE(QString::fromLatin1(scan.readAllStandardOutput()).trimmed(), stored);
            const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
            if (!keep.isEmpty())
                QFile::copy(dir.filePath(pages.first()), keep + QStringLiteral("/barcode-%1.png").arg(fits ? "ean" : "not-ean"));
        }
    }

    // "Відбір" (rule 75) opens the criteria window, "&Знайти" the list, and the list prints its
    // rows through the shipped template; a real print of it marks no invoice, even right after
    // an invoice print.
    void selectionListFromMenu()
    {
        Modules m;
        const auto invoice = [&](const QString &number, bool parcels) {
            const qint64 id = m.insert(QStringLiteral("Agreement"),
                                       {{QStringLiteral("Score_Num"), number}, {QStringLiteral("Score_Date"), day(2026, 3, 5)},
                                        {QStringLiteral("Cust_Name"), QStringLiteral("Замовник ") + number},
                                        {QStringLiteral("Sum_Full"), 100.0}},
                                       QStringLiteral("ID_Agreement"));
            if (parcels)
                m.insert(QStringLiteral("AgrObject"), {{QStringLiteral("ID_Agreement"), id}, {QStringLiteral("IKN"), number}},
                         QStringLiteral("ID_AgrObject"));
            m.insert(QStringLiteral("AgrUser"),
                     {{QStringLiteral("ID_Agreement"), id}, {QStringLiteral("NameUser"), number},
                      {QStringLiteral("DateFirst"), day(2026, 1, 1)}},
                     QStringLiteral("ID_AgrUser"));
            return id;
        };
        const qint64 first = invoice(QStringLiteral("101/26"), true);
        invoice(QStringLiteral("102/26"), false);
        invoice(QStringLiteral("103/26"), true);
        ShownMainWindow w(m.dm1);
        w.main.PathReports = testsupport::sourceDir() + QStringLiteral("/reports");
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), first));
        w.main.PrintMark = true;   // as an invoice print leaves it

        m.dm1.Rights.fill(false);
        w.main.hide();
        w.main.show();
        QVERIFY(!w.main.mSelect->isEnabled());
        m.dm1.Rights[75 - 70] = true;
        w.main.hide();
        w.main.show();
        QVERIFY(w.main.mSelect->isEnabled());

        QTemporaryDir dir;
        PreviewSeen seen;
        QString status;
        ModalAnswer<TSelect> criteria([&](TSelect *window) { window->sbFind->click(); window->close(); });
        ModalAnswer<TListSelect> list([&](TListSelect *window) {
            status = window->StatusBar1->currentMessage();
            seen = answerPreview(UserDoes::Print, dir.filePath(QStringLiteral("list.pdf")),
                                 [window] { window->ToolButton8->trigger(); });
            window->close();
        });
        w.main.mSelect->trigger();

        QCOMPARE(status, QStringLiteral("Знайдено записів: 2"));
        QCOMPARE(seen.shown, 1);
        QVERIFY(w.main.frxReport.fileName().endsWith(QStringLiteral("Список отобранных записей.fr3")));
        const QString text = report::exportToText(w.main.frxReport.preparedReport());
        QVERIFY2(text.contains(QStringLiteral("101/26")) && text.contains(QStringLiteral("103/26")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("102/26")), qPrintable(text));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("list.pdf"))));
        QCOMPARE(m.scalar(QStringLiteral("select count(*) from EventEdit where TableName = 'score'")).toInt(), 0);
        QVERIFY(m.scalar(QStringLiteral("select Flag from Agreement where ID_Agreement = %1").arg(first)).toString()
                != TDM1::PrintedFlag());
        // The rows stay for the period reports to replace.
        QVERIFY(m.dm1.QbSelect->isActive());

        // A tab without criteria lists nothing, and its print shows no row of an earlier
        // statement (here the invoices report's, which left the selection closed).
        w.main.PrintMark = false;
        ui::MessageBoxScript boxes({ui::Answer::Ok, ui::Answer::Ok});
        const auto periodSeen = answerPreview(UserDoes::Close, dir.filePath(QStringLiteral("p.pdf")), [&] {
            ModalAnswer<TSelectDate> picker([](TSelectDate *p) {
                p->MonthCalendar1->setSelectedDate(QDate(2026, 3, 1));
                p->MonthCalendar2->setSelectedDate(QDate(2026, 3, 31));
                p->SpeedButton1->click();
            });
            w.main.PathReports = testsupport::sourceDir() + QStringLiteral("/reports");
            w.main.SpeedButton1Click();
        });
        QCOMPARE(periodSeen.shown, 1);
        QVERIFY(!m.dm1.QbSelect->isActive());
        ModalAnswer<TSelect> otherTab([&](TSelect *window) {
            window->PageControl1->setCurrentIndex(2);
            window->sbFind->click();
            window->PageControl1->setCurrentIndex(0);
            window->close();
        });
        ModalAnswer<TListSelect> emptyList([&](TListSelect *window) {
            status = window->StatusBar1->currentMessage();
            seen = answerPreview(UserDoes::Close, dir.filePath(QStringLiteral("empty.pdf")),
                                 [window] { window->ToolButton8->trigger(); });
            window->close();
        });
        w.main.mSelect->trigger();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(status, QStringLiteral("Знайдено записів: 0"));
        QCOMPARE(seen.shown, 1);
        const QString empty = report::exportToText(w.main.frxReport.preparedReport());
        QVERIFY2(empty.contains(QStringLiteral("Разом записів: 0")), qPrintable(empty));
        for (const char *number : {"101/26", "102/26", "103/26"})
            QVERIFY2(!empty.contains(QLatin1String(number)), qPrintable(empty));
    }

private:
    testsupport::TempSettings m_settings;
};

TAVO_TEST(PrintCommandsTest)
#include "PrintCommandsTest.moc"
