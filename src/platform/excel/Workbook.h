#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

namespace excel {

// What another program stored in a cell. Dates and times are numbers with a date format in the
// file; they come out as QDate, QDateTime or QTime.
enum class CellType { Empty, Number, Text, Boolean, Date, DateTime, Time, Error };

struct Cell {
    CellType type = CellType::Empty;
    QVariant value;   // double, QString, bool, QDate, QDateTime, QTime; an error's text
};

// One worksheet: rows of cells, counted from 0. A row holds only the cells that have a value,
// keyed by column, so that one value far to the right costs one cell, not the whole width.
struct Sheet {
    QString name;
    QList<QMap<int, Cell>> rows;

    int rowCount() const { return int(rows.size()); }
    // One past the row's last stored cell (0 for an empty row or one outside the sheet).
    int columnCount(int row) const;
    // Stores a cell, adding the rows up to it.
    void put(int row, int column, const Cell &cell);
    // Adds a row of cells from column 0 on; empty ones are left out.
    void appendRow(const QList<Cell> &cells);
    // An empty cell outside the stored range.
    Cell cell(int row, int column) const;
    // The cell as text, the way the program shows such a value: numbers in plain decimal notation
    // with the decimal comma, dates as dd.MM.yyyy (with the time when it is not midnight),
    // booleans "True"/"False", an empty cell as an empty text.
    QString text(int row, int column) const;
};

// A whole workbook read into memory: .xls (BIFF 5 to 8) or .xlsx (Office Open XML).
// Reading only; formulas give the value last computed and stored in the file.
class Workbook {
public:
    // Reads the file; the format is told by the file's content, not its name. Throws
    // WorkbookError with a message for the user when the file is missing, damaged, of another
    // format or holds no worksheet.
    static Workbook open(const QString &path);

    QList<Sheet> sheets;
    // The worksheet that is shown when the workbook opens.
    int activeSheet = 0;

    const Sheet &active() const { return sheets.at(activeSheet); }
    static QString cellText(const Cell &cell);
};

}  // namespace excel
