#include "CopyText.h"

#include <algorithm>

#include "CKorvaneView.h"
#include "RowCells.h"

namespace korvane {

std::string CopyText(const CKorvaneView& rows, std::vector<std::size_t> selected,
                     rowCells::TextEncoding encoding) {
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    std::string text;
    for (const std::size_t row : selected) {
        if (row < rows.RowCount()) {
            text += rows.RowText(row, encoding);
            text += "\r\n";
        }
    }
    return text;
}

}  // namespace korvane
