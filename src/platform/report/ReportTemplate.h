#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace report {

// Templates are measured in millimetres from the top left corner: a page from its paper edge,
// an object from its band's top left corner (inside the page margins). The file format is
// described in docs/report-templates.md.

enum class BandType {
    ReportTitle,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    DataHeader,
    MasterData,
    DetailData,
    SubDetailData,
    GroupFooter,
    DataFooter,
    Child,
    ColumnFooter,
    ReportSummary,
    PageFooter,
};

QString bandTypeName(BandType type);
std::optional<BandType> bandTypeFromName(const QString &name);
inline bool isDataBand(BandType type)
{
    return type == BandType::MasterData || type == BandType::DetailData || type == BandType::SubDetailData;
}

enum class ObjectType { Text, Picture, Line, Rect, Barcode, RichText };

enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double size = 10;   // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const FontSpec &) const = default;
};

enum class PictureScale { Fit, Stretch };

struct ReportObject {
    ObjectType type = ObjectType::Text;
    QString name;                 // scripts reach the object by it; may be empty
    QRectF geometry;              // mm, relative to the band; a line runs from top left to bottom right
    // Text, bar code and rich text: the content, with [expression] parts.
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    int frame = 0;                // FrameSide flags (text and rectangle)
    double lineWidth = 0.5;       // points: frames, lines and rectangles
    QColor color = Qt::black;     // text, line and frame colour
    QColor fill;                  // background; invalid for none
    QString displayFormat;        // applied to every expression of a text
    bool wordWrap = true;
    bool stretch = false;         // a text or rich text grows to its content, and its band with it
    QString barcodeType = QStringLiteral("Code128");
    bool showText = true;         // bar code: print the human-readable text
    QString pictureFile;          // as written in the template (relative to the template's folder)
    QByteArray pictureData;       // the image file's bytes (embedded or read from pictureFile)
    PictureScale pictureScale = PictureScale::Fit;
    QString onBeforePrint;        // the script function called before the object prints
};

struct Band {
    BandType type = BandType::MasterData;
    QString name;
    double height = 5;
    // Data bands: the report data set ("fbAgreement" or "dm1.QbAgreement") and whether the band
    // runs over all its rows or prints only its current record.
    QString dataSet;
    bool currentRecordOnly = false;
    QString condition;            // group header: the expression whose change starts a new group
    QString group;                // group footer: the name of its group header (empty: the innermost)
    // Data header and footer: the data band they belong to (empty: the data band after the
    // header, the data band before the footer).
    QString dataBand;
    QString child;                // the Child band printed right after this one (empty: none)
    // Data band: a row with its child and detail rows; group header: the whole group; data
    // header: the data band's rows. Moved to a new page as one block when it does not fit.
    bool keepTogether = false;
    bool reprintOnNewPage = false;   // data and group header: printed again on every page its rows continue on
    bool visible = true;
    QString onBeforePrint;
    QList<ReportObject> objects;
};

struct PageTemplate {
    QString name;
    QSizeF paperSize{210, 297};   // portrait width and height, mm
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10};
    QList<Band> bands;

    QSizeF size() const { return landscape ? paperSize.transposed() : paperSize; }
};

struct ReportVariable {
    QString name;
    QString expression;           // evaluated when used: "'01.01.2009'" is a text
};

struct ReportTemplate {
    QList<ReportVariable> variables;
    QString script;               // JavaScript
    QList<PageTemplate> pages;

    bool isEmpty() const { return pages.isEmpty() && variables.isEmpty() && script.isEmpty(); }

    // Reads a template; pictures named by file are read relative to `folder`. Throws ReportError
    // with the line and column of what is wrong.
    static ReportTemplate fromXml(const QByteArray &xml, const QString &folder = {});
    QByteArray toXml() const;
    // Writes the file whole or not at all (a temporary file renamed when complete); throws
    // ReportError when it cannot be written.
    void saveToFile(const QString &fileName) const;
};

// The attributes of one element of the file (a page without its bands, a band without its
// objects, an object without its content), every one written out, defaults too: what the designer
// shows and edits. Making the element from them checks them exactly as reading a file does and
// throws ReportError with the reason (no line or column).
using ElementAttributes = QList<std::pair<QString, QString>>;
QStringList attributeNames(ObjectType type);
QStringList pageAttributeNames();
ElementAttributes attributesOf(const ReportObject &object);
ElementAttributes attributesOf(const Band &band);
ElementAttributes attributesOf(const PageTemplate &page);
// `content` is the text of a text, bar code or rich text, the base64 bytes of a picture without a
// file; pictures named by file are read relative to `folder`.
ReportObject objectFromAttributes(ObjectType type, const ElementAttributes &attributes, const QString &content,
                                  const QString &folder = {});
Band bandFromAttributes(const ElementAttributes &attributes);              // without objects
PageTemplate pageFromAttributes(const ElementAttributes &attributes);      // without bands

// Paper names the format knows ("A4"), with their portrait size in mm.
std::optional<QSizeF> paperSizeByName(const QString &name);
QString paperNameForSize(const QSizeF &portraitSize);

}  // namespace report
