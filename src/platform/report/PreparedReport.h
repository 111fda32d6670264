#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>

namespace report {

// The blank between a text object's edges and its text, mm; the preparation measures with it, and
// painting and the text export place lines with it.
inline constexpr double kTextPaddingX = 0.5;
inline constexpr double kTextPaddingY = 0.3;

// A bar code as zint drew it: bars and texts in the symbol's own units (0..size), scaled into the
// item's rectangle when painted.
struct BarcodeShape {
    struct Label {
        QPointF position;        // baseline point; `alignment` says which end of the text it is
        double fontSize = 0;     // symbol units
        QString text;
        Qt::Alignment alignment = Qt::AlignHCenter;
    };
    QSizeF size;
    QList<QRectF> bars;
    QList<Label> labels;
    QString text;                // the human-readable text as zint made it (check digit included)
};

enum class ItemType { Text, Line, Rect, Image, Barcode, RichText };

// One drawing on a prepared page; positions in mm from the paper's top left corner.
struct PreparedItem {
    ItemType type = ItemType::Text;
    QString name;                // the template object's name
    QRectF rect;
    // Text (and the plain text of a rich text or bar code, for the text export and for finding):
    // the lines as they were broken at preparation, each lineHeight mm high.
    QStringList lines;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    double lineHeight = 0;
    QColor color = Qt::black;
    QColor fill;
    int frame = 0;               // FrameSide flags
    double lineWidth = 0.5;      // points
    QLineF line;                 // Line
    QImage image;                // Image, already fitted: drawn into rect
    std::shared_ptr<const BarcodeShape> barcode;
    QString html;                // RichText
};

struct PreparedPage {
    QSizeF size;                 // mm
    QList<PreparedItem> items;
};

// The pages a report prepared, ready to paint, print or export.
struct PreparedReport {
    QList<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }
    void clear() { pages.clear(); }
};

}  // namespace report
