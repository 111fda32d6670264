#pragma once

class QPainter;

namespace report {

struct PreparedPage;

// Paints a prepared page: one millimetre is the painter's device resolution divided by 25.4, so
// a printer, a PDF writer and an image each get the page at its real size; a preview scales
// with the painter's transform. The painter's pen, brush and font are changed.
void renderPage(const PreparedPage &page, QPainter &painter);

}  // namespace report
