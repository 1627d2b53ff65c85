#pragma once

#include <cstdint>
#include <iterator>
#include <string>

#include "AnalysedFrame.h"
#include "FrameOptions.h"

namespace korvane {

struct CustomFraming;

// The cells of a frame's row, as the frames view and `kovtool frames` show them.
namespace frameCells {

// "Port", "Time", "Silence", "Length", "Bytes", "Summary", "Status", "Response".
inline constexpr const char* kHeadings[] = {"Port",  "Time",    "Silence", "Length",
                                            "Bytes", "Summary", "Status",  "Response"};
inline constexpr int kColumnCount = static_cast<int>(std::size(kHeadings));

// Seconds since `origin` to the nanosecond, as the Time column shows them.
[[nodiscard]] std::string Time(std::int64_t ticks, std::int64_t origin, std::int64_t frequency);
// Milliseconds to the microsecond; empty for a negative value (nothing before it).
[[nodiscard]] std::string Milliseconds(std::int64_t ticks, std::int64_t frequency);
[[nodiscard]] std::string Bytes(const AnalysedFrame& row);
// What the frame says, in one line, by the protocol. `custom` is the custom protocol's framing,
// whose fields a frame shows (and whose findings its status names).
[[nodiscard]] std::string Summary(const AnalysedFrame& row, FrameOptions::Protocol protocol,
                                  const CustomFraming* custom = nullptr);
// "CRC bad (expected 34 12)", "exception", "no response", "unexpected", "incomplete",
// "line error", "gap 10.2 ms inside", separated by ", "; empty for a sound frame.
[[nodiscard]] std::string Status(const AnalysedFrame& row, FrameOptions::Protocol protocol,
                                 std::int64_t frequency, const CustomFraming* custom = nullptr);
// The cell of kHeadings[column] (empty for a column that does not exist).
[[nodiscard]] std::string Cell(const AnalysedFrame& row, int column,
                               FrameOptions::Protocol protocol, std::int64_t origin,
                               std::int64_t frequency, const CustomFraming* custom = nullptr);
// The whole row, tab-separated, appended to `out` (a line reused row after row costs no
// allocation).
void AppendRow(std::string& out, const AnalysedFrame& row, FrameOptions::Protocol protocol,
               std::int64_t origin, std::int64_t frequency, const CustomFraming* custom = nullptr);
// The whole row, tab-separated.
[[nodiscard]] std::string Row(const AnalysedFrame& row, FrameOptions::Protocol protocol,
                              std::int64_t origin, std::int64_t frequency,
                              const CustomFraming* custom = nullptr);

}  // namespace frameCells

}  // namespace korvane
