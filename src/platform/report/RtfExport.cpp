/*
 * Writes a prepared report as one RTF document, one section per page sized to that page. Every
 * item is placed at absolute page coordinates: lines, rectangles, frames and fills become drawing
 * shapes, texts become frame-positioned paragraphs, and pictures and bar codes become PNG
 * pictures. The font and colour tables are shared by all pages and grow as items are written, so
 * exportToRtf builds the body first and only then prepends the header that lists them.
 */
#include "report/ReportExport.h"

#include <QList>

#include <algorithm>
#include <cmath>

#include "report/ExportSupport.h"
#include "report/PreparedReport.h"
#include "report/ReportTemplate.h"

namespace report {

namespace {

// 1440 twips per inch over 25.4 mm per inch is about 56.69 twips per mm, so 210 mm becomes 11906.
constexpr double kTwipsPerMm = 1440 / 25.4;
constexpr int kPictureDpi = 300;
// English Metric Units per point; a 0.5 pt line is written as 6350.
constexpr int kEmuPerPoint = 12700;

QByteArray twips(double mm)
{
    return QByteArray::number(std::lround(mm * kTwipsPerMm));
}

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
            // Other control characters, newline included, are dropped; line breaks come from the
            // item's line list instead.
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(static_cast<int16_t>(u))) + '?';
        }
    }
    return out;
}

// The document's font and colour tables, filled while the pages are written.
class Tables {
public:
    // Returns the family's index in the font table, appending it on first use; exportToRtf
    // registers Arial first so it is font 0, the document default.
    int font(const QString &family)
    {
        const int known = int(m_fonts.indexOf(family));
        if (known >= 0)
            return known;
        m_fonts.append(family);
        return int(m_fonts.size()) - 1;
    }
    // 1-based: colour 0 is the reader's automatic colour.
    int color(const QColor &c)
    {
        // Alpha is dropped, so the same colour at different opacity shares one entry.
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        const int known = int(m_colors.indexOf(rgb));
        if (known >= 0)
            return known + 1;
        m_colors.append(rgb);
        return int(m_colors.size());
    }
    // Must be called after every page is written, since only then do the lists hold every font and
    // colour used.
    QByteArray header() const
    {
        QByteArray out = "{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 " + rtfText(m_fonts[i]) + ";}";
        // The colour table opens with an empty entry, the automatic colour, which is why color()
        // adds one to the index.
        out += "}\n{\\colortbl;";
        for (const QRgb rgb : m_colors)
            out += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" + QByteArray::number(qGreen(rgb)) + "\\blue"
                   + QByteArray::number(qBlue(rgb)) + ';';
        out += "}\n";
        return out;
    }

private:
    QStringList m_fonts;
    QList<QRgb> m_colors;
};

QByteArray property(const char *name, const QByteArray &value)
{
    return QByteArray("{\\sp{\\sn ") + name + "}{\\sv " + value + "}}";
}

// Colours in shape properties are 0x00BBGGRR numbers.
QByteArray shapeColor(const QColor &c)
{
    // Pure red gives 255 and pure blue 16711680.
    return QByteArray::number(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// A drawing shape fixed on the page: shapeType 20 is a line, 1 a rectangle. A shape "behind"
// lies under the texts (a fill).
QByteArray shape(int type, const QRectF &box, const QByteArray &properties, bool behind = false)
{
    return "{\\shp{\\*\\shpinst\\shpleft" + twips(box.left()) + "\\shptop" + twips(box.top()) + "\\shpright"
           + twips(box.right()) + "\\shpbottom" + twips(box.bottom())
           + "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt"
           + (behind ? "1" : "0") + property("shapeType", QByteArray::number(type)) + properties + "}}\n";
}

QByteArray lineShape(const QLineF &line, double width, const QColor &color)
{
    // The box is normalized so its corners stay ordered whichever way the line runs.
    const QRectF box = QRectF(line.p1(), line.p2()).normalized();
    QByteArray props = property("lineColor", shapeColor(color))
                       + property("lineWidth", QByteArray::number(std::lround(width * kEmuPerPoint)));
    // The shape's box is drawn from its top left corner; a line rising to the right is flipped.
    if ((line.dx() < 0) != (line.dy() < 0) && line.dx() != 0 && line.dy() != 0)
        props += property("fFlipV", "1");
    return shape(20, box, props);
}

QByteArray rectShape(const QRectF &box, double lineWidth, const QColor &line, const QColor &fill, bool behind)
{
    QByteArray props;
    // A zero or negative width turns the outline off, which is how text fills are drawn without a
    // border.
    if (lineWidth > 0)
        props += property("lineColor", shapeColor(line))
                 + property("lineWidth", QByteArray::number(std::lround(lineWidth * kEmuPerPoint)));
    else
        props += property("fLine", "0");
    // A transparent or invalid fill gives an unfilled shape.
    if (fill.isValid() && fill.alpha() > 0)
        props += property("fillColor", shapeColor(fill)) + property("fFilled", "1");
    else
        props += property("fFilled", "0");
    return shape(1, box, props, behind);
}

// The frame of a text: a rectangle when it is closed, otherwise a line per side.
QByteArray frameShapes(const PreparedItem &it)
{
    if (!it.frame || it.lineWidth <= 0)
        return {};
    const QRectF &r = it.rect;
    // Frame 5 (left and right) gives two vertical lines, while 15 gives one unfilled rectangle.
    if (it.frame == FrameAll)
        return rectShape(r, it.lineWidth, it.color, QColor(), false);
    QByteArray out;
    if (it.frame & FrameLeft)
        out += lineShape(QLineF(r.topLeft(), r.bottomLeft()), it.lineWidth, it.color);
    if (it.frame & FrameTop)
        out += lineShape(QLineF(r.topLeft(), r.topRight()), it.lineWidth, it.color);
    if (it.frame & FrameRight)
        out += lineShape(QLineF(r.topRight(), r.bottomRight()), it.lineWidth, it.color);
    if (it.frame & FrameBottom)
        out += lineShape(QLineF(r.bottomLeft(), r.bottomRight()), it.lineWidth, it.color);
    return out;
}

// A paragraph in a frame at a fixed place on the page, of exactly that height.
QByteArray framedParagraph(const QRectF &box)
{
    // Width and height are kept at least 0.1 mm so a zero-sized item still gets an explicit frame
    // size; the negative \absh makes the height exact.
    return "\\pard\\plain\\pvpg\\phpg\\posx" + twips(box.left()) + "\\posy" + twips(box.top()) + "\\absw"
           + twips(std::max(0.1, box.width())) + "\\absh-" + twips(std::max(0.1, box.height()))
           + "\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0\\nowidctlpar";
}

QByteArray alignment(Qt::Alignment a)
{
    // The first matching flag wins, so justify overrides right and centre; anything else is left
    // aligned.
    if (a & Qt::AlignJustify)
        return "\\qj";
    if (a & Qt::AlignRight)
        return "\\qr";
    if (a & Qt::AlignHCenter)
        return "\\qc";
    return "\\ql";
}

QByteArray textParagraph(const PreparedItem &it, Tables &tables)
{
    QStringList lines = it.lines;
    // Trailing blank lines are dropped so they add no height to the frame; an item with nothing
    // but blanks writes nothing.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {};
    // Where the preview draws the lines: the same padding and vertical alignment.
    const double height = lines.size() * it.lineHeight;
    double top = it.rect.top() + kTextPaddingY;
    // Three lines of 5 mm in a 25 mm high rect at top 20, centred vertically, give a frame top of
    // 20 + (25 - 15) / 2 = 25.
    if (it.alignment & Qt::AlignVCenter)
        top = it.rect.top() + (it.rect.height() - height) / 2;
    else if (it.alignment & Qt::AlignBottom)
        top = it.rect.bottom() - kTextPaddingY - height;
    const QRectF box(it.rect.left() + kTextPaddingX, top, it.rect.width() - 2 * kTextPaddingX, height);
    const QFont &f = it.font;
    // Exact line spacing equals the item's line height so the frame holds every line; \fs is in
    // half-points, so 10 pt becomes 20, and 10 pt is used when the font has no point size.
    QByteArray out = framedParagraph(box) + alignment(it.alignment) + "\\sl-" + twips(it.lineHeight) + "\\slmult0\\f"
                     + QByteArray::number(tables.font(f.family())) + "\\fs"
                     + QByteArray::number(std::lround((f.pointSizeF() > 0 ? f.pointSizeF() : 10) * 2));
    if (f.bold())
        out += "\\b";
    if (f.italic())
        out += "\\i";
    if (f.underline())
        out += "\\ul";
    out += "\\cf" + QByteArray::number(tables.color(it.color)) + ' ';
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\\line ";
        out += rtfText(lines[i]);
    }
    return out + "\\par\n";
}

QByteArray pictureParagraph(const PreparedItem &it)
{
    // The picture is rendered at 300 dpi; \picw and \pich give its pixel size while the goal sizes
    // scale it to the item's area in twips.
    const QImage image = exportsupport::itemPicture(it, kPictureDpi);
    if (image.isNull())
        return {};
    const QRectF box = exportsupport::itemArea(it);
    QByteArray out = framedParagraph(box) + "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich"
                     + QByteArray::number(image.height()) + "\\picwgoal" + twips(box.width()) + "\\pichgoal"
                     + twips(box.height()) + '\n';
    const QByteArray hex = exportsupport::pngBytes(image).toHex();
    // The PNG bytes go out as hex, 128 digits (64 bytes) per line.
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + '\n';
    return out + "}\\par\n";
}

QByteArray pageBody(const PreparedPage &page, Tables &tables)
{
    QByteArray shapes, paragraphs;
    for (const PreparedItem &it : page.items) {
        switch (it.type) {
        case ItemType::Text:
        case ItemType::RichText:
            if (it.fill.isValid() && it.fill.alpha() > 0)
                shapes += rectShape(it.rect, 0, QColor(), it.fill, true);
            shapes += frameShapes(it);
            paragraphs += textParagraph(it, tables);
            break;
        case ItemType::Rect:
            shapes += rectShape(it.rect, it.lineWidth, it.color, it.fill, true);
            break;
        case ItemType::Line:
            if (it.lineWidth > 0)
                shapes += lineShape(it.line, it.lineWidth, it.color);
            break;
        case ItemType::Image:
        case ItemType::Barcode:
            paragraphs += pictureParagraph(it);
            break;
        }
    }
    // The shapes hang on one empty paragraph at the top of the page; their places are the page's.
    return "\\pard\\plain\\sl-20\\slmult0\\fs2 " + shapes + "\\par\n" + paragraphs;
}

QByteArray sectionFor(const PreparedPage &page)
{
    // Margins are zero because every item is positioned from the paper edge; a page wider than
    // tall is flagged landscape.
    QByteArray out = "\\sectd\\pgwsxn" + twips(page.size.width()) + "\\pghsxn" + twips(page.size.height())
                     + "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0";
    if (page.size.width() > page.size.height())
        out += "\\lndscpsxn";
    return out + '\n';
}

}  // namespace

QByteArray exportToRtf(const PreparedReport &report)
{
    Tables tables;
    // Registering Arial and black first makes them font 0 and colour 1 whatever the pages use.
    tables.font(QStringLiteral("Arial"));
    tables.color(Qt::black);
    QByteArray body;
    for (int p = 0; p < report.pages.size(); ++p) {
        // \sect closes the previous page's section before the next one begins.
        if (p > 0)
            body += "\\sect";
        body += sectionFor(report.pages[p]) + pageBody(report.pages[p], tables);
    }
    // The document-level paper size follows the first page, or 210 by 297 mm when the report is
    // empty; each section still sets its own size.
    const QSizeF first = report.isEmpty() ? QSizeF(210, 297) : report.pages.first().size;
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n" + tables.header() + "\\paperw" + twips(first.width())
                     + "\\paperh" + twips(first.height()) + "\\margl0\\margr0\\margt0\\margb0";
    if (first.width() > first.height())
        rtf += "\\landscape";
    return rtf + '\n' + body + "}\n";
}

void exportToRtfFile(const PreparedReport &report, const QString &fileName)
{
    // The bytes from exportToRtf are handed to writeWhole unchanged.
    exportsupport::writeWhole(fileName, exportToRtf(report));
}

}  // namespace report
