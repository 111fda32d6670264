#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QImage;

namespace report {

struct PreparedPage;
struct PreparedReport;

// A page of the given size in mm with no margins (the prepared page carries its own), landscape
// when wider than high: what a PDF writer or a printer is set to for that page.
QPageLayout pageLayoutFor(const QSizeF &size);

// Writes the pages into a PDF file, painted as renderPage paints them (vector texts with their
// fonts embedded). A report without pages gives one blank A4 page. Throws ReportError when the
// file cannot be written.
void exportToPdf(const PreparedReport &report, const QString &fileName);

// The texts of the pages on a fixed character grid (docs/report-templates.md, "Text export"):
// one column per 2 mm, rows in the order of the texts' lines with a blank row for each further
// 5 mm between them, pages separated by a form feed line. The same pages always give the same
// text.
QString exportToText(const PreparedReport &report);
// exportToText written as UTF-8; throws ReportError when the file cannot be written.
void exportToTextFile(const PreparedReport &report, const QString &fileName);

// The pages on one worksheet, one below the other, laid out as they are printed: the edges of the
// pages' objects make the column and row boundaries (widths and heights in the objects' own
// millimetres), a text fills the cells its object covers (merged when more than one) with its
// font, colour, alignment and fill, frames, lines and rectangles become cell borders, and
// pictures, bar codes and slanted lines are inserted as pictures at their place. A page break
// starts each page. Throws ReportError when the file cannot be written (an existing file is then
// left as it was).
void exportToXlsx(const PreparedReport &report, const QString &fileName);

// An RTF document of the pages as they are printed: a section per page of the page's size without
// margins; each text a paragraph framed at its place on the page, with its font, colour,
// alignment and the lines as they were broken; frames, lines and rectangles drawn as shapes;
// pictures and bar codes as PNG pictures in frames. Letters beyond ASCII as \uN? escapes.
QByteArray exportToRtf(const PreparedReport &report);
// exportToRtf written to a file; throws ReportError when the file cannot be written.
void exportToRtfFile(const PreparedReport &report, const QString &fileName);

// The page painted on a white image at `dpi` dots per inch.
QImage renderPageImage(const PreparedPage &page, int dpi);

enum class ImageFormat { Jpeg, Tiff };
// One image file per page at `dpi` (Qt writes single-image TIFF files only): "report.jpg" gives
// "report_1.jpg", "report_2.jpg"... beside it, numbered also for a single page. Returns the files
// written; throws ReportError when one cannot be written.
QStringList exportToImages(const PreparedReport &report, const QString &fileName, ImageFormat format,
                           int dpi = 150);

}  // namespace report
