#include "journal/ExcelImport.h"

#include <QCoreApplication>
#include <QSet>

#include <cmath>

#include "core/FGreed.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "excel/Workbook.h"
#include "excel/WorkbookError.h"
#include "platform/ui/MessageBoxes.h"

using ds::DataSet;
using excel::CellType;

namespace {

// Columns of the sheet, from 0.
enum Column {
    ScoreNum, ScoreDate, FirmName, FirmCode, FirmVat, Position, PersonName, PersonTaxCode, Address, Phone,
    SumFull, SumPdv, Ikn, ParcelAddress, Area, Perimeter, PointsCount
};

// More skipped rows than this are counted, not listed, so the closing message fits the screen.
constexpr int kListedRows = 40;

bool hasDigit(const QString &text)
{
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return true;
    return false;
}

// A number cell: a blank cell is 0; a number as the other program stored it; a text read as
// typed numbers are. False for a text that holds no number at all.
bool readNumber(const excel::Sheet &sheet, int row, int column, double &out, QString &error)
{
    const excel::Cell cell = sheet.cell(row, column);
    if (cell.type == CellType::Number) {
        out = cell.value.toDouble();
        return true;
    }
    const QString text = TrimText(excel::Workbook::cellText(cell));
    if (text.isEmpty()) {
        out = 0;
        return true;
    }
    if (cell.type != CellType::Text || !hasDigit(text)) {
        error = QStringLiteral("у колонці %1 не число: \"%2\"").arg(column + 1).arg(text);
        return false;
    }
    try {
        out = TxtToFloat(text, 0);
    } catch (const EConvertError &) {
        error = QStringLiteral("у колонці %1 не число: \"%2\"").arg(column + 1).arg(text);
        return false;
    }
    return true;
}

bool readDate(const excel::Sheet &sheet, int row, QDate &out, QString &error)
{
    const excel::Cell cell = sheet.cell(row, ScoreDate);
    if (cell.type == CellType::Date || cell.type == CellType::DateTime) {
        out = cell.type == CellType::Date ? cell.value.toDate() : cell.value.toDateTime().date();
        return true;
    }
    const QString text = TrimText(excel::Workbook::cellText(cell));
    if (text.isEmpty()) {
        error = QStringLiteral("не заповнено дату рахунку (колонка 2)");
        return false;
    }
    try {
        const std::optional<QDate> date = ReadWordsDate(text);
        if (!date) {
            error = QStringLiteral("дату рахунку \"%1\" не розпізнано (потрібно, наприклад, \"5 березня 2009\")").arg(text);
            return false;
        }
        out = *date;
    } catch (const EConvertError &) {
        error = QStringLiteral("дати рахунку \"%1\" не існує").arg(text);
        return false;
    }
    return true;
}

ds::Field &fld(DataSet *set, const char *name)
{
    return set->fieldByName(name);
}

}  // namespace

ExcelImport::ExcelImport(TDM1 &dm1) : m_dm1(dm1) {}

void ExcelImport::setPerformer(const QVariant &firmId)
{
    m_performer = firmId;
}

bool ExcelImport::readRow(const excel::Sheet &sheet, int row, Row &out, QString &error) const
{
    const auto text = [&](int column) { return TrimText(sheet.text(row, column)); };
    out = Row{};
    out.sheetRow = row + 1;
    out.scoreNum = text(ScoreNum);
    out.firmName = text(FirmName);
    out.firmCode = text(FirmCode);
    out.firmVat = text(FirmVat);
    out.position = text(Position);
    out.personName = text(PersonName);
    out.personTaxCode = text(PersonTaxCode);
    out.address = text(Address);
    out.phone = text(Phone);
    out.ikn = text(Ikn);
    out.parcelAddress = text(ParcelAddress);
    if (!readDate(sheet, row, out.scoreDate, error))
        return false;
    if (out.firmName.isEmpty() && out.personName.isEmpty()) {
        error = QStringLiteral("не заповнено ні назву фірми (колонка 3), ні ПІБ замовника (колонка 7)");
        return false;
    }
    // A code goes in whole or not at all: cut to its column it would be another code, and two
    // persons or firms whose codes share their beginning would become one.
    struct Code {
        int column;
        const DataSet *set;
        const char *field;
        const QString &text;
        bool digits;
    };
    const Code codes[] = {{ScoreNum, m_dm1.QbAgreement, "Score_Num", out.scoreNum, false},
                          {FirmCode, m_dm1.QbFirm, "ID_Code", out.firmCode, true},
                          {FirmVat, m_dm1.QbFirm, "ID_Taxpdv", out.firmVat, false},
                          {PersonTaxCode, m_dm1.QbPeople, "Taxcode", out.personTaxCode, true},
                          {Ikn, m_dm1.TbAgrObject, "IKN", out.ikn, false}};
    for (const Code &code : codes) {
        const QString problem = TDM1::ImportedCodeProblem(*code.set, QLatin1String(code.field), code.text, code.digits);
        if (!problem.isEmpty()) {
            error = QStringLiteral("у колонці %1 ").arg(code.column + 1) + problem;
            return false;
        }
    }
    double points = 0;
    if (!readNumber(sheet, row, SumFull, out.sumFull, error) || !readNumber(sheet, row, SumPdv, out.sumPdv, error)
        || !readNumber(sheet, row, Area, out.area, error) || !readNumber(sheet, row, Perimeter, out.perimeter, error)
        || !readNumber(sheet, row, PointsCount, points, error))
        return false;
    if (out.area < 0) {
        error = QStringLiteral("у колонці %1 від'ємна площа: \"%2\"").arg(Area + 1).arg(TrimText(sheet.text(row, Area)));
        return false;
    }
    if (std::fabs(points) > 1e9) {
        error = QStringLiteral("у колонці %1 завелике число").arg(PointsCount + 1);
        return false;
    }
    out.pointsCount = int(std::lround(points));
    return true;
}

ExcelImport::Result ExcelImport::run(const QString &path, TGreed *greed)
{
    const excel::Workbook book = excel::Workbook::open(path);
    const excel::Sheet &sheet = book.active();
    if (TrimText(sheet.text(1, ScoreNum)).isEmpty())
        throw excel::WorkbookError(
            QStringLiteral("На аркуші \"%1\" немає рахунків для імпорту: другий рядок (перший після заголовка) "
                           "порожній.")
                .arg(sheet.name));
    return importSheet(sheet, greed);
}

ExcelImport::Result ExcelImport::importSheet(const excel::Sheet &sheet, TGreed *greed)
{
    Result result;
    int dataRows = 0;
    while (!TrimText(sheet.text(dataRows + 1, ScoreNum)).isEmpty())
        ++dataRows;
    if (greed) {
        greed->show();
        greed->PBar->showRows(dataRows);
    }
    db::Connection &connection = m_dm1.dm2().connection();
    // Whole data sets re-read once at the end, not after every row: that made the import slow
    // down with every invoice already in the catalog.
    struct BulkPosting {
        explicit BulkPosting(TDM1 &dm1) : dm1(dm1) { dm1.BeginBulkPosting(); }
        ~BulkPosting()
        {
            if (!ended) {
                try {
                    dm1.EndBulkPosting();
                } catch (...) {
                    // Already leaving with an error; the sets re-read on their next refresh.
                }
            }
        }
        void end()
        {
            ended = true;
            dm1.EndBulkPosting();
        }
        TDM1 &dm1;
        bool ended = false;
    } bulk(m_dm1);
    QVariant lastRead;
    // The records of invoices stored without a performer, by the name a lost group gives them.
    QSet<QString> withoutPerformer;
    // A refused group commit took back invoices already counted: they leave the count and are
    // named. The import stops there, since what refused one commit (a full disk, a lost server,
    // a rule checked at commit) refuses the next as well; a rerun skips what was stored.
    const auto groupLost = [&](const db::GroupNotStored &error) {
        result.imported -= int(error.records().size());
        result.lost = error.records();
        result.lostBecause = error.message();
        for (const QString &record : result.lost)
            if (withoutPerformer.contains(record))
                --result.withoutPerformer;
    };
    // Taken once: QbFirm moves with every imported firm.
    const QVariantMap performer = m_dm1.PerformerColumns(m_performer);
    // Declared after the bulk posting, so that it commits before the sets are re-read.
    db::GroupedCommits commits(connection);
    for (int row = 1; row <= dataRows; ++row) {
        ++result.rowsRead;
        Row data;
        QString error;
        bool stop = false;
        if (!readRow(sheet, row, data, error)) {
            result.skipped.append(QStringLiteral("рядок %1: %2").arg(row + 1).arg(error));
        } else if (const QVariant existing = m_dm1.FindAgreementByScoreNum(data.scoreNum); existing.isValid()) {
            // The whole table counts, not only what the register's filter shows.
            result.skipped.append(
                QStringLiteral("рядок %1: рахунок № %2 вже є в реєстрі").arg(row + 1).arg(data.scoreNum));
            lastRead = existing;
        } else {
            bool counted = false;
            bool performed = true;
            try {
                commits.beginRecord();
                performed = importRow(data, performer);
                // Counted before its group may commit, so that a refused commit takes it out.
                ++result.imported;
                counted = true;
                const QString record = QStringLiteral("рядок %1: рахунок № %2").arg(row + 1).arg(data.scoreNum);
                if (!performed) {
                    ++result.withoutPerformer;
                    withoutPerformer.insert(record);
                }
                lastRead = QVariant();
                commits.commitRecord(record);
            } catch (const db::GroupNotStored &lost) {
                groupLost(lost);
                stop = true;
            } catch (...) {
                const QString message = ui::currentExceptionText();
                cancelPending();
                try {
                    commits.rollbackRecord();
                } catch (...) {
                }
                if (counted) {
                    --result.imported;
                    if (!performed)
                        --result.withoutPerformer;
                }
                result.stoppedAt = QStringLiteral("рядок %1: %2").arg(row + 1).arg(message);
                stop = true;
            }
        }
        if (!stop) {
            try {
                commits.commitIfDue();
            } catch (const db::GroupNotStored &lost) {
                groupLost(lost);
                stop = true;
            }
        }
        if (stop)
            break;
        if (greed) {
            greed->PBar->addProgress();
            if (greed->stopRequested()) {
                result.stopped = row < dataRows;
                break;
            }
        }
    }
    if (result.lost.isEmpty()) {
        try {
            commits.commitGroup();
        } catch (const db::GroupNotStored &lost) {
            groupLost(lost);
        }
    }
    if (!result.lost.isEmpty())
        lastRead = QVariant();
    bulk.end();
    // The register stays on the invoice of the last row read, also when that one was known.
    if (lastRead.isValid() && m_dm1.QbAgreement->isActive())
        m_dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), lastRead);
    return result;
}

bool ExcelImport::importRow(const Row &row, const QVariantMap &performer)
{
    DataSet *agreement = m_dm1.QbAgreement;
    agreement->append();
    // The performer comes from the invoice before, as for a typed one; the one chosen for the
    // import only where there is none to take.
    // A performer stored as 0 is none, as TDM1::PerformerToTake reads it.
    if (fld(agreement, "Reg_Firm").asInteger() <= 0) {
        fld(agreement, "Reg_Firm").setValue(QVariant());
        for (auto it = performer.cbegin(); it != performer.cend(); ++it)
            agreement->fieldByName(it.key()).setValue(it.value());
    }
    const bool performed = !fld(agreement, "Reg_Firm").isNull();
    fld(agreement, "Score_Num").setValue(row.scoreNum);
    fld(agreement, "Agreement_Num").setValue(row.scoreNum);
    fld(agreement, "Akt_Num").setValue(row.scoreNum);
    fld(agreement, "Score_Date").setValue(row.scoreDate);
    fld(agreement, "Agreement_Date").setValue(row.scoreDate);

    int custType = 1;
    if (!row.firmName.isEmpty()) {
        custType = 3;
        QVariantMap newFirm;
        if (!row.firmVat.isEmpty())
            newFirm.insert(QStringLiteral("ID_Taxpdv"), row.firmVat);
        const int firm = m_dm1.FindOrAddFirm(row.firmCode, {}, row.firmName, row.address, row.phone, newFirm);
        fld(agreement, "Cust_Firm").setValue(firm);
        // A blank column leaves the stored certificate number alone; a new firm has it already.
        DataSet *firms = m_dm1.QbFirm;
        if (firm > 0 && !row.firmVat.isEmpty() && fld(firms, "ID_Firm").asInteger() == firm
            && fld(firms, "ID_Taxpdv").asString() != row.firmVat) {
            firms->edit();
            fld(firms, "ID_Taxpdv").setValue(row.firmVat);
            firms->post();
        }
        const int person =
            m_dm1.FindOrAddPeople(row.personTaxCode, {}, row.personName, row.address, {}, {}, {}, row.phone);
        fld(agreement, "Cust_People").setValue(person > 0 ? QVariant(person) : QVariant());
        fld(agreement, "Cust_Name").setValue(row.firmName);
        DataSet *staff = m_dm1.TbWorking;
        if (firm > 0 && person > 0 && !staff->locate(QStringLiteral("ID_People"), person)) {
            QVariant position;
            if (!row.position.isEmpty()) {
                DataSet *positions = m_dm1.dm2().TbTypeWorking;
                if (!positions->locate(QStringLiteral("Name"), row.position, ds::CaseInsensitive)) {
                    positions->append();
                    fld(positions, "Name").setValue(row.position);
                    positions->post();
                }
                position = fld(positions, "ID_TypeWorking").value();
            }
            staff->append();
            fld(staff, "ID_People").setValue(person);
            if (position.isValid())
                fld(staff, "ID_TypeWorking").setValue(position);
            staff->post();
        }
    } else {
        const int person =
            m_dm1.FindOrAddPeople(row.personTaxCode, {}, row.personName, row.address, {}, {}, {}, row.phone);
        fld(agreement, "Cust_People").setValue(person > 0 ? QVariant(person) : QVariant());
        fld(agreement, "Cust_Name").setValue(row.personName);
    }
    fld(agreement, "Cust_TypeUser").setValue(custType);
    fld(agreement, "Sum_Full").setValue(row.sumFull);
    fld(agreement, "Sum_PDV").setValue(row.sumPdv);
    // Stored with the totals of the one parcel added below, so that its post need not work them
    // out again on the server.
    fld(agreement, "Area").setValue(row.area);
    fld(agreement, "Perimeter").setValue(row.perimeter);
    fld(agreement, "CountObjects").setValue(1);
    agreement->post();

    DataSet *parcels = m_dm1.TbAgrObject;
    parcels->append();
    fld(parcels, "IKN").setValue(row.ikn);
    fld(parcels, "Address").setValue(row.parcelAddress);
    fld(parcels, "Area").setValue(row.area);
    fld(parcels, "Perimeter").setValue(row.perimeter);
    fld(parcels, "PointsCount").setValue(row.pointsCount);
    fld(parcels, "Summ").setValue(fld(agreement, "Summ").asFloat());
    parcels->post();

    DataSet *subjects = m_dm1.TbAgrUser;
    subjects->append();
    fld(subjects, "ID_TypeOwner").setValue(custType >= 3 ? 4 : 1);
    fld(subjects, "NameUser").setValue(fld(agreement, "Cust_Name").value());
    subjects->post();
    if (agreement->isEditing())
        agreement->post();
    return performed;
}

void ExcelImport::cancelPending()
{
    for (DataSet *set : {m_dm1.TbAgrUser, m_dm1.TbAgrObject, m_dm1.TbWorking, m_dm1.dm2().TbTypeWorking,
                         m_dm1.QbFirm, m_dm1.QbPeople, m_dm1.QbAgreement}) {
        try {
            if (set && set->isEditing())
                set->cancel();
        } catch (...) {
            // The rollback that follows makes every data set show the database again.
        }
    }
}

bool ExcelImport::succeeded(const Result &result)
{
    return result.stoppedAt.isEmpty() && result.lost.isEmpty() && (result.imported > 0 || result.skipped.isEmpty());
}

QString ExcelImport::closingMessage(const Result &result)
{
    QString text = QStringLiteral("Імпорт рахунків з MS Excel завершено.\nПрочитано рядків: %1, імпортовано рахунків: %2.")
                       .arg(result.rowsRead)
                       .arg(result.imported);
    if (result.stopped)
        text += QStringLiteral("\n\nІмпорт зупинено користувачем після рядка %1; наступні рядки не прочитано.")
                    .arg(result.rowsRead + 1);
    if (!result.stoppedAt.isEmpty())
        text += QStringLiteral("\n\nІмпорт зупинено помилкою бази даних, цей рядок і наступні не імпортовано:\n")
                + result.stoppedAt;
    if (!result.lost.isEmpty()) {
        text += QStringLiteral("\n\nБаза даних не підтвердила останню групу записів (%1), тому ці рахунки не збережено "
                               "і імпорт зупинено:\n")
                    .arg(result.lostBecause);
        text += result.lost.mid(0, kListedRows).join(QLatin1Char('\n'));
        if (result.lost.size() > kListedRows)
            text += QStringLiteral("\n… та ще %1").arg(result.lost.size() - kListedRows);
        text += QStringLiteral("\nЗапустіть імпорт ще раз, коли причину усунено: збережені рахунки буде пропущено.");
    }
    if (result.withoutPerformer > 0)
        text += QStringLiteral("\n\nБез виконавця імпортовано рахунків: %1. Їх документи не називають виконавця, доки "
                               "його не вибрано в рахунку.")
                    .arg(result.withoutPerformer);
    if (!result.skipped.isEmpty()) {
        text += QStringLiteral("\n\nПропущено рядків: %1").arg(result.skipped.size());
        text += QStringLiteral(":\n") + result.skipped.mid(0, kListedRows).join(QLatin1Char('\n'));
        if (result.skipped.size() > kListedRows)
            text += QStringLiteral("\n… та ще %1").arg(result.skipped.size() - kListedRows);
    }
    return text;
}
