#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace report {

struct PreparedItem;

namespace exportsupport {

// ReportError "cannot write the file", with the reason when there is one.
[[noreturn]] void cannotWrite(const QString &fileName, const QString &reason = {});

// The file holds `bytes` entirely afterwards, or is left as it was and ReportError is thrown.
void writeWhole(const QString &fileName, const QByteArray &bytes);

// What an item covers on the page, mm: a line's bounding box, any other item's rectangle.
QRectF itemArea(const PreparedItem &item);

// An image of `mm` at `dpi`, marked with that resolution and filled with `fill`.
QImage blankImage(const QSizeF &mm, int dpi, QImage::Format format, const QColor &fill);

// A drawing that a cell grid or a text document has no element for (a bar code, a slanted line),
// painted alone on a transparent image of the item's size at `dpi`; a picture's own image as
// it is.
QImage itemPicture(const PreparedItem &item, int dpi);

// PNG bytes of `image`, marked as 96 dots per inch so that readers which honour the mark show
// one image pixel as one screen pixel.
QByteArray pngBytes(QImage image);

}  // namespace exportsupport

}  // namespace report
