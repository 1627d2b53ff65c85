/*
 * Turns typed text into the first shown row at or after that time. The text is tried as plain
 * seconds first and then as a clock time, which is turned into Unix time by the local time zone
 * and from there into counter ticks, using the wall clock and counter frequency of the document.
 * Each way out without a row sets the error text.
 */
#include "TimeEntry.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"

namespace korvane {

namespace {

constexpr double kNanoseconds = 1e9;

// "S.s" with nothing after it.
[[nodiscard]] std::optional<double> Seconds(const std::string& text) {
    double seconds = 0;
    int used = 0;
    // `%n` does not count as a field, so 1 means the number was read, and `used` tells how far the
    // reading went. "17:59:36" stops after 17 with 2 of 8 characters used and is refused here,
    // which leaves it to ParseClock. The last test refuses "inf" and "nan", which `%lf` accepts.
    if (std::sscanf(text.c_str(), " %lf %n", &seconds, &used) != 1 ||
        static_cast<std::size_t>(used) != text.size() || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return seconds;
}

// `date` stays empty when only a time of day was given, and FindRow then picks the day.
struct ClockTime {
    std::optional<std::tm> date;  // year, month and day only
    int hour = 0;
    int minute = 0;
    double second = 0;
};

// "YYYY-MM-DD HH:MM:SS[.s]" or "HH:MM[:SS[.s]]".
[[nodiscard]] std::optional<ClockTime> ParseClock(const std::string& text) {
    ClockTime time;
    int year = 0;
    int month = 0;
    int day = 0;
    int used = 0;
    std::string rest = text;
    // A time of day alone stops at its first colon with one field read, so `rest` remains the
    // whole text.
    if (std::sscanf(text.c_str(), " %d-%d-%d %n", &year, &month, &day, &used) == 3) {
        std::tm date{};
        // `tm` counts years from 1900 and months from 0.
        date.tm_year = year - 1900;
        date.tm_mon = month - 1;
        date.tm_mday = day;
        time.date = date;
        rest = text.substr(static_cast<std::size_t>(used));
    }
    used = 0;
    const int read = std::sscanf(rest.c_str(), "%d:%d%n", &time.hour, &time.minute, &used);
    if (read != 2) {
        return std::nullopt;
    }
    // What follows the minutes is either nothing, blanks, or a colon and the seconds.
    std::string seconds = rest.substr(static_cast<std::size_t>(used));
    if (!seconds.empty() && seconds[0] == ':') {
        const auto value = Seconds(seconds.substr(1));
        if (!value) {
            return std::nullopt;
        }
        time.second = *value;
    } else if (seconds.find_first_not_of(' ') != std::string::npos) {
        return std::nullopt;
    }
    // Seconds may run up to just under 61, which leaves room for a leap second.
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second >= 61) {
        return std::nullopt;
    }
    return time;
}

}  // namespace

std::optional<std::size_t> TimeEntry::FindRow(const CKorvaneView& view, const std::string& text,
                                              std::string& error) {
    const CKorvaneDoc& doc = view.Document();
    if (const auto seconds = Seconds(text)) {
        const auto row = view.FirstRowAtOrAfter(*seconds);
        if (!row) {
            error = "No row shown is at or after that time";
        }
        return row;
    }
    const auto clock = ParseClock(text);
    if (!clock) {
        error =
            "Not a time: give seconds since the first record (12.5), a date and time of day "
            "(2026-12-16 17:59:36.5) or a time of day (17:59:36)";
        return std::nullopt;
    }
    std::optional<WallClock> wall;
    {
        // The wall clock is copied under the lock, which is let go at the end of this block,
        // before the rows are searched.
        const std::lock_guard lock(doc.documentLock);
        wall = doc.wallClock;
    }
    if (!wall || doc.counterFrequency <= 0) {
        error = "The capture does not say when it started: give seconds since the first record";
        return std::nullopt;
    }
    std::tm local{};
    if (clock->date) {
        local = *clock->date;
    } else {
        // The time of day on the date of the first row shown.
        const auto first = view.RowCount() != 0 ? wall->UnixNanosecondsAt(view.RowAt(0).startTicks,
                                                                          doc.counterFrequency)
                                                : std::nullopt;
        // Without a row, or without a time for it, the day comes from the wall clock's own
        // reading. The division leaves whole seconds, as `time_t` needs.
        const auto whole =
            static_cast<std::time_t>(first.value_or(wall->unixNanoseconds) / 1'000'000'000);
        if (::localtime_r(&whole, &local) == nullptr) {
            error = "No row shown is at or after that time";
            return std::nullopt;
        }
    }
    local.tm_hour = clock->hour;
    local.tm_min = clock->minute;
    // `tm_sec` holds whole numbers only, so the seconds are added after `mktime`, fraction
    // included.
    local.tm_sec = 0;
    // A negative value has `mktime` work out whether daylight saving time applies on that day.
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    if (at == static_cast<std::time_t>(-1)) {
        error = "Not a time of this calendar: " + text;
        return std::nullopt;
    }
    const double unixSeconds = static_cast<double>(at) + clock->second;
    // Seconds since the wall clock's reading, times the frequency, are added to the ticks of that
    // reading. With 1,000 ticks at Unix second 100 and a frequency of 10,000,000, second 102.5
    // gives 1,000 + 2.5 * 10,000,000 = 25,001,000.
    const double ticks = static_cast<double>(wall->ticks) +
                         (unixSeconds - static_cast<double>(wall->unixNanoseconds) / kNanoseconds) *
                             static_cast<double>(doc.counterFrequency);
    const auto row = view.FirstRowAtOrAfterTicks(ticks);
    if (!row) {
        error = "No row shown is at or after that time";
    }
    return row;
}

}  // namespace korvane
