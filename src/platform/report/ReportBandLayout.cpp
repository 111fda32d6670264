// Measures texts and lays one band out: its objects evaluated, stretched to their text, what
// lies below a grown object moved down with it, and the cells and frames of its row grown with it.

#include "report/ReportEngineImpl.h"

#include <QAbstractTextDocumentLayout>
#include <QTextLayout>

#include <algorithm>

#include "report/Barcode.h"
#include "report/ReportError.h"
#include "report/RichTextDocument.h"

namespace report::engine {

// Turns one band's template objects into positioned print items. Each visible object's text is
// evaluated through the script host and, for plain text, broken into lines measured against one
// shared image. Stretching objects report how far they grew. If anything grew, layoutBand moves
// the objects lying wholly below a grown one down, lengthens lines and extends text, rich text and
// rectangle items to the moved edges, and raises the band height to the lowest item. Text holding
// page-dependent parts comes back with a Deferred and no lines. measureDevice is built once and
// shared by every measurement, so all fonts measure at the same resolution.
QImage &measureDevice()
{
    // Built on the first call only. Dots per metre are kMeasureDpi divided by 0.0254 metres per
    // inch, so QFontMetricsF and QTextLayout bound to it measure at kMeasureDpi.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        i.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        i.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        return i;
    }();
    return image;
}

QFont makeFont(const FontSpec &spec)
{
    QFont f(spec.family);
    f.setPointSizeF(spec.size);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    // Hinting is off so glyph advances are not snapped to the measuring image's pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Returns one string per printed line. A paragraph stays whole when wrapping is off, when it is
// empty or when it fits. Otherwise QTextLayout breaks it at word boundaries, or inside a word
// wider than the line. The width loses kTextPaddingX on each side, cannot go below zero, and is
// turned from mm into pixels. For example, a 50 mm object gives (50 − 2·kTextPaddingX) × kPxPerMm.
QStringList breakLines(const QString &text, const QFont &font, const QFontMetricsF &metrics, double widthMm, bool wrap)
{
    QStringList out;
    const double available = std::max(0.0, widthMm - 2 * kTextPaddingX) * kPxPerMm;
    QString normalized = text;
    // With \r removed, \r\n ends split exactly like \n, and no stray \r is measured or printed.
    normalized.remove(QLatin1Char('\r'));
    for (const QString &paragraph : normalized.split(QLatin1Char('\n'))) {
        // Empty paragraphs are kept, so a blank line still takes a line of height.
        if (!wrap || paragraph.isEmpty() || metrics.horizontalAdvance(paragraph) <= available) {
            out << paragraph;
            continue;
        }
        // Breaks are found on the same measuring image as `metrics`, so both agree on what fits.
        QTextLayout layout(paragraph, font, &measureDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(available);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // Trailing spaces at a break are dropped, so each line ends at its last visible
            // character.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            out << piece;
        }
        layout.endLayout();
    }
    return out;
}

// The text of the object's parts; with `deferredOut`, parts that need the page count stay
// behind in it instead.
QString Preparation::evaluateParts(RtObject &o, bool html, std::shared_ptr<Deferred> *deferredOut)
{
    // Recompiles only when the proxy text differs from the text last compiled, for example after a
    // script changed it.
    const QString text = o.proxy->text();
    if (!o.compiled || text != o.compiledText) {
        // A script that alternates texts (a mark on some rows) compiles each only once.
        const auto cached = o.scriptTexts.constFind(text);
        if (cached != o.scriptTexts.constEnd()) {
            o.parts = *cached;
            o.compiledText = text;
        } else {
            // Run-time texts compile with aggregates disallowed. SUM and COUNT are bound only
            // while buildPage compiles the template texts.
            compileParts(o, text, false);
            o.scriptTexts.insert(text, o.parts);
        }
    }
    QString result;
    std::shared_ptr<Deferred> later;
    for (const RtPart &part : o.parts) {
        // Once the first page-dependent part appears, everything so far moves into the Deferred as
        // one literal, and every later part follows it in order. For example, with literal A,
        // page-dependent P and expression E, the Deferred holds "A", then P unevaluated, then E's
        // value as a literal.
        if (part.isExpression && part.expression.pageDependent && deferredOut) {
            if (!later) {
                later = std::make_shared<Deferred>();
                later->object = &o;
                if (!result.isEmpty())
                    later->parts.append({result, false, {}});
            }
            later->parts << part;
            continue;
        }
        QString piece = part.isExpression ? host.evaluateText(part.expression, o.def->displayFormat) : part.literal;
        // Only evaluated values are escaped. Literals in rich text are the template's own markup
        // and stay as written.
        if (html && part.isExpression)
            piece = piece.toHtmlEscaped();
        if (later)
            later->parts.append({piece, false, {}});
        else
            result += piece;
    }
    // When a Deferred is returned, `result` holds only the text before its first page-dependent
    // part.
    if (deferredOut)
        *deferredOut = later;
    return result;
}

// Sets the fields shared by text items and by a bar code's error text. Line height is the font's
// line spacing, converted from measuring pixels to mm.
PreparedItem Preparation::textItem(const RtObject &o, const QRectF &g) const
{
    PreparedItem it;
    it.type = ItemType::Text;
    it.name = o.def->name;
    it.rect = g;
    it.font = o.font;
    it.alignment = o.def->alignment;
    it.lineHeight = o.metrics->lineSpacing() / kPxPerMm;
    it.color = o.def->color;
    it.fill = o.def->fill;
    it.frame = o.def->frame;
    it.lineWidth = o.def->lineWidth;
    return it;
}

// Lays out one object; returns how much it grew beyond its design height.
std::optional<LaidItem> Preparation::layoutObject(RtObject &o, const QRectF &g, double &growth)
{
    // Reset first, so an object that does not grow, or is dropped, reports zero.
    growth = 0;
    LaidItem li;
    switch (o.def->type) {
    case ObjectType::Text: {
        li.item = textItem(o, g);
        const QString text = evaluateParts(o, false, &li.deferred);
        // Deferred text is neither broken into lines nor stretched here.
        if (!li.deferred) {
            li.item.lines = breakLines(text, o.font, *o.metrics, g.width(), o.def->wordWrap);
            if (o.def->stretch) {
                // Needed height is lines × line height plus kTextPaddingY at top and bottom. For
                // example, 3 lines of 4 mm need 12 + 2·kTextPaddingY mm. Only the excess over the
                // design height counts as growth.
                const double need = li.item.lines.size() * li.item.lineHeight + 2 * kTextPaddingY;
                if (need > g.height()) {
                    growth = need - g.height();
                    li.item.rect.setHeight(need);
                }
            }
        }
        break;
    }
    case ObjectType::Barcode: {
        // Without a deferral slot, page-dependent parts are evaluated at once.
        const QString data = evaluateParts(o, false, nullptr);
        try {
            li.item.type = ItemType::Barcode;
            li.item.name = o.def->name;
            li.item.rect = g;
            li.item.font = o.font;
            li.item.color = o.def->color;
            li.item.lineHeight = o.metrics->lineSpacing() / kPxPerMm;
            li.item.barcode = encodeBarcode(o.def->barcodeType, data.trimmed(), o.def->showText);
            if (o.def->showText)
                li.item.lines << li.item.barcode->text;
        } catch (const ReportError &e) {
            // The page shows why the code is missing instead of a blank.
            li.item = textItem(o, g);
            li.item.color = Qt::red;
            li.item.lines = breakLines(e.message(), o.font, *o.metrics, g.width(), true);
        }
        break;
    }
    case ObjectType::Picture: {
        // A missing picture yields no item; layoutBand skips it.
        if (o.picture.isNull())
            return std::nullopt;
        li.item.type = ItemType::Image;
        li.item.name = o.def->name;
        li.item.image = o.picture;
        QRectF r = g;
        // Fit scales the image to the box, keeping its aspect ratio, and centres it. For example,
        // a 200×100 image in a 40×40 mm box becomes 40×20 mm, placed 10 mm below the box top.
        if (o.def->pictureScale == PictureScale::Fit && o.picture.width() > 0 && o.picture.height() > 0) {
            const QSizeF fitted = QSizeF(o.picture.size()).scaled(g.size(), Qt::KeepAspectRatio);
            r = QRectF(g.left() + (g.width() - fitted.width()) / 2, g.top() + (g.height() - fitted.height()) / 2,
                       fitted.width(), fitted.height());
        }
        li.item.rect = r;
        break;
    }
    case ObjectType::Line:
        li.item.type = ItemType::Line;
        li.item.name = o.def->name;
        // The line runs from the geometry's top-left to its bottom-right, so a geometry with
        // negative width or height draws the other diagonal. Hence only `rect` is normalized.
        li.item.line = QLineF(g.topLeft(), g.bottomRight());
        li.item.rect = g.normalized();
        li.item.color = o.def->color;
        li.item.lineWidth = o.def->lineWidth;
        break;
    case ObjectType::Rect:
        li.item.type = ItemType::Rect;
        li.item.name = o.def->name;
        li.item.rect = g;
        li.item.color = o.def->color;
        li.item.fill = o.def->fill;
        li.item.lineWidth = o.def->lineWidth;
        li.item.frame = FrameAll;
        break;
    case ObjectType::RichText: {
        li.item.type = ItemType::RichText;
        li.item.name = o.def->name;
        li.item.rect = g;
        li.item.font = o.font;
        li.item.fill = o.def->fill;
        li.item.html = evaluateParts(o, true, nullptr);
        RichTextDocument doc;
        doc.documentLayout()->setPaintDevice(&measureDevice());
        doc.setDefaultFont(o.font);
        doc.setDocumentMargin(0);
        // setReportHtml refusing the HTML (tables nested deeper than kMaxTableDepth) fails the
        // whole preparation with an error naming the object.
        if (!doc.setReportHtml(li.item.html))
            throw ReportError(QStringLiteral("Об'єкт \"%1\": таблиці у форматованому тексті вкладено глибше "
                                             "за %2 рівнів")
                                  .arg(o.def->name)
                                  .arg(RichTextDocument::kMaxTableDepth));
        doc.setTextWidth(std::max(0.0, g.width()) * kPxPerMm);
        // The document size is measured in measuring pixels and turned back into mm.
        const double height = doc.size().height() / kPxPerMm;
        li.item.lines = doc.toPlainText().split(QLatin1Char('\n'));
        // Line height is the average per plain-text line. For example, 30 mm over 5 lines gives 6
        // mm.
        li.item.lineHeight = li.item.lines.isEmpty() ? 0 : height / li.item.lines.size();
        // Unlike plain text, no padding is added: the document margin is zero.
        if (o.def->stretch && height > g.height()) {
            growth = height - g.height();
            li.item.rect.setHeight(height);
        }
        break;
    }
    }
    return li;
}

// The band's handler runs before its visibility check, so a script can hide the band. A hidden
// band gives nullopt. Each object's handler likewise runs before that object's check, in template
// order.
std::optional<BandLayout> Preparation::layoutBand(RtBand &b)
{
    if (!b.def->onBeforePrint.isEmpty())
        host.callFunction(b.def->onBeforePrint, b.proxy);
    if (!b.proxy->visible())
        return std::nullopt;
    // `design` is the normalized geometry before growth. Every move below is measured against
    // these original edges.
    struct Placed {
        LaidItem laid;
        QRectF design;
        double growth;
    };
    std::vector<Placed> placed;
    placed.reserve(b.objects.size());
    bool grew = false;
    for (RtObject &o : b.objects) {
        if (!o.def->onBeforePrint.isEmpty())
            host.callFunction(o.def->onBeforePrint, o.proxy);
        if (!o.proxy->visible())
            continue;
        // Geometry is read after the handler, so script changes to position or size take effect.
        const QRectF g = o.proxy->geometry();
        double growth = 0;
        auto li = layoutObject(o, g, growth);
        if (!li)
            continue;
        grew = grew || growth > 0;
        placed.push_back({std::move(*li), g.normalized(), growth});
    }
    BandLayout layout;
    // Height starts at the proxy height and is only ever raised.
    layout.height = b.proxy->height();
    if (grew) {
        // What lies below a grown object moves down with it.
        std::vector<std::size_t> order(placed.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t c) { return placed[a].design.top() < placed[c].design.top(); });
        std::vector<double> shift(placed.size(), 0);
        // Because i comes before j in the order, shift[i] is already final. j moves by the most
        // that any object ending at or above its top (with 0.01 mm tolerance) moved plus grew. For
        // example, A at 0–10 grows 5: B at 10–20 shifts 5, and C at 20–30 also shifts 5. An object
        // overlapping A vertically does not move.
        for (std::size_t oj = 0; oj < order.size(); ++oj) {
            const std::size_t j = order[oj];
            for (std::size_t oi = 0; oi < oj; ++oi) {
                const std::size_t i = order[oi];
                if (placed[i].design.bottom() <= placed[j].design.top() + 0.01)
                    shift[j] = std::max(shift[j], shift[i] + placed[i].growth);
            }
        }
        // A design edge moves down by as much as the most any object ending at or above it
        // moved and grew: the cells beside a grown text end where it ends, a frame or rule
        // spanning the row reaches its new bottom, and nothing shrinks.
        const auto moved = [&](double y) {
            double by = 0;
            for (std::size_t i = 0; i < placed.size(); ++i)
                if (placed[i].design.bottom() <= y + 0.01)
                    by = std::max(by, shift[i] + placed[i].growth);
            return by;
        };
        for (std::size_t i = 0; i < placed.size(); ++i) {
            PreparedItem &it = placed[i].laid.item;
            const QRectF &d = placed[i].design;
            // Every item moves first by its own shift. Pictures and bar codes only move.
            it.rect.translate(0, shift[i]);
            if (it.type == ItemType::Line) {
                // Its upper end moves with its top, its lower end with the edge it lies on.
                const auto end = [&](double y) { return y + (y > d.top() + 0.01 ? moved(y) : shift[i]); };
                it.line = QLineF(it.line.x1(), end(it.line.y1()), it.line.x2(), end(it.line.y2()));
                it.rect = QRectF(it.line.p1(), it.line.p2()).normalized();
            } else if (it.type == ItemType::Text || it.type == ItemType::RichText || it.type == ItemType::Rect) {
                // Pictures and bar codes keep their size: stretching would distort them.
                it.rect.setBottom(std::max(it.rect.bottom(), d.bottom() + moved(d.bottom())));
            }
            // The band ends at the lowest item, in band coordinates.
            layout.height = std::max(layout.height, it.rect.bottom());
        }
    }
    layout.items.reserve(placed.size());
    for (Placed &p : placed)
        layout.items.push_back(std::move(p.laid));
    return layout;
}

}  // namespace report::engine
