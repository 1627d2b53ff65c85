/*
 * Lays the frames view's rows out on printed pages. For every page the column edges are worked out
 * afresh from the surface's character width and the page's drawing area, the headings are drawn on
 * the first line, and EachRow from the base class calls back for the rows below them.
 */
#include "FramePrintLayout.h"

#include <algorithm>
#include <array>
#include <string>

#include "FrameCells.h"
#include "FrameRows.h"
#include "TextFit.h"

namespace korvane {

namespace {

// Port, Time, Silence, Length, Bytes, Summary, Status, Response: the narrow columns take the
// characters their usual cells need (a negative share: tenths of what the page has left).
constexpr std::array<int, FrameRows::kColumnCount> kCharacters = {5, 13, 10, 7, -3, -5, -2, 10};

}  // namespace

std::size_t FramePrintLayout::RowCount() const {
    return rows_.RowCount();
}

std::size_t FramePrintLayout::PrintRows(PrintSurface& surface, std::size_t first,
                                        const PrintInfo& info) {
    const std::size_t count = rows_.RowCount();
    // Past the last row nothing is drawn, not even the headings.
    if (first >= count) {
        return count;
    }
    const int h = surface.TextHeight();
    const PrintRect& area = info.drawRect;
    const int gap = surface.TextWidth(" ");
    const int character = surface.TextWidth("0");
    int rest = area.right - area.left;
    // Only the fixed columns count here, 45 characters in all; the negative shares add 0. A page
    // too narrow for them leaves 0, which keeps the edges from running backwards.
    for (const int characters : kCharacters) {
        rest -= std::max(characters, 0) * character;
    }
    rest = std::max(rest, 0);
    std::array<int, FrameRows::kColumnCount + 1> edges{};
    edges[0] = area.left;
    for (std::size_t column = 0; column < kCharacters.size(); ++column) {
        const int characters = kCharacters[column];
        // With 1000 units and characters 10 wide, 450 go to the fixed columns and the other 550
        // are split into 165, 275 and 110.
        edges[column + 1] =
            edges[column] + (characters > 0 ? characters * character : rest * -characters / 10);
    }
    const auto measure = [&](std::string_view text) {
        return surface.TextWidth(std::string(text));
    };
    // The headings on every page.
    for (int column = 0; column < FrameRows::kColumnCount; ++column) {
        const auto c = static_cast<std::size_t>(column);
        surface.DrawCell(
            {edges[c], area.top, edges[c + 1], area.top + h},
            ShortenToFit(frameCells::kHeadings[c], edges[c + 1] - edges[c], gap, measure));
    }
    // Rows start one line height below the top, under the headings.
    return EachRow(first, area.top + h, h, area, [&](std::size_t row, int top) {
        for (int column = 0; column < FrameRows::kColumnCount; ++column) {
            const auto c = static_cast<std::size_t>(column);
            surface.DrawCell(
                {edges[c], top, edges[c + 1], top + h},
                ShortenToFit(rows_.CellText(row, column), edges[c + 1] - edges[c], gap, measure));
        }
    });
}

}  // namespace korvane
