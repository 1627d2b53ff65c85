/*
 * Builds the text of a row's cells, one cell at a time or as a tab-separated line. The appending
 * functions write to the end of the caller's string, and RowText and TimeText wrap them for
 * callers that want a string back. AppendRowText walks the columns and leaves each to
 * AppendCellText, which passes the Time column on to AppendTimeText. The wall-clock format holds
 * the document's lock just long enough to copy the clock.
 */
#include "RowCells.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>

#include "CKorvaneDoc.h"
#include "CKovBloc.h"
#include "LocaleText.h"

namespace korvane::rowCells {

namespace {

// Seconds as "%12.9lf" writes them.
void AppendSeconds(std::string& text, double seconds) {
    // What "%12.9lf" gives (nine decimals, at least twelve characters, right-aligned), without
    // the cost of a format string at every row.
    char digits[512];  // room for the largest double in fixed notation
    // The conversion ignores the C library's locale, so the decimal mark is a point whatever
    // locale is set.
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 9);
    (void)error;
    const auto length = static_cast<std::size_t>(end - digits);
    // 1.5 seconds gives "1.500000000", 11 characters, so one space goes before it; from 10 seconds
    // on nothing is padded.
    if (length < 12) {
        text.append(12 - length, ' ');
    }
    text.append(digits, length);
}

}  // namespace

void AppendTimeText(std::string& text, const CKovBloc& row, const CKorvaneDoc& doc) {
    // A frequency of 0 or below can only come from a damaged file: it is no divisor, and no time
    // is shown.
    if (doc.counterFrequency <= 0) {
        return;
    }
    // The call's result is dropped, so the starting 0 is what shows if the call leaves the ticks
    // alone.
    std::int64_t ticks = 0;
    (void)doc.GetElapsedTicks(row, ticks);
    AppendSeconds(text, static_cast<double>(ticks) / static_cast<double>(doc.counterFrequency));
}

void AppendTimeText(std::string& text, const CKovBloc& row, const CKorvaneDoc& doc,
                    TimeFormat format, std::optional<std::int64_t> previousTicks) {
    if (format == TimeFormat::kRelative) {
        AppendTimeText(text, row, doc);
        return;
    }
    if (doc.counterFrequency <= 0) {
        return;
    }
    if (format == TimeFormat::kDelta) {
        // Both values become doubles before the subtraction, so far-apart ticks cannot overflow a
        // signed integer. A row that started before the previous one gives a negative delta.
        const double ticks = previousTicks ? static_cast<double>(row.startTicks) -
                                                 static_cast<double>(*previousTicks)
                                           : 0.0;
        AppendSeconds(text, ticks / static_cast<double>(doc.counterFrequency));
        return;
    }
    std::optional<WallClock> clock;
    {
        // A capture thread sets it as the first record arrives.
        const std::lock_guard lock(doc.documentLock);
        // The clock is copied so that the formatting below runs after the lock is released.
        clock = doc.wallClock;
    }
    if (clock) {
        // With no clock, or no result for these ticks, nothing is appended and the cell stays
        // empty.
        if (const auto at = clock->UnixNanosecondsAt(row.startTicks, doc.counterFrequency)) {
            AppendWallClockText(text, *at);
        }
    }
}

void AppendWallClockText(std::string& text, std::int64_t unixNanoseconds) {
    std::int64_t seconds = unixNanoseconds / 1'000'000'000;
    std::int64_t nanoseconds = unixNanoseconds % 1'000'000'000;
    // Integer division rounds toward zero, so a time before 1970 leaves a negative remainder. For
    // -1 ns the results 0 and -1 become second -1 and 999,999,999 ns, which prints as ".999999".
    if (nanoseconds < 0) {
        nanoseconds += 1'000'000'000;
        --seconds;
    }
    const auto whole = static_cast<std::time_t>(seconds);
    std::tm local{};
    // This form fills the caller's own struct, so threads share no buffer. When it fails, the text
    // is left as it was.
    if (::localtime_r(&whole, &local) == nullptr) {
        return;
    }
    char buffer[64];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    text.append(buffer, length);
    // The point, six digits and the terminating null fill the eight bytes exactly. This relies on
    // the nanoseconds being 0 to 999,999,999 by now; digits below a microsecond are cut, not
    // rounded.
    char micro[8];
    std::snprintf(micro, sizeof micro, ".%06d", static_cast<int>(nanoseconds / 1000));
    text += micro;
}

std::string TimeText(const CKovBloc& row, const CKorvaneDoc& doc) {
    std::string text;
    AppendTimeText(text, row, doc);
    return text;
}

// Time is relative and text stays as captured here; the other formats are reached through
// AppendCellText.
std::string CellText(const CKovBloc& row, int column, const CKorvaneDoc& doc) {
    switch (column) {
        case kPort:
            return std::to_string(row.port);
        case kEvent:
            return row.GetEventText();
        case kError:
            return row.GetErrorText();
        case kState:
            return row.GetStateText();
        case kHexa:
            return row.GetHexText();
        case kText:
            return row.GetAsciiText();
        case kWarning:
            return row.warning;
        case kTime:
            return TimeText(row, doc);
        default:
            return {};
    }
}

void AppendCellText(std::string& text, const CKovBloc& row, int column, const CKorvaneDoc& doc,
                    TextEncoding encoding, TimeFormat format,
                    std::optional<std::int64_t> previousTicks) {
    switch (column) {
        case kPort: {
            // The longest 32-bit number, "-2147483648", takes 11 characters. No terminator is
            // written, so the end pointer bounds the append.
            char port[12];
            const auto [end, error] = std::to_chars(port, port + sizeof port, row.port);
            (void)error;  // any 32-bit number fits
            text.append(port, end);
            break;
        }
        case kEvent:
            row.AppendEventText(text);
            break;
        case kError:
            row.AppendErrorText(text);
            break;
        case kState:
            row.AppendStateText(text);
            break;
        case kHexa:
            row.AppendHexText(text);
            break;
        case kText:
            if (encoding == TextEncoding::kUtf8) {
                text += LocaleToUtf8(row.GetAsciiText());
            } else {
                row.AppendAsciiText(text);
            }
            break;
        case kWarning:
            text += row.warning;
            break;
        case kTime:
            AppendTimeText(text, row, doc, format, previousTicks);
            break;
        default:
            break;
    }
}

void AppendRowText(std::string& text, const CKovBloc& row, const CKorvaneDoc& doc,
                   TextEncoding encoding, TimeFormat format,
                   std::optional<std::int64_t> previousTicks) {
    for (int column = 0; column < kColumnCount; ++column) {
        if (column != 0) {
            // An empty cell keeps its tab, so the cells after it stay in their columns.
            text += '\t';
        }
        AppendCellText(text, row, column, doc, encoding, format, previousTicks);
    }
}

std::string RowText(const CKovBloc& row, const CKorvaneDoc& doc, TextEncoding encoding) {
    std::string text;
    AppendRowText(text, row, doc, encoding);
    return text;
}

}  // namespace korvane::rowCells
