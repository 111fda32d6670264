// TDM1: the business data module's data sets, its creation steps (rules, rights, read-only
// states, schema completion and the opening order) and its schema helpers.
#include "data/register/RegisterModule.h"

#include <QFileInfo>

#include <initializer_list>

#include "core/FAbout.h"
#include "data/references/ReferenceModule.h"
#include "data/references/RowReferences.h"
#include "dataset/DataSetRegistry.h"
#include "db/dialect/SqlDialect.h"
#include "platform/ui/MessageBoxes.h"

using ds::DataSet;
using ds::DataSetKind;
using ds::Field;
using ds::FieldDef;

namespace {

// The registry's module name: CreateDataSets files every data set under it, and the destructor
// removes the whole group by it.
const QString kModule = QStringLiteral("dm1");
// The display format of money fields, two decimals. sum() uses it, and so does the object's
// Perimeter, which is declared as a plain floating field.
const QString kSums = QStringLiteral("0.00");

// The instance DM1() returns. setDM1 sets it, and the destructor clears it only while it still
// points at the instance being destroyed.
TDM1 *g_dm1 = nullptr;

// --- field declarations ------------------------------------------------------------------------

FieldDef integer(const QString &name, const QString &format = {})
{
    // An empty format, the default, leaves the field to display its value unformatted.
    return FieldDef::integer(name).withFormat(format);
}

// The link keys of detail and link tables are declared this way: ID_Agreement of every agreement
// detail, and both keys of the payment and tax links.
FieldDef required(const QString &name)
{
    return FieldDef::integer(name).withRequired();
}

// A key the database generates on insert.
FieldDef autoInc(const QString &name, const QString &format = {})
{
    // Used for each table's own key. The data sets that write also name it as their identity
    // field, so the generated value is read back after an insert.
    return FieldDef::autoInc(name).withFormat(format);
}

// The size also bounds calculated texts, because setText cuts a calculated value to it.
FieldDef text(const QString &name, int size)
{
    return FieldDef::string(name, size);
}

// A floating field shown with two decimals, for every money column.
FieldDef sum(const QString &name)
{
    return FieldDef::floating(name).withFormat(kSums);
}

// The helpers below add fields in the order of their list. Field order matters to TakeSnapshot and
// recordChanged, which compare a record with its snapshot position by position.
void integers(DataSet *set, const QStringList &names)
{
    for (const QString &n : names)
        set->addField(FieldDef::integer(n));
}

// Date fields are declared as date-times, so each holds a time of day as well.
void dates(DataSet *set, const QStringList &names)
{
    for (const QString &n : names)
        set->addField(FieldDef::dateTime(n));
}

// Every name in the list gets the same size.
void texts(DataSet *set, const QStringList &names, int size)
{
    for (const QString &n : names)
        set->addField(FieldDef::string(n, size));
}

// The two time stamps that stampCreated and stampEdited write. recordChanged skips Edited, so a
// post that changes only the stamp writes no change-log row.
void stamps(DataSet *set)
{
    dates(set, {QStringLiteral("Created"), QStringLiteral("Edited")});
}

// QbAgreement's fields. AttachEvents copies each data-kind field from here to the payment effect's
// data set, so a field added here is also read and written there.
void agreementFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_Agreement")));
    set->addField(text(QStringLiteral("Barcode"), 20));
    set->addField(text(QStringLiteral("Score_Num"), 30));
    set->addField(FieldDef::dateTime(QStringLiteral("Score_Date")));
    set->addField(text(QStringLiteral("Agreement_Num"), 30));
    set->addField(FieldDef::dateTime(QStringLiteral("Agreement_Date")));
    set->addField(text(QStringLiteral("Akt_Num"), 30));
    set->addField(FieldDef::dateTime(QStringLiteral("Akt_Date")));
    // The performer side of the invoice: firm, representative, the Reg_Writeing person and the
    // account, followed by its name text.
    integers(set, {QStringLiteral("Reg_Firm"), QStringLiteral("Reg_People"), QStringLiteral("Reg_Writeing"),
                   QStringLiteral("Reg_BankScore")});
    set->addField(text(QStringLiteral("Reg_Name"), 250));
    // The customer side, either a firm or a person. Cust_TypeUser is grouped with the tax report's
    // customer columns.
    integers(set, {QStringLiteral("Cust_Firm"), QStringLiteral("Cust_People"), QStringLiteral("Cust_BankScore")});
    set->addField(text(QStringLiteral("Cust_Name"), 250));
    integers(set, {QStringLiteral("Cust_TypeUser"), QStringLiteral("Termin")});
    // The links as the invoice window names them, for messages about them from outside it.
    for (const auto &[field, label] : {std::pair{"Reg_Firm", "Виконавець"}, std::pair{"Reg_People", "представник"},
                                       std::pair{"Reg_Writeing", "бухгалтер"}, std::pair{"Cust_Firm", "Замовник"},
                                       std::pair{"Cust_People", "Замовник"}})
        set->setFieldLabel(QLatin1String(field), QString::fromUtf8(label));
    // The date the term ends, next to Termin, which is declared just above it as an integer.
    set->addField(FieldDef::dateTime(QStringLiteral("Termin_Date")));
    // The payable sum is a generated column: the database computes it from Sum_Real and
    // Sum_Full, so SQL can sort and filter on it; nobody writes it.
    set->addField(sum(QStringLiteral("Summ")).withReadOnly());
    // These four are ordinary stored sums. The generated Summ reads Sum_Real and Sum_Full from
    // them.
    for (const char *n : {"Sum_PDV", "Sum_Full", "Sum_Real", "Payment_Sum"})
        set->addField(sum(QString::fromLatin1(n)));
    // The same rule as the column's, so that an invoice being typed shows the sum it will store.
    set->setGeneratedField(QStringLiteral("Summ"), [](DataSet &row) {
        // Sum_Real wins when it is set and above zero, otherwise Sum_Full is used. Sum_Real 950
        // with Sum_Full 1200 gives 950. Sum_Real 0 or null with Sum_Full 1200 gives 1200, and a
        // null Sum_Full then gives null.
        const QVariant real = row.fieldByName(QStringLiteral("Sum_Real")).value();
        return !real.isNull() && real.toDouble() > 0 ? real : row.fieldByName(QStringLiteral("Sum_Full")).value();
    });
    set->addField(FieldDef::dateTime(QStringLiteral("Payment_Date")));
    set->addField(FieldDef::memo(QStringLiteral("Note")));
    // The one-character printed mark. MarkPrinted sets it to PrintedFlag() and then logs its own
    // row of type 4. recordChanged ignores this field for agreements, so the mark's post writes no
    // type-2 row of its own.
    set->addField(text(QStringLiteral("Flag"), 1));
    // Boolean state flags of the invoice.
    for (const char *n : {"fPay", "fTake", "fComplite"})
        set->addField(FieldDef::boolean(QString::fromLatin1(n)));
    stamps(set);
    set->addField(text(QStringLiteral("ListName"), 100));
    // Shown with six digits: 42 displays as 000042.
    set->addField(integer(QStringLiteral("Number"), QStringLiteral("000000")));
    integers(set, {QStringLiteral("ID_TypeAgrState"), QStringLiteral("ID_TypeAgreement"), QStringLiteral("Color")});
    set->addField(FieldDef::floating(QStringLiteral("Area")));
    set->addField(FieldDef::integer(QStringLiteral("CountObjects")));
    set->addField(FieldDef::floating(QStringLiteral("Perimeter")));
    set->addField(FieldDef::integer(QStringLiteral("Area_Show")));
    set->addField(text(QStringLiteral("Application_Num"), 30));
    dates(set, {QStringLiteral("Application_Date"), QStringLiteral("Date_Expert"), QStringLiteral("Date_Registr"),
                QStringLiteral("Date_Finish")});
    set->addField(sum(QStringLiteral("Sum_Other")));
    set->addField(FieldDef::dateTime(QStringLiteral("Date_Start")));
    set->addField(FieldDef::boolean(QStringLiteral("fAutoCalc")));
}

// The land objects of an invoice. TsAgrObject declares only five of these fields, in another
// order.
void agrObjectFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_AgrObject")));
    set->addField(required(QStringLiteral("ID_Agreement")));
    set->addField(FieldDef::integer(QStringLiteral("ID_Object")));
    set->addField(text(QStringLiteral("IKN"), 30));
    set->addField(text(QStringLiteral("Address"), 250));
    set->addField(FieldDef::integer(QStringLiteral("PointsCount")));
    set->addField(FieldDef::floating(QStringLiteral("Area")));
    // The object's own sum, shown with two decimals like the invoice's sums.
    set->addField(sum(QStringLiteral("Summ")));
    dates(set, {QStringLiteral("Edited"), QStringLiteral("Created")});
    set->addField(FieldDef::integer(QStringLiteral("ID_Uses")));
    set->addField(sum(QStringLiteral("Rating_Sum")));
    dates(set, {QStringLiteral("Rating_Date"), QStringLiteral("Lease_DateFirst"), QStringLiteral("Lease_DateLast")});
    set->addField(FieldDef::floating(QStringLiteral("Lease_Cost")));
    set->addField(FieldDef::integer(QStringLiteral("Lease_Term")));
    // Declared as a floating field with the money format, instead of through sum().
    set->addField(FieldDef::floating(QStringLiteral("Perimeter")).withFormat(kSums));
    set->addField(FieldDef::integer(QStringLiteral("ObjectCount")));
}

// The users of an object under an invoice. A row cannot be posted without its agreement key and
// DateFirst.
void agrUserFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_AgrUser")));
    set->addField(required(QStringLiteral("ID_Agreement")));
    integers(set, {QStringLiteral("ID_AgrObject"), QStringLiteral("ID_TypeOwner"), QStringLiteral("ID_TypePerson"),
                   QStringLiteral("ID_Firm"), QStringLiteral("ID_People"), QStringLiteral("ID_Decision")});
    set->addField(text(QStringLiteral("Part"), 10));
    set->addField(FieldDef::dateTime(QStringLiteral("DateFirst")).withRequired());
    set->addField(FieldDef::dateTime(QStringLiteral("DateLast")));
    texts(set, {QStringLiteral("NameUser"), QStringLiteral("NameDec"), QStringLiteral("Attach")}, 200);
    stamps(set);
}

// The works of an invoice. The two texts at the end hold the chosen person's and work type's
// names.
void agrServiceFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_AgrService")));
    set->addField(required(QStringLiteral("ID_Agreement")));
    integers(set, {QStringLiteral("ID_AgrObject"), QStringLiteral("ID_People"), QStringLiteral("ID_TypeWork")});
    set->addField(FieldDef::dateTime(QStringLiteral("DateFirst")));
    set->addField(FieldDef::integer(QStringLiteral("Termin")));
    set->addField(FieldDef::dateTime(QStringLiteral("DateLast")));
    set->addField(text(QStringLiteral("NOTE"), 250));
    stamps(set);
    texts(set, {QStringLiteral("NamePeople"), QStringLiteral("NameTypeWork")}, 200);
}

// The visits of an invoice. A row needs the agreement, the date of the visit and the visit type.
void agrVisitFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_AgrVisit")));
    set->addField(required(QStringLiteral("ID_Agreement")));
    set->addField(FieldDef::dateTime(QStringLiteral("DateInput")).withRequired());
    set->addField(required(QStringLiteral("ID_TypeVisit")));
    integers(set, {QStringLiteral("Reg_People"), QStringLiteral("Cust_People")});
    set->addField(text(QStringLiteral("Note"), 250));
    stamps(set);
}

// The documents taken in for an invoice. Flag is calculated, not stored.
void agrDocFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_AgrDoc")));
    set->addField(required(QStringLiteral("ID_Agreement")));
    set->addField(FieldDef::dateTime(QStringLiteral("DateTake")));
    set->addField(FieldDef::integer(QStringLiteral("ID_TypeBlank")));
    set->addField(text(QStringLiteral("NOTE"), 250));
    set->addField(text(QStringLiteral("AttachDoc"), 250));
    stamps(set);
    // Set by TbAgrDoc's calculation in CreateDataSets: a star when AttachDoc names a file with an
    // extension.
    set->addField(text(QStringLiteral("Flag"), 1).calculated());
}

// Payment-order fields. listNameSize bounds the calculated caption: QbPayment passes 200 and
// TtPayment 100, and setText cuts the caption to that size.
void paymentFields(DataSet *set, int listNameSize)
{
    set->addField(autoInc(QStringLiteral("ID_AgrPay")));
    integers(set, {QStringLiteral("ID_TypeUser"), QStringLiteral("ID_People"), QStringLiteral("ID_Firm"),
                   QStringLiteral("ID_Bank")});
    // Same length as a firm account's CountNumber, so an account number chosen from the firm's
    // accounts fits here.
    set->addField(text(QStringLiteral("ID_BankScore"), TDM1::AccountNumberLength));
    set->addField(FieldDef::dateTime(QStringLiteral("PaymentDate")));
    set->addField(text(QStringLiteral("Number"), 10));
    set->addField(text(QStringLiteral("Note"), 250));
    stamps(set);
    // Filled by paymentListName on every calculation.
    set->addField(text(QStringLiteral("ListName"), listNameSize).calculated());
    set->addField(sum(QStringLiteral("Summ")));
    set->addField(FieldDef::integer(QStringLiteral("ID_TypePayment")));
    set->addField(text(QStringLiteral("Firm_Name"), 250));
}

// The agreement columns a payment link shows; the two link data sets spell them differently.
struct AgreementColumns {
    // The four field names that differ in spelling between TbPaymentLnk (lower case) and
    // TtPaymentLnk (upper case). paymentLinkFields declares them, and paymentLinkAgreement fills
    // them.
    QString scoreNum, scoreDate, agreementNum, agreementDate;
};

// A link row stores only the payment and agreement keys and its stamps. Every other field is
// calculated, copied from TsAgreement by paymentLinkAgreement.
void paymentLinkFields(DataSet *set, const AgreementColumns &names)
{
    set->addField(required(QStringLiteral("ID_AgrPay")));
    set->addField(required(QStringLiteral("ID_Agreement")));
    stamps(set);
    set->addField(text(names.scoreNum, 30).calculated());
    set->addField(FieldDef::dateTime(names.scoreDate).calculated());
    set->addField(text(names.agreementNum, 30).calculated());
    set->addField(FieldDef::dateTime(names.agreementDate).calculated());
    set->addField(text(QStringLiteral("Cust_Name"), 250).calculated());
    // Filled from the agreement's Sum_Full, not from its generated Summ.
    set->addField(sum(QStringLiteral("Summ")).calculated());
}

// Tax-invoice fields. DatePrint is the date the tax register selects by.
void taxBlankFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_AgrTax")));
    integers(set, {QStringLiteral("Reg_Firm"), QStringLiteral("Reg_People"), QStringLiteral("Cust_TypeUser"),
                   QStringLiteral("Cust_Firm"), QStringLiteral("Cust_People")});
    set->addField(FieldDef::dateTime(QStringLiteral("DatePrint")));
    set->addField(text(QStringLiteral("Number"), 30));
    set->addField(sum(QStringLiteral("PDV")));
    set->addField(FieldDef::boolean(QStringLiteral("Original")));
    stamps(set);
    set->addField(text(QStringLiteral("Cust_Name"), 250));
    set->addField(sum(QStringLiteral("Summ")));
}

// A tax-invoice link row stores the tax invoice, the payment and the execution date. The
// calculated fields are copied from TsPayment by the calculation attached in CreateDataSets.
void taxBlankLinkFields(DataSet *set)
{
    set->addField(required(QStringLiteral("ID_AgrTax")));
    set->addField(required(QStringLiteral("ID_AgrPay")));
    set->addField(FieldDef::dateTime(QStringLiteral("DateExecution")));
    stamps(set);
    set->addField(FieldDef::date(QStringLiteral("PaymentDate")).calculated());
    set->addField(text(QStringLiteral("Number"), 30).calculated());
    set->addField(sum(QStringLiteral("Summ")).calculated());
    set->addField(FieldDef::integer(QStringLiteral("ID_TypePayment")).calculated());
    set->addField(text(QStringLiteral("Firm_Name"), 250).calculated());
}

// Person fields, shared by QbPeople and its look-up copy QsPeople. Only Family is required.
void peopleFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_People")));
    set->addField(text(QStringLiteral("Family"), 200).withRequired());
    texts(set, {QStringLiteral("Family2"), QStringLiteral("Family3")}, 200);
    integers(set, {QStringLiteral("ID_Country"), QStringLiteral("ID_Street")});
    texts(set, {QStringLiteral("Num_House"), QStringLiteral("Num_GrpHouse"), QStringLiteral("Num_Flat")}, 20);
    set->addField(text(QStringLiteral("Address"), 200));
    set->addField(text(QStringLiteral("Phone"), 50));
    set->addField(FieldDef::integer(QStringLiteral("Citizenship")));
    set->addField(text(QStringLiteral("Pas_Serial"), 5));
    set->addField(text(QStringLiteral("Pas_Number"), 20));
    set->addField(FieldDef::dateTime(QStringLiteral("Pas_Date")));
    set->addField(text(QStringLiteral("Pas_Take"), 200));
    set->addField(FieldDef::dateTime(QStringLiteral("DateBirthes")));
    set->addField(text(QStringLiteral("ID_Kuatu"), 10));
    set->addField(FieldDef::integer(QStringLiteral("ID_TypeDoc")));
    set->addField(text(QStringLiteral("Taxcode"), 12));
    set->addField(text(QStringLiteral("Numdriver"), 20));
}

// Firm fields, shared by QbFirm and its look-up copy QsFirm. Only Name_Who is required.
void firmFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_Firm")));
    set->addField(text(QStringLiteral("Name_Who"), 200).withRequired());
    set->addField(text(QStringLiteral("Name_Small"), 100));
    texts(set, {QStringLiteral("Name_Whom"), QStringLiteral("Name_Towhom")}, 200);
    set->addField(FieldDef::integer(QStringLiteral("ID_Number")));
    set->addField(text(QStringLiteral("ID_Code"), 20));
    integers(set, {QStringLiteral("ID_Region"), QStringLiteral("ID_Certificate"), QStringLiteral("PDV")});
    texts(set, {QStringLiteral("ID_Ukud"), QStringLiteral("ID_Kuatu")}, 10);
    set->addField(text(QStringLiteral("Address"), 200));
    texts(set, {QStringLiteral("Phone"), QStringLiteral("Agreement")}, 100);
    integers(set, {QStringLiteral("Citizenship"), QStringLiteral("ID_TypeFirm"), QStringLiteral("ID_TypeDoc"),
                   QStringLiteral("ID_Street")});
    texts(set, {QStringLiteral("Num_House"), QStringLiteral("Num_GrpHouse"), QStringLiteral("Num_Flat")}, 20);
    set->addField(FieldDef::dateTime(QStringLiteral("Date_Reg")));
    set->addField(text(QStringLiteral("Num_Doc"), 20));
    set->addField(text(QStringLiteral("License"), 200));
    set->addField(text(QStringLiteral("ID_Taxpdv"), 20));
}

// Staff rows of a firm. peopleSize bounds the calculated People name: 100 for TbWorking and 200
// for the copies under invoices and tax invoices.
void workingFields(DataSet *set, int peopleSize)
{
    // The "000" format shows key 7 as 007.
    set->addField(autoInc(QStringLiteral("ID_Working"), QStringLiteral("000")));
    set->addField(required(QStringLiteral("ID_Firm")));
    set->addField(required(QStringLiteral("ID_People")));
    integers(set, {QStringLiteral("ID_TypeWorking"), QStringLiteral("ID_TypeActivity")});
    dates(set, {QStringLiteral("DateIn"), QStringLiteral("DateOut")});
    set->addField(text(QStringLiteral("People"), peopleSize).calculated());
}

// Only TbBankScore gets these fields. The account copies made by the accounts helper in
// CreateDataSets have none declared here.
void bankScoreFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_BankScore"), QStringLiteral("000")));
    set->addField(required(QStringLiteral("ID_Firm")));
    set->addField(required(QStringLiteral("ID_Bank")));
    set->addField(FieldDef::integer(QStringLiteral("ID_Val")));
    set->addField(text(QStringLiteral("CountNumber"), TDM1::AccountNumberLength).withRequired());
    stamps(set);
    // Filled from QsBank by TbBankScore's calculation, and left empty when the bank is not found.
    set->addField(text(QStringLiteral("BankName"), 100).calculated());
}

// Both QbBank and QsBank use these fields. ID_Bank is a plain integer, not generated, and shows
// six digits.
void bankFields(DataSet *set)
{
    set->addField(integer(QStringLiteral("ID_Bank"), QStringLiteral("000000")));
    set->addField(text(QStringLiteral("Name"), 200));
    stamps(set);
}

// Decision fields. The decision is referred to by AgrUser's ID_Decision.
void decisionFields(DataSet *set)
{
    set->addField(autoInc(QStringLiteral("ID_Decision")));
    set->addField(text(QStringLiteral("Name"), 255));
    set->addField(text(QStringLiteral("ID_Kuatu"), 10));
    set->addField(FieldDef::dateTime(QStringLiteral("Dec_Date")));
    set->addField(text(QStringLiteral("Dec_Num"), 100));
    set->addField(text(QStringLiteral("Blank_Num"), 20));
    integers(set, {QStringLiteral("ID_Typeorgan"), QStringLiteral("ID_Firm"), QStringLiteral("ID_People")});
    set->addField(FieldDef::floating(QStringLiteral("Area")));
    set->addField(FieldDef::floating(QStringLiteral("Cost")));
}

// --- calculated fields -------------------------------------------------------------------------

// A calculated text holds at most its field's size, as a stored text does.
void setText(Field &field, const QString &value)
{
    // A size of 100 with a 130-character value stores the first 100 characters. A field with no
    // size above zero takes the value whole.
    field.setValue(field.size() > 0 ? value.left(field.size()) : value);
}

// The caption of a payment order in lists: date, number, sum and purpose, blank-separated.
void paymentListName(DataSet &set)
{
    // The parts are joined by single blanks even when one is empty, so a payment without a number
    // has two blanks after the date. Date and sum appear as each field displays them.
    const QChar blank(QLatin1Char(' '));
    setText(set.fieldByName(QStringLiteral("ListName")),
            set.fieldByName(QStringLiteral("PaymentDate")).displayText() + blank
                + set.fieldByName(QStringLiteral("Number")).asString() + blank
                + set.fieldByName(QStringLiteral("Summ")).displayText() + blank
                + set.fieldByName(QStringLiteral("Note")).asString());
}

// The row of `source` whose `keyField` equals this row's value of the same field, when that
// value is above 0; false (fields stay empty) when there is none.
bool locateByKey(DataSet &set, DataSet *source, const QString &keyField)
{
    // A null key reads as an integer of zero or less, so no search is made. For example, ID_People
    // 0 leaves the staff name empty. On success the following reads rely on the found row being
    // the source's current one.
    const int key = set.fieldByName(keyField).asInteger();
    return key > 0 && source && source->isActive() && source->locate(keyField, key);
}

// Staff rows show the person's full name, a row being inserted as soon as its person is chosen.
DataSet::Event staffPeople(TDM1 *module)
{
    // The returned event holds the module pointer. A name is read only when the person is found;
    // otherwise the field is set to an empty text, which clears a name shown before.
    return [module](DataSet &set) {
        QString name;
        if (locateByKey(set, module->QsPeople, QStringLiteral("ID_People")))
            name = module->QsPeople->fieldByName(QStringLiteral("Family")).asString();
        setText(set.fieldByName(QStringLiteral("People")), name);
    };
}

// The names are captured by value, so each link data set keeps its own spelling after the caller's
// locals are gone.
DataSet::Event paymentLinkAgreement(TDM1 *module, const AgreementColumns &names)
{
    return [module, names](DataSet &set) {
        // When the agreement is not found, the event returns without setting any field, unlike
        // staffPeople, which clears its field.
        if (!locateByKey(set, module->TsAgreement, QStringLiteral("ID_Agreement")))
            return;
        const DataSet &agreement = *module->TsAgreement;
        // Copies the value as it is, without setText's cut, so the sizes of the link's texts match
        // the agreement's columns.
        const auto copy = [&](const QString &to, const QString &from) {
            set.fieldByName(to).setValue(agreement.fieldByName(from).value());
        };
        copy(names.scoreNum, QStringLiteral("Score_Num"));
        copy(names.scoreDate, QStringLiteral("Score_Date"));
        copy(names.agreementNum, QStringLiteral("Agreement_Num"));
        copy(names.agreementDate, QStringLiteral("Agreement_Date"));
        copy(QStringLiteral("Cust_Name"), QStringLiteral("Cust_Name"));
        // The link shows the full sum of the invoice, whether or not Sum_Real is set.
        copy(QStringLiteral("Summ"), QStringLiteral("Sum_Full"));
    };
}

}  // namespace

// --- the single instance -----------------------------------------------------------------------

TDM1 *DM1()
{
    // Null before setDM1 is called and after the registered instance is destroyed.
    return g_dm1;
}

void setDM1(TDM1 *module)
{
    // Replaces any earlier instance without checking it.
    g_dm1 = module;
}

// --- creation and destruction ------------------------------------------------------------------

TDM1::TDM1(TDM2 &dm2, TAbout *about, QObject *parent) : QObject(parent), m_dm2(dm2), m_about(about)
{
    // The order is required. The events refer to the data sets CreateDataSets made, AttachEvents
    // copies QbAgreement's declared fields, and DataModuleCreate opens the sets last.
    try {
        CreateDataSets();
        AttachEvents();
        DataModuleCreate();
    } catch (...) {
        // The steps after the failing one are skipped; start-up goes on with the next module.
        ui::showCurrentException();
    }
}

// Builds the data sets and their events but runs no start-up step: nothing is opened, no script
// runs, and an exception goes to the caller instead of a message box.
TDM1::TDM1(TDM2 &dm2, NoStartup, QObject *parent) : QObject(parent), m_dm2(dm2)
{
    CreateDataSets();
    AttachEvents();
}

TDM1::~TDM1()
{
    // CreateDataSets hands QbFirm to TDM2. It is destroyed with this module's m_dataSets, so
    // TDM2's pointer is cleared first.
    if (m_dm2.KspFirms == QbFirm)
        m_dm2.KspFirms = nullptr;
    ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();
    // The registry group is removed only when its QbAgreement entry belongs to this instance, so
    // destroying an instance whose entries were replaced leaves the other's entries in place.
    if (const auto *entry = registry.find(kModule, QStringLiteral("QbAgreement")); entry && entry->dataSet == QbAgreement)
        registry.removeModule(kModule);
    // Clears the global only if it names this instance.
    if (g_dm1 == this)
        g_dm1 = nullptr;
}

void TDM1::Report(const QString &name)
{
    // Without a progress window nothing is shown.
    if (!m_about)
        return;
    QString shown = name;
    // "dbo.Working" is shown as "Working". Names without the prefix are shown as given.
    if (shown.startsWith(QLatin1String("dbo.")))
        shown.remove(0, 4);
    // The progress window receives the name with any leading "dbo." removed.
    m_about->ShowProgress(shown);
}

ds::DataSet *TDM1::make(const QString &name)
{
    // Each data set is owned by m_dataSets and shares TDM2's connection. BeginBulkPosting walks
    // this list, so every set made here is quietened during bulk posting.
    auto set = std::make_unique<DataSet>(name);
    set->setConnection(&m_dm2.connection());
    m_dataSets.push_back(std::move(set));
    return m_dataSets.back().get();
}

// --- schema helpers ----------------------------------------------------------------------------

void TDM1::ExecSqlFile(const QString &path)
{
    // A missing script file is passed over silently, so a table without a script stays missing and
    // its later open fails.
    if (!QFileInfo(path).isFile())
        return;
    // Query is closed before the script runs.
    Query->close();
    m_dm2.ExecSqlFile(path);
}

void TDM1::ExecSql(const QString &sql)
{
    Query->close();
    // Query is given the text while the connection runs it; Query itself executes nothing.
    Query->setSql(sql);
    m_dm2.connection().exec(sql);
}

// True or false from the connection's catalog check.
bool TDM1::TableExists(const QString &tableName)
{
    // Compared with the catalog's list of tables, never pasted into a statement.
    return m_dm2.connection().tableExists(tableName);
}

// --- the data sets -----------------------------------------------------------------------------

void TDM1::CreateDataSets()
{
    ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();
    // Files each set under kModule with its kind. A non-empty report name also publishes it to
    // report templates under that name.
    auto create = [&](const QString &name, DataSetKind kind, const QString &reportName = {}) {
        DataSet *set = make(name);
        registry.add(kModule, name, kind, set);
        if (!reportName.isEmpty())
            registry.addReportName(reportName, set);
        return set;
    };
    // A data set over one table. The order lists the index's fields separated by semicolons, such
    // as "ID_Firm;DateIn".
    auto table = [&](const QString &name, const QString &tableName, const QString &order,
                     const QString &reportName = {}) {
        DataSet *set = create(name, DataSetKind::Table, reportName);
        set->setTable(tableName, order);
        return set;
    };
    // An ADO data set or query whose text names one table; where windows edit it, writes go to
    // that table by its key.
    auto sqlSet = [&](const QString &name, DataSetKind kind, const QStringList &lines,
                      const QString &reportName = {}) {
        // The lines are joined with line breaks into one statement.
        DataSet *set = create(name, kind, reportName);
        set->setSql(lines.join(QLatin1Char('\n')));
        return set;
    };

    // Key names shared by many sets below, so the masters and details spell them alike.
    const QString idAgreement = QStringLiteral("ID_Agreement");
    const QString idAgrPay = QStringLiteral("ID_AgrPay");
    const QString idFirm = QStringLiteral("ID_Firm");
    const QString byFirmAndDate = QStringLiteral("ID_Firm;DateIn");
    const QString byFirmAndBank = QStringLiteral("ID_Firm;ID_Bank");

    // ---------------------------------------------------------------------------------------
    // Invoices and their details

    QbAgreement = sqlSet(QStringLiteral("QbAgreement"), DataSetKind::AdoDataSet,
                         {QStringLiteral("Select *"), QStringLiteral("From Agreement"), QStringLiteral("Order by Score_Num")},
                         QStringLiteral("fbAgreement"));
    // Posts go to Agreement by ID_Agreement, and the generated key is read back into the identity
    // field.
    QbAgreement->setUpdateTable(QStringLiteral("Agreement"), {idAgreement});
    QbAgreement->setIdentityField(idAgreement);
    agreementFields(QbAgreement);
    // The invoice's name in messages is the fixed text followed by its invoice number.
    QbAgreement->recordName = [](const DataSet &set) {
        return QStringLiteral("рахунок № ") + set.fieldByName(QStringLiteral("Score_Num")).asString();
    };

    // The look-ups beside the registers read a row when its key is asked for and the whole table
    // only when a list needs it, so start-up reads each table once, for its register.
    TsAgreement = table(QStringLiteral("TsAgreement"), QStringLiteral("dbo.Agreement"), idAgreement);
    TsAgreement->setIdentityField(idAgreement);
    TsAgreement->setRowsOnDemand(idAgreement);

    // Each agreement detail links its ID_Agreement to the master's field of the same name.
    const QList<QPair<QString, QString>> onAgreement{{idAgreement, idAgreement}};
    // A detail of QbAgreement: it follows the invoice's current row and reads back its own
    // generated key.
    auto agreementDetail = [&](const QString &name, const QString &tableName, const QString &keyField,
                               const QString &order, const QString &reportName) {
        DataSet *set = table(name, tableName, order, reportName);
        set->setMaster(QbAgreement, onAgreement);
        set->setIdentityField(keyField);
        return set;
    };

    TbAgrObject = agreementDetail(QStringLiteral("TbAgrObject"), QStringLiteral("dbo.AgrObject"),
                                  QStringLiteral("ID_AgrObject"), QStringLiteral("ID_Agreement;Address"),
                                  QStringLiteral("fbAgrObject"));
    agrObjectFields(TbAgrObject);

    // A second set over AgrObject, not linked to the invoice. It declares only the key, the
    // agreement and three descriptive fields.
    TsAgrObject = table(QStringLiteral("TsAgrObject"), QStringLiteral("dbo.AgrObject"), QStringLiteral("ID_AgrObject"));
    TsAgrObject->setIdentityField(QStringLiteral("ID_AgrObject"));
    TsAgrObject->addField(required(idAgreement));
    TsAgrObject->addField(autoInc(QStringLiteral("ID_AgrObject")));
    TsAgrObject->addField(FieldDef::integer(QStringLiteral("ID_Object")));
    TsAgrObject->addField(text(QStringLiteral("IKN"), 30));
    TsAgrObject->addField(text(QStringLiteral("Address"), 250));

    TbAgrUser = agreementDetail(QStringLiteral("TbAgrUser"), QStringLiteral("dbo.AgrUser"), QStringLiteral("ID_AgrUser"),
                                QStringLiteral("ID_Agreement;DateFirst"), QStringLiteral("fbAgrUser"));
    agrUserFields(TbAgrUser);

    TbAgrService = agreementDetail(QStringLiteral("TbAgrService"), QStringLiteral("dbo.AgrService"),
                                   QStringLiteral("ID_AgrService"), QStringLiteral("ID_Agreement;DateFirst"),
                                   QStringLiteral("fbAgrService"));
    agrServiceFields(TbAgrService);

    TbAgrVisit = agreementDetail(QStringLiteral("TbAgrVisit"), QStringLiteral("dbo.AgrVisit"), QStringLiteral("ID_AgrVisit"),
                                 QStringLiteral("ID_Agreement;DateInput"), QStringLiteral("fbAgrVisit"));
    agrVisitFields(TbAgrVisit);

    TbAgrDoc = agreementDetail(QStringLiteral("TbAgrDoc"), QStringLiteral("dbo.AgrDoc"), QStringLiteral("ID_AgrDoc"),
                               QStringLiteral("ID_Agreement;DateTake"), QStringLiteral("fbAgrDoc"));
    agrDocFields(TbAgrDoc);
    // "plan.pdf" gives "*" and "plan" gives an empty flag, because only a dot is looked for.
    TbAgrDoc->onCalcFields = [](DataSet &set) {
        const bool attached = set.fieldByName(QStringLiteral("AttachDoc")).asString().contains(QLatin1Char('.'));
        set.fieldByName(QStringLiteral("Flag")).setValue(attached ? QStringLiteral("*") : QString());
    };

    // ---------------------------------------------------------------------------------------
    // Payment orders, tax invoices and their links

    QbPayment = sqlSet(QStringLiteral("QbPayment"), DataSetKind::AdoDataSet,
                       {QStringLiteral("Select *"), QStringLiteral("From AgrPay"), QStringLiteral("Order by PaymentDate Desc")},
                       QStringLiteral("fbPayment"));
    // Posts go to AgrPay by ID_AgrPay.
    QbPayment->setUpdateTable(QStringLiteral("AgrPay"), {idAgrPay});
    QbPayment->setIdentityField(idAgrPay);
    paymentFields(QbPayment, 200);
    // The payment order's name in messages is the fixed text followed by its number.
    QbPayment->recordName = [](const DataSet &set) {
        return QStringLiteral("платіжне доручення № ") + set.fieldByName(QStringLiteral("Number")).asString();
    };
    QbPayment->onCalcFields = paymentListName;

    // A look-up of payment orders read by key when asked. TbTaxBlankLnk's calculation copies its
    // fields from here.
    TsPayment = table(QStringLiteral("TsPayment"), QStringLiteral("dbo.AgrPay"), idAgrPay);
    TsPayment->setIdentityField(idAgrPay);
    TsPayment->setRowsOnDemand(idAgrPay);

    // A second payment set with a 100-character caption, reading rows on demand like TsPayment.
    TtPayment = table(QStringLiteral("TtPayment"), QStringLiteral("dbo.AgrPay"), idAgrPay);
    TtPayment->setIdentityField(idAgrPay);
    TtPayment->setRowsOnDemand(idAgrPay);
    paymentFields(TtPayment, 100);
    TtPayment->onCalcFields = paymentListName;

    TbPaymentLnk = table(QStringLiteral("TbPaymentLnk"), QStringLiteral("dbo.AgrPayLnk"),
                         QStringLiteral("ID_AgrPay;ID_Agreement"), QStringLiteral("fbPaymentLnk"));
    // The links follow the current payment order. Their key is the pair of payment and agreement,
    // so an agreement appears at most once under a payment.
    TbPaymentLnk->setMaster(QbPayment, idAgrPay);
    TbPaymentLnk->setKeyFields({idAgrPay, idAgreement});
    const AgreementColumns lowerSpelling{QStringLiteral("Score_num"), QStringLiteral("Score_date"),
                                         QStringLiteral("Agreement_num"), QStringLiteral("Agreement_date")};
    paymentLinkFields(TbPaymentLnk, lowerSpelling);
    // The calculation fills the lower-case fields declared just above from TsAgreement.
    TbPaymentLnk->onCalcFields = paymentLinkAgreement(this, lowerSpelling);

    QbTaxBlank = sqlSet(QStringLiteral("QbTaxBlank"), DataSetKind::AdoDataSet,
                        {QStringLiteral("Select *"), QStringLiteral("From AgrTax"), QStringLiteral("Order by DatePrint Desc")},
                        QStringLiteral("fbTaxBlank"));
    // Posts go to AgrTax by ID_AgrTax.
    QbTaxBlank->setUpdateTable(QStringLiteral("AgrTax"), {QStringLiteral("ID_AgrTax")});
    QbTaxBlank->setIdentityField(QStringLiteral("ID_AgrTax"));
    taxBlankFields(QbTaxBlank);

    TbTaxBlankLnk = table(QStringLiteral("TbTaxBlankLnk"), QStringLiteral("dbo.AgrTaxLnk"),
                          QStringLiteral("ID_AgrTax;ID_AgrPay"), QStringLiteral("fbTaxBlankLnk"));
    // The payments of the current tax invoice, keyed by the pair of tax invoice and payment.
    TbTaxBlankLnk->setMaster(QbTaxBlank, QStringLiteral("ID_AgrTax"));
    TbTaxBlankLnk->setKeyFields({QStringLiteral("ID_AgrTax"), idAgrPay});
    taxBlankLinkFields(TbTaxBlankLnk);
    TbTaxBlankLnk->onCalcFields = [this](DataSet &set) {
        // When the payment is not found, the five fields are left without being set.
        if (!locateByKey(set, TsPayment, QStringLiteral("ID_AgrPay")))
            return;
        // The fields have the same names on both sides, so each is copied by its own name.
        for (const char *n : {"PaymentDate", "Number", "Summ", "ID_TypePayment", "Firm_Name"}) {
            const QString name = QString::fromLatin1(n);
            set.fieldByName(name).setValue(TsPayment->fieldByName(name).value());
        }
    };

    // This one is linked to TbTaxBlankLnk, not to QbPayment. The chain goes tax invoice, then its
    // payment links, then the agreements each payment pays, shown with upper-case names.
    TtPaymentLnk = table(QStringLiteral("TtPaymentLnk"), QStringLiteral("dbo.AgrPayLnk"),
                         QStringLiteral("ID_AgrPay;ID_Agreement"));
    TtPaymentLnk->setMaster(TbTaxBlankLnk, idAgrPay);
    TtPaymentLnk->setKeyFields({idAgrPay, idAgreement});
    const AgreementColumns upperSpelling{QStringLiteral("Score_Num"), QStringLiteral("Score_Date"),
                                         QStringLiteral("Agreement_Num"), QStringLiteral("Agreement_Date")};
    paymentLinkFields(TtPaymentLnk, upperSpelling);
    TtPaymentLnk->onCalcFields = paymentLinkAgreement(this, upperSpelling);

    // ---------------------------------------------------------------------------------------
    // Persons, firms, staff, bank accounts and banks

    QbPeople = table(QStringLiteral("QbPeople"), QStringLiteral("dbo.People"), QStringLiteral("Family"),
                     QStringLiteral("fbPeople"));
    // Edits go straight to People, ordered by Family.
    QbPeople->setIdentityField(QStringLiteral("ID_People"));
    peopleFields(QbPeople);
    // The three family fields are joined by blanks even when some are empty.
    QbPeople->recordName = [](const DataSet &set) {
        QStringList names;
        for (const char *name : {"Family", "Family2", "Family3"})
            names << set.fieldByName(QLatin1String(name)).asString();
        return QStringLiteral("особа ") + names.join(QLatin1Char(' '));
    };

    // Look-up copies: nobody writes through them and they compute nothing on their own.
    QsPeople = table(QStringLiteral("QsPeople"), QStringLiteral("dbo.People"), QStringLiteral("ID_People"));
    // Read by key when a row is asked for. With calculations off, reading a row computes nothing.
    // Staff names come from here, and EndBulkPosting refreshes it before the others.
    QsPeople->setIdentityField(QStringLiteral("ID_People"));
    QsPeople->setReadOnly(true);
    QsPeople->setFetchByKey(QStringLiteral("ID_People"));
    QsPeople->setAutoCalcFields(false);
    peopleFields(QsPeople);

    // Edits go straight to Firm, ordered by Name_Who.
    QbFirm = table(QStringLiteral("QbFirm"), QStringLiteral("dbo.Firm"), QStringLiteral("Name_Who"), QStringLiteral("fbFirm"));
    QbFirm->setIdentityField(idFirm);
    firmFields(QbFirm);
    QbFirm->recordName = [](const DataSet &set) {
        return QStringLiteral("юридична особа ") + set.fieldByName(QStringLiteral("Name_Who")).asString();
    };

    // The firm counterpart of QsPeople, read-only and read by key. EndBulkPosting also refreshes
    // it first.
    QsFirm = table(QStringLiteral("QsFirm"), QStringLiteral("dbo.Firm"), idFirm);
    QsFirm->setIdentityField(idFirm);
    QsFirm->setReadOnly(true);
    QsFirm->setFetchByKey(idFirm);
    QsFirm->setAutoCalcFields(false);
    firmFields(QsFirm);

    // Staff and account copies, each bound to the firm field of its master.
    auto staff = [&](const QString &name, DataSet *master, const QString &masterField, int peopleSize,
                     const QString &reportName = {}) {
        // Every staff set reads Working ordered by firm and start date. Its ID_Firm is linked to
        // the named field of its master.
        DataSet *set = table(name, QStringLiteral("dbo.Working"), byFirmAndDate, reportName);
        set->setMaster(master, QList<QPair<QString, QString>>{{idFirm, masterField}});
        set->setLinkTarget(QStringLiteral("Firm"), idFirm);
        set->setIdentityField(QStringLiteral("ID_Working"));
        workingFields(set, peopleSize);
        // The person's name comes from QsPeople through staffPeople.
        set->onCalcFields = staffPeople(this);
        return set;
    };
    auto accounts = [&](const QString &name, DataSet *master, const QString &masterField) {
        // Account sets read BankScore ordered by firm and bank, linked like staff. No fields or
        // calculation are declared for them here.
        DataSet *set = table(name, QStringLiteral("dbo.BankScore"), byFirmAndBank);
        set->setMaster(master, QList<QPair<QString, QString>>{{idFirm, masterField}});
        set->setLinkTarget(QStringLiteral("Firm"), idFirm);
        set->setIdentityField(QStringLiteral("ID_BankScore"));
        return set;
    };

    // The staff of the current firm, published to reports, with names up to 100 characters.
    TbWorking = staff(QStringLiteral("TbWorking"), QbFirm, idFirm, 100, QStringLiteral("fbWorking"));

    TbBankScore = table(QStringLiteral("TbBankScore"), QStringLiteral("dbo.BankScore"), byFirmAndBank,
                        QStringLiteral("fbBankScore"));
    // The accounts of the current firm, with the bank's name looked up in QsBank.
    TbBankScore->setMaster(QbFirm, idFirm);
    TbBankScore->setIdentityField(QStringLiteral("ID_BankScore"));
    bankScoreFields(TbBankScore);
    TbBankScore->onCalcFields = [this](DataSet &set) {
        QString name;
        // When the bank is not found, BankName is set empty, which clears a name shown before.
        if (locateByKey(set, QsBank, QStringLiteral("ID_Bank")))
            name = QsBank->fieldByName(QStringLiteral("Name")).asString();
        setText(set.fieldByName(QStringLiteral("BankName")), name);
    };

    // Staff of the invoice's performer firm, read-only.
    TrWorking = staff(QStringLiteral("TrWorking"), QbAgreement, QStringLiteral("Reg_Firm"), 200);
    TrWorking->setReadOnly(true);
    // Staff of the invoice's customer firm, read-only.
    TcWorking = staff(QStringLiteral("TcWorking"), QbAgreement, QStringLiteral("Cust_Firm"), 200);
    TcWorking->setReadOnly(true);
    // Staff of the tax invoice's performer firm. Unlike the two above, this one is not made
    // read-only here.
    TtWorking = staff(QStringLiteral("TtWorking"), QbTaxBlank, QStringLiteral("Reg_Firm"), 200);

    // Accounts of the invoice's performer firm, read-only.
    TrBankScore = accounts(QStringLiteral("TrBankScore"), QbAgreement, QStringLiteral("Reg_Firm"));
    TrBankScore->setReadOnly(true);
    // Accounts of the invoice's customer firm, read-only.
    TcBankScore = accounts(QStringLiteral("TcBankScore"), QbAgreement, QStringLiteral("Cust_Firm"));
    TcBankScore->setReadOnly(true);
    // Accounts of the payment order's firm, linked by the payment's own ID_Firm and not made
    // read-only here.
    TpBankscore = accounts(QStringLiteral("TpBankscore"), QbPayment, idFirm);

    // One text for both bank sets.
    const QStringList banksText{QStringLiteral("Select *"), QStringLiteral("From Bank"), QStringLiteral("Order By ID_Bank")};
    QbBank = sqlSet(QStringLiteral("QbBank"), DataSetKind::AdoQuery, banksText, QStringLiteral("fbBank"));
    // Only QbBank writes, to Bank by ID_Bank. QsBank has no table to write to.
    QbBank->setUpdateTable(QStringLiteral("Bank"), {QStringLiteral("ID_Bank")});
    bankFields(QbBank);

    QsBank = sqlSet(QStringLiteral("QsBank"), DataSetKind::AdoQuery, banksText);
    bankFields(QsBank);

    // ---------------------------------------------------------------------------------------
    // Decisions and templates

    QbDecision = create(QStringLiteral("QbDecision"), DataSetKind::AdoDataSet, QStringLiteral("FbDecision"));
    // The decisions over table Decision, ordered by key, published as "FbDecision".
    QbDecision->setTable(QStringLiteral("Decision"), QStringLiteral("ID_Decision"));
    QbDecision->setIdentityField(QStringLiteral("ID_Decision"));
    decisionFields(QbDecision);

    QbListDoc = sqlSet(QStringLiteral("QbListDoc"), DataSetKind::AdoDataSet,
                       {QStringLiteral("Select *"), QStringLiteral("From ListDoc"), QStringLiteral("Order by Name")});
    // Templates of document sets, written to ListDoc by their key.
    QbListDoc->setUpdateTable(QStringLiteral("ListDoc"), {QStringLiteral("ID_ListDoc")});
    QbListDoc->setIdentityField(QStringLiteral("ID_ListDoc"));
    QbListDoc->addField(autoInc(QStringLiteral("ID_ListDoc")));
    integers(QbListDoc, {QStringLiteral("ID_TypeUser"), QStringLiteral("ID_TypeAgreement")});
    QbListDoc->addField(text(QStringLiteral("Name"), 250));
    stamps(QbListDoc);

    // The item tables of the templates have no key of their own: rows are found by their values.
    TbListDocLnk = table(QStringLiteral("TbListDocLnk"), QStringLiteral("dbo.ListDocLnk"), QStringLiteral("ID_ListDoc;Number"));
    // The items of the current document-set template. TbListDocLnkBeforePost numbers new ones over
    // the whole table.
    TbListDocLnk->setMaster(QbListDoc, QStringLiteral("ID_ListDoc"));
    TbListDocLnk->addField(required(QStringLiteral("ID_ListDoc")));
    TbListDocLnk->addField(required(QStringLiteral("ID_TypeBlank")));
    TbListDocLnk->addField(FieldDef::integer(QStringLiteral("Number")));
    // The item's name is required along with its template and blank type.
    TbListDocLnk->addField(text(QStringLiteral("NameBlank"), 250).withRequired());
    stamps(TbListDocLnk);

    QbListWork = sqlSet(QStringLiteral("QbListWork"), DataSetKind::AdoDataSet,
                        {QStringLiteral("Select * "), QStringLiteral("FROM ListWork"), QStringLiteral("Order By Name")});
    // Templates of work schedules, written to ListWork by their key.
    QbListWork->setUpdateTable(QStringLiteral("ListWork"), {QStringLiteral("ID_ListWork")});
    QbListWork->setIdentityField(QStringLiteral("ID_ListWork"));
    QbListWork->addField(autoInc(QStringLiteral("ID_ListWork")));
    integers(QbListWork, {QStringLiteral("ID_TypeAgreement"), QStringLiteral("ID_TypeUser")});
    QbListWork->addField(text(QStringLiteral("Name"), 250));
    QbListWork->addField(FieldDef::memo(QStringLiteral("Note")));
    stamps(QbListWork);

    TbListWorkLnk = table(QStringLiteral("TbListWorkLnk"), QStringLiteral("dbo.ListWorkLnk"), QStringLiteral("ID_ListWork;Number"));
    // The items of the current work template, numbered like the document items.
    TbListWorkLnk->setMaster(QbListWork, QStringLiteral("ID_ListWork"));
    TbListWorkLnk->addField(required(QStringLiteral("ID_ListWork")));
    TbListWorkLnk->addField(required(QStringLiteral("ID_TypeWork")));
    integers(TbListWorkLnk, {QStringLiteral("Number"), QStringLiteral("Termin")});
    TbListWorkLnk->addField(text(QStringLiteral("NameWork"), 250));
    stamps(TbListWorkLnk);

    // ---------------------------------------------------------------------------------------
    // Selections, scratch and report data sets. Their texts are replaced by whoever opens them
    // (joins among them), so they take their fields from the result and are not written to.

    QbSelect = sqlSet(QStringLiteral("QbSelect"), DataSetKind::AdoDataSet,
                      {QStringLiteral("Select * "), QStringLiteral("FROM Agreement")}, QStringLiteral("fbSelect"));

    // The land-object list adds the condition and the order before every opening.
    QbObjUser = sqlSet(QStringLiteral("QbObjUser"), DataSetKind::AdoQuery,
                       {QStringLiteral("Select O.ID_Object, U.ID_User, U.ID_TypeOwner, U.ID_TypePerson, U.ID_Decision, "
                                       "U.DateFirst, U.DateLast, U.Part, O.IKN, O.Address, U.NameUser, O.Area"),
                        QStringLiteral("From Object O, UserRec U")});

    // QbAdo is the scratch set ReadIntoQbAdo opens. Query keeps the text ExecSql runs, and
    // QuerySQL is published to reports as "fQuerySQL".
    QbAdo = create(QStringLiteral("QbAdo"), DataSetKind::AdoDataSet);
    QuerySQL = create(QStringLiteral("QuerySQL"), DataSetKind::Query, QStringLiteral("fQuerySQL"));
    Query = create(QStringLiteral("Query"), DataSetKind::Query);

    // Published for report templates only; the schema has no tables Score and ScoreLnk.
    QpQuery = sqlSet(QStringLiteral("QpQuery"), DataSetKind::Query,
                     {QStringLiteral("select A.Cust_Name, S.Price_Name, SUM( S.Kol*S.Cena)"),
                      QStringLiteral("from Score A, ScoreLnk S"), QStringLiteral("WHERE S.ID_Score = A.ID_Score"),
                      QStringLiteral("GROUP BY A.Cust_Name, S.Price_Name")},
                     QStringLiteral("fpQuery"));
    // The sum column has no name in the text, so its field is declared as COLUMN3.
    texts(QpQuery, {QStringLiteral("Cust_Name"), QStringLiteral("Price_Name")}, 250);
    QpQuery->addField(FieldDef::floating(QStringLiteral("COLUMN3")));

    // The KSP step of the KOATUU decoding names the enterprise from this module's firms.
    m_dm2.KspFirms = QbFirm;
}

// --- creation steps ----------------------------------------------------------------------------

void TDM1::DataModuleCreate()
{
    // Rule codes start at 70. Rights[i] holds rule 70 + i, so the read-only states below ask for
    // 70, 71 and 72.
    const QString idTypeRole = QStringLiteral("ID_TypeRole");

    // 1. Rules: a catalog without the rules of the main window gets them from their script.
    if (!m_dm2.TbTypeRole->locate(idTypeRole, 70, ds::CaseInsensitive))
        ExecSqlFile(m_dm2.SqlFolder() + QStringLiteral("/TypeRole.Sql"));

    // 2. Rights of the logged-in user's group. An account that is not active gets none.
    Rights.fill(false);
    // The rights are granted only if three checks pass: the login is found regardless of case, its
    // ID_Status is 1, and its role is found. Otherwise every right stays false.
    if (m_dm2.TbAccess->locate(QStringLiteral("Login"), m_dm2.UserName, ds::CaseInsensitive)
        && m_dm2.TbAccess->fieldByName(QStringLiteral("ID_Status")).asInteger() == 1
        && m_dm2.TbRole->locate(QStringLiteral("ID_Role"), m_dm2.TbAccess->fieldByName(QStringLiteral("ID_Role")).value(),
                                ds::CaseInsensitive)) {
        // With rule i = 2, the right is true when TbRoleLnk holds rule 72.
        for (std::size_t i = 0; i < Rights.size(); ++i)
            Rights[i] = m_dm2.TbRoleLnk->locate(idTypeRole, 70 + int(i), ds::CaseInsensitive);
    }

    // 3. Read-only states, set while the tables are still closed.
    for (DataSet *set : {TsAgreement, TbAgrObject, TsAgrObject})
        set->setReadOnly(!Right(70));
    // Payment look-ups and links are writable only with rule 71.
    for (DataSet *set : {TsPayment, TbPaymentLnk})
        set->setReadOnly(!Right(71));
    // Tax-invoice links are writable only with rule 72.
    TbTaxBlankLnk->setReadOnly(!Right(72));

    // A missing table is created from its script before it is opened.
    auto ensureTable = [this](const QString &tableName) {
        // An empty name is skipped. A table named "Bank" is looked for by the script Bank.Sql in
        // the SQL folder.
        if (!tableName.isEmpty() && !TableExists(tableName))
            ExecSqlFile(m_dm2.SqlFolder() + QLatin1Char('/') + tableName + QStringLiteral(".Sql"));
    };
    // A set over a table is checked by its table name, and a set with its own text by its update
    // table. QbBank, for example, is checked as "Bank".
    auto open = [&](std::initializer_list<DataSet *> sets) {
        for (DataSet *set : sets) {
            // The check runs before each open, so a table created by its script here is opened in
            // the same step.
            ensureTable(set->tableName().isEmpty() ? set->updateTable() : set->tableName());
            set->open();
        }
    };
    const db::SqlDialect &dialect = m_dm2.connection().dialect();
    // The table is made sure of first, so a new catalog gets the column from its script. An older
    // table gets only the missing column, with the dialect's type for the given type name.
    auto addColumnWhenMissing = [&](const QString &tableName, const QString &column, const QString &type) {
        ensureTable(tableName);
        if (!m_dm2.ColumnExists(tableName, column))
            ExecSql(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tableName, column, dialect.columnType(type)));
    };

    // 4.-8. Persons, firms, banks, staff and accounts.
    Report(QStringLiteral("People"));
    // People comes first: the staff names and firm look-ups read it.
    open({QbPeople, QsPeople});

    Report(QStringLiteral("Firm"));
    // The License column is added before QbFirm opens, because firmFields declares it.
    addColumnWhenMissing(QStringLiteral("Firm"), QStringLiteral("License"), QStringLiteral("Varchar(200)"));
    open({QbFirm, QsFirm});

    Report(QStringLiteral("Bank"));
    open({QbBank, QsBank});

    Report(QStringLiteral("dbo.Working"));
    // ID_TypeActivity is added before TbWorking opens, because workingFields declares it.
    addColumnWhenMissing(QStringLiteral("Working"), QStringLiteral("ID_TypeActivity"), QStringLiteral("Int"));
    open({TbWorking});

    Report(QStringLiteral("dbo.BankScore"));
    open({TbBankScore});

    // 9. The business tables, each created from its script when missing, then its data sets.
    struct TableStep {
        // The table's name and the sets opened after it, in this order.
        const char *table;
        QList<DataSet *> sets;
    };
    // Masters come before their details: Agreement before its objects and links, AgrPay before
    // AgrPayLnk, AgrTax before AgrTaxLnk.
    const QList<TableStep> business{
        {"Agreement", {QbAgreement, TsAgreement}},
        {"AgrObject", {TbAgrObject, TsAgrObject}},
        {"AgrUser", {TbAgrUser}},
        {"AgrService", {TbAgrService}},
        {"AgrVisit", {TbAgrVisit}},
        {"AgrDoc", {TbAgrDoc}},
        {"AgrPay", {QbPayment, TsPayment, TtPayment}},
        {"AgrPayLnk", {TbPaymentLnk, TtPaymentLnk}},
        {"AgrTax", {QbTaxBlank}},
        {"AgrTaxLnk", {TbTaxBlankLnk}},
        {"ListDoc", {QbListDoc}},
        {"ListDocLnk", {TbListDocLnk}},
        {"ListWork", {QbListWork}},
        {"ListWorkLnk", {TbListWorkLnk}},
    };
    // Unlike the steps above, each table is checked by its plain name from this list, not through
    // ensureTable.
    for (const TableStep &step : business) {
        const QString tableName = QString::fromLatin1(step.table);
        Report(tableName);
        if (!TableExists(tableName))
            ExecSqlFile(m_dm2.SqlFolder() + QLatin1Char('/') + tableName + QStringLiteral(".Sql"));
        // Without its script the table is still missing and the open fails: the later steps
        // are skipped.
        for (DataSet *set : step.sets)
            set->open();
    }

    // The start's decisions about the catalog, on the business tables as they are now: a new
    // catalog has had them only since the step above.
    m_dm2.DecideCatalogFeatures();

    // 10. The rest, without announcement.
    open({QbDecision, TrBankScore, TcBankScore, TpBankscore, TrWorking, TcWorking, TtWorking});

    // The server's grants follow the rules of the groups; the catalog's owner brings them up to
    // date for every table there is now (an engine without grants has no such script).
    // The server refuses the deletes the program refuses, counting the program's own list.
    if (dialect.ownsCatalog(m_dm2.connection())) {
        // The program's reference list goes into the catalog before Rights.Sql runs, so the server
        // then refuses the same deletes the program refuses.
        StoreReferencesInCatalog(m_dm2.connection());
        ExecSqlFile(m_dm2.SqlFolder() + QStringLiteral("/Rights.Sql"));
        // Only the server's administrator can close a schema the owner does not own.
        const QStringList closing = dialect.schemaClosingStatements(m_dm2.connection());
        // The statements are only shown, naming the database, for the server's administrator to
        // run; the program does not run them.
        if (!closing.isEmpty())
            ui::messageBox(QStringLiteral("На сервері бази даних будь-який користувач може створювати власні функції "
                                          "у схемі бази даних програми. Така функція може виконатися з правами "
                                          "іншого користувача, зокрема власника бази даних.\n\n"
                                          "Власник бази даних не може це заборонити (так налаштовано сервери "
                                          "PostgreSQL до версії 14 включно). Адміністратор сервера "
                                          "(суперкористувач) має виконати в базі даних \"%1\":\n\n%2")
                               .arg(m_dm2.connection().params().database, closing.join(QLatin1Char('\n'))),
                           ui::Icon::Warning);
    }

    // Dates are bound as values on both engines, so the connection needs no date-order setting.
}
