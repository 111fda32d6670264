/*
 * Holds workbook contents in memory and opens a file by sniffing its first bytes, handing the rest
 * to the .xls or .xlsx reader. A Sheet stores each row as a map from column to Cell, so missing
 * cells cost nothing and read back as Empty. After reading, open rejects a book with no sheets and
 * pulls an out-of-range activeSheet back to 0. cellText gives the display text that Sheet::text
 * uses.
 */
#include "excel/Workbook.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

#include "excel/WorkbookError.h"
#include "excel/XlsReader.h"
#include "excel/XlsxReader.h"

namespace excel {

Cell Sheet::cell(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0)
        return {};
    // QMap::value() returns a default Cell, which is Empty, for a column never stored.
    return rows.at(row).value(column);
}

int Sheet::columnCount(int row) const
{
    if (row < 0 || row >= rows.size() || rows.at(row).isEmpty())
        return 0;
    // QMap keeps keys sorted, so lastKey() is the highest column: cells at 0 and 5 give 6.
    return rows.at(row).lastKey() + 1;
}

void Sheet::put(int row, int column, const Cell &cell)
{
    // Rows up to `row` are added as empty maps; putting the same column twice replaces the cell.
    if (row >= rows.size())
        rows.resize(row + 1);
    rows[row].insert(column, cell);
}

void Sheet::appendRow(const QList<Cell> &cells)
{
    QMap<int, Cell> row;
    for (int column = 0; column < cells.size(); ++column)
        if (cells.at(column).type != CellType::Empty)
            row.insert(column, cells.at(column));
    rows.append(row);
}

QString Sheet::text(int row, int column) const
{
    return Workbook::cellText(cell(row, column));
}

QString Workbook::cellText(const Cell &cell)
{
    switch (cell.type) {
    case CellType::Empty: return {};
    case CellType::Number: {
        // Shortest form that gives the stored value back; no group separators, so a code or a
        // number read as text stays one word.
        QString text = QString::number(cell.value.toDouble(), 'g', 15);
        // 15 significant digits without grouping; 1234.5 becomes "1234,5" under a locale whose
        // decimal point is a comma, and very large or small values use exponent form such as
        // "1e+20".
        return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    }
    case CellType::Boolean: return cell.value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case CellType::Date: return cell.value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case CellType::DateTime: {
        const QDateTime dt = cell.value.toDateTime();
        // A date-time at exactly midnight shows as a date alone.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
    }
    case CellType::Time: return cell.value.toTime().toString(QStringLiteral("H:mm:ss"));
    case CellType::Text:
    case CellType::Error: return cell.value.toString();
    }
    return {};
}

Workbook Workbook::open(const QString &path)
{
    const QString shown = QFileInfo(path).fileName();
    QFile file(path);
    // The isFile() check makes a directory get the same message as a missing file; this message
    // names the full path, the later ones only the file name.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("Не вдалося відкрити файл \"%1\".").arg(path));
    const QByteArray head = file.read(8);
    file.close();

    // The compound-file signature marks .xls; the ZIP local-header signature marks .xlsx.
    static const QByteArray compoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    static const QByteArray zipFile("PK\x03\x04", 4);
    Workbook book;
    if (head == compoundFile)
        book = readXls(path);
    else if (head.startsWith(zipFile))
        book = readXlsx(path);
    else
        throw WorkbookError(QStringLiteral("Файл \"%1\" не є книгою MS Excel.").arg(shown));
    if (book.sheets.isEmpty())
        throw WorkbookError(QStringLiteral("У книзі \"%1\" немає жодного аркуша.").arg(shown));
    // A reader may report a tab that was left out or never set; the first sheet stands in so that
    // active() stays within `sheets`.
    if (book.activeSheet < 0 || book.activeSheet >= book.sheets.size())
        book.activeSheet = 0;
    return book;
}

}  // namespace excel
