#include "PrintLayout.h"

#include <string>
#include <string_view>

#include "CKorvaneView.h"
#include "TextFit.h"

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
    // Each cell's text ends before the next cell begins (the last one at the page's right edge):
    // a row longer than the bloc (the first row of a port is never cut) is shortened with "..."
    // rather than printing its hex over its text.
    const int textLeft =
        rows_.displayMode() == CKorvaneView::kBinary ? portLeft + 16 * w : portLeft;
    const auto measure = [&](std::string_view text) {
        return surface.TextWidth(std::string(text));
    };
    const auto fit = [&](const std::string& text, int left, int right) {
        return ShortenToFit(text, right - left, 0, measure);
    };
    return EachRow(first, area.top, h, area, [&](std::size_t row, int top) {
        const CKovBloc& record = rows_.RowAt(row);
        const int portRight = rows_.displayMode() == CKorvaneView::kExpert ? area.right : portLeft;
        surface.DrawCell({0, top, portLeft, top + h},
                         fit(std::to_string(record.port), 0, portRight));
        if (rows_.displayMode() == CKorvaneView::kAscii) {
            surface.DrawCell({portLeft, top, portLeft + cellWidth, top + h},
                             fit(record.GetAsciiText(), portLeft, area.right));
        } else if (rows_.displayMode() == CKorvaneView::kBinary) {
            surface.DrawCell({portLeft, top, portLeft + cellWidth, top + h},
                             fit(record.GetHexText(), portLeft, textLeft));
            surface.DrawCell({textLeft, top, textLeft + cellWidth, top + h},
                             fit(record.GetAsciiText(), textLeft, area.right));
        }
    });
}

}  // namespace korvane
