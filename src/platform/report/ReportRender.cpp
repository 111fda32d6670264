/*
 * Paints the items of a prepared page with a QPainter, turning millimetre geometry into device
 * pixels through a Scale built from the device's logical resolution. renderPage walks the page's
 * items in list order, so later items paint over earlier ones, and dispatches on the item type.
 * Text goes through drawText (vertical placement, clipping, justification, frame), lines and
 * rectangles are drawn inline, images are stretched into their rectangle, barcodes are drawn bar
 * by bar with labels sized from the shape's own units, and rich text is laid out by a
 * RichTextDocument. Clipped text and rich text save and restore the painter around their own clip
 * or translation, so no item leaves one behind for the next.
 */
#include "ReportRender.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

#include "report/PreparedReport.h"
#include "report/RichTextDocument.h"
#include "report/ReportTemplate.h"

namespace report {

namespace {

// Device pixels per millimetre on each axis, plus the vertical dpi for point sizes. At 300 dpi x =
// 300 / 25.4 ≈ 11.81, so a 10 mm wide item becomes about 118 pixels.
struct Scale {
    double x;
    double y;
    double dpiY;
    QRectF rect(const QRectF &mm) const { return QRectF(mm.x() * x, mm.y() * y, mm.width() * x, mm.height() * y); }
    QPointF point(const QPointF &mm) const { return QPointF(mm.x() * x, mm.y() * y); }
    // Pen widths are in points (1/72 inch): 0.5 pt at 300 dpi gives 0.5 * 300 / 72 ≈ 2.08 pixels.
    // The vertical resolution is used for both axes.
    double pen(double points) const { return points * dpiY / 72.0; }
};

// `frame` is a bit set of sides; no sides or a width of zero or less draws nothing.
void drawFrame(QPainter &p, const Scale &s, const QRectF &r, int frame, double width, const QColor &color)
{
    if (!frame || width <= 0)
        return;
    p.setPen(QPen(color, s.pen(width), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // Only the exact value FrameAll is drawn as one rectangle with mitred corners; any other
    // combination draws each side as its own line with square caps.
    if (frame == FrameAll) {
        p.drawRect(r);
        return;
    }
    if (frame & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (frame & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (frame & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (frame & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// A line the word wrap broke: the next line's first word would not have fitted after it. Lines
// that end a paragraph are not, and keep their natural spacing.
bool wrappedLine(const QPainter &p, const QString &line, const QString &next, double width)
{
    // The first word of the next line, leading spaces skipped.
    const QString word = next.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    // A blank line, or a next line with no word, is not treated as wrapped, so it keeps the
    // ordinary alignment.
    if (line.trimmed().isEmpty() || word.isEmpty())
        return false;
    const QFontMetricsF metrics(p.font(), p.device());
    // Measured with the painter's font on its own device, so the test agrees with the widths the
    // line is drawn with.
    return metrics.horizontalAdvance(line.trimmed() + QLatin1Char(' ') + word) > width;
}

// Spreads the words of one line over the whole width.
void drawJustified(QPainter &p, const QRectF &rect, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QFontMetricsF metrics(p.font(), p.device());
    double used = 0;
    for (const QString &w : words)
        used += metrics.horizontalAdvance(w);
    // The width left after the words is shared evenly between the gaps. Words 20, 30 and 10 wide
    // in a 100-wide rect: used 60, gap (100 - 60) / 2 = 20. A single word gets no gap and sits at
    // the left edge.
    const double gap = words.size() > 1 ? (rect.width() - used) / (words.size() - 1) : 0;
    double x = rect.left();
    for (const QString &w : words) {
        // Each word gets its own box one pixel wider than its advance, and TextDontClip, so
        // rounding cannot cut its last glyph.
        p.drawText(QRectF(x, rect.top(), metrics.horizontalAdvance(w) + 1, rect.height()),
                   int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip), w);
        x += metrics.horizontalAdvance(w) + gap;
    }
}

// Fill first, then the lines, then the frame, so the border is never covered by the fill or the
// text.
void drawText(QPainter &p, const Scale &s, const PreparedItem &it)
{
    const QRectF r = s.rect(it.rect);
    if (it.fill.isValid())
        p.fillRect(r, it.fill);
    if (!it.lines.isEmpty()) {
        // The lines arrive already broken; each is lineHeight millimetres tall.
        const double lineHeight = it.lineHeight * s.y;
        const double padX = kTextPaddingX * s.x;
        const double padY = kTextPaddingY * s.y;
        const double textHeight = it.lines.size() * lineHeight;
        double top = r.top() + padY;
        // Top alignment keeps the top padding and bottom alignment the bottom padding; vertical
        // centring ignores padding and centres the whole block in the rectangle.
        if (it.alignment & Qt::AlignVCenter)
            top = r.top() + (r.height() - textHeight) / 2;
        else if (it.alignment & Qt::AlignBottom)
            top = r.bottom() - padY - textHeight;
        // The clip is set only when the lines are taller than the padded interior plus half a
        // millimetre of slack; the overflow is then cut at the item's rectangle, not at the
        // padding.
        const bool overflows = textHeight > r.height() - 2 * padY + 0.5 * s.y;
        if (overflows) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
        }
        p.setFont(it.font);
        p.setPen(it.color);
        const Qt::Alignment h = it.alignment & Qt::AlignHorizontal_Mask;
        for (int i = 0; i < it.lines.size(); ++i) {
            const QRectF lineRect(r.left() + padX, top + i * lineHeight, std::max(0.0, r.width() - 2 * padX), lineHeight);
            // Justification applies only to lines the word wrap broke, never a paragraph's last
            // line. Other lines are drawn with the justify bit masked out, which leaves them
            // left-aligned.
            if (h & Qt::AlignJustify && i + 1 < it.lines.size() && wrappedLine(p, it.lines[i], it.lines[i + 1], lineRect.width()))
                drawJustified(p, lineRect, it.lines[i]);
            else
                p.drawText(lineRect, int((h & ~Qt::AlignJustify) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip),
                           it.lines[i]);
        }
        if (overflows)
            p.restore();
    }
    drawFrame(p, s, r, it.frame, it.lineWidth, it.color);
}

void drawBarcode(QPainter &p, const Scale &s, const PreparedItem &it)
{
    // The caller has checked that the item has a shape. The shape is in its own units; an empty
    // size paints nothing.
    const BarcodeShape &shape = *it.barcode;
    if (shape.size.width() <= 0 || shape.size.height() <= 0)
        return;
    const QRectF r = s.rect(it.rect);
    // Separate factors per axis, so the barcode is stretched to fill the item's rectangle.
    const double sx = r.width() / shape.size.width();
    const double sy = r.height() / shape.size.height();
    p.setPen(Qt::NoPen);
    p.setBrush(it.color);
    for (const QRectF &bar : shape.bars)
        p.drawRect(QRectF(r.left() + bar.x() * sx, r.top() + bar.y() * sy, bar.width() * sx, bar.height() * sy));
    QFont font = it.font;
    for (const BarcodeShape::Label &label : shape.labels) {
        // Label sizes follow the smaller factor, so text never outgrows the squeezed axis, then
        // pixels become points with a floor of 1 pt. fontSize 10 with sx 3 and sy 5 gives 30
        // pixels, at 300 dpi 30 * 72 / 300 = 7.2 pt.
        const double pixels = label.fontSize * std::min(sx, sy);
        font.setPointSizeF(std::max(1.0, pixels * 72.0 / s.dpiY));
        p.setFont(font);
        p.setPen(it.color);
        const QFontMetricsF fm(font, p.device());
        const double width = fm.horizontalAdvance(label.text);
        double x = r.left() + label.position.x() * sx;
        // The label's x is an anchor: its centre for HCenter, its right edge for Right. The y is
        // the baseline, since drawText at a point draws on the baseline.
        if (label.alignment & Qt::AlignHCenter)
            x -= width / 2;
        else if (label.alignment & Qt::AlignRight)
            x -= width;
        p.drawText(QPointF(x, r.top() + label.position.y() * sy), label.text);
    }
}

void drawRichText(QPainter &p, const Scale &s, const PreparedItem &it)
{
    const QRectF r = s.rect(it.rect);
    if (it.fill.isValid())
        p.fillRect(r, it.fill);
    // A fresh document per item; its layout uses the painter's device, so font metrics match the
    // output resolution.
    RichTextDocument doc;
    doc.documentLayout()->setPaintDevice(p.device());
    doc.setDefaultFont(it.font);
    doc.setDocumentMargin(0);
    // The fill above has already been painted even when the HTML is refused.
    if (!doc.setReportHtml(it.html))
        return;   // refused when the report was prepared; nothing to paint
    // The item's width is the wrap width; drawContents clips to the item's height, so longer
    // content is cut.
    doc.setTextWidth(r.width());
    p.save();
    p.translate(r.topLeft());
    doc.drawContents(&p, QRectF(0, 0, r.width(), r.height()));
    p.restore();
}

}  // namespace

void renderPage(const PreparedPage &page, QPainter &painter)
{
    QPaintDevice *device = painter.device();
    const Scale s{device->logicalDpiX() / 25.4, device->logicalDpiY() / 25.4, double(device->logicalDpiY())};
    // The save/restore pair brackets the whole page, so the render hints set here are undone
    // afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedItem &it : page.items) {
        switch (it.type) {
        case ItemType::Text:
            drawText(painter, s, it);
            break;
        case ItemType::Line:
            // Flat caps end the line exactly at its two points.
            painter.setPen(QPen(it.color, s.pen(it.lineWidth), Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(s.point(it.line.p1()), s.point(it.line.p2()));
            break;
        case ItemType::Rect:
            // A rectangle with no line width is drawn with no pen, and is filled only when a fill
            // colour is set.
            painter.setPen(it.lineWidth > 0 ? QPen(it.color, s.pen(it.lineWidth), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin)
                                             : QPen(Qt::NoPen));
            painter.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(s.rect(it.rect));
            break;
        case ItemType::Image:
            painter.drawImage(s.rect(it.rect), it.image);
            break;
        case ItemType::Barcode:
            // A barcode item without a shape is skipped.
            if (it.barcode)
                drawBarcode(painter, s, it);
            break;
        case ItemType::RichText:
            drawRichText(painter, s, it);
            break;
        }
    }
    painter.restore();
}

}  // namespace report
