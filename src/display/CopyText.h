#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "RowCells.h"

namespace korvane {

class CKorvaneView;

// The clipboard text of the selected rows: in increasing row order, the eight cells of each row
// separated by TAB, whole, each row ending in CR LF; the Text cells as `encoding` says.
[[nodiscard]] std::string CopyText(
    const CKorvaneView& rows, std::vector<std::size_t> selected,
    rowCells::TextEncoding encoding = rowCells::TextEncoding::kAsCaptured);

}  // namespace korvane
