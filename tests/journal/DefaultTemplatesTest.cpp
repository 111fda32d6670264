// The default templates the program ships, each prepared on one catalog (a firm's and a person's
// agreement with parcels, subjects, services, estimate, payments and a tax invoice) with the
// program's own data sets and function library, and compared as text with files checked by eye;
// the PDF export has the pages the preview shows; a template saved by the designer prepares the
// same pages; the period report's XLSX export reads back. TAVO_UPDATE_GOLDEN=1 rewrites the
// expected files; TAVO_SCREENSHOT_DIR keeps the PDFs.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "ModuleFixture.h"
#include "core/ZovFunctions.h"
#include "dataset/FieldBinders.h"
#include "ui/MessageBoxes.h"
#include "documents/EdTaxBlank.h"
#include "documents/EdPayment.h"
#include "documents/EdAgrObject.h"
#include "documents/EdAgrService.h"
#include "documents/EdAgrUser.h"
#include "documents/EdAgreement.h"
#include "documents/EdParam.h"
#include "ModalScript.h"
#include "ShownMainWindow.h"
#include "journal/frxZovLib.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetRegistry.h"
#include "dataset/Field.h"
#include "excel/Workbook.h"
#include "journal/FMain.h"
#include "journal/ExcelImport.h"
#include "SpreadsheetWriter.h"
#include "report/ReportExport.h"
#include "report/ReportTemplate.h"

namespace {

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

// Every name a template reads: the report data sets of its bands and expressions with their
// fields ("fbAgreement.Area_Show", "fbAgreement."Score_Num""), the data sets and fields its script
// reads through the library ("GetValue('DM1.QbFirm', 'Name_Who')", also through a helper that
// passes them on unchanged), and its variables.
struct TemplateNames {
    QMap<QString, QSet<QString>> reportFields;   // report data set -> fields
    QMap<QString, QSet<QString>> libraryFields;   // "DM1.QbFirm" -> fields
    QStringList variables;
};

TemplateNames namesIn(const QString &xml)
{
    TemplateNames names;
    static const QRegularExpression band(QStringLiteral("dataset=\"(\\w+)\""));
    static const QRegularExpression field(QStringLiteral("\\b((?:fb|frx|f)[A-Z]\\w*)\\.(?:\"(\\w+)\"|([A-Za-z_]\\w*))"));
    static const QRegularExpression library(QStringLiteral("'(DM\\d\\.\\w+)'(?:\\s*,\\s*'(\\w+)')?"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression variable(QStringLiteral("<variable name=\"(\\w+)\""));
    for (auto it = band.globalMatch(xml); it.hasNext();)
        names.reportFields[it.next().captured(1)];
    for (auto it = field.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names.reportFields[m.captured(1)].insert(m.captured(2).isEmpty() ? m.captured(3) : m.captured(2));
    }
    for (auto it = library.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QSet<QString> &fields = names.libraryFields[m.captured(1)];
        if (!m.captured(2).isEmpty())
            fields.insert(m.captured(2));
    }
    for (auto it = variable.globalMatch(xml); it.hasNext();)
        names.variables << it.next().captured(1);
    return names;
}

// Fields a template reads that are empty by design on an ordinary record: the customer's
// person or firm key (the other kind is filled), a value row's formula (a price row, or a note
// that gives its coefficient by Kof).
bool mayBeEmpty(const ds::DataSet &set, const QString &field)
{
    const auto filled = [&set](const char *other) {
        const ds::Field *f = set.findField(QLatin1String(other));
        return f && !f->isNull() && !f->asString().trimmed().isEmpty();
    };
    if (field == QLatin1String("Cust_People"))
        return filled("Cust_Firm");
    if (field == QLatin1String("Cust_Firm"))
        return filled("Cust_People");
    if (field == QLatin1String("Formula"))
        return filled("Kof");
    return false;
}

bool emptyValue(const ds::DataSet &set, const ds::Field &field)
{
    return (field.isNull() || field.asString().trimmed().isEmpty()) && !mayBeEmpty(set, field.def().name);
}

// What a template names that does not exist, and (with `values`) what is empty: a field of a
// report data set on its current row, a variable as the program set it; each as "name: why".
// Library data sets stand wherever the script left them, so only their fields' names are checked.
QStringList missingOrEmpty(const TemplateNames &names, const report::Report &report, bool values)
{
    QStringList faults;
    for (auto it = names.reportFields.cbegin(); it != names.reportFields.cend(); ++it) {
        ds::DataSet *set = ds::DataSetRegistry::instance().findReport(it.key());
        if (!set) {
            faults << it.key() + QStringLiteral(": немає такого набору даних");
            continue;
        }
        // The selection is a free query: its fields are there once a command opened it.
        if (!set->isActive() && !values)
            continue;
        for (const QString &name : it.value()) {
            const ds::Field *f = set->findField(name);
            if (!f)
                faults << it.key() + QLatin1Char('.') + name + QStringLiteral(": немає такого поля");
            else if (values && (!set->isActive() || set->isEmpty() || emptyValue(*set, *f)))
                faults << it.key() + QLatin1Char('.') + name + QStringLiteral(": порожнє");
        }
    }
    for (auto it = names.libraryFields.cbegin(); it != names.libraryFields.cend(); ++it) {
        ds::DataSet *set = FrxZovLib().dataSet(it.key());
        if (!set) {
            faults << it.key() + QStringLiteral(": немає такого набору даних");
            continue;
        }
        // A free query has its fields once it ran.
        if (!set->isActive())
            continue;
        for (const QString &name : it.value()) {
            const ds::Field *f = set->findField(name);
            if (!f)
                faults << it.key() + QLatin1Char('.') + name + QStringLiteral(": немає такого поля");
        }
    }
    for (const QString &name : names.variables) {
        const QString expression = report.variable(name).trimmed();
        if (values && (expression.isEmpty() || expression == QStringLiteral("''")))
            faults << name + QStringLiteral(": змінна порожня");
    }
    return faults;
}

// A day's work of the office, entered as the program enters it. The directories hold what the
// office typed into them once (the office and a farm with their accounts and heads, a person),
// posted through their data sets; the price catalog has two sections. The invoices are made in
// the agreement editor opened by the register's "Створити", their parcels, subjects and works in
// the editors its tabs open, the estimate by its tab's commands; the payment order and the tax
// invoice come from Ctrl+P and Ctrl+T on the main window, their editors saved by "Зберегти".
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
        // The banks come as a list from the national bank, not typed.
        ins(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 320649}, {QStringLiteral("Name"), QStringLiteral("АТ КБ \"Приватбанк\"")}});
        for (ds::DataSet *set : {dm1.QbBank, dm1.QsBank})
            if (set && set->isActive())
                set->requery();
        // The directories as their windows save them: a record posted through its data set, the
        // firm's accounts and staff through the details of the firm just posted.
        const auto post = [](ds::DataSet &set, const QVariantMap &values, const QString &key) {
            set.append();
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                set.fieldByName(it.key()).setValue(it.value());
            set.post();
            return key.isEmpty() ? qint64(0) : set.fieldByName(key).asLargeInt();
        };
        for (const auto &[id, name, dative, genitive] : {std::tuple{1, "директор", "директору", "директора"},
                                                         std::tuple{2, "голова", "голові", "голови"}})
            post(*fixture.dm2().TbTypeWorking, {{QStringLiteral("ID_TypeWorking"), id}, {QStringLiteral("Name"), QString::fromUtf8(name)},
                                                {QStringLiteral("Name2"), QString::fromUtf8(dative)},
                                                {QStringLiteral("Name3"), QString::fromUtf8(genitive)}},
                 {});
        const auto people = [&](const QString &name, const QString &dative, const QString &genitive, const QVariantMap &more = {}) {
            QVariantMap values = more;
            values.insert({{QStringLiteral("Family"), name}, {QStringLiteral("Family2"), dative}, {QStringLiteral("Family3"), genitive}});
            return post(*dm1.QbPeople, values, QStringLiteral("ID_People"));
        };
        const qint64 director = people(QStringLiteral("Коваленко Петро Іванович"), QStringLiteral("Коваленку Петру Івановичу"),
                                       QStringLiteral("Коваленка Петра Івановича"));
        const qint64 farmer = people(QStringLiteral("Бондар Олена Миколаївна"), QStringLiteral("Бондар Олені Миколаївні"),
                                     QStringLiteral("Бондар Олени Миколаївни"));
        person = people(QStringLiteral("Шевченко Марія Петрівна"), QStringLiteral("Шевченко Марії Петрівні"),
                        QStringLiteral("Шевченко Марії Петрівни"),
                        {{QStringLiteral("Pas_Serial"), QStringLiteral("КН")},
                         {QStringLiteral("Pas_Number"), QStringLiteral("123456")},
                         {QStringLiteral("Pas_Take"), QStringLiteral("Київським РВ УМВС")},
                         {QStringLiteral("Taxcode"), QStringLiteral("2876512345")},
                         {QStringLiteral("Phone"), QStringLiteral("050 123 45 67")},
                         {QStringLiteral("Address"), QStringLiteral("м. Полтава, вул. Шевченка, 5, кв. 7")}});
        const auto firm = [&](const QString &name, const QString &small, int code, const QString &address, const QString &phone,
                              const QString &vatCode, const QString &account, qint64 head, int position) {
            const qint64 id = post(*dm1.QbFirm,
                                   {{QStringLiteral("Name_Who"), name}, {QStringLiteral("Name_Small"), small}, {QStringLiteral("Name_Whom"), name},
                                    {QStringLiteral("Name_Towhom"), name}, {QStringLiteral("ID_Number"), code},
                                    {QStringLiteral("ID_Code"), QString::number(code)}, {QStringLiteral("Address"), address},
                                    {QStringLiteral("Phone"), phone}, {QStringLiteral("PDV"), 1}, {QStringLiteral("ID_Taxpdv"), vatCode}},
                                   QStringLiteral("ID_Firm"));
            post(*dm1.TbBankScore, {{QStringLiteral("ID_Bank"), 320649}, {QStringLiteral("CountNumber"), account}}, {});
            post(*dm1.TbWorking, {{QStringLiteral("ID_People"), head}, {QStringLiteral("ID_TypeWorking"), position}}, {});
            return id;
        };
        office = firm(QStringLiteral("ТОВ \"Земельне бюро\""), QStringLiteral("Земельне бюро"), 34567812,
                      QStringLiteral("м. Полтава, вул. Соборності, 12"), QStringLiteral("(0532) 56-12-34"), QStringLiteral("345678116021"),
                      QStringLiteral("26004052712345"), director, 1);
        // The office's accountant, who draws up its tax invoices.
        post(*fixture.dm2().TbTypeWorking, {{QStringLiteral("ID_TypeWorking"), 3}, {QStringLiteral("Name"), QStringLiteral("бухгалтер")},
                                            {QStringLiteral("Name2"), QStringLiteral("бухгалтеру")},
                                            {QStringLiteral("Name3"), QStringLiteral("бухгалтера")}},
             {});
        const qint64 accountant = people(QStringLiteral("Литвин Оксана Петрівна"), QStringLiteral("Литвин Оксані Петрівні"),
                                         QStringLiteral("Литвин Оксани Петрівни"));
        QVERIFY(dm1.QbFirm->locate(QStringLiteral("ID_Firm"), office));
        post(*dm1.TbWorking, {{QStringLiteral("ID_People"), accountant}, {QStringLiteral("ID_TypeWorking"), 3}}, {});
        farm = firm(QStringLiteral("ПП \"Агроколос\""), QStringLiteral("Агроколос"), 23456781, QStringLiteral("с. Мачухи, вул. Миру, 3"),
                    QStringLiteral("(0532) 60-11-22"), QStringLiteral("234567816011"), QStringLiteral("26002000011111"), farmer, 2);
        for (ds::DataSet *set : {dm1.TsPayment, dm1.QbBank, dm1.QsBank, dm1.QsPeople, dm1.QbFirm, dm1.QsFirm, dm1.QbPeople,
                                 dm1.TbBankScore, dm1.TbWorking})
            if (set && set->isActive())
                set->requery();
        dm4.setAgreementMaster(dm1.QbAgreement);
        dm4.DataModuleCreate();
        setDM4(&dm4);
        priceCatalog();
        for (ds::DataSet *set : {DM2()->TbTypeParameter, DM2()->TbTypeWorking, dm4.TbService, dm4.TsServiceLst})
            if (set && set->isActive())
                set->requery();

    }
    ~Catalog() { setDM4(nullptr); }

    // Two catalog sections of one parcel-count parameter: field works (A 1 200, B 300, a formula
    // note 1 + 0,1 x (n - 1) on A and B) and office works (A 600, B 150, a note of 1,2 on A).
    void priceCatalog()
    {
        db::Connection &c = connection();
        c.insert(QStringLiteral("TypeParameter"), {{QStringLiteral("ID_TypeParameter"), 104},
                                                   {QStringLiteral("Name"), QStringLiteral("Кількість ділянок")},
                                                   {QStringLiteral("ID_TypeValue"), 14}});
        c.insert(QStringLiteral("Service"), {{QStringLiteral("ID_Service"), 1}, {QStringLiteral("Name"), QStringLiteral("Збірник цін")}});
        c.insert(QStringLiteral("ServiceList"), {{QStringLiteral("ID_ServiceList"), 10}, {QStringLiteral("ID_Service"), 1},
                                                 {QStringLiteral("ID_ServiceType"), 0}, {QStringLiteral("Number"), 1},
                                                 {QStringLiteral("Name"), QStringLiteral("Землевпорядні роботи")}});
        int key = 100;
        for (const auto &[list, name, table, a, b, formula, kof, calc] :
             {std::tuple{11, "Польові геодезичні роботи", "Таблиця 1", 1200.0, 300.0, "1+0,1*(n-1)", 1.0, 0},
              std::tuple{12, "Камеральні роботи", "Таблиця 2", 600.0, 150.0, "", 1.2, 1}}) {
            c.insert(QStringLiteral("ServiceList"), {{QStringLiteral("ID_ServiceList"), list}, {QStringLiteral("ID_Service"), 1},
                                                     {QStringLiteral("ID_ServiceLnk"), 10}, {QStringLiteral("ID_ServiceType"), 0},
                                                     {QStringLiteral("Number"), list - 10}, {QStringLiteral("Table"), QString::fromUtf8(table)},
                                                     {QStringLiteral("Name"), QString::fromUtf8(name)}});
            c.insert(QStringLiteral("ServiceParam"), {{QStringLiteral("ID_ServiceParam"), ++key}, {QStringLiteral("ID_ServiceList"), list},
                                                      {QStringLiteral("ID_TypeParameter"), 104}, {QStringLiteral("ID_TypeValue"), 6},
                                                      {QStringLiteral("Number"), 1}, {QStringLiteral("Name"), QStringLiteral("Кількість ділянок")}});
            c.insert(QStringLiteral("ServiceTbl"), {{QStringLiteral("ID_ServiceTbl"), ++key}, {QStringLiteral("ID_ServiceList"), list},
                                                    {QStringLiteral("Number"), 1}, {QStringLiteral("ID_Category"), 0},
                                                    {QStringLiteral("Parameter2"), 0.0}, {QStringLiteral("Parameter3"), 0.0},
                                                    {QStringLiteral("Parameter4"), 0.0}, {QStringLiteral("A"), a}, {QStringLiteral("B"), b},
                                                    {QStringLiteral("DaysA"), 2.0}, {QStringLiteral("DaysB"), 1.0}});
            c.insert(QStringLiteral("ServiceNote"), {{QStringLiteral("ID_ServiceNote"), ++key}, {QStringLiteral("ID_ServiceList"), list},
                                                     {QStringLiteral("Number"), list - 8}, {QStringLiteral("ID_TypeParameter"), 104},
                                                     {QStringLiteral("NameParameter"), QStringLiteral("Кількість ділянок")},
                                                     {QStringLiteral("ID_TypeValue"), 0}, {QStringLiteral("Kof"), kof},
                                                     {QStringLiteral("Formula"), QString::fromUtf8(formula)},
                                                     {QStringLiteral("ID_TypeCalc"), calc},
                                                     {QStringLiteral("Name"), QStringLiteral("Примітка")}});
        }
    }

    struct Parcel {
        const char *ikn;
        const char *address;
        const char *squareMetres;
        const char *sum;
    };
    struct Invoice {
        QString number;
        int kind;           // customer kind: 1 a person, 3 a firm
        QString code;       // the customer's tax code, typed to choose the customer
        QString subject;    // the subject of right of every parcel
        int ownership;      // its form of ownership (TypeOwner)
        bool hectares;      // the area unit
        const char *sum;
        const char *vat;
        QList<Parcel> parcels;
        bool estimate;      // the two catalog sections, filled and calculated
    };

    // An invoice as the office clerk makes it: "Створити" in the invoice register opens the
    // agreement editor; the numbers, dates, performer, customer (chosen by typing its tax code),
    // sums and area unit are typed into its boxes; each parcel is added in the parcel editor with
    // its subject of right and a work step in theirs; a firm's estimate gets its sections from
    // "Додати розділ" (the catalog picker answered as the user picks), "Змінити параметри" and
    // "Розрахувати кошторис"; then "Зберегти". The key of the stored invoice.
    qint64 invoice(TMain &main, const Invoice &spec)
    {
        const auto date = [](ds::CheckDateEdit *picker, int y, int m, int d) { picker->setValue(QDate(y, m, d)); };
        QString failure;
        testsupport::ModalScript editor;
        editor.add(QStringLiteral("NewAgreement"), [&](QWidget *w) {
            auto *e = static_cast<TNewAgreement *>(w);
            e->edScoreNum->setText(spec.number);
            e->edAgreementNum->setText(spec.number);
            e->edAktNum->setText(spec.number);
            date(e->pScore_date, 2026, 3, 2);
            date(e->pAgreement_date, 2026, 3, 2);
            date(e->pAkt_Date, 2026, 4, 15);
            date(e->pTermin_Date, 2026, 4, 1);
            e->pPayment_Date->setChecked(false);
            pick(e->cbRegFirm, QStringLiteral("Земельне бюро"));
            pick(e->cbRegBankScore, QStringLiteral("26004052712345"));
            pick(e->cbRegPeople, QStringLiteral("Коваленко Петро Іванович"));
            // The accountant who writes the invoice out.
            pick(e->cbRegWriteing, QStringLiteral("Литвин Оксана Петрівна"));
            e->edSumFull->setText(QString::fromUtf8(spec.sum));
            e->edSumPDV->setText(QString::fromUtf8(spec.vat));
            e->edTermin->setText(QStringLiteral("30"));
            (spec.hectares ? e->rbAreaHectares : e->rbAreaMeters)->click();

            e->PageControl1->setCurrentWidget(e->tsCustomer);
            pick(e->DBLookupComboBox7, DM2()->TbTypeUser->lookup(QStringLiteral("ID_TypeUser"), spec.kind, QStringLiteral("Name")).toString());
            e->edUserCode->setFocus();
            QTest::keyClicks(e->edUserCode, spec.code);
            if (e->cbUserName->text().isEmpty())
                failure = QStringLiteral("the tax code chose no customer");

            e->PageControl1->setCurrentWidget(e->tsObjects);
            for (const Parcel &p : spec.parcels) {
                testsupport::whenModalOf<TNewAgrObject>([p](TNewAgrObject *o) {
                    o->edIKN->setText(QString::fromUtf8(p.ikn));
                    o->edAddress->setText(QString::fromUtf8(p.address));
                    o->edArea->setText(QString::fromUtf8(p.squareMetres));
                    o->edSumm->setText(QString::fromUtf8(p.sum));
                    o->btSave->click();
                });
                e->MenuItem1->trigger();
                testsupport::whenModalOf<TNewAgrUser>([&spec](TNewAgrUser *u) {
                    pick(u->cbTypeOwner, DM2()->TbTypeOwner->lookup(QStringLiteral("ID_TypeOwner"), spec.ownership, QStringLiteral("NameFull")).toString());
                    u->cbUserName->setText(spec.subject);
                    u->edDateFirst->setText(QStringLiteral("02.03.2026"));
                    u->btSave->click();
                });
                e->nUserAdd->trigger();
                testsupport::whenModalOf<TNewAgrService>([](TNewAgrService *w) {
                    w->cbType->setEditText(QStringLiteral("Геодезична зйомка"));
                    w->DateFirst->setValue(QDate(2026, 3, 3));
                    w->btSave->click();
                });
                e->nServiceAdd->trigger();
            }

            e->PageControl1->setCurrentWidget(e->tsCost);
            const TNewAgreement::CatalogWindows windows = TNewAgreement::catalogWindows;
            TNewAgreement::catalogWindows.pickSections = [](QWidget *, const TNewAgreement::AddSection &add) {
                add(QStringLiteral("Польові геодезичні роботи"), 11, 0);
                add(QStringLiteral("Камеральні роботи"), 12, 0);
            };
            if (spec.estimate)
                e->MenuItem5->trigger();
            TNewAgreement::catalogWindows = windows;
            // The parameter editor closed as it opened: the parcel totals reach the invoice.
            testsupport::whenModalOf<TEditParam>([](TEditParam *p) { p->accept(); });
            e->nEditParam->trigger();
            if (spec.estimate)
                e->N8->trigger();
            e->SpeedButton1->click();
            if (e->isVisible())
                failure = QStringLiteral("the agreement editor did not save");
        });
        ui::MessageBoxScript boxes;
        main.mScoreNew->trigger();
        if (!boxes.texts().isEmpty())
            failure += boxes.texts().join(QLatin1Char('\n'));
        if (editor.timedOut() || !editor.steps.isEmpty())
            failure += QStringLiteral("the agreement editor did not show or was left waiting");
        [&] { QVERIFY2(failure.isEmpty(), qPrintable(failure)); }();
        ds::DataSet &agr = *dm1.QbAgreement;
        return agr.locate(QStringLiteral("Score_Num"), spec.number) ? agr.fieldByName(QStringLiteral("ID_Agreement")).asLargeInt() : 0;
    }

    // The day's invoices: the firm's in hectares with its estimate, the person's in square
    // metres; VAT is a sixth of each.
    void invoices(TMain &main)
    {
        firmInvoice = invoice(main, {QStringLiteral("12/03/26"), 3, QStringLiteral("23456781"), QStringLiteral("ПП \"Агроколос\""), 4,
                                     true, "3600", "600",
                                     {{"5324081200:00:001:0012", "с. Мачухи, поле № 3", "50000", "3000"},
                                      {"5324081200:00:001:0013", "с. Мачухи, вул. Миру, 3", "2500", "600"}},
                                     true});
        personInvoice = invoice(main, {QStringLiteral("13/03/26"), 1, QStringLiteral("2876512345"), QStringLiteral("Шевченко Марія Петрівна"), 1,
                                       false, "1800", "300",
                                       {{"5310136300:12:004:0155", "м. Полтава, вул. Шевченка, 5", "25000", "1800"}},
                                       false});
    }

    // Chooses the entry of a combo box as the user does.
    static void pick(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }

    // The day's invoices, and the firm's payment order and tax invoice.
    void documents(TMain &main)
    {
        invoices(main);
        QVERIFY(firmInvoice && personInvoice);
        // Everything the editors were given was stored: the invoices, a parcel, subject and work
        // step each, the firm's two estimate sections with their value rows.
        for (const auto &[table, rows] : {std::pair{"Agreement", 2}, std::pair{"AgrObject", 3}, std::pair{"AgrUser", 3},
                                          std::pair{"AgrService", 3}, std::pair{"CostLnk", 2}})
            QCOMPARE(connection().scalar(QStringLiteral("Select Count(*) From ") + QLatin1String(table)).toInt(), rows);
        QVERIFY(connection().scalar(QStringLiteral("Select Count(*) From CostValue")).toInt() > 0);
        payAndTax(main, firmInvoice, QStringLiteral("481"), QStringLiteral("31"));
    }

    // The payment order by Ctrl+P on the invoice and the tax invoice by Ctrl+T on that payment
    // order, each editor given its date and number and saved.
    void payAndTax(TMain &main, qint64 invoice, const QString &paymentNumber, const QString &taxNumber)
    {
        QVERIFY(dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice));
        testsupport::ModalScript editors;
        editors.add(QStringLiteral("NewPayment"), [&paymentNumber](QWidget *w) {
            auto *e = static_cast<TNewPayment *>(w);
            // Without a number the clerk closes the editor: the order stays as Ctrl+P stored it.
            if (paymentNumber.isEmpty()) {
                e->close();
                return;
            }
            e->edDate->setValue(QDate(2026, 3, 10));
            e->edNumber->setText(paymentNumber);
            e->SpeedButton1->click();
        });
        editors.add(QStringLiteral("NewTaxBlank"), [&taxNumber](QWidget *w) {
            auto *e = static_cast<TNewTaxBlank *>(w);
            e->edDate->setValue(QDate(2026, 3, 10));
            e->edNumber->setText(taxNumber);
            pick(e->cbRegFirm, QStringLiteral("ТОВ \"Земельне бюро\""));
            pick(e->cbRegPeople, QStringLiteral("Литвин Оксана Петрівна"));
            e->SpeedButton1->click();
        });
        ui::MessageBoxScript boxes({ui::Answer::Ok, ui::Answer::Ok});
        main.nCreatePaymentClick();
        main.nCreateTaxblankClick();
        QVERIFY(!editors.timedOut());
        QVERIFY2(editors.steps.isEmpty(), "an editor did not show");
        QCOMPARE(boxes.texts().size(), 2);
        QVERIFY(dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice));
    }

    TDM4 dm4;
    qint64 office = 0;
    qint64 farm = 0;
    qint64 person = 0;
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
        c.documents(w.main);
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
        {
            QFile file(templatesDir() + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList faults = missingOrEmpty(namesIn(QString::fromUtf8(file.readAll())), r, true);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }

        // The invoice takes its payment date from the payment order, also the date typed in the
        // order's editor after Ctrl+P created it, and its due date from that and its 30 days' term.
        // Today's date, where a document still shows it, is not part of the expected text.
        QString stable = text;
        stable.replace(DateWrite(QDate::currentDate().addDays(30)), QStringLiteral("<сьогодні + 30 днів>"));
        stable.replace(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("<сьогодні>"));
        const QString expectedFile = expectedDir() + QLatin1Char('/') + QFileInfo(name).completeBaseName() + QStringLiteral(".txt");
        if (qEnvironmentVariableIsSet("TAVO_UPDATE_GOLDEN")) {
            QFile out(expectedFile);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(stable.toUtf8());
        }
        QFile expected(expectedFile);
        QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expectedFile));
        QCOMPARE(stable, QString::fromUtf8(expected.readAll()));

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

    // An invoice of a firm brought in by the Excel import (no estimate ever opened, no bank
    // account, a representative whose declined name was never typed) prints its parcels' area
    // and count, the firm's registration code and the representative in the genitive, and no
    // phrase with a gap where data is missing.
    void importedFirmInvoicePrints()
    {
        Catalog c;
        ShownMainWindow w(c.dm1);
        c.documents(w.main);
        QTemporaryDir dir;
        const QString sheet = dir.filePath(QStringLiteral("import.xlsx"));
        testsupport::writeXlsx(sheet, {{
            QVariantList{QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Фірма"), QStringLiteral("ЄДРПОУ"),
                         QStringLiteral("Свідоцтво ПДВ"), QStringLiteral("Посада"), QStringLiteral("ПІБ"), QStringLiteral("ІПН"),
                         QStringLiteral("Адреса"), QStringLiteral("Телефон"), QStringLiteral("Сума"), QStringLiteral("ПДВ"),
                         QStringLiteral("Кадастровий номер"), QStringLiteral("Адреса ділянки"), QStringLiteral("Площа"),
                         QStringLiteral("Периметр"), QStringLiteral("Точок")},
            QVariantList{QStringLiteral("20/03/26"), QStringLiteral("12 березня 2026"), QStringLiteral("ТОВ \"Нива\""),
                         QStringLiteral("01234567"), QString(), QStringLiteral("Директор"), QStringLiteral("Бондаренко Іван Васильович"),
                         QString(), QStringLiteral("с. Мачухи, вул. Польова, 8"), QString(), QStringLiteral("2400"),
                         QStringLiteral("400"), QStringLiteral("5324081200:00:001:0021"), QStringLiteral("с. Мачухи, поле № 7"),
                         QStringLiteral("2500"), QStringLiteral("210"), QStringLiteral("4")},
        }});
        const ExcelImport::Result result = ExcelImport(c.dm1).run(sheet);
        QCOMPARE(result.imported, 1);
        c.dm1.QbAgreement->requery();
        QVERIFY(c.dm1.QbAgreement->locate(QStringLiteral("Score_Num"), QStringLiteral("20/03/26")));
        c.payAndTax(w.main, c.dm1.QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).asLargeInt(), QStringLiteral("482"),
                    QStringLiteral("32"));

        struct Printed {
            const char *file;
            QStringList wanted;
        };
        const QString representative = QStringLiteral("в особі директора Бондаренка Івана Васильовича");
        const QString code = QStringLiteral("Код ЄДРПОУ: 01234567");
        const QList<Printed> printed = {
            // The payer's code under its name.
            {"Счёт.fr3", {QStringLiteral("Платник: ТОВ \"Нива\" ") + code}},
            {"Договор для юридических лиц.fr3",
             {QStringLiteral("(кількість об'єктів: 1, загальна площа 2"), code, representative + QStringLiteral(", що діє на підставі статуту")}},
            {"Акт здачи выполненных работ для юридических лиц.fr3", {QStringLiteral("площа 2"), code, representative}},
            {"Налоговая накладная.fr3", {code, QStringLiteral("ТОВ \"Нива\"")}},
        };
        // Looked for in the text with its line breaks and runs of blanks made single blanks.
        const QList<QRegularExpression> gaps = {
            QRegularExpression(QStringLiteral("Р/р (в|,|МФО)")), QRegularExpression(QStringLiteral(" в , МФО")),
            QRegularExpression(QStringLiteral("в особі [,.]")), QRegularExpression(QStringLiteral("протягом днів")),
            QRegularExpression(QStringLiteral("не пізніше \\.")), QRegularExpression(QStringLiteral("ЄДРПОУ: (?!\\d)")),
            QRegularExpression(QStringLiteral("площа 0[ ,]")), QRegularExpression(QStringLiteral("об'єктів: ,")),
            QRegularExpression(QStringLiteral("директор Бондаренко"))};
        const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
        for (const Printed &p : printed) {
            const QString name = QString::fromUtf8(p.file);
            report::Report &r = w.main.frxReport;
            QVERIFY(r.loadFromFile(templatesDir() + QLatin1Char('/') + name));
            r.prepare();
            const QString text = report::exportToText(r.preparedReport());
            if (!keep.isEmpty()) {
                const QString base = keep + QStringLiteral("/imported-") + QFileInfo(name).completeBaseName();
                report::exportToPdf(r.preparedReport(), base + QStringLiteral(".pdf"));
                QFile out(base + QStringLiteral(".txt"));
                QVERIFY(out.open(QIODevice::WriteOnly));
                out.write(text.toUtf8());
            }
            const QString flat = text.simplified();
            for (const QString &wanted : p.wanted)
                QVERIFY2(flat.contains(wanted), qPrintable(name + QStringLiteral(": no \"") + wanted + QStringLiteral("\"\n") + flat));
            for (const QRegularExpression &gap : gaps)
                QVERIFY2(!flat.contains(gap), qPrintable(name + QStringLiteral(": \"") + gap.pattern() + QStringLiteral("\"\n") + flat));
        }
    }

    // The check over the templates finds a field or a library data set that does not exist and
    // a variable left empty; the names of the shipped templates all exist.
    void templateNamesAreChecked()
    {
        Catalog c;
        ShownMainWindow w(c.dm1);
        c.documents(w.main);
        const TemplateNames names = namesIn(QStringLiteral(
            "<variables><variable name=\"DateFrom\" expression=\"''\"/></variables>"
            "<script>val('DM1.QbFirm', 'Name_Who') + GetValue('DM1.QbFirm', 'Name_Nobody') + RecordCount('DM7.TbNothing')</script>"
            "<band dataset=\"fbAgrObject\"><text>[fbAgreement.\"Score_Num\"] [fbAgreement.Score_Nobody] [frxNobody.Name]</text></band>"));
        QCOMPARE(names.reportFields.value(QStringLiteral("fbAgreement")), (QSet<QString>{QStringLiteral("Score_Num"), QStringLiteral("Score_Nobody")}));
        QStringList faults = missingOrEmpty(names, w.main.frxReport, true);
        faults.sort();
        QCOMPARE(faults, (QStringList{QStringLiteral("DM1.QbFirm.Name_Nobody: немає такого поля"),
                                      QStringLiteral("DM7.TbNothing: немає такого набору даних"),
                                      QStringLiteral("DateFrom: змінна порожня"),
                                      QStringLiteral("fbAgreement.Score_Nobody: немає такого поля"),
                                      QStringLiteral("frxNobody: немає такого набору даних")}));
        for (const QString &file : QDir(templatesDir()).entryList({QStringLiteral("*.fr3")})) {
            QFile f(templatesDir() + QLatin1Char('/') + file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const TemplateNames shipped = namesIn(QString::fromUtf8(f.readAll()));
            QVERIFY2(!shipped.reportFields.isEmpty(), qPrintable(file));
            const QStringList missing = missingOrEmpty(shipped, w.main.frxReport, false);
            QVERIFY2(missing.isEmpty(), qPrintable(file + QStringLiteral(": ") + missing.join(QStringLiteral("; "))));
        }
    }

    // A period report longer than a page repeats its column heads at the top of every page (the
    // title stays on the first); the rows are the period's invoices many times over.
    void periodReportRepeatsItsHeads()
    {
        Catalog c;
        ShownMainWindow w(c.dm1);
        c.documents(w.main);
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
        c.documents(w.main);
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

    // Every template that prints a firm's "Код ЄДРПОУ" prints its registration code (ID_Code),
    // not the certificate number beside it; where the code is empty, the certificate number.
    void firmCodeEverywhere_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("firm");   // which invoice is current
        for (const auto &[name, firm] : {std::pair{"Счёт.fr3", true}, std::pair{"Договор для юридических лиц.fr3", true},
                                         std::pair{"Договор для физических лиц.fr3", false}, std::pair{"Смета.fr3", true},
                                         std::pair{"Список объектов.fr3", true},
                                         std::pair{"Акт здачи выполненных работ для юридических лиц.fr3", true},
                                         std::pair{"Акт здачи выполненных работ для физических лиц.fr3", false},
                                         std::pair{"Комплект документов для юридических лиц.fr3", true},
                                         std::pair{"Комплект документов для физических лиц.fr3", false},
                                         std::pair{"Налоговая накладная.fr3", true}})
            QTest::newRow(name) << QString::fromUtf8(name) << firm;
    }
    void firmCodeEverywhere()
    {
        QFETCH(QString, name);
        QFETCH(bool, firm);
        Catalog &c = printedCatalog();
        QVERIFY(c.office > 0);
        const auto officeCodes = [&](const QVariant &code, const QVariant &number) {
            c.connection().exec(QStringLiteral("UPDATE Firm SET ID_Code = :c, ID_Number = :n WHERE ID_Firm = :f"),
                                {{QStringLiteral("c"), code}, {QStringLiteral("n"), number}, {QStringLiteral("f"), c.office}});
            c.dm1.QbFirm->requery();
            c.dm1.QsFirm->requery();
        };
        const auto restore = qScopeGuard([&] { officeCodes(QStringLiteral("34567812"), 34567812); });
        struct Case {
            const char *what;
            QVariant code, number;
            const char *printed, *notPrinted;
        };
        const Case cases[] = {{"number differs", QStringLiteral("34567812"), 11112222, "Код ЄДРПОУ: 34567812", "11112222"},
                              {"code empty", QVariant(), 11112222, "Код ЄДРПОУ: 11112222", "Код ЄДРПОУ: 34567812"},
                              {"code blank", QStringLiteral(""), 11112222, "Код ЄДРПОУ: 11112222", "Код ЄДРПОУ: 34567812"}};
        for (const Case &k : cases) {
            officeCodes(k.code, k.number);
            const QString text = printedText(c, name, firm ? c.firmInvoice : c.personInvoice).simplified();
            QVERIFY2(text.contains(QString::fromUtf8(k.printed)), qPrintable(QStringLiteral("%1: %2\n%3").arg(k.what, name, text)));
            QVERIFY2(!text.contains(QString::fromUtf8(k.notPrinted)), qPrintable(QStringLiteral("%1: %2\n%3").arg(k.what, name, text)));
        }
    }

    // Every printed document of an invoice divides its sum into rows by one rule, and its rows add
    // up to the total it states: the invoice's to its sum without VAT, the act's and the list of
    // parcels' to its whole sum, alone or in a document set. Parcels whose sums make the whole sum
    // (as the parcel editor pre-fills them) or the sum without VAT give a row each, the shares on
    // the other basis rounded with the kopecks left on the last row; any other parcels and none
    // give one row for the whole work (the list of parcels then names no cost per parcel). Sums
    // that a binary number holds just below their kopeck (8,20) keep it.
    void documentRowsAddUp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("firm");   // whose invoice: the firm's or the person's
        QTest::addColumn<QList<double>>("parcels");
        QTest::addColumn<double>("sum");
        QTest::addColumn<double>("vat");
        QTest::addColumn<QStringList>("withoutVat");   // the invoice's rows
        QTest::addColumn<QStringList>("withVat");      // the act's rows
        for (const auto &[name, firm] : {std::pair{"Счёт.fr3", true},
                                         std::pair{"Акт здачи выполненных работ для юридических лиц.fr3", true},
                                         std::pair{"Акт здачи выполненных работ для физических лиц.fr3", false},
                                         std::pair{"Комплект документов для юридических лиц.fr3", true},
                                         std::pair{"Комплект документов для физических лиц.fr3", false}}) {
            const auto row = [&](const char *what, const QList<double> &parcels, double sum, double vat,
                                 const QStringList &withoutVat, const QStringList &withVat) {
                QTest::addRow("%s: %s", name, what)
                    << QString::fromUtf8(name) << firm << parcels << sum << vat << withoutVat << withVat;
            };
            row("parcels typed with VAT", {1800, 1800}, 3600, 600, {"1 500,00", "1 500,00"}, {"1 800,00", "1 800,00"});
            row("shares rounded, the kopecks on the last", {1000, 1000, 1000}, 3000, 500, {"833,33", "833,33", "833,34"},
                {"1 000,00", "1 000,00", "1 000,00"});
            row("parcels typed without VAT", {2000, 1000}, 3600, 600, {"2 000,00", "1 000,00"}, {"2 400,00", "1 200,00"});
            row("parcels pre-filled with the whole sum: one row", {12000, 12000}, 12000, 2000, {"10 000,00"}, {"12 000,00"});
            row("parcels making neither: one row", {1800, 1000}, 3600, 600, {"3 000,00"}, {"3 600,00"});
            row("no parcels: one row", {}, 3600, 600, {"3 000,00"}, {"3 600,00"});
            row("no VAT", {700, 300}, 1000, 0, {"700,00", "300,00"}, {"700,00", "300,00"});
            row("kopecks held just below", {8.2, 8.2}, 16.4, 0, {"8,20", "8,20"}, {"8,20", "8,20"});
            row("kopecks held just below, with VAT", {8.2, 8.2}, 16.4, 2.73, {"6,84", "6,83"}, {"8,20", "8,20"});
        }
    }
    void documentRowsAddUp()
    {
        QFETCH(QString, name);
        QFETCH(bool, firm);
        QFETCH(QList<double>, parcels);
        QFETCH(double, sum);
        QFETCH(double, vat);
        QFETCH(QStringList, withoutVat);
        QFETCH(QStringList, withVat);
        Catalog &c = printedCatalog();
        const qint64 invoice = firm ? c.firmInvoice : c.personInvoice;
        const QVariantMap key{{QStringLiteral("a"), invoice}};
        // The invoice as it was, put back for the cases after this one.
        QList<QVariantMap> kept;
        {
            QSqlQuery q = c.connection().exec(QStringLiteral("SELECT * FROM AgrObject WHERE ID_Agreement = :a"), key);
            while (q.next()) {
                QVariantMap row;
                for (int i = 0; i < q.record().count(); ++i)
                    row.insert(q.record().fieldName(i), q.value(i));
                kept << row;
            }
        }
        const QVariantMap sums = c.connection().firstRow(QStringLiteral("SELECT Sum_Full, Sum_Real, Sum_PDV FROM Agreement WHERE ID_Agreement = :a"), key);
        const auto restore = qScopeGuard([&] {
            c.connection().exec(QStringLiteral("DELETE FROM AgrObject WHERE ID_Agreement = :a"), key);
            for (const QVariantMap &row : kept)
                c.connection().insert(QStringLiteral("AgrObject"), row);
            QVariantMap values = sums;
            values.insert(QStringLiteral("a"), invoice);
            c.connection().exec(QStringLiteral("UPDATE Agreement SET Sum_Full = :Sum_Full, Sum_Real = :Sum_Real, Sum_PDV = :Sum_PDV "
                                               "WHERE ID_Agreement = :a"),
                                values);
            c.dm1.QbAgreement->requery();
            c.dm1.TbAgrObject->requery();
        });
        c.connection().exec(QStringLiteral("DELETE FROM AgrObject WHERE ID_Agreement = :a"), key);
        for (int i = 0; i < parcels.size(); ++i)
            c.connection().exec(QStringLiteral("INSERT INTO AgrObject (ID_Agreement, IKN, Address, Area, Summ) "
                                               "VALUES (:a, :ikn, :address, 1000, :s)"),
                                {{QStringLiteral("a"), invoice},
                                 {QStringLiteral("ikn"), QStringLiteral("5324081200:00:001:%1").arg(100 + i)},
                                 {QStringLiteral("address"), QStringLiteral("ділянка № %1").arg(i + 1)},
                                 {QStringLiteral("s"), parcels.at(i)}});
        c.connection().exec(QStringLiteral("UPDATE Agreement SET Sum_Full = :s, Sum_Real = NULL, Sum_PDV = :v WHERE ID_Agreement = :a"),
                            {{QStringLiteral("s"), sum}, {QStringLiteral("v"), vat}, {QStringLiteral("a"), invoice}});
        c.dm1.QbAgreement->requery();
        QVERIFY(c.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice));
        c.dm1.TbAgrObject->requery();
        QCOMPARE(c.dm1.TbAgrObject->recordCount(), int(parcels.size()));
        const QString text = printedText(c, name, invoice);

        // Each document of the print: where it begins, the head of its sum column, the line that
        // states its total, and the rows it must print.
        struct Document {
            const char *title, *column, *total;
            QStringList rows;
        };
        const bool byParcels = withVat.size() == parcels.size() && !parcels.isEmpty();
        QList<Document> documents;
        if (name.startsWith(QStringLiteral("Счёт")) || name.startsWith(QStringLiteral("Комплект")))
            documents.append({"РАХУНОК", "Сума, грн", "Разом без ПДВ:", withoutVat});
        // A list without parcels has no rows, nor their column heads.
        if (name.startsWith(QStringLiteral("Комплект")) && !parcels.isEmpty())
            documents.append({"ПЕРЕЛІК ОБ'ЄКТІВ", "Вартість, грн", "Разом:", byParcels ? withVat : QStringList()});
        if (name.startsWith(QStringLiteral("Акт")) || name.startsWith(QStringLiteral("Комплект")))
            documents.append({"АКТ", "Сума, грн", "Всього:", withVat});
        // The sum closes its line; thousands are set apart by a blank of some width.
        const QRegularExpression money(QStringLiteral("(?<![\\d,])(\\d{1,3}(?:[\\s\\x{00A0}\\x{202F}]\\d{3})*,\\d\\d)$"));
        const auto moneyOf = [&money](const QString &line) {
            const QRegularExpressionMatch m = money.match(line.trimmed());
            return m.hasMatch() ? m.captured(1).replace(QRegularExpression(QStringLiteral("[\\s\\x{00A0}\\x{202F}]")), QStringLiteral(" "))
                                : QString();
        };
        const auto kopecks = [](const QString &amount) {
            return qRound64(QString(amount).remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 100);
        };
        const QStringList lines = text.split(QLatin1Char('\n'));
        const qint64 stated[] = {qRound64((sum - vat) * 100), qRound64(sum * 100)};
        for (const Document &d : documents) {
            const QString title = QString::fromUtf8(d.title);
            qsizetype i = 0;
            while (i < lines.size() && !lines.at(i).trimmed().startsWith(title))
                ++i;
            while (i < lines.size() && !lines.at(i).contains(QString::fromUtf8(d.column)))
                ++i;
            QStringList printed;
            qint64 rowsTotal = 0;
            for (++i; i < lines.size() && !lines.at(i).contains(QString::fromUtf8(d.total)); ++i) {
                const QString amount = moneyOf(lines.at(i));
                if (!amount.isEmpty()) {
                    printed << amount;
                    rowsTotal += kopecks(amount);
                }
            }
            const QString where = title + QStringLiteral(": ") + printed.join(QLatin1Char('|')) + QStringLiteral("\n") + text;
            QVERIFY2(i < lines.size(), qPrintable(where));
            QVERIFY2(printed == d.rows, qPrintable(where));
            const qint64 total = kopecks(moneyOf(lines.at(i)));
            QCOMPARE(total, stated[title == QStringLiteral("РАХУНОК") ? 0 : 1]);
            if (!printed.isEmpty())
                QVERIFY2(rowsTotal == total, qPrintable(where));
        }
        const QString flat = text.simplified();
        // One row for the work names the parcels' places with their cadastral numbers.
        if (!byParcels && !parcels.isEmpty())
            for (const QString &place : {QStringLiteral("ділянка № 1"), QStringLiteral("5324081200:00:001:100); ділянка № 2"),
                                         QStringLiteral("(кадастровий №"), QStringLiteral("5324081200:00:001:101)")})
                QVERIFY2(flat.contains(place), qPrintable(place + QStringLiteral("\n") + flat));
        if (firm && !name.startsWith(QStringLiteral("Акт")))
            QVERIFY2(flat.contains(QStringLiteral("Платник: ПП \"Агроколос\" Код ЄДРПОУ: 23456781 Адреса: с. Мачухи, вул. Миру, 3")),
                     qPrintable(flat));
        QVERIFY2(!flat.contains(QRegularExpression(QStringLiteral("копій\\w* [),]"))), qPrintable(flat));
    }

    // A row naming thirty parcels, thirty rows of parcels whose address takes lines: every cell of
    // a printed table row ends where its neighbours end, its text stays inside its frame, and the
    // rows that no longer fit go on the next page.
    void tableRowsGrowWithTheirText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<double>>("parcels");
        QTest::addColumn<QString>("address");
        const QString longAddress = QStringLiteral("Полтавська обл., Полтавський р-н, Мачухівська сільська рада, "
                                                   "за межами с. Мачухи, поле № 3");
        for (const char *name : {"Счёт.fr3", "Акт здачи выполненных работ для юридических лиц.fr3",
                                 "Комплект документов для юридических лиц.fr3"}) {
            const auto row = [&](const char *what, const QList<double> &parcels, const QString &address) {
                QTest::addRow("%s: %s", name, what) << QString::fromUtf8(name) << parcels << address;
            };
            // The act has a row for each parcel whatever their sums.
            if (!QByteArray(name).startsWith("Акт"))
                row("thirty parcels in one row", QList<double>(30, 90), QStringLiteral("с. Мачухи"));
            row("thirty rows of three lines", QList<double>(30, 120), longAddress);
        }
    }
    void tableRowsGrowWithTheirText()
    {
        QFETCH(QString, name);
        QFETCH(QList<double>, parcels);
        QFETCH(QString, address);
        Catalog &c = printedCatalog();
        c.connection().exec(QStringLiteral("DELETE FROM AgrObject WHERE ID_Agreement = :a"), {{QStringLiteral("a"), c.firmInvoice}});
        QStringList numbers;
        for (int i = 0; i < parcels.size(); ++i) {
            numbers << QStringLiteral("5324081200:00:%1:%2").arg(i / 10 + 1, 3, 10, QLatin1Char('0')).arg(i + 12, 4, 10, QLatin1Char('0'));
            c.connection().exec(QStringLiteral("INSERT INTO AgrObject (ID_Agreement, IKN, Address, Area, Summ) "
                                               "VALUES (:a, :ikn, :address, 2500, :s)"),
                                {{QStringLiteral("a"), c.firmInvoice},
                                 {QStringLiteral("ikn"), numbers.last()},
                                 {QStringLiteral("address"), QStringLiteral("%1, %2").arg(address).arg(i + 1)},
                                 {QStringLiteral("s"), parcels.at(i)}});
        }
        c.connection().exec(QStringLiteral("UPDATE Agreement SET Sum_Full = 3600, Sum_Real = NULL, Sum_PDV = 600 WHERE ID_Agreement = :a"),
                            {{QStringLiteral("a"), c.firmInvoice}});
        c.dm1.QbAgreement->requery();
        QVERIFY(c.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), c.firmInvoice));
        c.dm1.TbAgrObject->requery();
        const QString text = printedText(c, name, c.firmInvoice);
        const QString flat = text.simplified().remove(QLatin1Char(' '));
        for (const QString &number : numbers)
            QVERIFY2(flat.contains(number), qPrintable(number + QStringLiteral("\n") + text));

        // Framed texts side by side that start together are the cells of one row.
        QStringList faults;
        const report::PreparedReport &prepared = m_window->main.frxReport.preparedReport();
        int grown = 0;
        for (int p = 0; p < prepared.pages.size(); ++p) {
            const QList<report::PreparedItem> &items = prepared.pages.at(p).items;
            for (const report::PreparedItem &a : items) {
                if (a.rect.bottom() > prepared.pages.at(p).size.height() - 10 + 0.01)
                    faults << QStringLiteral("page %1: \"%2\" ends at %3 mm, past the margin")
                                  .arg(p + 1).arg(a.lines.join(QLatin1Char(' ')).left(60)).arg(a.rect.bottom());
                if (a.type != report::ItemType::Text || a.frame != report::FrameAll)
                    continue;
                const double need = a.lines.size() * a.lineHeight + 2 * report::kTextPaddingY;
                if (need > a.rect.height() + 0.01)
                    faults << QStringLiteral("page %1: \"%2\" needs %3 mm, its frame is %4 mm")
                                  .arg(p + 1).arg(a.lines.join(QLatin1Char(' ')).left(60)).arg(need).arg(a.rect.height());
                if (a.rect.height() > 10.01)
                    ++grown;
                for (const report::PreparedItem &b : items)
                    if (&a != &b && b.type == report::ItemType::Text && b.frame == report::FrameAll
                        && std::abs(a.rect.right() - b.rect.left()) < 0.01 && std::abs(a.rect.top() - b.rect.top()) < 0.01
                        && std::abs(a.rect.bottom() - b.rect.bottom()) > 0.01)
                        faults << QStringLiteral("page %1: \"%2\" ends at %3 mm, \"%4\" beside it at %5 mm")
                                      .arg(p + 1).arg(a.lines.join(QLatin1Char(' ')).left(40)).arg(a.rect.bottom())
                                      .arg(b.lines.join(QLatin1Char(' ')).left(40)).arg(b.rect.bottom());
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Some row did grow: the case is not one where everything fits anyway.
        QVERIFY(grown > 0);
    }

    // Where the invoice names no performer, no document prints a phrase around the gap: no
    // "Постачальник:" above nothing, no ", далі «Виконавець»" after nothing, no "представник
    // Виконавця" without a name. The sums in words stand without a blank before ")" or ",".
    void noPhraseAroundAMissingPerformer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("firm");
        QTest::addColumn<QString>("wanted");
        const auto row = [](const char *name, bool firm, const char *wanted) {
            QTest::newRow(name) << QString::fromUtf8(name) << firm << QString::fromUtf8(wanted);
        };
        row("Счёт.fr3", true, "РАХУНОК № 12/03/26");
        row("Договор для юридических лиц.fr3", true, "Виконавець, з одного боку, та ПП \"Агроколос\", далі «Замовник»");
        row("Договор для физических лиц.fr3", false, "Виконавець, з одного боку, та громадянин(ка) Шевченко Марія Петрівна");
        row("Акт здачи выполненных работ для юридических лиц.fr3", true, "Ми, що нижче підписалися, Виконавець та Замовник ПП");
        row("Акт здачи выполненных работ для физических лиц.fr3", false, "Ми, що нижче підписалися, Виконавець та Замовник громадянин(ка) Шевченко Марія Петрівна");
        row("Комплект документов для юридических лиц.fr3", true, "Виконавець, з одного боку, та ПП \"Агроколос\"");
        row("Комплект документов для физических лиц.fr3", false, "Ми, що нижче підписалися, Виконавець та Замовник громадянин(ка) Шевченко Марія Петрівна");
    }
    void noPhraseAroundAMissingPerformer()
    {
        QFETCH(QString, name);
        QFETCH(bool, firm);
        QFETCH(QString, wanted);
        Catalog &c = printedCatalog();
        const qint64 invoice = firm ? c.firmInvoice : c.personInvoice;
        const QVariant representative = c.connection().scalar(
            QStringLiteral("SELECT Reg_People FROM Agreement WHERE ID_Agreement = :a"), {{QStringLiteral("a"), invoice}});
        const auto performer = [&](const QVariant &firmId, const QVariant &people) {
            c.connection().exec(QStringLiteral("UPDATE Agreement SET Reg_Firm = :f, Reg_People = :p WHERE ID_Agreement = :a"),
                                {{QStringLiteral("f"), firmId}, {QStringLiteral("p"), people}, {QStringLiteral("a"), invoice}});
            c.dm1.QbAgreement->requery();
        };
        // With the performer, as typed, the phrases are there.
        const QString named = printedText(c, name, invoice).simplified();
        QVERIFY2(!named.contains(QRegularExpression(QStringLiteral("копій\\w* [),]"))), qPrintable(named));
        performer(QVariant(), QVariant());
        const auto restore = qScopeGuard([&] { performer(c.office, representative); });
        const QString text = printedText(c, name, invoice).simplified();
        QVERIFY2(text.contains(wanted), qPrintable(text));
        for (const char *gap : {"Постачальник:", "далі «Виконавець»", "представник Виконавця"})
            QVERIFY2(!text.contains(QString::fromUtf8(gap)), qPrintable(QString::fromUtf8(gap) + QStringLiteral("\n") + text));
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("копій\\w* [),]"))), qPrintable(text));
    }

    // A person whose declined names were never typed (the case boxes of the person editor left
    // empty, as a newcomer leaves them): the documents decline them. The performer's director in
    // the person contract ("в особі директора ..."), the customer in the dative ("передати її ...
    // як Замовникові") and in the genitive ("на замовлення ...").
    void undeclinedNamesAreDeclined_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("wanted");
        const QString director = QStringLiteral("в особі директора Коваленка Петра Івановича, що діє");
        const QString dative = QStringLiteral("передати її Гончаренку Василю Петровичу як Замовникові");
        QTest::newRow("person contract") << QStringLiteral("Договор для физических лиц.fr3") << QStringList{director, dative};
        QTest::newRow("person act") << QStringLiteral("Акт здачи выполненных работ для физических лиц.fr3")
                                    << QStringList{QStringLiteral("на замовлення Гончаренка Василя Петровича в повному обсязі")};
        QTest::newRow("person set of documents") << QStringLiteral("Комплект документов для физических лиц.fr3")
                                                 << QStringList{director, dative};
    }
    void undeclinedNamesAreDeclined()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, wanted);
        Catalog &c = printedCatalog();
        const QVariantMap customer{{QStringLiteral("p"), c.person}};
        const QString family = c.connection().scalar(QStringLiteral("SELECT Family FROM People WHERE ID_People = :p"), customer).toString();
        c.connection().exec(QStringLiteral("UPDATE People SET Family = 'Гончаренко Василь Петрович' WHERE ID_People = :p"), customer);
        c.connection().exec(QStringLiteral("UPDATE People SET Family2 = NULL, Family3 = NULL"));
        const auto restore = qScopeGuard([&] {
            c.connection().exec(QStringLiteral("UPDATE People SET Family = :f WHERE ID_People = :p"),
                                {{QStringLiteral("f"), family}, {QStringLiteral("p"), c.person}});
            for (const auto &[family, dative, genitive] :
                 {std::tuple{"Коваленко Петро Іванович", "Коваленку Петру Івановичу", "Коваленка Петра Івановича"},
                  std::tuple{"Шевченко Марія Петрівна", "Шевченко Марії Петрівні", "Шевченко Марії Петрівни"},
                  std::tuple{"Бондар Олена Миколаївна", "Бондар Олені Миколаївні", "Бондар Олени Миколаївни"},
                  std::tuple{"Литвин Оксана Петрівна", "Литвин Оксані Петрівні", "Литвин Оксани Петрівни"}})
                c.connection().exec(QStringLiteral("UPDATE People SET Family2 = :d, Family3 = :g WHERE Family = :f"),
                                    {{QStringLiteral("f"), QString::fromUtf8(family)},
                                     {QStringLiteral("d"), QString::fromUtf8(dative)},
                                     {QStringLiteral("g"), QString::fromUtf8(genitive)}});
            c.dm1.QbPeople->requery();
        });
        c.dm1.QbPeople->requery();
        const QString text = printedText(c, name, c.personInvoice).simplified();
        for (const QString &phrase : wanted)
            QVERIFY2(text.contains(phrase), qPrintable(phrase + QStringLiteral("\n") + text));
        QVERIFY2(!text.contains(QStringLiteral("Гончаренко Василь Петрович як")), qPrintable(text));
    }

    // A payment order stored without a number (Ctrl+P, the editor closed) and the tax invoice made
    // from it by Ctrl+T: the tax invoice's row reads whole without the number, no "№ )". The
    // phrases of the other documents read whole without their numbers and dates as well.
    void phrasesReadWholeWithoutTheirNumbers()
    {
        Catalog &c = printedCatalog();
        c.payAndTax(m_window->main, c.personInvoice, QString(), QStringLiteral("33"));
        const QString tax = printedText(c, QStringLiteral("Налоговая накладная.fr3"), c.personInvoice).simplified();
        QVERIFY2(tax.contains(QStringLiteral("(оплата за платіжним дорученням)")), qPrintable(tax));
        QVERIFY2(tax.contains(QStringLiteral("ПОДАТКОВА НАКЛАДНА № 33")), qPrintable(tax));
        QVERIFY2(!tax.contains(QStringLiteral("№ )")), qPrintable(tax));

        const QVariantMap key{{QStringLiteral("a"), c.personInvoice}};
        const QVariantMap kept = c.connection().firstRow(
            QStringLiteral("SELECT Score_Num, Agreement_Num, Agreement_Date, Akt_Num FROM Agreement WHERE ID_Agreement = :a"), key);
        const auto restore = qScopeGuard([&] {
            QVariantMap values = kept;
            values.insert(QStringLiteral("a"), c.personInvoice);
            c.connection().exec(QStringLiteral("UPDATE Agreement SET Score_Num = :Score_Num, Agreement_Num = :Agreement_Num, "
                                               "Agreement_Date = :Agreement_Date, Akt_Num = :Akt_Num WHERE ID_Agreement = :a"),
                                values);
            c.dm1.QbAgreement->requery();
        });
        c.connection().exec(QStringLiteral("UPDATE Agreement SET Score_Num = NULL, Agreement_Num = '', Agreement_Date = NULL, "
                                           "Akt_Num = NULL WHERE ID_Agreement = :a"),
                            key);
        c.dm1.QbAgreement->requery();
        const QString set = printedText(c, QStringLiteral("Комплект документов для физических лиц.fr3"), c.personInvoice);
        QStringList lines = set.split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = line.simplified();
        // The headings and the lines that named nothing else but the number and the date.
        for (const char *whole : {"РАХУНОК", "ДОГОВІР", "АКТ", "Підстава: договір", "до договору"})
            QVERIFY2(lines.contains(QString::fromUtf8(whole)), qPrintable(QString::fromUtf8(whole) + QStringLiteral("\n") + set));
        const QString flat = set.simplified();
        for (const char *whole : {"згідно з рахунком від 02.03.2026.", "такі роботи за договором:"})
            QVERIFY2(flat.contains(QString::fromUtf8(whole)), qPrintable(QString::fromUtf8(whole) + QStringLiteral("\n") + set));
        QVERIFY2(!flat.contains(QRegularExpression(QStringLiteral("№ ?[),.:]|№ від|від [),.:]|(РАХУНОК|ДОГОВІР|АКТ) №"))),
                 qPrintable(set));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_catalog.reset();
    }

private:
    // One catalog with the day's documents for the cases that only print from it (each puts
    // back what it changed).
    Catalog &printedCatalog()
    {
        if (!m_catalog) {
            m_catalog = std::make_unique<Catalog>();
            m_window = std::make_unique<ShownMainWindow>(m_catalog->dm1);
            m_catalog->documents(m_window->main);
        }
        return *m_catalog;
    }
    // The template prepared on invoice `invoice` as text; kept as PDF where TAVO_SCREENSHOT_DIR
    // names a folder.
    QString printedText(Catalog &c, const QString &name, qint64 invoice)
    {
        [&] { QVERIFY(c.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice)); }();
        report::Report &r = m_window->main.frxReport;
        [&] { QVERIFY(r.loadFromFile(templatesDir() + QLatin1Char('/') + name)); }();
        r.prepare();
        const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
        if (!keep.isEmpty())
            report::exportToPdf(r.preparedReport(), keep + QLatin1Char('/') + QString::fromUtf8(QTest::currentTestFunction())
                                                        + QLatin1Char('-') + QString::fromUtf8(QTest::currentDataTag())
                                                              .replace(QRegularExpression(QStringLiteral("[^\\w.-]+"), QRegularExpression::UseUnicodePropertiesOption),
                                                                       QStringLiteral("_"))
                                                        + QStringLiteral(".pdf"));
        return report::exportToText(r.preparedReport());
    }

    testsupport::TempSettings m_settings;
    std::unique_ptr<Catalog> m_catalog;
    std::unique_ptr<ShownMainWindow> m_window;
};

TAVO_TEST(DefaultTemplatesTest)
#include "DefaultTemplatesTest.moc"
