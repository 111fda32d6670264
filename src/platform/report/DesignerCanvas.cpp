/*
 * Draws one page of a report template on a widget and turns mouse, keyboard and drag-and-drop
 * input into edits on the DesignerDocument. Positions are kept in page millimetres: toWidget and
 * toPage convert through origin() and pixelsPerMm(). An object's geometry is local to its band and
 * is offset by the left margin and bandTop(). A press decides the kind of drag (m_drag), moves
 * only repaint using dragged() for a live preview, and the release commits one document call and
 * resets the drag state. The document's changed signal resizes and repaints the canvas.
 */
#include "DesignerCanvas.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>

namespace report {

// Drags carrying this format hold an expression as UTF-8 text; dragEnterEvent accepts only those.
const char *const DesignerCanvas::kExpressionMimeType = "application/x-tavo-report-expression";

namespace {

constexpr int kRuler = 22;         // px, the rulers' width
constexpr int kGap = 14;           // px between the rulers and the paper
constexpr double kHandle = 3.5;    // px, half a handle
constexpr double kEdge = 3;        // px either side of a band's lower edge that grabs it
constexpr int kCaptionWidth = 170; // px right of the paper for the bands' names

// Background per kind of band, painted at alpha 160 over the white page. Other kinds stay white.
QColor bandTint(BandType type)
{
    switch (type) {
    case BandType::ReportTitle:
    case BandType::ReportSummary:
        return QColor(255, 248, 225);
    case BandType::PageHeader:
    case BandType::PageFooter:
    case BandType::ColumnHeader:
    case BandType::ColumnFooter:
        return QColor(236, 244, 255);
    case BandType::GroupHeader:
    case BandType::GroupFooter:
        return QColor(240, 255, 240);
    case BandType::DataHeader:
    case BandType::DataFooter:
    case BandType::Child:
        return QColor(248, 242, 255);
    default:
        return QColor(255, 255, 255);
    }
}

// Projects p onto segment ab, clamped to its ends; a zero-length segment measures to a. Example: p
// (1,1), a (0,0), b (2,0) gives t 0.5 and a distance of 1.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * d - p;
    return std::sqrt(q.x() * q.x() + q.y() * q.y());
}

}  // namespace

// Strong focus lets the arrow keys, Delete and Escape reach keyPressEvent. Mouse tracking lets
// mouseMoveEvent set cursor shapes with no button held. The opaque flag matches paintEvent, which
// fills the whole dirty rectangle first.
DesignerCanvas::DesignerCanvas(DesignerDocument *document, QWidget *parent) : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("designerCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A changed template can change the page size or band heights, and so the widget size. A
    // selection change only needs a repaint.
    connect(document, &DesignerDocument::changed, this, [this] {
        updateSize();
        update();
    });
    connect(document, &DesignerDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    updateSize();
}

void DesignerCanvas::setZoom(double zoom)
{
    // Zoom is held between 25% and 400%.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    updateSize();
    update();
}

void DesignerCanvas::setInsertTool(std::optional<ObjectType> type)
{
    m_tool = type;
    setCursor(type ? Qt::CrossCursor : Qt::ArrowCursor);
}

double DesignerCanvas::pixelsPerMm() const
{
    // Example: zoom 1 at 96 logical DPI gives 96 / 25.4 ≈ 3.78 px per mm.
    return m_zoom * logicalDpiX() / 25.4;
}

QPointF DesignerCanvas::origin() const
{
    // Page millimetre (0,0) sits past the ruler and the gap, 36 px in from the widget's top-left
    // corner.
    return QPointF(kRuler + kGap, kRuler + kGap);
}

QPointF DesignerCanvas::toPage(const QPointF &widgetPos) const
{
    return (widgetPos - origin()) / pixelsPerMm();
}

QPointF DesignerCanvas::toWidget(const QPointF &pageMm) const
{
    return origin() + pageMm * pixelsPerMm();
}

// The top margin plus the heights of all earlier bands; passing the band count gives the end of
// the last band. Example: a margin of 10 and heights 20 and 15 put band 2 at 45 mm.
double DesignerCanvas::bandTop(int band) const
{
    const PageTemplate &page = m_document->page();
    double top = page.margins.top();
    for (int i = 0; i < band && i < page.bands.size(); ++i)
        top += page.bands[i].height;
    return top;
}

QRectF DesignerCanvas::bandRect(int band) const
{
    const PageTemplate &page = m_document->page();
    const double width = page.size().width() - page.margins.left() - page.margins.right();
    // Spans the width between the side margins. band must be a valid index.
    return QRectF(page.margins.left(), bandTop(band), width, page.bands[band].height);
}

int DesignerCanvas::bandAt(const QPointF &pageMm) const
{
    const PageTemplate &page = m_document->page();
    for (int i = 0; i < page.bands.size(); ++i) {
        const QRectF r = bandRect(i);
        // Horizontally the whole paper counts, margins included. A band's top is inside it and its
        // bottom is not, so a shared edge belongs to the lower band.
        if (pageMm.y() >= r.top() && pageMm.y() < r.bottom() && pageMm.x() >= 0 && pageMm.x() <= page.size().width())
            return i;
    }
    return -1;
}

QRectF DesignerCanvas::objectRect(const ObjectRef &ref) const
{
    // Geometry is band-local, so it is shifted by the left margin and the band's top.
    return m_document->object(ref).geometry.translated(m_document->page().margins.left(), bandTop(ref.band));
}

std::optional<ObjectRef> DesignerCanvas::objectAt(const QPointF &pageMm) const
{
    const PageTemplate &page = m_document->page();
    // Example: at 3.78 px/mm the 4 px slack is about 1.06 mm.
    const double slack = 4 / pixelsPerMm();   // a thin line is hard to hit exactly
    // Searches from the last band and the last object backwards, so the object painted on top wins
    // where objects overlap.
    for (int b = int(page.bands.size()) - 1; b >= 0; --b)
        for (int o = int(page.bands[b].objects.size()) - 1; o >= 0; --o) {
            const ObjectRef ref{b, o};
            const QRectF r = objectRect(ref);
            // A line is hit near its segment from top-left to bottom-right, whatever its
            // direction. Any other object is hit inside its normalized rectangle grown by half the
            // slack on each side.
            const bool hit = page.bands[b].objects[o].type == ObjectType::Line
                                 ? distanceToSegment(pageMm, r.topLeft(), r.bottomRight()) <= slack
                                 : r.normalized().adjusted(-slack / 2, -slack / 2, slack / 2, slack / 2).contains(pageMm);
            if (hit)
                return ref;
        }
    return std::nullopt;
}

QRectF DesignerCanvas::pageRect() const
{
    const PageTemplate &page = m_document->page();
    const QSizeF size = page.size();
    // At least the paper size, and taller when the bands run past the page's bottom margin.
    return QRectF(0, 0, size.width(), std::max(size.height(), bandTop(int(page.bands.size())) + page.margins.bottom()));
}

QSize DesignerCanvas::sizeHint() const
{
    const QRectF r = pageRect();
    const QPointF corner = toWidget(r.bottomRight());
    // Adds room for the caption column to the right of the paper and a gap below it.
    return QSize(int(corner.x()) + kGap + kCaptionWidth, int(corner.y()) + kGap);
}

void DesignerCanvas::updateSize()
{
    setMinimumSize(sizeHint());
    // The widget is never made smaller here; it only grows to fit.
    resize(std::max(width(), sizeHint().width()), std::max(height(), sizeHint().height()));
}

double DesignerCanvas::snap(double mm) const
{
    // With snapping on, rounds to the nearest grid step. With a grid of 2.5, 3.7 becomes 2.5 and
    // 3.8 becomes 5.
    return m_snap && m_grid > 0 ? std::round(mm / m_grid) * m_grid : mm;
}

QList<QPointF> DesignerCanvas::handlePoints(const QRectF &mm) const
{
    const QRectF r(toWidget(mm.topLeft()), toWidget(mm.bottomRight()));
    const double cx = (r.left() + r.right()) / 2, cy = (r.top() + r.bottom()) / 2;
    // Indices run clockwise from the top-left: 0 top-left, 1 top middle, 2 top-right, 3 right
    // middle, 4 bottom-right, 5 bottom middle, 6 bottom-left, 7 left middle. dragged(), paintEvent
    // and the cursor table rely on this order.
    return {r.topLeft(), {cx, r.top()}, r.topRight(), {r.right(), cy}, r.bottomRight(), {cx, r.bottom()},
            r.bottomLeft(), {r.left(), cy}};
}

int DesignerCanvas::handleAt(const QPointF &widgetPos) const
{
    // Handles exist only for a single selected object. A line offers only 0 and 4, its two ends.
    if (m_document->selectedObjects().size() != 1)
        return -1;
    const ObjectRef ref = m_document->selectedObjects().first();
    const bool line = m_document->object(ref).type == ObjectType::Line;
    const QList<QPointF> points = handlePoints(objectRect(ref));
    for (int i = 0; i < points.size(); ++i) {
        if (line && i != 0 && i != 4)
            continue;
        // A square reaching 4.5 px each way from the handle's centre, one pixel wider than the
        // handle drawn.
        if (std::abs(points[i].x() - widgetPos.x()) <= kHandle + 1 && std::abs(points[i].y() - widgetPos.y()) <= kHandle + 1)
            return i;
    }
    return -1;
}

QRectF DesignerCanvas::dragged(const ObjectRef &ref) const
{
    const QRectF g = m_document->object(ref).geometry;
    // Every selected object moves by the same delta. It is worked out from the first selected
    // object so that this object's top-left lands on the grid and not left of or above its band's
    // origin. Example: grid 2.5, first left 10, pointer moved 3.3 mm: snap(13.3) is 12.5, so every
    // object moves 2.5 mm.
    if (m_drag == Drag::Move && m_document->selectedObjects().contains(ref)) {
        const QRectF first = m_document->object(m_document->selectedObjects().first()).geometry;
        const QPointF raw = m_currentMm - m_pressMm;
        const double dx = std::max(snap(first.left() + raw.x()), 0.0) - first.left();
        const double dy = std::max(snap(first.top() + raw.y()), 0.0) - first.top();
        return g.translated(dx, dy);
    }
    // The edges named by the handle follow the snapped, band-local pointer, and the other edges
    // stay put. Dragging past the opposite edge gives a negative size, which painting and hit
    // tests normalize.
    if (m_drag == Drag::Resize && m_document->selectedObjects().size() == 1 && m_document->selectedObjects().first() == ref) {
        const QPointF p(snap(m_currentMm.x() - m_document->page().margins.left()), snap(m_currentMm.y() - bandTop(ref.band)));
        QRectF r = g;
        if (m_handle == 0 || m_handle == 6 || m_handle == 7)
            r.setLeft(p.x());
        if (m_handle == 2 || m_handle == 3 || m_handle == 4)
            r.setRight(p.x());
        if (m_handle == 0 || m_handle == 1 || m_handle == 2)
            r.setTop(p.y());
        if (m_handle == 4 || m_handle == 5 || m_handle == 6)
            r.setBottom(p.y());
        return r;
    }
    return g;
}

// Painting ------------------------------------------------------------------------------------

void DesignerCanvas::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), QColor(0x80, 0x86, 0x8c));
    const PageTemplate &page = m_document->page();
    const double s = pixelsPerMm();
    auto widgetRect = [&](const QRectF &mm) { return QRectF(toWidget(mm.topLeft()), toWidget(mm.bottomRight())); };

    const QRectF paper = widgetRect(pageRect());
    p.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    p.fillRect(paper, Qt::white);
    const QRectF inside = pageRect().adjusted(page.margins.left(), page.margins.top(), -page.margins.right(),
                                              -page.margins.bottom());
    // The grid: every grid step when it is wide enough to see, otherwise every 5 mm.
    const double step = m_grid * s >= 6 ? m_grid : 5;
    p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 1));
    // Points outside the dirty rectangle are skipped, and the 1e-6 keeps the last point on the
    // margin line despite rounding. Example: a 1 mm grid at 3.78 px/mm is under 6 px, so the
    // points are 5 mm apart.
    for (double x = inside.left(); x <= inside.right() + 1e-6; x += step)
        for (double y = inside.top(); y <= inside.bottom() + 1e-6; y += step) {
            const QPointF w = toWidget({x, y});
            if (event->rect().contains(w.toPoint()))
                p.drawPoint(w);
        }
    p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(widgetRect(inside));

    QFont caption = font();
    caption.setPointSizeF(7);
    for (int b = 0; b < page.bands.size(); ++b) {
        const Band &band = page.bands[b];
        double height = band.height;
        // While this band's lower edge is being dragged, the band is drawn at the pointer's
        // snapped height, never below zero.
        if (m_drag == Drag::BandHeight && m_dragBand == b)
            height = std::max(0.0, snap(m_currentMm.y() - bandTop(b)));
        QRectF r = widgetRect(bandRect(b));
        r.setHeight(height * s);
        QColor tint = bandTint(band.type);
        tint.setAlpha(160);
        p.fillRect(r, tint);
        // A band shows as selected only when no object is selected.
        const bool selected = m_document->selectedBand() == b && m_document->selectedObjects().isEmpty();
        p.setPen(QPen(selected ? QColor(0x20, 0x60, 0xd0) : QColor(0x9a, 0xa6, 0xb8), selected ? 2 : 1,
                      selected ? Qt::SolidLine : Qt::DashLine));
        p.drawRect(r);
        // Data bands add their data set, group headers their condition, and other bands their
        // linked data band when they have one.
        QString title = band.name.isEmpty() ? bandTypeName(band.type) : band.name;
        if (isDataBand(band.type))
            title += QStringLiteral(": ") + band.dataSet;
        else if (band.type == BandType::GroupHeader)
            title += QStringLiteral(": ") + band.condition;
        else if (!band.dataBand.isEmpty())
            title += QStringLiteral(" → ") + band.dataBand;
        // The band's name beside the paper, where it hides nothing of the page.
        p.setFont(caption);
        p.setPen(selected ? QColor(0x20, 0x60, 0xd0) : QColor(0xf4, 0xf4, 0xf4));
        // At least 12 px high, so a band of zero height still shows its name.
        const QRectF label(paper.right() + 8, r.top(), kCaptionWidth, std::max(r.height(), 12.0));
        p.drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QFontMetrics(caption).elidedText(title, Qt::ElideRight, kCaptionWidth));
        p.setPen(QPen(QColor(0xf4, 0xf4, 0xf4), 1, Qt::DotLine));
        p.drawLine(QPointF(paper.right() + 3, r.top()), QPointF(paper.right() + 6, r.top()));
        for (int o = 0; o < band.objects.size(); ++o) {
            const ObjectRef ref{b, o};
            const bool sel = m_document->selectedObjects().contains(ref);
            // dragged() gives the moved or resized geometry while a drag lasts.
            paintObject(p, band.objects[o], dragged(ref).translated(page.margins.left(), bandTop(b)), sel);
        }
    }

    // Selection marks: handles round one object, a frame round each of several.
    const QList<ObjectRef> &selection = m_document->selectedObjects();
    for (const ObjectRef &ref : selection) {
        const QRectF mm = dragged(ref).translated(page.margins.left(), bandTop(ref.band));
        // One selected object gets handles, only the two ends for a line. Several selected objects
        // get a dotted frame each.
        if (selection.size() == 1) {
            const bool line = m_document->object(ref).type == ObjectType::Line;
            const QList<QPointF> points = handlePoints(mm);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(QColor(0x20, 0x60, 0xd0));
            for (int i = 0; i < points.size(); ++i)
                if (!line || i == 0 || i == 4)
                    p.drawRect(QRectF(points[i] - QPointF(kHandle, kHandle), QSizeF(2 * kHandle, 2 * kHandle)));
        } else {
            p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(widgetRect(mm.normalized()).adjusted(-2, -2, 2, 2));
        }
    }
    // The rubber band between the press point and the pointer while a frame is being dragged.
    if (m_drag == Drag::Frame) {
        p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1, Qt::DashLine));
        p.setBrush(QColor(0x20, 0x60, 0xd0, 30));
        p.drawRect(widgetRect(QRectF(m_pressMm, m_currentMm).normalized()));
    }
    // The rulers are painted last, over the page, at the edges of the visible region, so they stay
    // in view when the canvas scrolls.
    paintRulers(p, visibleRegion().boundingRect());
}

void DesignerCanvas::paintRulers(QPainter &p, const QRect &visible)
{
    // A tick for each millimetre: 10 px at each centimetre, 6 px at each 5 mm and 3 px otherwise;
    // labels count centimetres. Below 2.5 px per mm the single-millimetre ticks are left out.
    const double s = pixelsPerMm();
    const QRect top(visible.left(), visible.top(), visible.width(), kRuler);
    const QRect left(visible.left(), visible.top(), kRuler, visible.height());
    p.fillRect(top, QColor(0xf2, 0xf2, 0xf2));
    p.fillRect(left, QColor(0xf2, 0xf2, 0xf2));
    p.setPen(QColor(0x70, 0x70, 0x70));
    QFont f = font();
    f.setPointSizeF(6.5);
    p.setFont(f);
    const QRectF paper = pageRect();
    for (int mm = 0; mm <= int(paper.width()); ++mm) {
        const double x = toWidget({double(mm), 0}).x();
        // Ticks under the corner square or past the visible edge are skipped.
        if (x < top.left() + kRuler || x > top.right())
            continue;
        const int len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        if (mm % 10 != 0 && mm % 5 != 0 && s < 2.5)
            continue;
        p.drawLine(QPointF(x, top.bottom()), QPointF(x, top.bottom() - len));
        if (mm % 10 == 0 && mm > 0)
            p.drawText(QPointF(x + 2, top.top() + 9), QString::number(mm / 10));
    }
    for (int mm = 0; mm <= int(paper.height()); ++mm) {
        const double y = toWidget({0, double(mm)}).y();
        if (y < left.top() + kRuler || y > left.bottom())
            continue;
        const int len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        if (mm % 10 != 0 && mm % 5 != 0 && s < 2.5)
            continue;
        p.drawLine(QPointF(left.right(), y), QPointF(left.right() - len, y));
        if (mm % 10 == 0 && mm > 0)
            p.drawText(QPointF(left.left() + 2, y + 10), QString::number(mm / 10));
    }
    p.fillRect(QRect(visible.topLeft(), QSize(kRuler, kRuler)), QColor(0xe0, 0xe0, 0xe0));
    // The corner square names the unit: centimetres.
    p.drawText(QRect(visible.topLeft(), QSize(kRuler, kRuler)), Qt::AlignCenter, QStringLiteral("см"));
}

void DesignerCanvas::paintObject(QPainter &p, const ReportObject &o, const QRectF &mm, bool selected)
{
    // Font sizes and line widths are in points; times 25.4 / 72 gives millimetres, and times s
    // gives pixels. Example: 10 pt at 3.78 px/mm gives a 13 px font. Lines are never thinner than
    // 1 px.
    const double s = pixelsPerMm();
    const QRectF r(toWidget(mm.topLeft()), toWidget(mm.bottomRight()));
    const QRectF box = r.normalized();
    const double penWidth = std::max(1.0, o.lineWidth * 25.4 / 72 * s);
    p.save();
    QFont font(o.font.family);
    font.setPixelSize(std::max(1, int(std::lround(o.font.size * 25.4 / 72 * s))));
    font.setBold(o.font.bold);
    font.setItalic(o.font.italic);
    font.setUnderline(o.font.underline);
    // A dotted outline on edges that print nothing, so empty or unframed objects can still be
    // found; it is blue when selected.
    auto designAid = [&] {
        p.setPen(QPen(selected ? QColor(0x20, 0x60, 0xd0) : QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
    };
    switch (o.type) {
    case ObjectType::Text:
    case ObjectType::RichText: {
        if (o.fill.isValid())
            p.fillRect(box, o.fill);
        // Frame flags are drawn only for plain text; rich text gets only the outline.
        if (o.frame && o.type == ObjectType::Text) {
            p.setPen(QPen(o.color, penWidth));
            if (o.frame & FrameLeft)
                p.drawLine(box.topLeft(), box.bottomLeft());
            if (o.frame & FrameTop)
                p.drawLine(box.topLeft(), box.topRight());
            if (o.frame & FrameRight)
                p.drawLine(box.topRight(), box.bottomRight());
            if (o.frame & FrameBottom)
                p.drawLine(box.bottomLeft(), box.bottomRight());
        }
        // Any frame short of all four sides gets the outline as well.
        if (o.frame != FrameAll)
            designAid();
        // Rich text is shown as its plain text in black; the markup is not rendered here.
        const QString text = o.type == ObjectType::RichText ? QTextDocumentFragment::fromHtml(o.text).toPlainText() : o.text;
        p.setFont(font);
        p.setPen(o.type == ObjectType::Text ? o.color : QColor(Qt::black));
        // Clipped to the box with 1 px of slack so long text does not spill over neighbours. The
        // text is inset by 0.5 mm at the sides and 0.3 mm at the top and bottom.
        p.setClipRect(box.adjusted(-1, -1, 1, 1));
        int flags = int(o.alignment);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        p.drawText(box.adjusted(0.5 * s, 0.3 * s, -0.5 * s, -0.3 * s), flags, text);
        break;
    }
    case ObjectType::Picture: {
        QImage image;
        image.loadFromData(o.pictureData);
        if (!image.isNull()) {
            QRectF target = box;
            // Fit keeps the aspect ratio with the image anchored at the top-left; any other scale
            // stretches it to the box.
            if (o.pictureScale == PictureScale::Fit) {
                const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
                target = QRectF(box.topLeft(), fitted);
            }
            p.drawImage(target, image);
        } else {
            p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
            p.drawLine(box.topLeft(), box.bottomRight());
            p.drawLine(box.topRight(), box.bottomLeft());
        }
        designAid();
        break;
    }
    case ObjectType::Line:
        p.setPen(QPen(o.color, penWidth));
        // Drawn from r rather than the normalized box, so the line keeps its direction.
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case ObjectType::Rect:
        // A line width of zero draws no outline.
        p.setPen(o.lineWidth > 0 ? QPen(o.color, penWidth) : QPen(Qt::NoPen));
        p.setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
        p.drawRect(box);
        break;
    case ObjectType::Barcode: {
        // A sketch of bars: what the data will encode is known only when the report prepares.
        const double textHeight = o.showText ? std::min(box.height() / 3, font.pixelSize() * 1.3) : 0;
        const QRectF bars(box.left(), box.top(), box.width(), box.height() - textHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(o.color);
        // The pattern comes from the text's hash, so the same text sketches the same bars on every
        // repaint. Bars and gaps are 1 to 4 units wide, a unit being a ninetieth of the width but
        // at least 1 px. Even indices draw bars and odd ones leave gaps.
        const uint seed = qHash(o.text);
        double x = bars.left();
        for (int i = 0; x < bars.right(); ++i) {
            const double w = (1 + ((seed >> (i % 16)) & 3)) * std::max(1.0, bars.width() / 90);
            if (i % 2 == 0)
                p.drawRect(QRectF(x, bars.top(), std::min(w, bars.right() - x), bars.height()));
            x += w;
        }
        if (o.showText) {
            p.setFont(font);
            p.setPen(o.color);
            p.drawText(QRectF(box.left(), bars.bottom(), box.width(), textHeight), Qt::AlignCenter | Qt::TextSingleLine,
                       o.text);
        }
        designAid();
        break;
    }
    }
    p.restore();
}

// Mouse and keyboard --------------------------------------------------------------------------

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    // Takes focus first, so the arrow keys and Delete work after a click on the canvas.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    const QPointF mm = toPage(pos);
    m_pressMm = m_currentMm = mm;
    const PageTemplate &page = m_document->page();

    // The order sets priority: the insert tool, then a handle, then a band's lower edge, then an
    // object, then an empty spot.
    if (m_tool) {
        // One click uses up the tool even outside every band, and insertToolFinished is emitted in
        // both cases.
        const int band = bandAt(mm);
        if (band >= 0) {
            const QPointF local(snap(mm.x() - page.margins.left()), snap(mm.y() - bandTop(band)));
            m_document->addObject(band, *m_tool, local);
        }
        setInsertTool(std::nullopt);
        Q_EMIT insertToolFinished();
        return;
    }
    m_handle = handleAt(pos);
    if (m_handle >= 0) {
        m_drag = Drag::Resize;
        return;
    }
    for (int b = 0; b < page.bands.size(); ++b) {
        const double edge = toWidget({0, bandRect(b).bottom()}).y();
        // A band's edge is grabbed within 3 px of it, on the paper, and only where no object is
        // under the pointer, so objects lying on the edge stay selectable.
        if (std::abs(edge - pos.y()) <= kEdge && mm.x() >= 0 && mm.x() <= page.size().width() && !objectAt(mm)) {
            m_drag = Drag::BandHeight;
            m_dragBand = b;
            m_document->selectBand(b);
            return;
        }
    }
    const bool adding = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (const auto ref = objectAt(mm)) {
        if (adding) {
            m_document->toggleObject(*ref);
            return;
        }
        // Pressing an object that is already selected keeps the whole selection, so the group
        // moves together.
        if (!m_document->selectedObjects().contains(*ref))
            m_document->selectObjects({*ref});
        m_drag = Drag::Move;
        return;
    }
    // An empty spot selects the band under it, or nothing, and starts a rubber-band frame. With
    // Ctrl or Shift the selection is kept and the frame adds to it.
    if (!adding) {
        const int band = bandAt(mm);
        if (band >= 0)
            m_document->selectBand(band);
        else
            m_document->clearSelection();
    }
    m_drag = Drag::Frame;
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    m_currentMm = toPage(pos);
    // Emitted on every move, in page millimetres.
    Q_EMIT cursorMoved(m_currentMm);
    // During a drag the only work is a repaint; dragged() reads m_currentMm.
    if (m_drag != Drag::None) {
        update();
        return;
    }
    if (m_tool)
        return;
    // Indexed by handle number in handlePoints' clockwise order, so corners 0 and 4 share one
    // diagonal cursor and 2 and 6 the other.
    static const Qt::CursorShape handleCursors[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                    Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                    Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    const int handle = handleAt(pos);
    Qt::CursorShape shape = handle >= 0 ? handleCursors[handle] : objectAt(m_currentMm) ? Qt::SizeAllCursor : Qt::ArrowCursor;
    // Over a band's lower edge with no object under the pointer, the split cursor shows the same
    // grab that mousePressEvent starts.
    if (handle < 0)
        for (int b = 0; b < m_document->page().bands.size(); ++b)
            if (std::abs(toWidget({0, bandRect(b).bottom()}).y() - pos.y()) <= kEdge && !objectAt(m_currentMm))
                shape = Qt::SplitVCursor;
    setCursor(shape);
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_drag == Drag::None)
        return;
    m_currentMm = toPage(event->position());
    // Each case clears m_drag before changing the document, so dragged() and any repaint from then
    // on use the stored geometry and do not add the delta a second time.
    const Drag drag = m_drag;
    switch (drag) {
    case Drag::Move: {
        const ObjectRef first = m_document->selectedObjects().first();
        const QPointF delta = dragged(first).topLeft() - m_document->object(first).geometry.topLeft();
        m_drag = Drag::None;
        // Let go over another band, the objects go over into it.
        const QPointF corner = objectRect(first).topLeft() + delta;
        int band = bandAt(corner);
        // When the first object's new corner lies outside every band, the band under the pointer
        // is used instead; that can still be -1.
        if (band < 0)
            band = bandAt(m_currentMm);
        m_document->moveSelection(delta.x(), delta.y(), band);
        break;
    }
    case Drag::Resize: {
        const ObjectRef ref = m_document->selectedObjects().first();
        const QRectF geometry = dragged(ref);
        m_drag = Drag::None;
        // An unchanged rectangle, as from a plain click on a handle, makes no edit.
        if (geometry != m_document->object(ref).geometry)
            m_document->setObjectGeometry(ref, geometry);
        break;
    }
    case Drag::BandHeight: {
        // The height is snapped and never below zero.
        const double height = std::max(0.0, snap(m_currentMm.y() - bandTop(m_dragBand)));
        m_drag = Drag::None;
        m_document->setBandHeight(m_dragBand, height);
        break;
    }
    case Drag::Frame: {
        const QRectF frame = QRectF(m_pressMm, m_currentMm).normalized();
        m_drag = Drag::None;
        // Under 3 px in both directions counts as a click, whose selection the press already made.
        if (frame.width() * pixelsPerMm() > 3 || frame.height() * pixelsPerMm() > 3) {
            QList<ObjectRef> chosen;
            if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
                chosen = m_document->selectedObjects();
            const PageTemplate &page = m_document->page();
            for (int b = 0; b < page.bands.size(); ++b)
                for (int o = 0; o < page.bands[b].objects.size(); ++o) {
                    const ObjectRef ref{b, o};
                    QRectF r = objectRect(ref).normalized();
                    // A horizontal or vertical line has an empty rectangle, which
                    // QRectF::intersects never reports as meeting anything, so it is grown by 0.01
                    // mm.
                    if (r.width() == 0 || r.height() == 0)
                        r.adjust(-0.01, -0.01, 0.01, 0.01);
                    if (frame.intersects(r) && !chosen.contains(ref))
                        chosen << ref;
                }
            // A frame that catches nothing leaves the selection the press made.
            if (!chosen.isEmpty())
                m_document->selectObjects(chosen);
        }
        break;
    }
    case Drag::None:
        break;
    }
    // Cleared after every kind of drag; the repaint then drops the preview.
    m_drag = Drag::None;
    m_dragBand = -1;
    m_handle = -1;
    update();
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    // A copy of the selection, used after the switch and inside the edit below.
    const QList<ObjectRef> selection = m_document->selectedObjects();
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    case Qt::Key_Delete:
        m_document->deleteSelection();
        return;
    case Qt::Key_Escape:
        if (m_tool) {
            setInsertTool(std::nullopt);
            Q_EMIT insertToolFinished();
        } else {
            m_document->clearSelection();
        }
        return;
    default:
        // Keys not handled here go to the base class, which passes them on to the parent widget.
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrow keys with nothing selected also go to the base class.
    if (selection.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Ctrl moves by a tenth of a millimetre, otherwise by the grid.
    const double step = event->modifiers() & Qt::ControlModifier ? 0.1 : std::max(m_grid, 0.1);
    // A grid of 0 still moves by 0.1 mm, because of the max above.
    dx *= step;
    dy *= step;
    // Shift changes width and height instead, in a single document edit for the whole selection,
    // never below zero.
    if (event->modifiers() & Qt::ShiftModifier) {
        m_document->edit(QStringLiteral("Змінити розмір"), [&](ReportTemplate &t) {
            for (const ObjectRef &r : selection) {
                QRectF &g = t.pages[m_document->pageIndex()].bands[r.band].objects[r.object].geometry;
                g.setWidth(std::max(0.0, g.width() + dx));
                g.setHeight(std::max(0.0, g.height() + dy));
            }
        });
    } else {
        m_document->moveSelection(dx, dy);
    }
}

// Drops from the data tree --------------------------------------------------------------------

void DesignerCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags carrying an expression are accepted; the rest stay ignored.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kExpressionMimeType)))
        event->acceptProposedAction();
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    // The drop is offered only over a band.
    if (bandAt(toPage(event->position())) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerCanvas::dropEvent(QDropEvent *event)
{
    const QString expression =
        QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kExpressionMimeType)));
    dropExpression(expression, toPage(event->position()));
    event->acceptProposedAction();
}

void DesignerCanvas::dropExpression(const QString &expression, const QPointF &pageMm)
{
    // A drop on a Text object replaces that object's text and selects it. Anywhere else inside a
    // band it adds a new Text object holding the expression at the snapped point. Outside every
    // band nothing happens.
    if (const auto ref = objectAt(pageMm)) {
        if (m_document->object(*ref).type == ObjectType::Text) {
            m_document->setObjectText(*ref, expression);
            m_document->selectObjects({*ref});
            return;
        }
    }
    const int band = bandAt(pageMm);
    if (band < 0)
        return;
    const QPointF local(snap(pageMm.x() - m_document->page().margins.left()), snap(pageMm.y() - bandTop(band)));
    m_document->addObject(band, ObjectType::Text, local, expression);
}

}  // namespace report
