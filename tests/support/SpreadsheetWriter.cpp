/*
 * Writes nested lists of QVariants into an .xlsx workbook through libxlsxwriter, one worksheet per
 * outer list. Each cell's QVariant type picks the write call. Two number formats are created up
 * front and shared by all date and date-time cells.
 */
#include "SpreadsheetWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <stdexcept>

#include <xlsxwriter.h>

namespace testsupport {

void writeXlsx(const QString &path, const QList<QList<QVariantList>> &sheets, int activeSheet)
{
    // workbook_new only prepares the workbook; the file itself is written by workbook_close.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        throw std::runtime_error("workbook_new failed");
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    lxw_format *dateTimeFormat = workbook_add_format(book);
    format_set_num_format(dateTimeFormat, "dd.mm.yyyy hh:mm");
    for (int s = 0; s < sheets.size(); ++s) {
        // A null name gives the sheets the library's default names.
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        // An activeSheet outside 0..size-1 activates none of the sheets here.
        if (s == activeSheet)
            worksheet_activate(sheet);
        const QList<QVariantList> &rows = sheets.at(s);
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows.at(r).size(); ++c) {
                const QVariant v = rows.at(r).at(c);
                const auto row = lxw_row_t(r);
                const auto col = lxw_col_t(c);
                switch (v.typeId()) {
                case QMetaType::QString:
                    worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
                    break;
                case QMetaType::Bool: worksheet_write_boolean(sheet, row, col, v.toBool(), nullptr); break;
                case QMetaType::QDate: {
                    const QDate d = v.toDate();
                    // Dates are written with a midnight time so that only the date format shows.
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
                    break;
                }
                case QMetaType::QDateTime: {
                    const QDateTime t = v.toDateTime();
                    // Seconds pass as a double, but only whole seconds are taken, so milliseconds
                    // are dropped.
                    lxw_datetime dt{t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                    t.time().minute(), double(t.time().second())};
                    worksheet_write_datetime(sheet, row, col, &dt, dateTimeFormat);
                    break;
                }
                default:
                    if (v.isValid())
                        worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
                }
            }
        }
    }
    // Errors in creating or writing the file surface only here.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw std::runtime_error("workbook_close failed");
}

}  // namespace testsupport
