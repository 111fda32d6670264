#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

#include "report/DesignerDocument.h"

namespace report {

// The design page drawn at scale: rulers in millimetres along the top and left edges, the paper
// with its margins and a grid, the bands stacked inside the margins as they print, and their
// objects. The mouse selects (click, Ctrl/Shift+click, a frame round several), moves and resizes
// objects (the eight handles of one selected object), resizes a band by its lower edge and places
// the object chosen in the palette; the keyboard moves (arrows), resizes (Shift+arrows) and
// deletes (Del). Positions snap to the grid while snapping is on. A dropped data field becomes a
// text object holding its expression, or the text of the text object it is dropped on.
class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    // The data tree drags expressions ("[fbPayment.\"Summ\"]") under this type.
    static const char *const kExpressionMimeType;

    explicit DesignerCanvas(DesignerDocument *document, QWidget *parent = nullptr);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    double gridStep() const { return m_grid; }   // mm
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }

    // The object the next click on a band places; none: the mouse selects.
    void setInsertTool(std::optional<ObjectType> type);
    std::optional<ObjectType> insertTool() const { return m_tool; }

    // Geometry, for the mouse and for tests: widget pixels and millimetres from the paper's corner.
    double pixelsPerMm() const;
    QPointF toPage(const QPointF &widgetPos) const;
    QPointF toWidget(const QPointF &pageMm) const;
    // Band's top edge in mm from the paper's corner; its rectangle; the band under a point (-1).
    double bandTop(int band) const;
    QRectF bandRect(int band) const;
    int bandAt(const QPointF &pageMm) const;
    // An object's rectangle on the page (mm), the topmost object under a point.
    QRectF objectRect(const ObjectRef &ref) const;
    std::optional<ObjectRef> objectAt(const QPointF &pageMm) const;

    // Drops an expression at a point of the page (what a drag from the data tree does).
    void dropExpression(const QString &expression, const QPointF &pageMm);

    QSize sizeHint() const override;

Q_SIGNALS:
    void insertToolFinished();
    // The mouse moved over the page: the position in mm from the paper's corner.
    void cursorMoved(const QPointF &pageMm);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Drag { None, Move, Resize, BandHeight, Frame };
    // Handles of one selected object: 0..7 clockwise from the top left corner.
    int handleAt(const QPointF &widgetPos) const;
    QList<QPointF> handlePoints(const QRectF &mmRect) const;
    double snap(double mm) const;
    QRectF pageRect() const;          // mm: the paper, grown to hold every band
    QPointF origin() const;           // widget position of the paper's corner
    void paintRulers(QPainter &p, const QRect &visible);
    void paintObject(QPainter &p, const ReportObject &o, const QRectF &mm, bool selected);
    QRectF dragged(const ObjectRef &ref) const;   // the object where the drag puts it
    void updateSize();

    DesignerDocument *m_document;
    double m_zoom = 1.0;
    double m_grid = 1.0;
    bool m_snap = true;
    std::optional<ObjectType> m_tool;

    Drag m_drag = Drag::None;
    QPointF m_pressMm;
    QPointF m_currentMm;
    int m_handle = -1;
    int m_dragBand = -1;
    QRectF m_frame;        // mm, the rubber band
};

}  // namespace report
