// TDM1's record events: invoice numbering and bar codes, defaults of new rows, time stamps, the
// payment effect on agreements, cascading deletes and the change log.
#include "data/register/RegisterModule.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/FSetup.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/references/RowReferences.h"
#include "data/catalog/CatalogModule.h"
#include "dataset/ValueConvert.h"
#include "db/dialect/SqlDialect.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;
using ds::Field;
using ds::State;

namespace {

const QString kSettingsKey = QStringLiteral("\\SOFTWARE\\Tavo2");
const QString kAgreement = QStringLiteral("agreement");
const QString kPayment = QStringLiteral("agrpay");
const QString kTaxBlank = QStringLiteral("agrtax");
constexpr qint64 kBarcodeRange = 1000000;

const QString kLastTaxBlankSql =
    QStringLiteral("Select * From AgrTax Where ID_AgrTax = (Select Max(ID_AgrTax) From AgrTax)");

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

Field &fld(DataSet &set, const char *name)
{
    return set.fieldByName(name);
}

QDateTime now()
{
    return QDateTime::currentDateTime();
}

QDateTime today()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

bool isBlank(const QString &text)
{
    return TrimText(text).isEmpty();
}

bool isAsciiDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

bool hasRow(DataSet *set)
{
    return set && set->isActive() && (set->isEditing() || !set->isEmpty());
}

// Closes a scratch data set however the event leaves; a change it refused is dropped, not
// posted again by the close.
struct CloseAtEnd {
    DataSet *set;
    ~CloseAtEnd()
    {
        try {
            if (set) {
                set->cancel();
                set->close();
            }
        } catch (...) {
            // Nothing is pending after the cancel that closing could fail on.
        }
    }
};

// Two stored values of the payment fields are the same (sums to far below a kopeck).
bool sameStored(const QVariant &a, const QVariant &b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    if (a.metaType().id() == QMetaType::QDateTime || b.metaType().id() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
}

QString keyFieldOf(const QString &kind)
{
    if (kind == kAgreement)
        return QStringLiteral("ID_Agreement");
    if (kind == kPayment)
        return QStringLiteral("ID_AgrPay");
    return QStringLiteral("ID_AgrTax");
}

// The record's summary in the change log.
QString summaryOf(DataSet &record, const QString &kind)
{
    const QString separator = QStringLiteral(" | ");
    if (kind == kAgreement)
        return fld(record, "Score_Num").asString() + separator + fld(record, "Score_Date").displayText() + separator
            + fld(record, "Cust_Name").displayText();
    if (kind == kPayment)
        return fld(record, "Number").asString() + separator + fld(record, "PaymentDate").displayText();
    return fld(record, "Number").asString() + separator + fld(record, "Cust_Name").asString();
}

// A change of the time stamp (and, for agreements, of the printed mark) alone is no change.
bool recordChanged(DataSet &record, const QString &kind, const QStringList &snapshot)
{
    if (snapshot.size() != record.fieldCount())
        return true;
    for (int i = 0; i < record.fieldCount(); ++i) {
        const Field &f = record.field(i);
        if (f.name().compare(QLatin1String("Edited"), Qt::CaseInsensitive) == 0)
            continue;
        if (kind == kAgreement && f.name().compare(QLatin1String("Flag"), Qt::CaseInsensitive) == 0)
            continue;
        if (f.asString() != snapshot.at(i))
            return true;
    }
    return false;
}

// The agreements a payment order is linked to.
QList<qint64> agreementsPaidBy(db::Connection &connection, const QVariant &payment)
{
    QList<qint64> agreements;
    QSqlQuery query = connection.exec(
        QStringLiteral("Select Distinct ID_Agreement From AgrPayLnk Where ID_AgrPay = :payment"),
        {{QStringLiteral("payment"), payment}});
    while (query.next())
        agreements << query.value(0).toLongLong();
    return agreements;
}

void stampCreated(DataSet &set)
{
    fld(set, "Created").setValue(now());
}

void stampEdited(DataSet &set)
{
    fld(set, "Edited").setValue(now());
}

// Whether an edit changes the colour mark and nothing else: the mark is the register's, not an
// edit of the invoice, so its time of last post stays (and the mark is all that a user without
// the invoices' rule may write to an invoice).
bool onlyColourMarked(DataSet &set)
{
    if (set.state() != State::Edit)
        return false;
    bool colour = false;
    for (int i = 0; i < set.fieldCount(); ++i) {
        const Field &f = set.field(i);
        if (f.kind() != ds::FieldKind::Data || f.oldValue() == f.value())
            continue;
        if (f.name().compare(QLatin1String("Color"), Qt::CaseInsensitive) != 0)
            return false;
        colour = true;
    }
    return colour;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Numbering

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

    // The last invoice, the running number and the bar code range, read in one statement (each
    // one is a look-up by index). Codes are kept as text; compared as text, a shorter code could
    // fall inside the range. The range's top is asked for rather than its MAX(): a server that has
    // no statistics of the table yet plans MAX() as a scan of every code in the range.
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
    const qint64 lastId = found.value(0).toLongLong();
    const QString lastNumber = found.value(1).toString();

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
        numbers.Number = found.value(2).toInt() + 1;

    const QVariant greatest = found.value(3);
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

// ---------------------------------------------------------------------------------------------
// Attaching the events

void TDM1::AttachEvents()
{
    auto bind = [this](void (TDM1::*handler)(DataSet &)) {
        return [this, handler](DataSet &set) { (this->*handler)(set); };
    };

    QbAgreement->onNewRecord = bind(&TDM1::QbAgreementNewRecord);
    QbAgreement->beforeEdit = bind(&TDM1::QbAgreementBeforeEdit);
    QbAgreement->beforePost = bind(&TDM1::QbAgreementBeforePost);
    QbAgreement->afterPost = bind(&TDM1::QbAgreementAfterPost);
    QbAgreement->beforeDelete = bind(&TDM1::QbAgreementBeforeDelete);

    QbPayment->onNewRecord = bind(&TDM1::QbPaymentNewRecord);
    QbPayment->beforeEdit = bind(&TDM1::QbPaymentBeforeEdit);
    QbPayment->beforePost = bind(&TDM1::QbPaymentBeforePost);
    QbPayment->afterPost = bind(&TDM1::QbPaymentAfterPost);
    QbPayment->beforeDelete = bind(&TDM1::QbPaymentBeforeDelete);

    TbPaymentLnk->onNewRecord = bind(&TDM1::TbPaymentLnkNewRecord);
    TbPaymentLnk->beforePost = bind(&TDM1::TbPaymentLnkBeforePost);
    TbPaymentLnk->afterPost = bind(&TDM1::TbPaymentLnkAfterPost);
    TbPaymentLnk->afterRefresh = bind(&TDM1::TbPaymentLnkAfterPost);
    TbPaymentLnk->beforeDelete = bind(&TDM1::TbPaymentLnkBeforeDelete);

    QbTaxBlank->onNewRecord = bind(&TDM1::QbTaxBlankNewRecord);
    QbTaxBlank->beforeEdit = bind(&TDM1::QbTaxBlankBeforeEdit);
    QbTaxBlank->beforePost = bind(&TDM1::QbTaxBlankBeforePost);
    QbTaxBlank->afterPost = bind(&TDM1::QbTaxBlankAfterPost);
    QbTaxBlank->beforeDelete = bind(&TDM1::QbTaxBlankBeforeDelete);

    TbTaxBlankLnk->onNewRecord = bind(&TDM1::TbTaxBlankLnkNewRecord);
    TbTaxBlankLnk->beforePost = bind(&TDM1::TbTaxBlankLnkBeforePost);

    TbAgrObject->onNewRecord = bind(&TDM1::TbAgrObjectNewRecord);
    TbAgrObject->beforePost = bind(&TDM1::TbAgrObjectBeforePost);
    TbAgrObject->afterPost = bind(&TDM1::TbAgrObjectAfterPost);
    TbAgrObject->beforeDelete = bind(&TDM1::TbAgrObjectBeforeDelete);
    TbAgrObject->afterDelete = bind(&TDM1::TbAgrObjectAfterDelete);

    TbAgrUser->onNewRecord = bind(&TDM1::TbAgrUserNewRecord);
    TbAgrUser->beforePost = bind(&TDM1::TbAgrUserBeforePost);
    TbAgrUser->afterPost = bind(&TDM1::TbAgrUserAfterPost);

    TbAgrService->beforeInsert = bind(&TDM1::TbAgrServiceBeforeInsert);
    TbAgrService->onNewRecord = bind(&TDM1::TbAgrServiceNewRecord);
    TbAgrService->beforePost = bind(&TDM1::TbAgrServiceBeforePost);
    TbAgrService->afterPost = bind(&TDM1::TbAgrServiceAfterPost);

    TbAgrVisit->onNewRecord = bind(&TDM1::TbAgrVisitNewRecord);
    TbAgrVisit->beforePost = bind(&TDM1::TbAgrVisitBeforePost);
    TbAgrVisit->afterPost = bind(&TDM1::TbAgrVisitAfterPost);

    TbAgrDoc->onNewRecord = bind(&TDM1::TbAgrDocNewRecord);
    TbAgrDoc->beforePost = bind(&TDM1::TbAgrDocBeforePost);
    TbAgrDoc->afterPost = bind(&TDM1::TbAgrDocAfterPost);

    QbPeople->beforeInsert = bind(&TDM1::QbPeopleBeforeInsert);
    QbPeople->onNewRecord = bind(&TDM1::QbPeopleNewRecord);
    QbPeople->afterPost = bind(&TDM1::QbPeopleAfterPost);

    QbFirm->beforeInsert = bind(&TDM1::QbFirmBeforeInsert);
    QbFirm->onNewRecord = bind(&TDM1::QbFirmNewRecord);
    QbFirm->afterPost = bind(&TDM1::QbFirmAfterPost);
    QbFirm->beforeDelete = bind(&TDM1::QbFirmBeforeDelete);

    TbWorking->onNewRecord = bind(&TDM1::TbWorkingNewRecord);
    TbWorking->afterPost = bind(&TDM1::TbWorkingAfterPost);
    TbBankScore->afterPost = bind(&TDM1::TbBankScoreAfterPost);

    QbListDoc->onNewRecord = bind(&TDM1::QbListDocNewRecord);
    QbListDoc->beforePost = bind(&TDM1::QbListDocBeforePost);
    QbListWork->onNewRecord = bind(&TDM1::QbListWorkNewRecord);
    QbListWork->beforePost = bind(&TDM1::QbListWorkBeforePost);
    QbListDoc->beforeDelete = bind(&TDM1::QbListDocBeforeDelete);
    QbListWork->beforeDelete = bind(&TDM1::QbListWorkBeforeDelete);
    TbListDocLnk->onNewRecord = bind(&TDM1::TbListDocLnkNewRecord);
    TbListDocLnk->beforePost = bind(&TDM1::TbListDocLnkBeforePost);
    TbListWorkLnk->onNewRecord = bind(&TDM1::TbListWorkLnkNewRecord);
    TbListWorkLnk->beforePost = bind(&TDM1::TbListWorkLnkBeforePost);

    // The payment effect writes the agreement through a data set of its own, with the stamp and
    // the change-log row of an agreement post.
    m_payAgreement = std::make_unique<DataSet>(QStringLiteral("PayAgreement"));
    m_payAgreement->setConnection(&m_dm2.connection());
    m_payAgreement->setSql(QStringLiteral("Select * From Agreement Where ID_Agreement = :id"));
    m_payAgreement->setUpdateTable(QStringLiteral("Agreement"), {QStringLiteral("ID_Agreement")});
    for (int i = 0; i < QbAgreement->fieldCount(); ++i) {
        const Field &f = QbAgreement->field(i);
        if (f.kind() == ds::FieldKind::Data)
            m_payAgreement->addField(f.def());
    }
    m_payAgreement->beforeEdit = [this](DataSet &set) { TakeSnapshot(set, m_payAgreementSnapshot); };
    m_payAgreement->beforePost = stampEdited;
    m_payAgreement->afterPost = [this](DataSet &set) { WriteEventFor(set, kAgreement, 2, m_payAgreementSnapshot); };

    GuardReferencedRows(m_dm2.connection(), m_dataSets);
}

// ---------------------------------------------------------------------------------------------
// Helpers

namespace {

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

bool TDM1::ReadIntoQbAdo(const QString &sql)
{
    QbAdo->close();
    QbAdo->setSql(sql);
    QbAdo->clearParams();
    QbAdo->open();
    return !QbAdo->isEmpty();
}

void TDM1::TakeSnapshot(DataSet &set, QStringList &snapshot)
{
    snapshot.clear();
    for (int i = 0; i < set.fieldCount(); ++i)
        snapshot << set.field(i).asString();
}

void TDM1::WriteEvent(const QString &kind, int type)
{
    if (kind == kAgreement)
        WriteEventFor(*QbAgreement, kind, type, AgreementSnapshot);
    else if (kind == kPayment)
        WriteEventFor(*QbPayment, kind, type, PaymentSnapshot);
    else if (kind == kTaxBlank)
        WriteEventFor(*QbTaxBlank, kind, type, TaxBlankSnapshot);
    else
        throw ds::DataSetError(QStringLiteral("Невідомий вид запису журналу змін: %1").arg(kind));
}

void TDM1::WriteEventFor(DataSet &record, const QString &kind, int type, const QStringList &snapshot)
{
    if (type == 2 && !recordChanged(record, kind, snapshot))
        return;
    AppendEventRow(kind, record.fieldByName(keyFieldOf(kind)).value(), type, summaryOf(record, kind));
}

void TDM1::AppendEventRow(const QString &kind, const QVariant &key, int type, const QString &note)
{
    if (!m_dm2.TbEventEdit)
        throw ds::DataSetError(QStringLiteral("Журнал змін недоступний"));
    DataSet &log = *m_dm2.TbEventEdit;
    try {
        log.append();
        // The run's own log-in row, wherever the log-in list stands.
        fld(log, "ID_EventUser").setValue(m_dm2.SessionId > 0 ? QVariant(m_dm2.SessionId) : QVariant());
        fld(log, "ID_TypeEvent").setValue(type);
        fld(log, "DateEdit").setValue(now());
        fld(log, "TableName").setValue(kind);
        fld(log, "ID_Code").setValue(key);
        // The field cuts the summary to the column's size.
        fld(log, "Note").setValue(note);
        log.post();
    } catch (...) {
        if (log.state() == State::Insert)
            log.cancel();
        throw;
    }
}

void TDM1::RequeryShowing(DataSet *set, const QString &field, const QVariant &value)
{
    if (!set || !set->isActive() || set->isEditing())
        return;
    if (!set->lookup(field, value, field).isValid())
        return;
    set->requery();
    m_dm2.connection().enlist(set);
}

void TDM1::RefreshAfterPost(DataSet &set)
{
    if (m_bulkPosting == 0) {
        set.refresh();
        return;
    }
    if (std::find(m_refreshAfterBulk.begin(), m_refreshAfterBulk.end(), &set) == m_refreshAfterBulk.end())
        m_refreshAfterBulk.push_back(&set);
}

void TDM1::BeginBulkPosting()
{
    // The numbering options cannot change while an import holds the screen; reading them for
    // every invoice (the registry file each time) cost more than storing the invoice.
    if (m_bulkPosting++ > 0)
        return;
    m_bulkNumbering = NumberingSettings::Current();
    // A grid told of every row posted draws it, and the register keeps its order on each: that
    // cost more than storing the row. The windows are told once, when the posting ends.
    for (const std::unique_ptr<DataSet> &set : m_dataSets) {
        set->disableControls();
        m_quietAfterBulk << set.get();
    }
}

void TDM1::EndBulkPosting()
{
    if (m_bulkPosting == 0 || --m_bulkPosting > 0)
        return;
    m_bulkNumbering.reset();
    std::vector<DataSet *> sets = std::exchange(m_refreshAfterBulk, {});
    // Look-up copies first: the calculated fields of the others read them.
    std::stable_partition(sets.begin(), sets.end(), [this](DataSet *set) { return set == QsPeople || set == QsFirm; });
    const QList<QPointer<DataSet>> quiet = std::exchange(m_quietAfterBulk, {});
    // Told at last even when a re-read fails: the windows then show what the sets hold.
    struct TellWindows {
        const QList<QPointer<DataSet>> &sets;
        ~TellWindows()
        {
            for (const QPointer<DataSet> &set : sets)
                if (set)
                    set->enableControls();
        }
    } tell{quiet};
    for (DataSet *set : sets) {
        // One that is being edited keeps the user's typing; it re-reads on its own post.
        if (set->isActive() && !set->isEditing())
            set->refresh();
    }
}

void TDM1::DeleteDetailRows(DataSet *detail, DataSet &master, const QString &table, const QString &column,
                            const QVariant &key)
{
    if (detail && detail->isActive() && detail->master() == &master) {
        // A pending change of a row about to go is dropped, not stored first.
        detail->cancel();
        while (!detail->isEmpty()) {
            detail->first();
            detail->remove();
        }
        return;
    }
    m_dm2.connection().exec(
        QStringLiteral("Delete From %1 Where %2 = :key").arg(table, column), {{QStringLiteral("key"), key}});
}

void TDM1::DeleteEstimate(const QVariant &agreementId)
{
    // The estimate module deletes sections with their parameters and values when it follows this
    // register; otherwise the rows go by statement.
    TDM4 *dm4 = DM4();
    if (dm4 && dm4->TbCostLnk && dm4->TbCostLnk->isActive() && dm4->TbCostLnk->master() == QbAgreement) {
        DeleteDetailRows(dm4->TbCostLnk, *QbAgreement, QStringLiteral("CostLnk"), QStringLiteral("ID_Agreement"),
                         agreementId);
        return;
    }
    db::Connection &connection = m_dm2.connection();
    // A catalog without estimate tables has no estimate rows.
    if (!connection.tableExists(QStringLiteral("CostLnk")))
        return;
    const QVariantMap key{{QStringLiteral("agreement"), agreementId}};
    for (const char *table : {"CostParam", "CostValue"}) {
        if (connection.tableExists(QLatin1String(table)))
            connection.exec(QStringLiteral("Delete From %1 Where ID_CostLnk In "
                                           "(Select ID_CostLnk From CostLnk Where ID_Agreement = :agreement)")
                                .arg(QLatin1String(table)),
                            key);
    }
    connection.exec(QStringLiteral("Delete From CostLnk Where ID_Agreement = :agreement"), key);
}

void TDM1::ApplyPayments(const QVariant &agreementId, const QVariant &excludedPayment)
{
    if (agreementId.isNull() || agreementId.toLongLong() <= 0)
        return;

    // The agreement's linked payment orders, as they stand inside this transaction.
    int links = 0;
    double total = 0.0;
    QVariant latest;
    {
        QString sql = QStringLiteral(
            "Select Count(*), Sum(P.Summ), Max(P.PaymentDate) From AgrPayLnk L "
            "Inner Join AgrPay P On P.ID_AgrPay = L.ID_AgrPay Where L.ID_Agreement = :agreement");
        QVariantMap params{{QStringLiteral("agreement"), agreementId}};
        if (!excludedPayment.isNull()) {
            sql += QStringLiteral(" And L.ID_AgrPay <> :payment");
            params.insert(QStringLiteral("payment"), excludedPayment);
        }
        QSqlQuery query = m_dm2.connection().exec(sql, params);
        if (query.next()) {
            links = query.value(0).toInt();
            // Money adds up in kopecks.
            total = std::round(query.value(1).toDouble() * 100.0) / 100.0;
            latest = ds::toFieldType(ds::FieldType::DateTime, query.value(2));
        }
    }

    DataSet &agreement = *m_payAgreement;
    CloseAtEnd closer{&agreement};
    agreement.close();
    // Writes to agreements need the same right as the agreement look-ups.
    agreement.setReadOnly(TsAgreement->isReadOnly());
    agreement.setParam(QStringLiteral("id"), agreementId);
    agreement.open();
    if (agreement.isEmpty())
        return;

    QVariant paymentSum, paymentDate, terminDate;
    bool paid = false;
    if (links > 0) {
        const double sumFull = fld(agreement, "Sum_Full").asFloat();
        if (sumFull > total) {
            paymentSum = total;
        } else {
            paymentSum = sumFull;
            paid = true;
        }
        const QDateTime date = latest.toDateTime();
        if (!latest.isNull() && date.isValid()) {
            paymentDate = date;
            terminDate = date.addDays(fld(agreement, "Termin").asInteger());
        }
    }
    const bool unchanged = sameStored(fld(agreement, "Payment_Sum").value(), paymentSum)
        && sameStored(fld(agreement, "Payment_Date").value(), paymentDate)
        && sameStored(fld(agreement, "Termin_Date").value(), terminDate)
        && (!paid || fld(agreement, "fPay").asBoolean());
    if (unchanged)
        return;

    agreement.edit();
    fld(agreement, "Payment_Sum").setValue(paymentSum);
    fld(agreement, "Payment_Date").setValue(paymentDate);
    fld(agreement, "Termin_Date").setValue(terminDate);
    // Paid stays paid, also when a link goes.
    if (paid)
        fld(agreement, "fPay").setValue(true);
    agreement.post();
    agreement.close();

    RequeryShowing(QbAgreement, QStringLiteral("ID_Agreement"), agreementId);
}

// ---------------------------------------------------------------------------------------------
// Agreements (the invoice register)

void TDM1::QbAgreementNewRecord(DataSet &set)
{
    static const char *const inherited[] = {"Reg_Firm", "Reg_BankScore", "Reg_People", "Reg_Writeing",
                                            "Cust_TypeUser", "Termin"};
    // Only these columns of the last invoice are wanted: one query, not a data set opened (and
    // its fields built) for every new invoice of an import.
    static const QString lastInvoice = [] {
        QStringList columns;
        for (const char *name : inherited)
            columns << QLatin1String(name);
        return QStringLiteral("Select %1 From Agreement Where ID_Agreement = (Select Max(ID_Agreement) From Agreement)")
            .arg(columns.join(QStringLiteral(", ")));
    }();
    const QVariantList last = m_dm2.connection().firstRowValues(lastInvoice);
    const bool hasLast = !last.isEmpty();
    stampCreated(set);
    fld(set, "Score_Date").setValue(today());
    fld(set, "Agreement_Date").setValue(today());
    fld(set, "Area_Show").setValue(0);
    fld(set, "fAutoCalc").setValue(true);
    // "1" only for the very first invoice of the catalog, whatever the register's filter shows.
    if (hasLast) {
        for (int i = 0; i < int(std::size(inherited)); ++i) {
            const QVariant value = last.value(i);
            if (!value.isNull())
                fld(set, inherited[i]).setValue(value);
        }
    } else {
        // The first invoice is numbered as every later one will be.
        const NumberingSettings settings = m_bulkNumbering ? *m_bulkNumbering : NumberingSettings::Current();
        const QString first = settings.FormatScore
                                  ? NextDocumentNumber(QString(), fld(set, "Score_Date").displayText(), 0, settings)
                                  : QStringLiteral("1");
        fld(set, "Score_Num").setValue(first);
        fld(set, "Agreement_Num").setValue(first);
        fld(set, "Cust_TypeUser").setValue(3);
    }
}

void TDM1::QbAgreementBeforeEdit(DataSet &set)
{
    TakeSnapshot(set, AgreementSnapshot);
}

void TDM1::QbAgreementBeforePost(DataSet &set)
{
    if (!onlyColourMarked(set))
        stampEdited(set);
    AgreementPostState = set.state();
    // An edit never renumbers and never changes the bar code.
    if (set.state() == State::Insert)
        NumberAgreement(set);
    // Last, after whatever gave the number.
    if (Field *fold = set.findField(QStringLiteral("Score_Fold"))) {
        const QVariant number = fld(set, "Score_Num").value();
        const QVariant folded =
            number.isNull() ? QVariant() : QVariant(m_dm2.connection().dialect().foldCase(number.toString()));
        if (fold->value() != folded)
            fold->setValue(folded);
    }
}

void TDM1::NumberAgreement(DataSet &set)
{
    InvoiceNumbers numbers;
    numbers.Score_Num = fld(set, "Score_Num").asString();
    numbers.Agreement_Num = fld(set, "Agreement_Num").asString();
    numbers.Akt_Num = fld(set, "Akt_Num").asString();
    numbers.Number = fld(set, "Number").asInteger();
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
    store("Score_Num", numbers.Score_Num);
    store("Agreement_Num", numbers.Agreement_Num);
    store("Akt_Num", numbers.Akt_Num);
    fld(set, "Number").setValue(numbers.Number);
    fld(set, "Barcode").setValue(numbers.Barcode);
}

void TDM1::QbAgreementAfterPost(DataSet &set)
{
    WriteEventFor(set, kAgreement, AgreementPostState == State::Insert ? 1 : 2, AgreementSnapshot);
}

void TDM1::QbAgreementBeforeDelete(DataSet &set)
{
    // Logged first, so that the summary still describes the agreement.
    WriteEventFor(set, kAgreement, 3, AgreementSnapshot);
    const QVariant id = fld(set, "ID_Agreement").value();
    const QString column = QStringLiteral("ID_Agreement");
    m_deletingAgreement = id;
    try {
        DeleteDetailRows(TbAgrObject, set, QStringLiteral("AgrObject"), column, id);
    } catch (...) {
        m_deletingAgreement = QVariant();
        throw;
    }
    m_deletingAgreement = QVariant();
    DeleteDetailRows(TbAgrUser, set, QStringLiteral("AgrUser"), column, id);
    DeleteDetailRows(TbAgrService, set, QStringLiteral("AgrService"), column, id);
    DeleteDetailRows(TbAgrVisit, set, QStringLiteral("AgrVisit"), column, id);
    DeleteDetailRows(TbAgrDoc, set, QStringLiteral("AgrDoc"), column, id);
    DeleteEstimate(id);
    // Links to an agreement that is gone would pay nothing and confuse the payment orders.
    m_dm2.connection().exec(QStringLiteral("Delete From AgrPayLnk Where ID_Agreement = :agreement"),
                            {{QStringLiteral("agreement"), id}});
    RequeryShowing(TbPaymentLnk, column, id);
    RequeryShowing(TtPaymentLnk, column, id);
}

// ---------------------------------------------------------------------------------------------
// Payment orders and their links

void TDM1::QbPaymentNewRecord(DataSet &set)
{
    stampCreated(set);
    fld(set, "PaymentDate").setValue(today());
    fld(set, "ID_TypePayment").setValue(0);
    fld(set, "ID_TypeUser").setValue(3);
}

void TDM1::QbPaymentBeforeEdit(DataSet &set)
{
    TakeSnapshot(set, PaymentSnapshot);
}

void TDM1::QbPaymentBeforePost(DataSet &set)
{
    stampEdited(set);
    PaymentPostState = set.state();
}

void TDM1::QbPaymentAfterPost(DataSet &set)
{
    WriteEventFor(set, kPayment, PaymentPostState == State::Insert ? 1 : 2, PaymentSnapshot);
    if (PaymentPostState != State::Edit)
        return;
    // A changed sum or date is carried onto every agreement the order pays, not only the one
    // whose link is on screen.
    for (const qint64 agreement : agreementsPaidBy(m_dm2.connection(), fld(set, "ID_AgrPay").value()))
        ApplyPayments(agreement);
}

void TDM1::QbPaymentBeforeDelete(DataSet &set)
{
    WriteEventFor(set, kPayment, 3, PaymentSnapshot);
    const QVariant id = fld(set, "ID_AgrPay").value();
    if (TbPaymentLnk->isActive() && TbPaymentLnk->master() == &set) {
        // Each link's own delete event takes this payment off its agreement.
        DeleteDetailRows(TbPaymentLnk, set, QStringLiteral("AgrPayLnk"), QStringLiteral("ID_AgrPay"), id);
    } else {
        const QList<qint64> agreements = agreementsPaidBy(m_dm2.connection(), id);
        m_dm2.connection().exec(QStringLiteral("Delete From AgrPayLnk Where ID_AgrPay = :payment"),
                                {{QStringLiteral("payment"), id}});
        for (const qint64 agreement : agreements)
            ApplyPayments(agreement);
    }
    // A tax invoice cannot cover a payment order that is gone.
    m_dm2.connection().exec(QStringLiteral("Delete From AgrTaxLnk Where ID_AgrPay = :payment"),
                            {{QStringLiteral("payment"), id}});
    RequeryShowing(TbTaxBlankLnk, QStringLiteral("ID_AgrPay"), id);
}

void TDM1::TbPaymentLnkNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbPaymentLnkBeforePost(DataSet &set)
{
    stampEdited(set);
    m_linkOldAgreement = set.state() == State::Edit ? fld(set, "ID_Agreement").oldValue() : QVariant();
}

void TDM1::TbPaymentLnkAfterPost(DataSet &set)
{
    const QVariant previous = m_linkOldAgreement;
    m_linkOldAgreement = QVariant();
    if (set.isEmpty())
        return;
    const QVariant agreement = fld(set, "ID_Agreement").value();
    ApplyPayments(agreement);
    // A link moved to another agreement no longer pays the one it named.
    if (!previous.isNull() && previous.toLongLong() != agreement.toLongLong())
        ApplyPayments(previous);
}

void TDM1::TbPaymentLnkBeforeDelete(DataSet &set)
{
    ApplyPayments(fld(set, "ID_Agreement").value(), fld(set, "ID_AgrPay").value());
}

// ---------------------------------------------------------------------------------------------
// Tax invoices and their links

void TDM1::QbTaxBlankNewRecord(DataSet &set)
{
    const bool hasLast = ReadIntoQbAdo(kLastTaxBlankSql);
    CloseAtEnd closer{QbAdo};
    stampCreated(set);
    fld(set, "DatePrint").setValue(today());
    fld(set, "Original").setValue(false);
    if (hasLast) {
        fld(set, "Reg_Firm").setValue(fld(*QbAdo, "Reg_Firm").asInteger());
        fld(set, "Reg_People").setValue(fld(*QbAdo, "Reg_People").asInteger());
    } else {
        fld(set, "Number").setValue(QStringLiteral("1"));
        if (hasRow(QbAgreement)) {
            fld(set, "Reg_Firm").setValue(fld(*QbAgreement, "Reg_Firm").value());
            fld(set, "Reg_People").setValue(fld(*QbAgreement, "Reg_People").value());
        }
    }
}

void TDM1::QbTaxBlankBeforeEdit(DataSet &set)
{
    TakeSnapshot(set, TaxBlankSnapshot);
}

void TDM1::QbTaxBlankBeforePost(DataSet &set)
{
    stampEdited(set);
    TaxBlankPostState = set.state();
    if (set.state() != State::Insert || !isBlank(fld(set, "Number").asString()))
        return;
    m_dm2.connection().lockForNumbering(QStringLiteral("AgrTax"));
    const bool hasLast = ReadIntoQbAdo(kLastTaxBlankSql);
    CloseAtEnd closer{QbAdo};
    fld(set, "Number").setValue(IncNumberString(hasLast ? fld(*QbAdo, "Number").asString() : QString()));
}

void TDM1::QbTaxBlankAfterPost(DataSet &set)
{
    WriteEventFor(set, kTaxBlank, TaxBlankPostState == State::Insert ? 1 : 2, TaxBlankSnapshot);
}

void TDM1::QbTaxBlankBeforeDelete(DataSet &set)
{
    WriteEventFor(set, kTaxBlank, 3, TaxBlankSnapshot);
    DeleteDetailRows(TbTaxBlankLnk, set, QStringLiteral("AgrTaxLnk"), QStringLiteral("ID_AgrTax"),
                     fld(set, "ID_AgrTax").value());
}

void TDM1::TbTaxBlankLnkNewRecord(DataSet &set)
{
    stampCreated(set);
    if (hasRow(QbTaxBlank))
        fld(set, "DateExecution").setValue(fld(*QbTaxBlank, "DatePrint").value());
}

void TDM1::TbTaxBlankLnkBeforePost(DataSet &set)
{
    stampEdited(set);
}

// ---------------------------------------------------------------------------------------------
// Details of an agreement

void TDM1::TbAgrObjectNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbAgrObjectBeforePost(DataSet &set)
{
    stampEdited(set);
    m_parcelAgreement = set.state() == State::Edit ? fld(set, "ID_Agreement").oldValue() : QVariant();
}

// The agreement's totals are stored with every change of its parcels, whichever window or import
// made it, so that nothing printed from the agreement waits for its estimate to be opened.
void TDM1::TbAgrObjectAfterPost(DataSet &set)
{
    const QVariant previous = std::exchange(m_parcelAgreement, QVariant());
    const QVariant agreement = fld(set, "ID_Agreement").value();
    FollowParcelTotals(agreement);
    if (!previous.isNull() && previous.toLongLong() != agreement.toLongLong())
        FollowParcelTotals(previous);
    RefreshAfterPost(set);
}

void TDM1::TbAgrObjectBeforeDelete(DataSet &set)
{
    m_parcelAgreement = fld(set, "ID_Agreement").value();
}

void TDM1::TbAgrObjectAfterDelete(DataSet &)
{
    FollowParcelTotals(std::exchange(m_parcelAgreement, QVariant()));
}

void TDM1::FollowParcelTotals(const QVariant &agreementId)
{
    if (agreementId.isNull() || agreementId.toLongLong() <= 0)
        return;
    if (!m_deletingAgreement.isNull() && m_deletingAgreement.toLongLong() == agreementId.toLongLong())
        return;
    db::Connection &connection = m_dm2.connection();
    const QVariantMap key{{QStringLiteral("agreement"), agreementId}};
    // One statement per parcel post: an import stores thousands of them. Each parcel counts at
    // least once and an agreement without parcels counts one, as the estimate counts them; a row
    // that already holds the totals is not written again.
    static const QString totals = QStringLiteral(
        "Select Coalesce(Sum(Area), 0) As Area, Coalesce(Sum(Perimeter), 0) As Perimeter, "
        "Coalesce(Sum(Case When ObjectCount >= 1 Then ObjectCount Else 1 End), 1) As Objects "
        "From AgrObject Where ID_Agreement = :agreement");
    static const QString follow =
        QStringLiteral("Update Agreement Set (Area, Perimeter, CountObjects) = (%1) "
                       "Where ID_Agreement = :agreement And Not Exists (Select 1 From (%1) T "
                       "Where T.Area = Agreement.Area And T.Perimeter = Agreement.Perimeter "
                       "And T.Objects = Agreement.CountObjects)")
            .arg(totals);
    if (connection.execWrite(follow, key) == 0)
        return;
    if (!hasRow(QbAgreement) || QbAgreement->state() == State::Insert
        || fld(*QbAgreement, "ID_Agreement").value().toLongLong() != agreementId.toLongLong())
        return;
    // An import's register row that nobody edits is read again once the import ends.
    if (m_bulkPosting > 0 && !QbAgreement->isEditing()) {
        RefreshAfterPost(*QbAgreement);
        return;
    }
    const QVariantList stored = connection.firstRowValues(
        QStringLiteral("Select Area, Perimeter, CountObjects From Agreement Where ID_Agreement = :agreement"), key);
    if (stored.isEmpty())
        return;
    QbAgreement->adoptStoredValues({{QStringLiteral("Area"), stored.value(0)},
                                    {QStringLiteral("Perimeter"), stored.value(1)},
                                    {QStringLiteral("CountObjects"), stored.value(2)}});
    connection.enlist(QbAgreement);
}

void TDM1::TbAgrUserNewRecord(DataSet &set)
{
    stampCreated(set);
    fld(set, "DateFirst").setValue(today());
    if (!hasRow(QbAgreement))
        return;
    DataSet &agreement = *QbAgreement;
    fld(set, "NameUser").setValue(fld(agreement, "Cust_Name").value());
    const int kind = fld(agreement, "Cust_TypeUser").asInteger();
    fld(set, "ID_TypeOwner").setValue(kind > 2 ? 4 : 1);
    const QVariant person = fld(agreement, "Cust_People").value();
    const QVariant firm = fld(agreement, "Cust_Firm").value();
    if (kind < 3 && !person.isNull() && QbPeople->isActive()
        && QbPeople->locate(QStringLiteral("ID_People"), person, ds::CaseInsensitive)) {
        fld(set, "NameUser").setValue(fld(*QbPeople, "Family").value());
        fld(set, "ID_People").setValue(person);
    }
    if (kind > 2 && !firm.isNull() && QbFirm->isActive()
        && QbFirm->locate(QStringLiteral("ID_Firm"), firm, ds::CaseInsensitive)) {
        fld(set, "NameUser").setValue(fld(*QbFirm, "Name_Who").value());
        fld(set, "ID_Firm").setValue(firm);
    }
}

void TDM1::TbAgrUserBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::TbAgrUserAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::TbAgrServiceBeforeInsert(DataSet &set)
{
    if (set.isEmpty())
        ServicePerson = hasRow(QbAgreement) ? fld(*QbAgreement, "Reg_People").value() : QVariant();
    else
        ServicePerson = fld(set, "ID_People").value();
}

void TDM1::TbAgrServiceNewRecord(DataSet &set)
{
    stampCreated(set);
    fld(set, "ID_People").setValue(ServicePerson);
    const bool hasParcel = TbAgrObject->isActive() && !TbAgrObject->isEmpty();
    fld(set, "ID_AgrObject").setValue(hasParcel ? fld(*TbAgrObject, "ID_AgrObject").value() : QVariant(0));
}

void TDM1::TbAgrServiceBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::TbAgrServiceAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::TbAgrVisitNewRecord(DataSet &set)
{
    stampCreated(set);
    fld(set, "DateInput").setValue(today());
    if (!hasRow(QbAgreement))
        return;
    DataSet &agreement = *QbAgreement;
    fld(set, "Reg_People").setValue(fld(agreement, "Reg_People").value());
    if (fld(agreement, "Cust_TypeUser").asInteger() > 2) {
        // The first staff member of the customer firm (by date of entry).
        const QVariant firm = fld(agreement, "Cust_Firm").value();
        if (!firm.isNull() && QbFirm->isActive() && QbFirm->locate(QStringLiteral("ID_Firm"), firm, ds::CaseInsensitive)
            && TbWorking->isActive() && !TbWorking->isEmpty())
            fld(set, "Cust_People").setValue(fld(*TbWorking, "ID_People").value());
    } else {
        fld(set, "Cust_People").setValue(fld(agreement, "Cust_People").value());
    }
}

void TDM1::TbAgrVisitBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::TbAgrVisitAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::TbAgrDocNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbAgrDocBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::TbAgrDocAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

// ---------------------------------------------------------------------------------------------
// Persons, firms, staff and accounts

void TDM1::QbPeopleBeforeInsert(DataSet &set)
{
    if (set.indexName().compare(QLatin1String("PR_People"), Qt::CaseInsensitive) == 0) {
        set.setIndexName(QStringLiteral("SE_People_Name"));
        set.requery();
    }
}

void TDM1::QbPeopleNewRecord(DataSet &set)
{
    fld(set, "ID_Country").setValue(804);
    fld(set, "Citizenship").setValue(804);
    fld(set, "ID_TypeDoc").setValue(1);
}

void TDM1::QbPeopleAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::QbFirmBeforeInsert(DataSet &set)
{
    if (set.indexName().compare(QLatin1String("PR_Firm"), Qt::CaseInsensitive) == 0) {
        set.setIndexName(QStringLiteral("SE_Firm_Name"));
        set.requery();
    }
}

void TDM1::QbFirmNewRecord(DataSet &set)
{
    fld(set, "Citizenship").setValue(804);
    fld(set, "ID_TypeFirm").setValue(1);
    fld(set, "ID_TypeDoc").setValue(19);
}

void TDM1::QbFirmAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::QbFirmBeforeDelete(DataSet &set)
{
    const QVariant id = fld(set, "ID_Firm").value();
    DeleteDetailRows(TbWorking, set, QStringLiteral("Working"), QStringLiteral("ID_Firm"), id);
    DeleteDetailRows(TbBankScore, set, QStringLiteral("BankScore"), QStringLiteral("ID_Firm"), id);
}

void TDM1::TbWorkingNewRecord(DataSet &set)
{
    fld(set, "ID_TypeWorking").setValue(0);
}

void TDM1::TbWorkingAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

void TDM1::TbBankScoreAfterPost(DataSet &set)
{
    RefreshAfterPost(set);
}

// ---------------------------------------------------------------------------------------------
// Document-set and work-schedule templates

void TDM1::QbListDocNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::QbListDocBeforePost(DataSet &set)
{
    stampEdited(set);
}

void TDM1::QbListWorkNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::QbListWorkBeforePost(DataSet &set)
{
    stampEdited(set);
}

// A template's items go with it, in the delete's transaction: items of a deleted template would
// never be shown again, and a later template given the same key would inherit them.
void TDM1::QbListDocBeforeDelete(DataSet &set)
{
    DeleteDetailRows(TbListDocLnk, set, QStringLiteral("ListDocLnk"), QStringLiteral("ID_ListDoc"), fld(set, "ID_ListDoc").value());
}

void TDM1::QbListWorkBeforeDelete(DataSet &set)
{
    DeleteDetailRows(TbListWorkLnk, set, QStringLiteral("ListWorkLnk"), QStringLiteral("ID_ListWork"),
                     fld(set, "ID_ListWork").value());
}

void TDM1::TbListDocLnkNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbListDocLnkBeforePost(DataSet &set)
{
    stampEdited(set);
    if (set.state() != State::Insert)
        return;
    // Lines are numbered over the whole table, under the numbering lock of this post.
    m_dm2.connection().lockForNumbering(QStringLiteral("ListDocLnk"));
    fld(set, "Number").setValue(m_dm2.GetNextNumber(QStringLiteral("Select MAX( Number) From ListDocLnk")));
}

void TDM1::TbListWorkLnkNewRecord(DataSet &set)
{
    stampCreated(set);
}

void TDM1::TbListWorkLnkBeforePost(DataSet &set)
{
    stampEdited(set);
    if (set.state() != State::Insert)
        return;
    m_dm2.connection().lockForNumbering(QStringLiteral("ListWorkLnk"));
    fld(set, "Number").setValue(m_dm2.GetNextNumber(QStringLiteral("Select MAX( Number) From ListWorkLnk")));
}
