#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace korvane {

class CKorvaneView;

// The clipboard text of the selected rows: in increasing row order, the eight cells of each row
// separated by TAB, whole, each row ending in CR LF.
[[nodiscard]] std::string CopyText(const CKorvaneView& rows, std::vector<std::size_t> selected);

}  // namespace korvane
