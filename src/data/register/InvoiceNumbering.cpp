// TDM1's invoice numbering: the next number of an invoice, its agreement and its act by the
// numbering options, the running number and the bar code range of the firm, all read under the
// numbering lock of the storing transaction.
#include "data/register/RegisterModule.h"

#include <QCheckBox>
#include <QLineEdit>

#include "core/FSetup.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterEventsShared.h"
#include "db/dialect/SqlDialect.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;
using ds::Field;
using ds::State;
using namespace tdm1events;

namespace {

const QString kSettingsKey = QStringLiteral("\\SOFTWARE\\Tavo2");
constexpr qint64 kBarcodeRange = 1000000;

// The greatest agreement key of the whole table, whatever a register shows, and the newest number
// of one number column (a constant name) that is not blank; 0 and empty when there is none.
std::pair<qint64, QString> lastAgreement(db::Connection &connection, const QString &column)
{
    const QVariantList last = connection.firstRowValues(
        QStringLiteral("Select (Select Max(ID_Agreement) From Agreement), "
                       "(Select %1 From Agreement Where ID_Agreement = "
                       "(Select Max(ID_Agreement) From Agreement Where Trim(%1) <> ''))")
            .arg(column));
    if (last.isEmpty())
        return {0, QString()};
    return {last.at(0).toLongLong(), last.at(1).toString()};
}

bool isAsciiDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

// Only the two number columns the buttons fill are ever named in the statements below.
QString agreementNumberColumn(const QString &numberField)
{
    if (numberField.compare(QLatin1String("Agreement_Num"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Agreement_Num");
    if (numberField.compare(QLatin1String("Akt_Num"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Akt_Num");
    throw ds::DataSetError(QStringLiteral("Невідоме поле номера: ") + numberField);
}

}  // namespace

TDM1::NumberingSettings TDM1::NumberingSettings::Current()
{
    NumberingSettings s;
    if (TSetup *form = Setup()) {
        s.CalcNum = form->cbCalcNum->isChecked();
        s.FormatScore = form->cbFormatScore->isChecked();
        s.NumScore = form->cbNumScore->isChecked();
        s.UniqueCode = form->edUniqueCode->text();
        return s;
    }
    const auto checked = [](const char *name) {
        return ReadSetting(HKEY_LOCAL_MACHINE, kSettingsKey, QLatin1String(name), QStringLiteral("1"))
            == QLatin1String("1");
    };
    s.CalcNum = checked("VariantNumber");
    s.FormatScore = checked("FormatScore");
    s.NumScore = checked("SplitNumber");
    s.UniqueCode = ReadSetting(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("UniqueCode"), QStringLiteral("00"));
    return s;
}

QString TDM1::NextDocumentNumber(const QString &previous, const QString &dateText, qint64 lastId,
                                 const NumberingSettings &settings)
{
    const QChar separator(QLatin1Char('/'));
    if (settings.CalcNum && settings.FormatScore)
        return IncFormattedNumber(QString::number(lastId) + QStringLiteral("/00/00"), separator, dateText, 1,
                                  settings.UniqueCode);
    if (settings.CalcNum)
        return QString::number(lastId + 1);
    // With no number to count on from, the format starts counting again rather than giving a
    // blank number.
    if (settings.FormatScore)
        return IncFormattedNumber(isBlank(previous) ? QStringLiteral("0/00/00") : previous, separator, dateText, 1,
                                  settings.UniqueCode);
    return IncNumberString(previous);
}

qint64 TDM1::BarcodeBase(const QString &firmCode, const QString &uniqueCode)
{
    const QString code = TrimText(firmCode);
    const QString lastFive = code.right(5);
    if (code.size() < 5 || !isAsciiDigits(lastFive))
        return DefaultBarcodeBase;
    const QString digits = QString::number(TxtToInt(uniqueCode) + 10) + lastFive;
    return digits.toLongLong() * kBarcodeRange;
}

void TDM1::NumberNewInvoice(db::Connection &connection, const NumberingSettings &settings, const QString &dateText,
                            const QVariant &regFirm, InvoiceNumbers &numbers)
{
    QString firmCode;
    if (!regFirm.isNull() && regFirm.toLongLong() > 0)
        firmCode = connection
                       .scalar(QStringLiteral("Select ID_Code From Firm Where ID_Firm = :firm"),
                               {{QStringLiteral("firm"), regFirm}})
                       .toString();
    const qint64 base = BarcodeBase(firmCode, settings.UniqueCode);

    // Held until the storing transaction ends: no other workstation reads the maxima in between.
    connection.lockForNumbering(QStringLiteral("Agreement"));

    qint64 lastId = 0;
    QString lastNumber;
    QVariant greatest;
    // The invoice this transaction stored last, while provably the last one, is the greatest key
    // and, with a number, the last number. Its running number and bar code (the numbering's own,
    // a code of this range) top every one its numbering saw, and none can be added or raised
    // since: every new invoice waits for the lock, a running number typed over too, and no
    // window writes a stored bar code. What another workstation deletes lies below them.
    const std::optional<InvoiceNumbers::StoredLast> &known = numbers.Last;
    const qint64 knownCode = known && isAsciiDigits(known->Barcode) && known->Barcode.size() <= 18
        ? known->Barcode.toLongLong() : 0;
    if (known && known->Number && !isBlank(known->Score_Num) && knownCode > base && knownCode < base + kBarcodeRange) {
        lastId = known->Id;
        lastNumber = known->Score_Num;
        numbers.GreatestNumber = *known->Number;
        greatest = knownCode;
    } else {
        // The last invoice, the running number and the bar code range, read in one statement
        // (each one is a look-up by index). Codes are kept as text; compared as text, a shorter
        // code could fall inside the range. The range's top is asked for rather than its MAX():
        // a server that has no statistics of the table yet plans MAX() as a scan of every code
        // in the range.
        const QString code = connection.dialect().integerFromText(QStringLiteral("Barcode"));
        // A number cleared by hand is no previous number to count on from.
        const QVariantList found = connection.firstRowValues(
            QStringLiteral("Select (Select Max(ID_Agreement) From Agreement), "
                           "(Select Score_Num From Agreement Where ID_Agreement = "
                           "(Select Max(ID_Agreement) From Agreement Where Trim(Score_Num) <> '')), "
                           "(Select Max(Number) From Agreement), "
                           "(Select %1 From Agreement Where %1 > :low And %1 < :high Order By %1 Desc Limit 1)")
                .arg(code),
            {{QStringLiteral("low"), base}, {QStringLiteral("high"), base + kBarcodeRange}});
        lastId = found.value(0).toLongLong();
        lastNumber = found.value(1).toString();
        numbers.GreatestNumber = found.value(2).toInt();
        greatest = found.value(3);
    }
    numbers.LastId = lastId;
    // Preset outside the lock, when there was no invoice yet: another may have taken it since.
    if (!numbers.FirstPreset.isEmpty() && lastId > 0) {
        if (numbers.Score_Num == numbers.FirstPreset)
            numbers.Score_Num.clear();
        if (numbers.Agreement_Num == numbers.FirstPreset)
            numbers.Agreement_Num.clear();
    }

    if (isBlank(numbers.Score_Num))
        numbers.Score_Num = NextDocumentNumber(lastNumber, dateText, lastId, settings);
    if (settings.NumScore) {
        if (isBlank(numbers.Agreement_Num))
            numbers.Agreement_Num = numbers.Score_Num;
        if (isBlank(numbers.Akt_Num))
            numbers.Akt_Num = numbers.Score_Num;
    }

    // The running number counts over the whole table, whatever the options.
    if (numbers.Number == 0)
        numbers.Number = numbers.GreatestNumber + 1;

    qint64 next = greatest.isNull() ? 1 : greatest.toLongLong() + 1;
    if (next < base)
        next += base;
    if (next >= base + kBarcodeRange)
        throw ds::DataSetError(
            QStringLiteral("Усі штрих-коди діапазону %1 - %2 вже видано: новий рахунок не може отримати штрих-код.")
                .arg(base + 1)
                .arg(base + kBarcodeRange - 1));
    numbers.Barcode = QString::number(next);
}

QString TDM1::NextAgreementNumber(db::Connection &connection, const QString &numberField, const QString &dateText,
                                  const NumberingSettings &settings)
{
    const QString column = agreementNumberColumn(numberField);
    connection.lockForNumbering(QStringLiteral("Agreement"));
    const auto [lastId, lastNumber] = lastAgreement(connection, column);
    return NextDocumentNumber(lastNumber, dateText, lastId, settings);
}

bool TDM1::AgreementNumberTaken(db::Connection &connection, const QString &numberField, const QString &number,
                                const QVariant &ownId)
{
    const QString column = agreementNumberColumn(numberField);
    return connection
               .scalar(QStringLiteral("Select Count(*) From Agreement Where %1 = :number And ID_Agreement <> :own")
                           .arg(column),
                       {{QStringLiteral("number"), number}, {QStringLiteral("own"), ownId.isNull() ? 0 : ownId.toLongLong()}})
               .toLongLong()
           > 0;
}

void TDM1::NumberAgreement(DataSet &set)
{
    InvoiceNumbers numbers;
    numbers.Score_Num = fld(set, "Score_Num").asString();
    numbers.Agreement_Num = fld(set, "Agreement_Num").asString();
    numbers.Akt_Num = fld(set, "Akt_Num").asString();
    numbers.Number = fld(set, "Number").asInteger();
    numbers.FirstPreset = m_firstNumberPreset;
    if (const LastInvoice *last = ProvablyLastInvoice())
        numbers.Last = last->numbers;
    try {
        NumberNewInvoice(m_dm2.connection(), m_bulkNumbering ? *m_bulkNumbering : NumberingSettings::Current(),
                         fld(set, "Score_Date").displayText(),
                         fld(set, "Reg_Firm").value(), numbers);
    } catch (const db::DbError &error) {
        ui::messageBox(QStringLiteral("Не можливо виконати SQL запрос:\n") + error.statement(), ui::Icon::Error);
        throw;
    }
    const auto store = [&set](const char *name, const QString &value) {
        Field &f = fld(set, name);
        if (f.asString() != value)
            f.setValue(value);
    };
    m_numberedAfter = numbers.LastId;
    m_numberedGreatest = numbers.GreatestNumber;
    m_numberedBarcode = numbers.Barcode;
    store("Score_Num", numbers.Score_Num);
    store("Agreement_Num", numbers.Agreement_Num);
    store("Akt_Num", numbers.Akt_Num);
    fld(set, "Number").setValue(numbers.Number);
    fld(set, "Barcode").setValue(numbers.Barcode);
}
