#pragma once

#include <string>

namespace korvane {

class CKovBloc;
class CKorvaneDoc;

// The eight cells of a display row, as the list shows them and as Copy puts them on the
// clipboard.
namespace rowCells {

enum Column : int { kPort, kEvent, kError, kState, kHexa, kText, kWarning, kTime };
inline constexpr int kColumnCount = 8;

// The text of one cell; an unknown column gives an empty text.
[[nodiscard]] std::string CellText(const CKovBloc& row, int column, const CKorvaneDoc& doc);

// Seconds since the document's first record, "%12.9lf" (0 while the document holds no record);
// empty when the document's counter frequency is 0 or below (a damaged value).
[[nodiscard]] std::string TimeText(const CKovBloc& row, const CKorvaneDoc& doc);

// How the Text cell comes: as captured (characters of the C library's locale, for a terminal or a
// file), or converted to UTF-8 (for the clipboard). The other cells are the same either way.
enum class TextEncoding { kAsCaptured, kUtf8 };

// The eight cells in column order, a TAB before every cell but the first, no line end.
[[nodiscard]] std::string RowText(const CKovBloc& row, const CKorvaneDoc& doc,
                                  TextEncoding encoding = TextEncoding::kAsCaptured);
// The same appended to `text`, for a caller that writes many rows through one buffer.
void AppendRowText(std::string& text, const CKovBloc& row, const CKorvaneDoc& doc,
                   TextEncoding encoding = TextEncoding::kAsCaptured);

}  // namespace rowCells
}  // namespace korvane
