#pragma once

#include <QString>

namespace report {

struct PreparedReport;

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

}  // namespace report
