#include "ReportExport.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QTemporaryFile>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QImage>
#include <QImageWriter>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

#include "platform/io/SavedFile.h"
#include "report/PreparedReport.h"
#include "report/ReportError.h"
#include "report/ReportRender.h"

namespace report {

namespace {

constexpr double kColumnWidth = 2.0;   // mm per character
constexpr double kRowHeight = 5.0;     // mm per text row
constexpr double kSameRow = 2.0;       // lines closer than this share a row

[[noreturn]] void cannotWrite(const QString &fileName, const QString &reason = {})
{
    if (reason.isEmpty())
        throw ReportError(QStringLiteral("Не вдалося записати файл \"%1\"").arg(fileName));
    throw ReportError(QStringLiteral("Не вдалося записати файл \"%1\": %2").arg(fileName, reason));
}

// The file holds `bytes` entirely afterwards, or is left as it was and ReportError is thrown.
void writeWhole(const QString &fileName, const QByteArray &bytes)
{
    QString error;
    if (!platform::writeFileSafely(fileName, bytes, &error))
        cannotWrite(fileName, error);
}

}  // namespace

QPageLayout pageLayoutFor(const QSizeF &size)
{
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
        while (i < pieces.size() && pieces[i].y - rowY < kSameRow)
            row.push_back(pieces[i++]);
        std::stable_sort(row.begin(), row.end(), [](const Piece &a, const Piece &b) { return a.column < b.column; });
        if (!rows.empty()) {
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

namespace {

// Plain RTF text: the control characters escaped, everything beyond ASCII as \uN? (N the signed
// UTF-16 unit, '?' the fallback for readers without Unicode).
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(static_cast<int16_t>(u))) + '?';
        }
    }
    return out;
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
        reserve.setAutoRemove(false);
        if (!reserve.open())
            cannotWrite(fileName, reserve.errorString());
        partial = reserve.fileName();
    }
    const QByteArray path = QFile::encodeName(partial);
    std::vector<Grid> pages;
    int lastColumn = 0;
    for (const PreparedPage &page : report.pages) {
        pages.push_back(pageGrid(page));
        for (const std::vector<GridCell> &cells : pages.back())
            if (!cells.empty())
                lastColumn = std::max(lastColumn, cells.back().column);
    }
    // Rows go out as they are written (and strings inline), so a long report does not have to
    // fit in memory twice.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook) {
        QFile::remove(partial);
        cannotWrite(fileName);
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;
    // One grid column is about one character wide, as in the text export; texts run on over the
    // empty cells to their right.
    if (error == LXW_NO_ERROR)
        error = worksheet_set_column(sheet, 0, lxw_col_t(lastColumn), 0.6, nullptr);
    lxw_row_t row = 0;
    for (std::size_t p = 0; p < pages.size() && error == LXW_NO_ERROR; ++p) {
        if (p > 0)
            ++row;   // the text export's form feed line
        for (const std::vector<GridCell> &cells : pages[p]) {
            for (const GridCell &cell : cells) {
                const QByteArray text = cell.text.toUtf8();
                error = worksheet_write_string(sheet, row, lxw_col_t(cell.column), text.constData(), nullptr);
                if (error != LXW_NO_ERROR)
                    break;
            }
            if (error != LXW_NO_ERROR)
                break;
            ++row;
        }
    }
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
    if (!platform::replaceFile(partial, fileName, &reason)) {
        QFile::remove(partial);
        cannotWrite(fileName, reason);
    }
}

QByteArray exportToRtf(const PreparedReport &report)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n\\f0\\fs20\n";
    for (int p = 0; p < report.pages.size(); ++p) {
        if (p > 0)
            rtf += "\\page\n";
        for (const std::vector<GridCell> &cells : pageGrid(report.pages[p])) {
            QByteArray line;
            for (const GridCell &cell : cells) {
                if (!line.isEmpty())
                    line += "\\tab ";
                line += rtfText(cell.text.trimmed());
            }
            rtf += line + "\\par\n";
        }
    }
    rtf += "}\n";
    return rtf;
}

void exportToRtfFile(const PreparedReport &report, const QString &fileName)
{
    writeWhole(fileName, exportToRtf(report));
}

QImage renderPageImage(const PreparedPage &page, int dpi)
{
    const double dotsPerMm = dpi / 25.4;
    QImage image(std::max(1, int(std::lround(page.size.width() * dotsPerMm))),
                 std::max(1, int(std::lround(page.size.height() * dotsPerMm))), QImage::Format_RGB32);
    const int dotsPerMeter = int(std::lround(dotsPerMm * 1000));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderPage(page, painter);
    return image;
}

QStringList exportToImages(const PreparedReport &report, const QString &fileName, ImageFormat format, int dpi)
{
    const QFileInfo info(fileName);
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
        if (!writer.write(renderPageImage(report.pages[p], dpi)))
            cannotWrite(name, writer.errorString());
        writeWhole(name, buffer.data());
        written << name;
    }
    return written;
}

}  // namespace report
