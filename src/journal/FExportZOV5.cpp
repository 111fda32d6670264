/*
 * Turns the current invoice's land parcels into rows for five Paradox tables of an external
 * cadastral database and appends them in one transaction. Export first checks that every column
 * listed by Tables exists. It then reads the two look-up tables so that codeFor can reuse or
 * allocate codes, and takes the next auto-increment values. Next it builds one parcel, one owner
 * and one registration row per parcel, and only then writes. Button1Click guards the call with
 * data checks and a file dialog, and ExportZov5 keeps a single dialog for it.
 */
#include "journal/FExportZOV5.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "paradox/ParadoxBackend.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

// Turns a UTF-8 literal into a QString, so the Cyrillic text in this file arrives intact.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Set by ExportZov5 on its first call; the dialog's parent is whichever window was active at that
// moment, or none.
TExportZov5 *g_export = nullptr;

// Matches the A50 size of the performer table's Name column, so names are compared as they would
// be stored.
constexpr int kPerformerNameSize = 50;

// A value that counts as given: its display text is not blank.
bool given(const ds::Field &f)
{
    // Null values and values that show only blanks both count as missing; the dates this guards
    // are then left out of the row rather than written empty.
    return !f.isNull() && !f.displayText().trimmed().isEmpty();
}

// A look-up table held in memory. rows holds every row read plus the ones added during this
// export, added holds only the new rows to append, and next is the code the next new row gets.
struct LookupRows {
    QList<QVariantMap> rows;
    QList<QVariantMap> added;
    qint64 next = 1;
};

// The code of the row whose name equals `name` (without regard to case), a new row when none
// does. The name is cut to the column's size before it is compared, so a long name is found
// again by the next export instead of being added once more.
QVariant codeFor(LookupRows &table, const QString &name, int size)
{
    // Example: with size 50, a 60-character name is cut to its first 50 characters; a size of 0 or
    // less keeps the name whole.
    const QString stored = size > 0 ? name.left(size) : name;
    for (const QVariantMap &row : table.rows)
        if (row.value(s("Name")).toString().compare(stored, Qt::CaseInsensitive) == 0)
            return row.value(s("Code"));
    // Codes are allocated in memory only; nothing reaches the table until Export appends added.
    const QVariantMap row{{s("Code"), table.next++}, {s("Name"), stored}};
    table.rows << row;
    table.added << row;
    return row.value(s("Code"));
}

// Reads every row into maps keyed by the column names beginFetch reported; a value missing from a
// fetched row becomes an invalid variant.
LookupRows readLookup(px::ParadoxBackend &book, const QString &table)
{
    LookupRows out;
    ds::FetchSpec spec;
    spec.table = table;
    const QList<ds::ResultColumn> columns = book.beginFetch(spec);
    QVariantList values;
    while (book.fetchRow(values)) {
        QVariantMap row;
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns[i].name, values.value(i));
        out.rows << row;
    }
    book.endFetch();
    // The first code codeFor hands out is the table's own next auto-increment value.
    out.next = book.nextAutoInc(table);
    return out;
}

}  // namespace

TExportZov5 *ExportZov5()
{
    // Only the first call creates the dialog; later calls return the same one, so Edit1 keeps the
    // last chosen file.
    if (!g_export)
        g_export = new TExportZov5(qobject_cast<QWidget *>(QApplication::activeWindow()));
    return g_export;
}

QList<QPair<QString, QString>> TExportZov5::Tables()
{
    // Export compares only the part before each colon, without regard to case; the types and sizes
    // are never checked against the tables.
    return {
        {s("SubZov.DB"),
         s("Code:+ Flag:A1 Ok:A1 Sity:N Street:A255 House:A255 S:N Ixp1:N Ixp11:N Ixp2:N Ixp21:N Ixp3:N Ixp4:N Ixp5:N "
           "DateCreate:D DateDestroy:D PopS:N Pravo:A50 Flag1:L Flag2:L Flag3:L Flag4:L Flag5:L Flag6:L Doing:N Planshet:A255 "
           "ZarisNum:A255 PopSX:N IdentificationCode:A30 LandNumber:A30 TypeUses:A255 WayMeasurements:A50 CostTax:N "
           "CostMarket:N BuildArea:N SumServituts:N SumRestrictions:N Difference:N Public_cut:A50 Public_area:N "
           "Ixp1_control:N Perimetr:N Bring_X:N Bring_Y:N Coord_system:I Coord_param:A50 Coord_definition:I ID_Street:I "
           "Num_House:A20 Num_GrpHouse:A20 Num_Flat:A20")},
        {s("Zov.DB"),
         s("Code:+ Personal:N Family:A255 Name:A255 NameOld:A255 OpisMej:A20 Pas_Serial:A5 Pas_Number:N Pas_DateR:D "
           "Pas_DateV:D Pas_Take:A200 Adr_Sity:N Adr_Street:A255 Adr_House:A255 Phone:A30 Lgots:N Act_Number:A255 "
           "Act_Date:D Act_NumberR:A15 Vid:N Naznach:N Cut:A10 R_Name:N R_Number:N R_Date:D Poligon:N Date:D Note:M40 "
           "Sum:$ Flag:A1 Flag1:L Flag2:L Flag3:L Flag4:L Flag5:L Flag6:L Poligon2:N Poligon3:N IdentificationsCode:A50 "
           "TaxCode:A50 DateBirthes1:D DateBirthes2:D DateBirthes3:D PassportGiven:A30 Successors:A255 AllLgots:A100 "
           "DateFirst:D DateLast:D Act_Pravo:A255 Act_TypeUses:A255 Date_Infill:D Date_Reg:D Country:I Place:I "
           "Code_TypeDoc:I Citizenship:I Code_TPerson:I ID_Kuatu:A10 ID_Street:I Num_House:A20 Num_GrpHouse:A20 "
           "Num_Flat:A20 LandHouse:A255 LandArea:N")},
        {s("Registr.Db"),
         s("Code_Registr:+ Code_Zov:I Code_SubZov:I Decision_Date:D Decision_Num:A50 Code_Take:I Code_Uses:I SerRegCard:A10 "
           "NumRegCard:I AktRegBNum:A50 AktRegDate:D AktPassDate:D RegNote:A255 DateIn:D DateOut:D Flag:L Reg_NumTech:A64 "
           "ID_Firm:I ID_Doing:I PayDocDate:D PayDocNum:A20 DocCertified:A50 ID_TypeRight:I ID_TypeTechDoc:I RegName:A255 "
           "ExpertDate:D ExpertNumber:A20")},
        {s("Ministry.DB"), s("Code:+ Name:A255")},
        {s("NAZ.DB"), s("Code:+ Name:A50 ID_Firms:I FIO_whum:A150 Address:A200 Phone:A50 Flag:L")},
    };
}

TExportZov5::TExportZov5(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(s("Експорт земельної ділянки до ZOV 5.2"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(s("База даних"), this));
    Edit1 = new QLineEdit(this);
    row->addWidget(Edit1, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    auto *run = new QPushButton(s("Експорт"), this);
    auto *cancel = new QPushButton(s("Відміна"), this);
    buttons->addStretch(1);
    buttons->addWidget(run);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The export button runs the same path as the menu command, file dialog included.
    connect(run, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

QStringList TExportZov5::Export(TDM1 &dm1, const QString &folder)
{
    px::ParadoxBackend book(folder);
    // Every table and column first: nothing is written into a database that lacks one.
    for (const auto &[table, columns] : Tables()) {
        const QStringList present = book.tableColumns(table);
        for (const QString &item : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString column = item.section(QLatin1Char(':'), 0, 0);
            // A missing column stops the export before any row is built, and the message names
            // both the table and the column.
            if (!present.contains(column, Qt::CaseInsensitive))
                throw ds::DataSetError(s("Таблиця \"%1\" бази ZOV 5.2 не має поля \"%2\"").arg(table, column));
        }
    }

    // invoice and subject are read at their current rows, parcels is walked from first to last,
    // and services gives only its first row.
    DataSet &invoice = *dm1.QbAgreement, &parcels = *dm1.TbAgrObject, &subject = *dm1.TbAgrUser;
    DataSet &services = *dm1.TbAgrService;
    LookupRows performers = readLookup(book, s("NAZ.DB"));
    LookupRows bodies = readLookup(book, s("Ministry.DB"));
    // Example: with nextParcel 10 and three parcels, the parcel rows get codes 10, 11 and 12;
    // owners and registrations are numbered the same way from their own tables' counters.
    qint64 nextParcel = book.nextAutoInc(s("SubZov.DB"));
    qint64 nextOwner = book.nextAutoInc(s("Zov.DB"));
    qint64 nextRegistration = book.nextAutoInc(s("Registr.Db"));
    QList<QVariantMap> parcelRows, ownerRows, registrationRows;
    QStringList notes;

    // The performer of the first work-progress row, the decision and the subject: the same for
    // every parcel.
    QVariant performer;
    if (!services.isEmpty()) {
        // Moves services to its first row; that row's person, cut to 50 characters, is found in
        // the performer table or added to it.
        services.first();
        DataSet &people = *dm1.QsPeople;
        if (people.locate(s("ID_People"), services[s("ID_People")].value()))
            performer = codeFor(performers, people[s("Family")].asString(), kPerformerNameSize);
    }
    QVariantMap ownerCommon;
    const bool hasSubject = !subject.isEmpty();
    if (hasSubject) {
        DataSet &decisions = *dm1.QbDecision;
        // Without a matching decision, the act date, the act number and the issuing body are left
        // out of every owner row.
        if (decisions.locate(s("ID_Decision"), subject[s("ID_Decision")].value())) {
            if (given(decisions[s("Dec_Date")]))
                ownerCommon.insert(s("Act_Date"), decisions[s("Dec_Date")].asDate());
            ownerCommon.insert(s("Act_NumberR"), decisions[s("Dec_Num")].asString());
            // The decision's name becomes a code in the issuing-body table, and a row is added
            // there if no existing row has that name.
            ownerCommon.insert(s("R_Name"), codeFor(bodies, decisions[s("Name")].asString(), 255));
        }
    }
    if (given(invoice[s("Date_Finish")]))
        ownerCommon.insert(s("Date"), invoice[s("Date_Finish")].asDate());
    ownerCommon.insert(s("Note"), invoice[s("Note")].asString() + s("\r\n"));
    // Types up to 3 are looked up as people and larger ones as firms; Flag3 is set only for firms.
    const int ownerKind = subject[s("ID_TypeOwner")].asInteger();
    ownerCommon.insert(s("Flag3"), hasSubject && ownerKind > 3);
    ownerCommon.insert(s("Flag1"), true);
    ownerCommon.insert(s("Poligon3"), 3);
    if (hasSubject) {
        ownerCommon.insert(s("Family"), subject[s("NameUser")].asString());
        if (ownerKind < 4) {
            DataSet &people = *dm1.QsPeople;
            if (people.locate(s("ID_People"), subject[s("ID_People")].value())) {
                const auto p = [&](const char *name) -> ds::Field & { return people[s(name)]; };
                ownerCommon.insert(s("Name"), p("Family2").asString());
                ownerCommon.insert(s("NameOld"), p("Family3").asString());
                ownerCommon.insert(s("Adr_House"), p("Address").asString());
                ownerCommon.insert(s("Citizenship"), p("Citizenship").value());
                ownerCommon.insert(s("TaxCode"), p("Taxcode").asString());
                if (given(p("DateBirthes")))
                    ownerCommon.insert(s("DateBirthes1"), p("DateBirthes").asDate());
                ownerCommon.insert(s("Code_TypeDoc"), 1);
                ownerCommon.insert(s("Pas_Serial"), p("Pas_Serial").asString());
                // The target column is numeric. "123456" goes over as 123456, a number containing
                // letters is dropped and reported in the notes, and an empty one is dropped
                // without a note.
                const QString number = p("Pas_Number").asString().trimmed();
                bool isNumber = false;
                const double value = number.toDouble(&isNumber);
                if (isNumber)
                    ownerCommon.insert(s("Pas_Number"), value);
                else if (!number.isEmpty())
                    notes << s("Номер паспорта \"%1\" не є числом і не переданий.").arg(number);
                ownerCommon.insert(s("PassportGiven"), p("Pas_Take").asString());
                if (given(p("Pas_Date")))
                    ownerCommon.insert(s("Pas_DateV"), p("Pas_Date").asDate());
                ownerCommon.insert(s("Phone"), p("Phone").asString());
            }
        } else {
            // For a firm, only the address, tax code and phone are filled; the owner's name comes
            // from NameUser above.
            DataSet &firms = *dm1.QsFirm;
            if (firms.locate(s("ID_Firm"), subject[s("ID_Firm")].value())) {
                ownerCommon.insert(s("Adr_House"), firms[s("Address")].asString());
                ownerCommon.insert(s("TaxCode"), firms[s("ID_Number")].displayText());
                ownerCommon.insert(s("Phone"), firms[s("Phone")].asString());
            }
        }
    }

    // The parcel list's position is saved here and restored after the walk, so the user's current
    // parcel does not change.
    const ds::Bookmark where = parcels.bookmark();
    for (parcels.first(); !parcels.eof(); parcels.next()) {
        const auto f = [&](const char *name) -> ds::Field & { return parcels[s(name)]; };
        QVariantMap parcel{{s("Code"), nextParcel++}, {s("IdentificationCode"), f("IKN").asString()},
                           {s("House"), f("Address").asString()}, {s("Flag5"), true}, {s("Ixp1"), f("Area").value()},
                           {s("CostTax"), f("Rating_Sum").value()}};
        if (given(f("Rating_Date")))
            parcel.insert(s("DateCreate"), f("Rating_Date").asDate());
        if (performer.isValid())
            parcel.insert(s("Doing"), performer);
        // Each owner row starts from the shared values and then gets its own code, a link to its
        // parcel through Poligon, and the parcel's address and area.
        QVariantMap owner = ownerCommon;
        owner.insert(s("Code"), nextOwner++);
        owner.insert(s("Poligon"), parcel.value(s("Code")));
        owner.insert(s("LandHouse"), parcel.value(s("House")));
        owner.insert(s("LandArea"), parcel.value(s("Ixp1")));
        owner.insert(s("Sum"), f("Summ").value());
        // The registration links back to its owner through Code_Zov; the payment date comes from
        // the invoice, so it is the same for every parcel.
        QVariantMap registration{{s("Code_Registr"), nextRegistration++}, {s("Code_Zov"), owner.value(s("Code"))},
                                 {s("Code_Uses"), f("ID_Uses").value()}};
        if (given(invoice[s("Payment_Date")]))
            registration.insert(s("PayDocDate"), invoice[s("Payment_Date")].asDate());
        parcelRows << parcel;
        ownerRows << owner;
        registrationRows << registration;
    }
    parcels.gotoBookmark(where);

    // The main rows go in before the look-up rows, all in one transaction. Any failure rolls back
    // every table, and a data error is rethrown with a sentence saying nothing was changed.
    book.begin();
    try {
        book.appendRows(s("SubZov.DB"), parcelRows);
        book.appendRows(s("Zov.DB"), ownerRows);
        book.appendRows(s("Registr.Db"), registrationRows);
        book.appendRows(s("Ministry.DB"), bodies.added);
        book.appendRows(s("NAZ.DB"), performers.added);
        book.commit();
    } catch (const ds::DataSetError &e) {
        book.rollback();
        throw ds::DataSetError(s("Експорт до ZOV 5.2 не виконано, таблиці залишено без змін.\n") + e.message());
    } catch (...) {
        book.rollback();
        throw;
    }
    return notes;
}

void TExportZov5::Button1Click()
{
    TDM1 *dm1 = DM1();
    if (!dm1)
        return;
    // Nothing is exported unless there is an invoice with at least one parcel in it; the message
    // tells the user which one is missing.
    if (dm1->QbAgreement->isEmpty()) {
        ui::messageBox(s("Вы не можете выполнить экспорт, из за отсутствия договоров в базе !"), ui::Icon::Warning);
        return;
    }
    if (dm1->TbAgrObject->isEmpty()) {
        ui::messageBox(s("Вы не можете выполнить экспорт, из за отсутствия объектов в текущем договоре !"), ui::Icon::Warning);
        return;
    }
    // The user picks the database's main file, and the export then works on the folder that holds
    // it.
    const QString file = ui::getOpenFileName(parentWidget(), s("Экспорт информации об участке в ZOV v.5"),
                                             s("Zovix (Zov.Db)|Zov.Db"), s("Zov.Db"));
    if (file.isEmpty())
        return;
    Edit1->setText(file);
    try {
        // The dialog closes only after a successful export; on any exception it stays open and the
        // error is shown over the parent window.
        const QStringList notes = Export(*dm1, QFileInfo(file).absolutePath());
        if (!notes.isEmpty())
            ui::messageBox(notes.join(QLatin1Char('\n')), ui::Icon::Warning, ui::Buttons::Ok, QString(), parentWidget());
        close();
    } catch (...) {
        ui::showCurrentException(parentWidget());
    }
}
