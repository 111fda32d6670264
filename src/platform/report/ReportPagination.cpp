// Places laid-out bands on pages: the fixed bands of each page, a new page when a band does not
// fit, the repeated headers, and blocks kept together moved to the next page as one.

#include "report/ReportEngineImpl.h"

#include <algorithm>

#include "report/ReportError.h"

namespace report::engine {

void Preparation::place(BandLayout &layout, double top)
{
    PreparedPage &pg = out.pages.last();
    const double left = page->def->margins.left();
    for (LaidItem &li : layout.items) {
        li.item.rect.translate(left, top);
        li.item.line.translate(left, top);
        if (li.deferred)
            deferred.push_back({int(out.pages.size()) - 1, int(pg.items.size()), li.deferred});
        pg.items.push_back(std::move(li.item));
    }
}

double Preparation::flowBottom() const
{
    const PageTemplate &d = *page->def;
    double bottom = d.size().height() - d.margins.bottom();
    if (page->pageFooter && page->pageFooter->proxy->visible())
        bottom -= page->pageFooter->proxy->height();
    if (page->columnFooter && !columnFooterDone)
        bottom -= page->columnFooter->proxy->height();
    return bottom;
}

// A band at a fixed place of the page (headers, the column footer), with its children.
void Preparation::printFixed(RtBand *b)
{
    if (!b)
        return;
    if (auto layout = layoutBand(*b)) {
        place(*layout, y);
        y += layout->height;
        printFixed(b->child);
    }
}

void Preparation::printColumnFooter()
{
    if (!page->columnFooter || columnFooterDone)
        return;
    columnFooterDone = true;
    printFixed(page->columnFooter);
}

void Preparation::finishPage()
{
    if (!page->pageFooter)
        return;
    if (auto layout = layoutBand(*page->pageFooter)) {
        const PageTemplate &d = *page->def;
        place(*layout, d.size().height() - d.margins.bottom() - layout->height);
    }
}

// `only`: the repeated headers a moved block does not bring along itself.
void Preparation::newPage(bool first, const std::vector<RtBand *> *only)
{
    PreparedPage pg;
    pg.size = page->def->size();
    out.pages.push_back(pg);
    host.setPage(int(out.pages.size()));
    y = page->def->margins.top();
    flowOnPage = false;
    columnFooterDone = false;
    if (first)
        printBand(page->title);
    printFixed(page->pageHeader);
    printFixed(page->columnHeader);
    // Repeated headers belong to the page's furniture: a band that follows them still counts
    // as the first on the page.
    const std::vector<RtBand *> open = reprint;
    for (RtBand *h : open)
        if (!only || std::find(only->begin(), only->end(), h) != only->end())
            printFixed(h);
}

// Bands between startKeep and endKeep stay on one page: when one of them does not fit, all
// of them printed so far move to a new page, unless they began at the top of their page.
void Preparation::startKeep()
{
    if (keepDepth++ > 0)
        return;
    keepMark = {int(out.pages.size()) - 1, int(out.pages.last().items.size()), y, deferred.size(),
                {reprint.begin(), reprint.end()}, flowOnPage};
}

void Preparation::endKeep()
{
    if (keepDepth > 0)
        --keepDepth;
}

void Preparation::moveKeptToNewPage()
{
    const int from = int(out.pages.size()) - 1;
    PreparedPage &old = out.pages.last();
    QList<PreparedItem> kept = old.items.mid(keepMark.item);
    old.items.remove(keepMark.item, kept.size());
    const std::size_t keptDeferredEnd = deferred.size();
    const double keptHeight = y - keepMark.y;
    y = keepMark.y;
    printColumnFooter();
    finishPage();
    const std::vector<RtBand *> outside = keepMark.outside;
    newPage(false, &outside);
    const int to = int(out.pages.size()) - 1;
    PreparedPage &pg = out.pages.last();
    const int base = int(pg.items.size());
    const double shift = y - keepMark.y;
    for (PreparedItem &it : kept) {
        it.rect.translate(0, shift);
        it.line.translate(0, shift);
        pg.items.push_back(std::move(it));
    }
    for (std::size_t k = keepMark.deferred; k < keptDeferredEnd; ++k)
        if (deferred[k].page == from && deferred[k].item >= keepMark.item) {
            deferred[k].page = to;
            deferred[k].item = base + (deferred[k].item - keepMark.item);
        }
    keepMark = {to, base, y, deferred.size(), outside, false};
    y += keptHeight;
    flowOnPage = !kept.isEmpty();
}

// A band in the flow of the page, followed by its children: on a new page when it does not
// fit (unless nothing else is on this page yet: a band taller than the page goes where it is).
bool Preparation::printBand(RtBand *b)
{
    if (!b)
        return false;
    progress.step(int(out.pages.size()));
    if (watchdog.stopped())
        throw ReportError(watchdog.stopMessage());
    auto layout = layoutBand(*b);
    if (!layout)
        return false;
    if (flowOnPage && y + layout->height > flowBottom() + 0.001) {
        if (keepDepth > 0 && keepMark.movable && keepMark.page == int(out.pages.size()) - 1)
            moveKeptToNewPage();
        if (flowOnPage && y + layout->height > flowBottom() + 0.001) {
            printColumnFooter();
            finishPage();
            newPage(false);
        }
    }
    place(*layout, y);
    y += layout->height;
    flowOnPage = true;
    printBand(b->child);
    return true;
}

}  // namespace report::engine
