#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class TDM1;
class TGreed;

namespace excel {
struct Sheet;
}

// The invoice import from an Excel workbook: each data row of the active worksheet becomes an
// invoice with its customer (a person, or a firm with its representative on its staff), one
// parcel and one subject of right, appended through the business module's data sets so that
// their record events number, stamp and log it as a typed invoice.
//
// Each row is one record: an invoice never lands without its customer, parcel or subject. Records
// are committed in groups; `imported` counts only what a commit stored.
// A row that cannot be read (a bad number, a date that does not exist, a missing customer) is
// skipped and named in the result; so is a row whose invoice number is already in the catalog.
class ExcelImport {
public:
    // The 17 columns of one data row, read and checked before anything is written.
    struct Row {
        int sheetRow = 0;   // as the spreadsheet numbers it (from 1)
        QString scoreNum;
        QDate scoreDate;
        QString firmName, firmCode, firmVat, position, personName, personTaxCode, address, phone;
        double sumFull = 0, sumPdv = 0;
        QString ikn, parcelAddress;
        double area = 0, perimeter = 0;
        int pointsCount = 0;
    };

    struct Result {
        int imported = 0;
        // "рядок 5: ..." for each row left out, in sheet order.
        QStringList skipped;
        // Set when a database error stopped the import at a row (the rows before it stay).
        QString stoppedAt;
        // The rows whose invoices a refused group commit took back ("рядок 5: рахунок № …"),
        // and the database's reason; the import stopped there. `imported` leaves them out.
        QStringList lost;
        QString lostBecause;
        // The user stopped the import through the progress window before the sheet's end.
        bool stopped = false;
        int rowsRead = 0;
        // Imported invoices stored without a performer (counted in `imported`).
        int withoutPerformer = 0;
    };

    explicit ExcelImport(TDM1 &dm1);

    // The performer's firm of every imported invoice that would have none to take from the
    // invoice before it (see TDM1::PerformerToTake); an invalid one leaves them without.
    void setPerformer(const QVariant &firmId);

    // Reads the workbook and imports its rows, stepping the progress window's main gauge (when
    // given) once per row; the user may stop it there after any row. Throws excel::WorkbookError, writing nothing, when the file cannot
    // be read or holds no data row.
    Result run(const QString &path, TGreed *greed = nullptr);
    // Imports the rows of a worksheet already read (row 1 is its header).
    Result importSheet(const excel::Sheet &sheet, TGreed *greed = nullptr);

    // Reads one data row (0-based sheet row); the reason in `error` and false when the row cannot
    // be imported as it stands.
    bool readRow(const excel::Sheet &sheet, int row, Row &out, QString &error) const;

    // The message shown when the import ends: how many invoices came in, and every row skipped
    // with its reason.
    static QString closingMessage(const Result &result);
    // Whether that message reports a success: invoices came in and no database error stopped the
    // import. Rows skipped beside them are named in the text, not made a warning of.
    static bool succeeded(const Result &result);

private:
    // Writes one row inside the transaction the caller holds; false when its invoice has no
    // performer.
    bool importRow(const Row &row, const QVariantMap &performer);
    void cancelPending();

    TDM1 &m_dm1;
    QVariant m_performer;
};
