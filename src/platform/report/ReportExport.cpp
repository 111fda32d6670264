/*
 * Turns prepared pages into PDF bytes, into plain text on a character grid, and into one raster
 * image per page, and holds helpers shared with other exporters. Every file goes through
 * writeWhole: the content is built fully in memory first, and any failure becomes a ReportError
 * that names the file. The text path runs pageGrid, which turns each text line into a Piece with a
 * millimetre y and a column, groups the pieces into rows and moves overlapping texts apart;
 * pageText then pads those cells into lines. PDF and images both paint through renderPage, so they
 * match the preview.
 */
#include "ReportExport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

#include "platform/io/SavedFile.h"
#include "report/PreparedReport.h"
#include "report/ReportError.h"
#include "report/ReportRender.h"
#include "report/ExportSupport.h"

namespace report {

namespace {

// At these scales a 210 mm wide page spans 105 columns, and a 15 mm gap between two text rows
// gives two blank rows.
constexpr double kColumnWidth = 2.0;   // mm per character
constexpr double kRowHeight = 5.0;     // mm per text row
constexpr double kSameRow = 2.0;       // lines closer than this share a row

using exportsupport::cannotWrite;
using exportsupport::writeWhole;

}  // namespace

QPageLayout pageLayoutFor(const QSizeF &size)
{
    // A 297 × 210 page is landscape: its paper is given upright as 210 × 297, and the orientation
    // turns it.
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

namespace {

struct Piece {
    double y;
    int column;
    QString text;
};

int columnOf(double mm)
{
    return int(std::lround(mm / kColumnWidth));
}

void addLines(std::vector<Piece> &pieces, const PreparedItem &it, double top, Qt::Alignment h)
{
    for (int i = 0; i < it.lines.size(); ++i) {
        const QString &line = it.lines[i];
        if (line.trimmed().isEmpty())
            continue;
        const int length = int(line.size());
        int column;
        // Right-aligned lines end at the column of the right edge less padding: if that point is
        // at 100 mm, a 5-letter line starts at column 50 - 5 = 45. Centred lines use the rect's
        // centre: a 10-letter line centred at 100 mm also starts at 45.
        if (h & Qt::AlignRight)
            column = columnOf(it.rect.right() - kTextPaddingX) - length;
        else if (h & Qt::AlignHCenter)
            column = int(std::lround(it.rect.center().x() / kColumnWidth - length / 2.0));
        else
            column = columnOf(it.rect.left() + kTextPaddingX);
        pieces.push_back({top + i * it.lineHeight, std::max(0, column), line});
    }
}

// A text placed on the character grid: its first column and the text.
struct GridCell {
    int column;
    QString text;
};
using Grid = std::vector<std::vector<GridCell>>;   // rows; a blank row has no cells

Grid pageGrid(const PreparedPage &page)
{
    std::vector<Piece> pieces;
    for (const PreparedItem &it : page.items) {
        switch (it.type) {
        case ItemType::Text: {
            const double textHeight = it.lines.size() * it.lineHeight;
            double top = it.rect.top() + kTextPaddingY;
            if (it.alignment & Qt::AlignVCenter)
                top = it.rect.top() + (it.rect.height() - textHeight) / 2;
            else if (it.alignment & Qt::AlignBottom)
                top = it.rect.bottom() - kTextPaddingY - textHeight;
            addLines(pieces, it, top, it.alignment & Qt::AlignHorizontal_Mask);
            break;
        }
        case ItemType::Barcode:
            // the human-readable text, centred in the symbol
            addLines(pieces, it, it.rect.center().y() - it.lineHeight / 2, Qt::AlignHCenter);
            break;
        case ItemType::RichText:
            addLines(pieces, it, it.rect.top(), Qt::AlignLeft);
            break;
        default:
            break;
        }
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) { return a.y < b.y; });

    Grid rows;
    std::size_t i = 0;
    double previousRow = 0;
    while (i < pieces.size()) {
        const double rowY = pieces[i].y;
        std::vector<Piece> row;
        // A row takes every piece less than 2 mm below the row's first piece, measured from that
        // first piece and not from the previous one: pieces at 0, 1.5 and 3 mm give rows at 0 and
        // 3.
        while (i < pieces.size() && pieces[i].y - rowY < kSameRow)
            row.push_back(pieces[i++]);
        std::stable_sort(row.begin(), row.end(), [](const Piece &a, const Piece &b) { return a.column < b.column; });
        if (!rows.empty()) {
            // The gap to the previous row, in 5 mm steps, less the row itself: a gap under 7.5 mm
            // gives no blank row, and a negative count adds nothing.
            const long blanks = std::lround((rowY - previousRow) / kRowHeight) - 1;
            for (long b = 0; b < blanks; ++b)
                rows.emplace_back();
        }
        previousRow = rowY;
        std::vector<GridCell> cells;
        int end = 0;
        for (const Piece &p : row) {
            // Texts that would run into each other keep one blank between them.
            int start = p.column;
            // Example: "Total" at column 0 ends at 5, so a text placed at column 4 moves to column
            // 6.
            if (!cells.empty() && start <= end)
                start = end + 1;
            cells.push_back({start, p.text});
            end = start + int(p.text.size());
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

QString pageText(const PreparedPage &page)
{
    QString text;
    for (const std::vector<GridCell> &row : pageGrid(page)) {
        QString line;
        for (const GridCell &cell : row) {
            // Cells come in rising column order with gaps, so the padding count is never negative;
            // the first cell is padded from column 0.
            line += QString(cell.column - line.size(), QLatin1Char(' '));
            line += cell.text;
        }
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        text += line + QLatin1Char('\n');
    }
    return text;
}

}  // namespace

void exportToPdf(const PreparedReport &report, const QString &fileName)
{
    // Painted into memory first: the PDF writer does not notice a short write, and the file is
    // replaced only by a complete document.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("tavo2"));
        // The first page takes the layout set before painting starts. A report without pages gets
        // A4 and ends as one blank page.
        writer.setPageLayout(pageLayoutFor(report.isEmpty() ? QSizeF(210, 297) : report.pages.first().size));
        QPainter painter;
        if (!painter.begin(&writer))
            cannotWrite(fileName);
        for (int i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                writer.setPageLayout(pageLayoutFor(report.pages[i].size));
                writer.newPage();
            }
            renderPage(report.pages[i], painter);
        }
        if (!painter.end())
            cannotWrite(fileName);
    }
    // The writer is gone at the end of the block, so the buffer holds the whole document when it
    // is written.
    writeWhole(fileName, buffer.data());
}

QString exportToText(const PreparedReport &report)
{
    QString text;
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0)
            text += QStringLiteral("\f\n");
        text += pageText(report.pages[i]);
    }
    return text;
}

void exportToTextFile(const PreparedReport &report, const QString &fileName)
{
    writeWhole(fileName, exportToText(report).toUtf8());
}

QImage renderPageImage(const PreparedPage &page, int dpi)
{
    QImage image = exportsupport::blankImage(page.size, dpi, QImage::Format_RGB32, Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderPage(page, painter);
    return image;
}

QStringList exportToImages(const PreparedReport &report, const QString &fileName, ImageFormat format, int dpi)
{
    const QFileInfo info(fileName);
    // The extension comes from the format, not from the chosen name: "scan.jpeg" gives
    // "scan_1.jpg", and completeBaseName keeps inner dots, so "a.b.tif" gives "a.b_1.tif".
    const QByteArray kind = format == ImageFormat::Jpeg ? "jpg" : "tif";
    const QString base = info.dir().filePath(info.completeBaseName());
    QStringList written;
    for (int p = 0; p < report.pages.size(); ++p) {
        const QString name = QStringLiteral("%1_%2.%3").arg(base).arg(p + 1).arg(QString::fromLatin1(kind));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, kind);
        if (format == ImageFormat::Jpeg)
            writer.setQuality(90);
        else
            writer.setCompression(1);   // LZW: a page is mostly white
        // Each page is encoded in memory before its file is written. When a page fails, the files
        // of earlier pages stay on disk and the function throws instead of returning the list.
        if (!writer.write(renderPageImage(report.pages[p], dpi)))
            cannotWrite(name, writer.errorString());
        writeWhole(name, buffer.data());
        written << name;
    }
    return written;
}

namespace exportsupport {

void cannotWrite(const QString &fileName, const QString &reason)
{
    if (reason.isEmpty())
        throw ReportError(QStringLiteral("Не вдалося записати файл \"%1\"").arg(fileName));
    throw ReportError(QStringLiteral("Не вдалося записати файл \"%1\": %2").arg(fileName, reason));
}

void writeWhole(const QString &fileName, const QByteArray &bytes)
{
    QString error;
    if (!platform::writeFileSafely(fileName, bytes, &error))
        cannotWrite(fileName, error);
}

QRectF itemArea(const PreparedItem &item)
{
    // A line's area spans its two end points, normalised so that a line drawn right to left or
    // upwards still has a positive size; a horizontal line has zero height.
    return item.type == ItemType::Line ? QRectF(item.line.p1(), item.line.p2()).normalized() : item.rect;
}

QImage blankImage(const QSizeF &mm, int dpi, QImage::Format format, const QColor &fill)
{
    // Example: 150 dpi is about 5.906 dots per mm, so 210 mm becomes 1240 dots and the image
    // records 5906 dots per metre. Each side is at least one dot, so a zero-height area still
    // gives an image.
    const double dotsPerMm = dpi / 25.4;
    QImage image(std::max(1, int(std::lround(mm.width() * dotsPerMm))),
                 std::max(1, int(std::lround(mm.height() * dotsPerMm))), format);
    const int dotsPerMeter = int(std::lround(dotsPerMm * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(fill);
    return image;
}

QImage itemPicture(const PreparedItem &item, int dpi)
{
    // An image item that has a picture is returned at its own resolution, not at dpi. Any other
    // item is painted alone on a transparent page the size of its area, shifted so that the area's
    // corner is the origin.
    if (item.type == ItemType::Image && !item.image.isNull())
        return item.image;
    const QRectF area = itemArea(item);
    PreparedPage alone;
    alone.size = area.size();
    PreparedItem moved = item;
    moved.rect.translate(-area.topLeft());
    moved.line.translate(-area.topLeft());
    alone.items.append(moved);
    QImage image = blankImage(alone.size, dpi, QImage::Format_ARGB32_Premultiplied, Qt::transparent);
    QPainter painter(&image);
    renderPage(alone, painter);
    return image;
}

QByteArray pngBytes(QImage image)
{
    // Marks the PNG as 96 dpi: 96 / 0.0254 rounds to 3780 dots per metre. The image arrives by
    // value, so the caller's copy keeps its own resolution.
    const int dotsPerMeter = int(std::lround(96 / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

}  // namespace exportsupport

}  // namespace report
