#include "PrintLayout.h"

#include <string>

#include "CKorvaneView.h"

namespace korvane {

namespace {
// The port cell spans x 0 to 100, the data cell 100 to 200, in the dots of a 300-dpi page: on a
// finer page they are as wide on paper (at 1200 dpi a 100-dot port cell would be 2 mm and the
// port number would run into the data). Never narrower than that.
constexpr int kPortLeft = 100;
constexpr int kCellWidth = 100;
constexpr int kLayoutDotsPerInch = 300;

[[nodiscard]] int ToPage(int dots, int dotsPerInch) {
    if (dotsPerInch <= kLayoutDotsPerInch) {
        return dots;
    }
    return static_cast<int>(static_cast<long long>(dots) * dotsPerInch / kLayoutDotsPerInch);
}
}  // namespace

std::size_t PrintLayout::RowCount() const {
    return rows_.RowCount();
}

std::size_t PrintLayout::PrintRows(PrintSurface& surface, std::size_t first,
                                   const PrintInfo& info) {
    const std::size_t count = rows_.RowCount();
    if (first >= count) {
        return count;
    }
    const int h = surface.TextHeight();
    const PrintRect& area = info.drawRect;
    const int w = rows_.displayMode() == CKorvaneView::kBinary ? surface.TextWidth("MMM") : 0;
    const int portLeft = ToPage(kPortLeft, surface.DotsPerInch());
    const int cellWidth = ToPage(kCellWidth, surface.DotsPerInch());
    int top = area.top;
    std::size_t row = first;
    for (;;) {
        const CKovBloc& record = rows_.RowAt(row);
        surface.DrawCell({0, top, portLeft, top + h}, std::to_string(record.port));
        if (rows_.displayMode() == CKorvaneView::kAscii) {
            surface.DrawCell({portLeft, top, portLeft + cellWidth, top + h}, record.GetAsciiText());
        } else if (rows_.displayMode() == CKorvaneView::kBinary) {
            surface.DrawCell({portLeft, top, portLeft + cellWidth, top + h}, record.GetHexText());
            surface.DrawCell({portLeft + 16 * w, top, portLeft + cellWidth + 16 * w, top + h},
                             record.GetAsciiText());
        }
        ++row;
        top += h;
        if (row >= count || top + h + h > area.bottom) {
            break;
        }
    }
    return row;
}

}  // namespace korvane
