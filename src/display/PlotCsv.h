#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Histogram.h"
#include "LineLoad.h"
#include "RegisterValues.h"
#include "ResponseTimeSeries.h"
#include "TimeColumns.h"

namespace korvane {

// The data of each plot as CSV for a spreadsheet (RFC 4180, the rows of csv::AppendRow): a row
// of the column names, then a row per point, bin, column or second. Times are seconds since
// `origin` (the capture's first record) to the nanosecond and response times milliseconds to the
// microsecond, as the frames view shows them; `frequency` is the capture's counter's.
namespace plotCsv {

// Time s, Response ms, Record: a row per answered request.
[[nodiscard]] std::string ResponseTimes(std::span<const ResponseTimePoint> points,
                                        std::int64_t origin, std::int64_t frequency);
// From ms, To ms, Count: a row per bin, with a row for the times below the first bin (no From)
// and one for those at or above the last (no To) where there are any.
[[nodiscard]] std::string Bins(const Histogram& histogram);
// From s, To s, Count, Least ms, Most ms: a row per column of TimeColumns::Summarise over
// [from, to] (a column with no times has no least or most).
[[nodiscard]] std::string Columns(std::span<const TimeColumn> columns, std::int64_t from,
                                  std::int64_t to, std::int64_t origin, std::int64_t frequency);
// Channel, Second, Load, Frames, Errors: a row per second with something on a channel, Channel
// 1's seconds first; Load the share of the line's capacity used, 0 to 1.
[[nodiscard]] std::string Load(const LineLoad& load);
// Time s, Value, Record: a row per value, in the register's format.
[[nodiscard]] std::string Registers(const RegisterValues& values, std::int64_t origin,
                                    std::int64_t frequency);

}  // namespace plotCsv
}  // namespace korvane
