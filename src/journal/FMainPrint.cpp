// The print commands of the main window: the invoice's documents with their printed mark, the
// tax invoice, the two period reports and the template commands.
#include "FMain.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QFileInfo>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "documents/FSelectDate.h"
#include "report/ReportDesigner.h"
#include "report/ReportError.h"
#include "ui/FileDialogs.h"

namespace {

// loadTemplate() looks these file names up in PathReports. documentName() and
// agreementDocumentName() compare against the same exact strings, so a renamed file is renamed
// here once for every use.
const QString kScore = QStringLiteral("Счёт.fr3");
const QString kAgreementFirm = QStringLiteral("Договор для юридических лиц.fr3");
const QString kAgreementPerson = QStringLiteral("Договор для физических лиц.fr3");
const QString kCost = QStringLiteral("Смета.fr3");
const QString kListObjects = QStringLiteral("Список объектов.fr3");
const QString kAktFirm = QStringLiteral("Акт здачи выполненных работ для юридических лиц.fr3");
const QString kAktPerson = QStringLiteral("Акт здачи выполненных работ для физических лиц.fr3");
const QString kAllFirm = QStringLiteral("Комплект документов для юридических лиц.fr3");
const QString kAllPerson = QStringLiteral("Комплект документов для физических лиц.fr3");
const QString kTaxBlank = QStringLiteral("Налоговая накладная.fr3");
const QString kPeriod = QStringLiteral("Отчёт за период.fr3");
const QString kTaxRegister = QStringLiteral("Реестр налоговых накладных.fr3");

// What a printed file of a document is called: the document, then the number the customer
// knows it by ("Рахунок № 12/03/26"; the preview makes it a file name).
QString documentName(const QString &templateName, const QString &number)
{
    // A template not in this list keeps its file name without the last suffix, so "Отчёт за
    // период.fr3" gives "Отчёт за период".
    static const QList<std::pair<QString, QString>> names{
        {kScore, QStringLiteral("Рахунок")},
        {kAgreementFirm, QStringLiteral("Договір")},
        {kAgreementPerson, QStringLiteral("Договір")},
        {kCost, QStringLiteral("Кошторис")},
        {kListObjects, QStringLiteral("Перелік об'єктів")},
        {kAktFirm, QStringLiteral("Акт здачі-приймання робіт")},
        {kAktPerson, QStringLiteral("Акт здачі-приймання робіт")},
        {kAllFirm, QStringLiteral("Комплект документів")},
        {kAllPerson, QStringLiteral("Комплект документів")},
        {kTaxBlank, QStringLiteral("Податкова накладна")},
    };
    QString name = QFileInfo(templateName).completeBaseName();
    // The match is on the exact name passed in, so a full path never matches and falls back to the
    // base name.
    for (const auto &[file, document] : names)
        if (file == templateName)
            name = document;
    // A blank or space-only number leaves the name bare: "Рахунок" with " " stays "Рахунок", and
    // with " 12/03/26 " it becomes "Рахунок № 12/03/26".
    return number.trimmed().isEmpty() ? name : name + QStringLiteral(" № ") + number.trimmed();
}

QString currentText(const ds::DataSet *set, const QString &field)
{
    // An inactive or empty set gives an empty string, which documentName() turns into a name
    // without a number.
    return set->isActive() && !set->isEmpty() ? set->fieldByName(field).asString() : QString();
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Sets the copies back to one when the command ends, also when it failed.
class OneCopyAfterwards {
public:
    // The destructor runs at scope end, including when loadTemplate() or the preview throws. A
    // two-copy act therefore never leaves the report at two copies for the next command.
    explicit OneCopyAfterwards(report::Report &report) : m_report(report) {}
    ~OneCopyAfterwards() { m_report.setCopies(1); }
    OneCopyAfterwards(const OneCopyAfterwards &) = delete;
    OneCopyAfterwards &operator=(const OneCopyAfterwards &) = delete;

private:
    report::Report &m_report;
};

// Closes the period selection when the report is done with it, also when it failed.
class ClosedAfterwards {
public:
    // The data set must outlive the guard. In periodReport() the guard is created before the set
    // is opened, so an open that throws still closes it.
    explicit ClosedAfterwards(ds::DataSet *set) : m_set(set) {}
    ~ClosedAfterwards() { m_set->close(); }
    ClosedAfterwards(const ClosedAfterwards &) = delete;
    ClosedAfterwards &operator=(const ClosedAfterwards &) = delete;

private:
    ds::DataSet *m_set;
};

}  // namespace

// Both failures become a ReportError naming the file in native separators. A read error keeps the
// reader's own message under that name, and a false result reports the file as not found. The
// commands that call this run under runSafely.
void TMain::loadTemplate(const QString &name)
{
    const QString path = PathReports + QLatin1Char('/') + name;
    // A silent empty report would look like a document without data: say which file is wanting.
    bool loaded = false;
    try {
        loaded = frxReport.loadFromFile(path);
    } catch (const report::ReportError &e) {
        throw report::ReportError(
            QStringLiteral("Шаблон \"%1\" не вдалося прочитати:\n%2").arg(QDir::toNativeSeparators(path), e.message()));
    }
    if (!loaded)
        throw report::ReportError(QStringLiteral("Шаблон \"%1\" не знайдено.").arg(QDir::toNativeSeparators(path)));
}

// Sets PrintMark first, so frxReportAfterPrintReport() marks the invoice only if the user really
// prints. The copy count holds only until oneCopy resets it when the method leaves. An empty
// personTemplate means one template for every customer. Otherwise Cust_TypeUser above 2 picks the
// firm template: 3 gives the firm one, while 2, an empty register or an inactive one give the
// person one.
void TMain::printAgreementDocument(const QString &firmTemplate, const QString &personTemplate, int copies)
{
    PrintMark = true;
    OneCopyAfterwards oneCopy(frxReport);
    frxReport.setCopies(copies);
    QString name = firmTemplate;
    if (!personTemplate.isEmpty()) {
        const ds::DataSet *invoices = DM1()->QbAgreement;
        const bool firm = invoices->isActive() && !invoices->isEmpty()
            && invoices->fieldByName(QStringLiteral("Cust_TypeUser")).asInteger() > 2;
        name = firm ? firmTemplate : personTemplate;
    }
    loadTemplate(name);
    frxReport.setDocumentName(agreementDocumentName(name));
    frxReport.showPreview(this);
}

// An agreement and an act go by their own numbers, every other document of the invoice by the
// invoice's number.
QString TMain::agreementDocumentName(const QString &templateName)
{
    // For example, kAktPerson reads Akt_Num, kAgreementFirm reads Agreement_Num, and kCost or
    // kScore read Score_Num, all from the current invoice row.
    const QString number = templateName == kAgreementFirm || templateName == kAgreementPerson ? QStringLiteral("Agreement_Num")
        : templateName == kAktFirm || templateName == kAktPerson                              ? QStringLiteral("Akt_Num")
                                                                                              : QStringLiteral("Score_Num");
    return documentName(templateName, currentText(DM1()->QbAgreement, number));
}

void TMain::mPrintScoreClick()
{
    printAgreementDocument(kScore, {}, 1);
}

void TMain::mPrintAgreementClick()
{
    printAgreementDocument(kAgreementFirm, kAgreementPerson, 1);
}

void TMain::mPrintCostClick()
{
    printAgreementDocument(kCost, {}, 1);
}

void TMain::mPrintListObjectsClick()
{
    printAgreementDocument(kListObjects, {}, 1);
}

void TMain::mPrintAktClick()
{
    // The act and the full set preview with two copies; every other invoice document uses one.
    printAgreementDocument(kAktFirm, kAktPerson, 2);
}

void TMain::mPrintAllClick()
{
    printAgreementDocument(kAllFirm, kAllPerson, 2);
}

// Clears PrintMark, so printing a tax invoice never marks the invoice. Sets one copy directly,
// because no guard resets the count here. The number comes from the tax register's Number field.
void TMain::mPrintTaxBlankClick()
{
    PrintMark = false;
    frxReport.setCopies(1);
    loadTemplate(kTaxBlank);
    frxReport.setDocumentName(documentName(kTaxBlank, currentText(DM1()->QbTaxBlank, QStringLiteral("Number"))));
    frxReport.showPreview(this);
}

// Returns the whole month around the start date. Adding one month to the 1st and stepping back a
// day finds the last day, so a February date of a leap year gives the 1st to the 29th.
std::pair<QDate, QDate> TMain::periodPreset() const
{
    // Without a tax invoice (or its date) to start from, the current month: the date zero of
    // stored files would open the picker on December 1899.
    QDate printed = QDate::currentDate();
    const ds::DataSet *taxes = DM1()->QbTaxBlank;
    if (taxes->isActive() && !taxes->isEmpty()) {
        const QDate date = taxes->fieldByName(QStringLiteral("DatePrint")).asDateTime().date();
        if (date.isValid())
            printed = date;
    }
    const QDate first(printed.year(), printed.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

// Stops quietly unless the picker ends with the Ok hint. The selection set opens for the chosen
// range, either invoices or the tax register, and is closed when the method leaves, also on a
// throw.
void TMain::periodReport(bool invoices)
{
    PrintMark = false;
    TSelectDate *picker = EnsureSelectDate(this);
    const auto [from, to] = periodPreset();
    picker->MonthCalendar1->setSelectedDate(from);
    picker->MonthCalendar2->setSelectedDate(to);
    picker->exec();
    if (picker->hint() != QLatin1String("Ok"))
        return;
    const QDate d1 = picker->MonthCalendar1->selectedDate();
    const QDate d2 = picker->MonthCalendar2->selectedDate();

    ds::DataSet *selection = DM1()->QbSelect;
    ClosedAfterwards closed(selection);
    if (invoices)
        DM1()->OpenInvoicePeriod(d1, d2);
    else
        DM1()->OpenTaxRegisterPeriod(d1, d2);
    loadTemplate(invoices ? kPeriod : kTaxRegister);
    frxReport.setCopies(1);
    if (invoices) {
        // The dates are passed inside single quotes as text in the dd.MM.yyyy form. Only the
        // invoices' report receives DateFrom and DateTo.
        frxReport.setVariable(QStringLiteral("DateFrom"), QLatin1Char('\'') + dateText(d1) + QLatin1Char('\''));
        frxReport.setVariable(QStringLiteral("DateTo"), QLatin1Char('\'') + dateText(d2) + QLatin1Char('\''));
    }
    // Appends the range to the name the loaded template carries, giving "<name>
    // dd.MM.yyyy-dd.MM.yyyy".
    frxReport.setDocumentName(frxReport.documentName() + QLatin1Char(' ') + dateText(d1) + QLatin1Char('-') + dateText(d2));
    frxReport.showPreview(this);
}

void TMain::SpeedButton1Click()
{
    periodReport(true);
}

void TMain::SpeedButton2Click()
{
    periodReport(false);
}

// An empty result, as on a cancelled dialog, makes the callers below return without doing
// anything.
QString TMain::chooseTemplate()
{
    return ui::getOpenFileName(this, QStringLiteral("Відкрити шаблон"), QStringLiteral("Шаблон звіту (*.fr3)|*.fr3"),
                               QStringLiteral("fr3"), PathReports);
}

void TMain::mOpenReportClick()
{
    PrintMark = false;
    const QString path = chooseTemplate();
    // Existence is checked as well, so a typed name of a missing file is ignored quietly;
    // loadFromFile's result is not checked here.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    frxReport.loadFromFile(path);
    frxReport.showPreview(this);
}

void TMain::N32Click()
{
    PrintMark = false;
    const QString path = chooseTemplate();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    report::ReportDesigner::open(path, frxReport, this, PathReports);
}

void TMain::N33Click()
{
    PrintMark = false;
    // Clearing first makes the designer start from an empty report, not from the last template
    // loaded.
    frxReport.clear();
    report::ReportDesigner::open(QString(), frxReport, this, PathReports);
}

// Only printAgreementDocument() sets PrintMark; every other print command clears it first. The
// loaded report's file name is what goes to MarkPrinted.
void TMain::frxReportAfterPrintReport()
{
    if (!PrintMark)
        return;
    DM1()->MarkPrinted(frxReport.fileName());
}

// Creates the buttons into the members that buildMenus() later wraps with gated actions, so this
// must run first. The text, tooltips and icons set here are copied into those actions.
QWidget *TMain::buildPrintPanel()
{
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    // The button pointer is taken by reference, so each call fills the TMain member it is given.
    const auto button = [&](QToolButton *&b, const char *name, const QString &text, const QString &hint,
                            QStyle::StandardPixmap picture) {
        b = new QToolButton(panel);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(picture));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFixedSize(42, 42);
        row->addWidget(b);
    };
    // Each document button shows a written page, not the blank one of an empty file.
    button(sbPrintAll, "sbPrintAll", QStringLiteral("Все"), QStringLiteral("Друк комплекту документів"),
           QStyle::SP_DialogSaveButton);
    button(sbPrintScore, "sbPrintScore", QStringLiteral("Рах."), QStringLiteral("Друк рахунку"), QStyle::SP_FileDialogContentsView);
    button(sbPrintCost, "sbPrintCost", QStringLiteral("Кошт."), QStringLiteral("Друк кошторису"), QStyle::SP_FileDialogContentsView);
    button(sbPrintAgreement, "sbPrintAgreement", QStringLiteral("Дог."),
           QStringLiteral("Друк договору на створення (передачу) технічної документації"), QStyle::SP_FileDialogContentsView);
    button(sbPrintAkt, "sbPrintAkt", QStringLiteral("Акт"), QStringLiteral("Друк акту здічі приймання робіт"),
           QStyle::SP_FileDialogContentsView);
    button(sbPrintListObjects, "sbPrintListObjects", QStringLiteral("Дод."),
           QStringLiteral("Друк додатку з переліком об'єктів"), QStyle::SP_FileDialogContentsView);
    button(sbPrintTaxBlank, "sbPrintTaxBlank", QStringLiteral("ПН"), QStringLiteral("Друк податкової накладної"),
           QStyle::SP_FileDialogContentsView);
    row->addSpacing(8);
    button(SpeedButton1, "SpeedButton1", QStringLiteral("Звіт"),
           QStringLiteral("Звіт про кількість наданих та оплачених рахунків"), QStyle::SP_FileDialogDetailedView);
    button(SpeedButton2, "SpeedButton2", QStringLiteral("Реєс."),
           QStringLiteral("Реєстр отриманих та виданих податкових накладних"), QStyle::SP_FileDialogListView);
    return panel;
}
