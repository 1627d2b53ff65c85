#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace korvane {

class CKorvaneView;

// What Go to Time reads, in the forms the Time column shows: seconds since the capture's first
// record ("146.5"; also what a column of seconds since the previous row takes, as those name no
// place), the date and time of day ("2026-12-16 17:59:36.123456") or the time of day alone
// ("17:59:36", on the date of the first row shown), both in local time.
class TimeEntry {
  public:
    // The first row shown at or after the time `text` gives. Without such a row, or for a text
    // that is no time or a date and time in a capture that does not say when it started, none,
    // and `error` says why.
    [[nodiscard]] static std::optional<std::size_t> FindRow(const CKorvaneView& view,
                                                            const std::string& text,
                                                            std::string& error);
};

}  // namespace korvane
