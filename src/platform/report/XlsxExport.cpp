/*
 * Exports a prepared report to one xlsx worksheet through libxlsxwriter by laying each page's
 * items out on a grid of cells. Column boundaries are gathered once from item edges across all
 * pages. Each page builds its own row boundaries in PageCells, which turns texts into anchored and
 * merged cells, fills, rectangles and straight lines into cell styles and borders, and slanted
 * lines, images and barcodes into PNG pictures. writeSheet sizes the columns and rows, then writes
 * merges, styled cells, the remaining texts and the pictures page after page, with a page break
 * before each page after the first. exportToXlsx builds the workbook in a reserved partial file
 * and puts it under the target name only after it has closed without error.
 */
#include "report/ReportExport.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "platform/io/SavedFile.h"
#include "report/ExportSupport.h"
#include "report/PreparedReport.h"
#include "report/ReportTemplate.h"

namespace report {

namespace {

using exportsupport::cannotWrite;

// Edges that differ by less than this are snapped together, so near-equal positions do not create
// sliver cells.
constexpr double kSnap = 0.5;          // mm: object edges closer than this share a cell boundary
constexpr double kTallestRow = 100.0;  // mm: a taller gap is split (a sheet row holds at most 409 pt)
constexpr double kPixelsPerMm = 96 / 25.4;
constexpr int kPictureDpi = 300;

// Converts mm to pixels at 96 pixels per inch, with at least 1 pixel so a row or column never
// collapses to nothing.
int pixels(double mm)
{
    return std::max(1, int(std::lround(mm * kPixelsPerMm)));
}

// Sorted cell boundaries in mm; a position belongs to the nearest one.
class Edges {
public:
    void add(double mm) { m_raw.push_back(mm); }
    // Sorting and then keeping only values at least kSnap above the last kept one turns 0, 10.2,
    // 10.4, 20 into 0, 10.2, 20.
    void settle()
    {
        std::sort(m_raw.begin(), m_raw.end());
        for (const double v : m_raw)
            if (m_at.empty() || v - m_at.back() >= kSnap)
                m_at.push_back(v);
        m_raw.clear();
    }
    // Adds boundaries inside gaps taller than `most`.
    void split(double most)
    {
        std::vector<double> out;
        for (std::size_t i = 0; i < m_at.size(); ++i) {
            if (i > 0) {
                const double gap = m_at[i] - m_at[i - 1];
                // A gap is cut into equal parts no taller than `most`: a 250 mm gap with most 100
                // gives 3 parts, adding boundaries 83.3 and 166.7 mm above the lower one.
                const int parts = int(std::ceil(gap / most));
                for (int p = 1; p < parts; ++p)
                    out.push_back(m_at[i - 1] + gap * p / parts);
            }
            out.push_back(m_at[i]);
        }
        m_at = std::move(out);
    }
    int index(double mm) const
    {
        const auto it = std::lower_bound(m_at.begin(), m_at.end(), mm);
        if (it == m_at.begin())
            return 0;
        if (it == m_at.end())
            return int(m_at.size()) - 1;
        // Picks the nearer of the two neighbouring boundaries, with a tie going to the lower one:
        // with boundaries 0, 10, 20, position 14 gives index 1 (10) and position 16 gives index 2
        // (20).
        return (*it - mm < mm - *(it - 1)) ? int(it - m_at.begin()) : int(it - m_at.begin()) - 1;
    }
    // The cells [first, last] between the boundaries nearest to `from` and `to`; at least one.
    std::pair<int, int> span(double from, double to) const
    {
        // Clamping keeps an edge lying on the last boundary from opening a cell past the end. With
        // boundaries 0, 10, 20, the span 3 to 18 gives cells {0, 1}, and 20 to 20 gives {1, 1}.
        const int first = std::min(index(from), cells() - 1);
        return {first, std::max(first, index(to) - 1)};
    }
    int cells() const { return std::max(1, int(m_at.size()) - 1); }
    double at(int i) const { return m_at[std::size_t(i)]; }
    double size(int cell) const { return m_at[std::size_t(cell) + 1] - m_at[std::size_t(cell)]; }

private:
    std::vector<double> m_raw;
    std::vector<double> m_at;
};

enum Side { Left, Top, Right, Bottom };

struct Border {
    uint8_t style = LXW_BORDER_NONE;
    QRgb color = 0;
};

struct CellStyle {
    const PreparedItem *text = nullptr;   // the text anchored here: font, colour, alignment
    QColor fill;
    std::array<Border, 4> borders;
};

// Maps a line width in points to the nearest sheet border: 0.5 gives thin, 1.5 gives medium and 2
// gives thick.
uint8_t borderStyle(double points)
{
    if (points <= 0)
        return LXW_BORDER_NONE;
    if (points <= 0.75)
        return LXW_BORDER_THIN;
    if (points <= 1.75)
        return LXW_BORDER_MEDIUM;
    return LXW_BORDER_THICK;
}

// Justify is tested first, then right, then centre, so a value carrying several horizontal flags
// resolves in that order; left is the default.
uint8_t horizontalAlign(Qt::Alignment a)
{
    if (a & Qt::AlignJustify)
        return LXW_ALIGN_JUSTIFY;
    if (a & Qt::AlignRight)
        return LXW_ALIGN_RIGHT;
    if (a & Qt::AlignHCenter)
        return LXW_ALIGN_CENTER;
    return LXW_ALIGN_LEFT;
}

// Top is the default when neither vertical centre nor bottom is set.
uint8_t verticalAlign(Qt::Alignment a)
{
    if (a & Qt::AlignVCenter)
        return LXW_ALIGN_VERTICAL_CENTER;
    if (a & Qt::AlignBottom)
        return LXW_ALIGN_VERTICAL_BOTTOM;
    return LXW_ALIGN_VERTICAL_TOP;
}

// Formats made once per distinct look: a workbook keeps every format it is given.
class Formats {
public:
    explicit Formats(lxw_workbook *workbook) : m_workbook(workbook) {}

    // The key holds every property that is set on the format below, so cells that look alike share
    // one format object instead of adding a new one to the workbook each time.
    lxw_format *get(const CellStyle &style)
    {
        QString key;
        if (style.text) {
            const QFont &f = style.text->font;
            key = QStringLiteral("%1|%2|%3%4%5|%6|%7|%8")
                      .arg(f.family())
                      .arg(f.pointSizeF())
                      .arg(f.bold())
                      .arg(f.italic())
                      .arg(f.underline())
                      .arg(style.text->color.rgb())
                      .arg(int(style.text->alignment))
                      .arg(style.text->lines.size() > 1);
        }
        key += QStringLiteral("|%1").arg(style.fill.isValid() ? qint64(style.fill.rgb()) : -1);
        for (const Border &b : style.borders)
            key += QStringLiteral("|%1:%2").arg(b.style).arg(b.color);
        if (lxw_format *known = m_made.value(key))
            return known;
        lxw_format *format = workbook_add_format(m_workbook);
        // With no format the cell is written in the sheet's default format.
        if (!format)
            return nullptr;
        if (style.text) {
            const PreparedItem &t = *style.text;
            const QByteArray family = t.font.family().toUtf8();
            format_set_font_name(format, family.constData());
            // A font sized in pixels has no point size (pointSizeF is not positive), so 10 pt is
            // used for it.
            format_set_font_size(format, t.font.pointSizeF() > 0 ? t.font.pointSizeF() : 10);
            if (t.font.bold())
                format_set_bold(format);
            if (t.font.italic())
                format_set_italic(format);
            if (t.font.underline())
                format_set_underline(format, LXW_UNDERLINE_SINGLE);
            // Sheet colours are 0xRRGGBB, so the alpha byte of QRgb is masked off.
            format_set_font_color(format, t.color.rgb() & 0xFFFFFF);
            format_set_align(format, horizontalAlign(t.alignment));
            format_set_align(format, verticalAlign(t.alignment));
            if (t.lines.size() > 1)
                format_set_text_wrap(format);
        }
        if (style.fill.isValid()) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, style.fill.rgb() & 0xFFFFFF);
        }
        const auto &b = style.borders;
        format_set_left(format, b[Left].style);
        format_set_top(format, b[Top].style);
        format_set_right(format, b[Right].style);
        format_set_bottom(format, b[Bottom].style);
        // A border colour is set only on sides that have a border.
        if (b[Left].style)
            format_set_left_color(format, b[Left].color & 0xFFFFFF);
        if (b[Top].style)
            format_set_top_color(format, b[Top].color & 0xFFFFFF);
        if (b[Right].style)
            format_set_right_color(format, b[Right].color & 0xFFFFFF);
        if (b[Bottom].style)
            format_set_bottom_color(format, b[Bottom].color & 0xFFFFFF);
        m_made.insert(key, format);
        return format;
    }

private:
    lxw_workbook *m_workbook;
    QHash<QString, lxw_format *> m_made;
};

struct Merge {
    int firstRow, firstColumn, lastRow, lastColumn;
    QString text;
};

struct Picture {
    int row, column;
    int xOffset, yOffset;   // pixels from the cell's top left corner
    QSizeF size;            // mm
    QByteArray png;
    QSize pixelSize;
};

bool slanted(const QLineF &line)
{
    return std::abs(line.dx()) >= kSnap && std::abs(line.dy()) >= kSnap;
}

// One page laid out on the sheet's cells.
class PageCells {
public:
    // Row boundaries must be settled and split before place() runs, because every item is mapped
    // to cells through them; the columns are shared by all pages and come in already settled.
    PageCells(const PreparedPage &page, const Edges &columns, int firstRow) : m_columns(columns), m_firstRow(firstRow)
    {
        m_rows.add(0);
        m_rows.add(page.size.height());
        for (const PreparedItem &it : page.items) {
            const QRectF area = exportsupport::itemArea(it);
            m_rows.add(area.top());
            m_rows.add(area.bottom());
        }
        m_rows.settle();
        m_rows.split(kTallestRow);
        for (const PreparedItem &it : page.items)
            place(it);
    }

    const Edges &rows() const { return m_rows; }
    int firstRow() const { return m_firstRow; }
    const std::map<std::pair<int, int>, CellStyle> &styles() const { return m_styles; }
    const std::map<std::pair<int, int>, QString> &texts() const { return m_texts; }
    const std::vector<Merge> &merges() const { return m_merges; }
    const std::vector<Picture> &pictures() const { return m_pictures; }

private:
    // Rows are relative to the page and are stored at sheet rows by adding m_firstRow. The map
    // creates an entry on first access, so every touched cell is later written with a format.
    CellStyle &cell(int row, int column) { return m_styles[{m_firstRow + row, column}]; }

    void setBorder(int row, int column, Side side, const PreparedItem &it)
    {
        cell(row, column).borders[side] = {borderStyle(it.lineWidth), it.color.rgb()};
    }

    // `sides` is a mask of frame sides, and only the outer cells of the span get borders: a left
    // frame over rows 2 to 4 sets the Left border of rows 2, 3 and 4 in the first column.
    void frame(const std::pair<int, int> &rows, const std::pair<int, int> &columns, int sides, const PreparedItem &it)
    {
        if (it.lineWidth <= 0)
            return;
        for (int r = rows.first; r <= rows.second; ++r) {
            if (sides & FrameLeft)
                setBorder(r, columns.first, Left, it);
            if (sides & FrameRight)
                setBorder(r, columns.second, Right, it);
        }
        for (int c = columns.first; c <= columns.second; ++c) {
            if (sides & FrameTop)
                setBorder(rows.first, c, Top, it);
            if (sides & FrameBottom)
                setBorder(rows.second, c, Bottom, it);
        }
    }

    void fill(const std::pair<int, int> &rows, const std::pair<int, int> &columns, const QColor &color)
    {
        // Invalid or fully transparent colours leave the cells unfilled.
        if (!color.isValid() || color.alpha() == 0)
            return;
        for (int r = rows.first; r <= rows.second; ++r)
            for (int c = columns.first; c <= columns.second; ++c)
                cell(r, c).fill = color;
    }

    void text(const std::pair<int, int> &rows, const std::pair<int, int> &columns, const PreparedItem &it)
    {
        QString value = it.lines.join(QLatin1Char('\n'));
        while (value.endsWith(QLatin1Char('\n')))
            value.chop(1);
        // A blank text writes nothing, though its fill and frame are still applied by place().
        if (value.trimmed().isEmpty())
            return;
        // The anchor is in sheet coordinates, unlike `rows`, which is page-relative.
        const std::pair<int, int> anchor{m_firstRow + rows.first, columns.first};
        // A text whose cells another text took already joins that text: nothing printed is lost.
        for (const Merge &m : m_merges)
            if (m.firstRow <= anchor.first && anchor.first <= m.lastRow && m.firstColumn <= anchor.second
                && anchor.second <= m.lastColumn) {
                // A text that starts inside an existing merge is appended to that merge's text,
                // one line further down.
                m_texts[{m.firstRow, m.firstColumn}] += QLatin1Char('\n') + value;
                return;
            }
        // Two texts anchored on the same cell are joined, one line after the other.
        if (const auto known = m_texts.find(anchor); known != m_texts.end()) {
            known->second += QLatin1Char('\n') + value;
            return;
        }
        int lastRow = m_firstRow + rows.second, lastColumn = columns.second;
        // A merge stops short of cells already holding a text or belonging to another merge.
        const auto taken = [&](int r, int c) {
            if (m_texts.count({r, c}))
                return true;
            for (const Merge &m : m_merges)
                if (m.firstRow <= r && r <= m.lastRow && m.firstColumn <= c && c <= m.lastColumn)
                    return true;
            return false;
        };
        // The merge first shrinks along the anchor row: if column 5 of a span 3 to 7 is taken, the
        // columns stop at 4.
        for (int c = anchor.second + 1; c <= lastColumn; ++c)
            if (taken(anchor.first, c)) {
                lastColumn = c - 1;
                break;
            }
        // Each later row is checked across the remaining columns. Setting lastRow to r - 1 also
        // ends the outer loop, because r + 1 is then past it.
        for (int r = anchor.first + 1; r <= lastRow; ++r)
            for (int c = anchor.second; c <= lastColumn; ++c)
                if (taken(r, c)) {
                    lastRow = r - 1;
                    break;
                }
        m_texts[anchor] = value;
        // The anchor's style points at the item so that Formats takes its font, colour and
        // alignment from it.
        cell(rows.first, columns.first).text = &it;
        // A text filling one cell is not merged; it is stored in m_texts only.
        if (lastRow > anchor.first || lastColumn > anchor.second)
            m_merges.push_back({anchor.first, anchor.second, lastRow, lastColumn, value});
    }

    // The item is drawn at 300 dpi and anchored to the cell nearest its top left corner, offset in
    // pixels at 96 per inch.
    void picture(const PreparedItem &it)
    {
        const QRectF area = exportsupport::itemArea(it);
        const QImage image = exportsupport::itemPicture(it, kPictureDpi);
        if (image.isNull() || area.width() <= 0 || area.height() <= 0)
            return;
        const int row = m_rows.span(area.top(), area.bottom()).first;
        const int column = m_columns.span(area.left(), area.right()).first;
        // An edge may have been moved onto a boundary up to half a millimetre away.
        const int x = std::max(0, int(std::lround((area.left() - m_columns.at(column)) * kPixelsPerMm)));
        const int y = std::max(0, int(std::lround((area.top() - m_rows.at(row)) * kPixelsPerMm)));
        m_pictures.push_back({m_firstRow + row, column, x, y, area.size(), exportsupport::pngBytes(image), image.size()});
    }

    void place(const PreparedItem &it)
    {
        const auto rows = m_rows.span(it.rect.top(), it.rect.bottom());
        const auto columns = m_columns.span(it.rect.left(), it.rect.right());
        switch (it.type) {
        case ItemType::Text:
        case ItemType::RichText:
            fill(rows, columns, it.fill);
            text(rows, columns, it);
            frame(rows, columns, it.frame, it);
            break;
        case ItemType::Rect:
            fill(rows, columns, it.fill);
            frame(rows, columns, FrameAll, it);
            break;
        case ItemType::Line: {
            if (slanted(it.line)) {
                picture(it);
                break;
            }
            if (it.lineWidth <= 0)
                break;
            const QRectF r = exportsupport::itemArea(it);
            // A line wider than it is tall is treated as horizontal.
            if (r.width() >= r.height()) {
                // A line along a row boundary borders the cells below it (above it at the page end).
                const auto span = m_columns.span(r.left(), r.right());
                const int edge = m_rows.index(r.top());
                // With row boundaries 0, 10 and 297 (two cells), a line at 297 has edge 2, which
                // is not below any cell, so it becomes the Bottom border of cell 1.
                const bool below = edge < m_rows.cells();
                for (int c = span.first; c <= span.second; ++c)
                    setBorder(below ? edge : edge - 1, c, below ? Top : Bottom, it);
            } else {
                const auto span = m_rows.span(r.top(), r.bottom());
                const int edge = m_columns.index(r.left());
                const bool right = edge < m_columns.cells();
                for (int row = span.first; row <= span.second; ++row)
                    setBorder(row, right ? edge : edge - 1, right ? Left : Right, it);
            }
            break;
        }
        case ItemType::Image:
        case ItemType::Barcode:
            picture(it);
            break;
        }
    }

    const Edges &m_columns;
    Edges m_rows;
    int m_firstRow;
    std::map<std::pair<int, int>, CellStyle> m_styles;
    std::map<std::pair<int, int>, QString> m_texts;
    std::vector<Merge> m_merges;
    std::vector<Picture> m_pictures;
};

// Every page shares these columns, so a boundary from any page splits the columns of all of them.
// An empty report gets a single column 210 mm wide.
Edges columnEdges(const PreparedReport &report)
{
    Edges columns;
    columns.add(0);
    if (report.isEmpty())
        columns.add(210);
    for (const PreparedPage &page : report.pages) {
        columns.add(page.size.width());
        for (const PreparedItem &it : page.items) {
            const QRectF area = exportsupport::itemArea(it);
            columns.add(area.left());
            columns.add(area.right());
        }
    }
    columns.settle();
    return columns;
}

// `pictures` keeps the pictures' bytes until the workbook is closed.
lxw_error writeSheet(lxw_workbook *workbook, lxw_worksheet *sheet, const PreparedReport &report,
                     std::vector<QByteArray> &pictures)
{
    const Edges columns = columnEdges(report);
    lxw_error error = LXW_NO_ERROR;
    // Column widths are set once; each page sets its own row heights below.
    for (int c = 0; c < columns.cells() && error == LXW_NO_ERROR; ++c)
        error = worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c), uint32_t(pixels(columns.size(c))), nullptr);
    // The sheet prints like the pages: no grid, no margins of its own, a break before each page.
    worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
    // Zero margins keep the printed cells where the items sit on the page.
    worksheet_set_margins(sheet, 0, 0, 0, 0);
    if (!report.isEmpty()) {
        const QSizeF size = report.pages.first().size;
        // Orientation and paper are taken from the first page only.
        if (size.width() > size.height())
            worksheet_set_landscape(sheet);
        // The sheet's paper code for the report's paper (the printer's default otherwise).
        static const QHash<QString, uint8_t> codes{{QStringLiteral("Letter"), 1}, {QStringLiteral("Legal"), 5},
                                                   {QStringLiteral("A3"), 8},     {QStringLiteral("A4"), 9},
                                                   {QStringLiteral("A5"), 11},    {QStringLiteral("A6"), 70}};
        // The size is turned to portrait first so that a landscape page finds its paper name; a
        // name not in `codes` leaves the paper unset.
        const QString paper = paperNameForSize(size.width() > size.height() ? size.transposed() : size);
        if (codes.contains(paper))
            worksheet_set_paper(sheet, codes.value(paper));
    }

    // Formats are shared across pages, so a look already used on one page is reused on the next.
    Formats formats(workbook);
    std::vector<lxw_row_t> breaks;
    int row = 0;
    for (const PreparedPage &page : report.pages) {
        if (error != LXW_NO_ERROR)
            break;
        // A break goes before each page after the first, at that page's first sheet row.
        if (row > 0)
            breaks.push_back(lxw_row_t(row));
        const PageCells cells(page, columns, row);
        for (int r = 0; r < cells.rows().cells() && error == LXW_NO_ERROR; ++r)
            error = worksheet_set_row_pixels(sheet, lxw_row_t(row + r), uint32_t(pixels(cells.rows().size(r))), nullptr);
        for (const Merge &m : cells.merges()) {
            if (error != LXW_NO_ERROR)
                break;
            // The merge is written with an empty string; its text reaches the anchor cell with the
            // cell writes that follow.
            error = worksheet_merge_range(sheet, lxw_row_t(m.firstRow), lxw_col_t(m.firstColumn), lxw_row_t(m.lastRow),
                                          lxw_col_t(m.lastColumn), "", nullptr);
        }
        // Every cell of a merge is written again with its own borders, so a frame on some sides
        // shows only there.
        for (const auto &[at, style] : cells.styles()) {
            if (error != LXW_NO_ERROR)
                break;
            // The format is looked up for text and blank cells alike, so cells holding only
            // borders or a fill still show them.
            lxw_format *format = formats.get(style);
            const auto text = cells.texts().find(at);
            if (text != cells.texts().end()) {
                const QByteArray utf8 = text->second.toUtf8();
                error = worksheet_write_string(sheet, lxw_row_t(at.first), lxw_col_t(at.second), utf8.constData(), format);
            } else {
                error = worksheet_write_blank(sheet, lxw_row_t(at.first), lxw_col_t(at.second), format);
            }
        }
        // Texts whose cell has a style entry were written above; any others are written here in
        // the default format.
        for (const auto &[at, value] : cells.texts()) {
            if (error != LXW_NO_ERROR)
                break;
            if (cells.styles().count(at))
                continue;
            const QByteArray utf8 = value.toUtf8();
            error = worksheet_write_string(sheet, lxw_row_t(at.first), lxw_col_t(at.second), utf8.constData(), nullptr);
        }
        for (const Picture &p : cells.pictures()) {
            if (error != LXW_NO_ERROR)
                break;
            pictures.push_back(p.png);
            lxw_image_options options{};
            options.x_offset = p.xOffset;
            options.y_offset = p.yOffset;
            // The scale brings the rendered pixels to the item's size on the sheet: 30 mm is 113.4
            // sheet pixels, so an image 354 pixels wide gets an x scale of about 0.32.
            options.x_scale = p.size.width() * kPixelsPerMm / p.pixelSize.width();
            options.y_scale = p.size.height() * kPixelsPerMm / p.pixelSize.height();
            // The picture moves and resizes with the cells it covers.
            options.object_position = LXW_OBJECT_MOVE_AND_SIZE;
            error = worksheet_insert_image_buffer_opt(sheet, lxw_row_t(p.row), lxw_col_t(p.column),
                                                      reinterpret_cast<const unsigned char *>(pictures.back().constData()),
                                                      size_t(pictures.back().size()), &options);
        }
        // The next page starts on the first sheet row after this page's rows.
        row += cells.rows().cells();
    }
    if (error == LXW_NO_ERROR && !breaks.empty()) {
        // The list of page breaks passed to libxlsxwriter ends with a 0 entry.
        breaks.push_back(0);
        error = worksheet_set_h_pagebreaks(sheet, breaks.data());
    }
    return error;
}

}  // namespace

void exportToXlsx(const PreparedReport &report, const QString &fileName)
{
    // libxlsxwriter writes the file itself, so write beside it and replace the file only once
    // the workbook is complete: a failed export must not leave half a file under the user's name.
    // The partial file has a name of its own, so two exports to one name never share it.
    QString partial;
    {
        QTemporaryFile reserve(fileName + QStringLiteral(".XXXXXX.part"));
        // The reserved file is kept when `reserve` goes out of scope, so that workbook_new writes
        // under its unique name.
        reserve.setAutoRemove(false);
        if (!reserve.open())
            cannotWrite(fileName, reserve.errorString());
        partial = reserve.fileName();
    }
    const QByteArray path = QFile::encodeName(partial);
    // Cells are written in no row order (merges, borders of lines drawn later), so the workbook
    // is built in memory rather than streamed row by row.
    lxw_workbook *workbook = workbook_new(path.constData());
    if (!workbook) {
        QFile::remove(partial);
        cannotWrite(fileName);
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    std::vector<QByteArray> pictures;
    const lxw_error error = sheet ? writeSheet(workbook, sheet, report, pictures) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    // The workbook is closed even after a write error, so its memory is released; the close error
    // is reported only when writing itself succeeded.
    const lxw_error closed = workbook_close(workbook);
    if (error != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
        QFile::remove(partial);
        cannotWrite(fileName, QString::fromUtf8(lxw_strerror(error != LXW_NO_ERROR ? error : closed)));
    }
    // An existing file keeps its rights; a new one gets those of any other exported file
    // (the partial file was made for its owner only).
    QFile::setPermissions(partial, QFileInfo::exists(fileName)
                                       ? QFile::permissions(fileName)
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther);
    QString reason;
    // The complete partial file takes the target's place; if that fails, it is removed so no stray
    // file stays beside the target.
    if (!platform::replaceFile(partial, fileName, &reason)) {
        QFile::remove(partial);
        cannotWrite(fileName, reason);
    }
}

}  // namespace report
