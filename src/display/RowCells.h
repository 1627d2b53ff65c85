#pragma once

#include <cstdint>
#include <optional>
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

// How the Time cell shows a row's time: seconds since the capture's first record (the default),
// seconds since the previous row shown, or the wall-clock date and time of day to the microsecond
// (local time; empty when the capture does not know when it started).
enum class TimeFormat { kRelative, kDelta, kWall };

// The Time cell in `format`; `previousTicks` is the startTicks of the row shown before this one
// (none for the first row, whose delta is 0).
void AppendTimeText(std::string& text, const CKovBloc& row, const CKorvaneDoc& doc,
                    TimeFormat format, std::optional<std::int64_t> previousTicks = std::nullopt);
// "2026-12-16 17:59:36.123456", local time, for nanoseconds since 1970-01-01 UTC.
void AppendWallClockText(std::string& text, std::int64_t unixNanoseconds);

// How the Text cell comes: as captured (characters of the C library's locale, for a terminal or a
// file), or converted to UTF-8 (for the clipboard). The other cells are the same either way.
enum class TextEncoding { kAsCaptured, kUtf8 };

// One cell appended to `text`, as AppendRowText makes it; nothing for an unknown column.
void AppendCellText(std::string& text, const CKovBloc& row, int column, const CKorvaneDoc& doc,
                    TextEncoding encoding, TimeFormat format,
                    std::optional<std::int64_t> previousTicks = std::nullopt);

// The eight cells in column order, a TAB before every cell but the first, no line end.
[[nodiscard]] std::string RowText(const CKovBloc& row, const CKorvaneDoc& doc,
                                  TextEncoding encoding = TextEncoding::kAsCaptured);
// The same appended to `text`, for a caller that writes many rows through one buffer.
void AppendRowText(std::string& text, const CKovBloc& row, const CKorvaneDoc& doc,
                   TextEncoding encoding = TextEncoding::kAsCaptured,
                   TimeFormat format = TimeFormat::kRelative,
                   std::optional<std::int64_t> previousTicks = std::nullopt);

}  // namespace rowCells
}  // namespace korvane
