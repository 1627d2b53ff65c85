/*
 * Lays out pages as they are asked for, with pageStarts_ as the shared record of where each
 * begins. OnBeginPrinting seeds it with row 0, and OnPrint adds the next start when rows are left
 * over. OnPrepareDC must come before OnPrint for a page, since it has PaginateTo lay out the pages
 * before one not reached yet.
 */
#include "PagedPrint.h"

#include <string>

namespace korvane {

void PagedPrint::OnBeginPrinting() {
    pageStarts_.assign(1, 0);
}

void PagedPrint::OnEndPrinting() {
    pageStarts_.clear();
}

void PagedPrint::OnPrepareDC(PrintSurface& surface, PrintInfo& info) {
    if (static_cast<std::size_t>(info.currentPage) > pageStarts_.size() &&
        !PaginateTo(surface, info)) {
        info.continuePrinting = false;
    }
}

bool PagedPrint::PaginateTo(PrintSurface& surface, PrintInfo& info) {
    const int target = info.currentPage;
    const PrintRect drawRect = info.drawRect;
    surface.SaveState();
    surface.ClipAll();
    // Begins at the last known page, whose end is still unknown: with 2 starts and page 4 wanted,
    // pages 2 and 3 are printed clipped, adding the starts of 3 and 4.
    info.currentPage = static_cast<int>(pageStarts_.size());
    while (info.currentPage < target) {
        // Goes no deeper, because this page's start is already known.
        OnPrepareDC(surface, info);
        // OnPrint narrows drawRect to the rows area, so each pass needs the full page again.
        info.drawRect = surface.Printable();
        OnPrint(surface, info);
        if (static_cast<std::size_t>(info.currentPage) == pageStarts_.size()) {
            break;  // no further page
        }
        ++info.currentPage;
    }
    const bool exists = info.currentPage == target;
    surface.RestoreState();
    info.currentPage = target;
    info.drawRect = drawRect;
    return exists;
}

void PagedPrint::OnPrint(PrintSurface& surface, PrintInfo& info) {
    const int h = surface.TextHeight();
    const int q = h / 4;
    const PrintRect page = info.drawRect;
    surface.TextOut(page.left, page.top, "Quorlen ");
    const int headerRule = page.top + h + q;
    surface.Line(page.left, headerRule, page.right, headerRule);
    // With h = 40, q is 10: rows keep 60 units from the page's top and bottom, the rules 50.
    info.drawRect.top = page.top + h + 2 * q;
    info.drawRect.bottom = page.bottom - h - 2 * q;

    const std::size_t pageNumber = static_cast<std::size_t>(info.currentPage);
    if (pageNumber >= 1 && pageNumber <= pageStarts_.size()) {
        const bool fontSelected = surface.SelectPrintFont();
        const std::size_t next = PrintRows(surface, pageStarts_[pageNumber - 1], info);
        if (fontSelected) {
            surface.RestoreFont();
        }
        // Only the last known page adds a start, so printing an earlier page again makes no
        // duplicate.
        if (pageNumber == pageStarts_.size() && next < RowCount()) {
            pageStarts_.push_back(next);
        }
    }
    surface.TextOut(page.left, page.bottom - h, " page " + std::to_string(info.currentPage));
    const int footerRule = page.bottom - h - q;
    surface.Line(page.left, footerRule, page.right, footerRule);
}

}  // namespace korvane
