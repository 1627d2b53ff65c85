/*
 * Tallies analysed frames and prints the tallies as tab-separated tables. Add feeds two groupings,
 * one by port for every frame and one by unit and function for complete Modbus messages, and
 * widens the time span that the rates are worked out from. Table and PercentileTable format what
 * has been gathered so far, and Report joins them.
 */
#include "FrameStatistics.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

namespace korvane {

namespace {

// Three decimals, so 15'000 ticks at 10'000'000 a second read "1.500"; a frequency of zero or less
// gives "0.000".
std::string Milliseconds(std::int64_t ticks, std::int64_t frequency) {
    // The longest result, from the largest tick count at a frequency of 1, has 22 digits, a point
    // and 3 decimals, which fits even with a sign.
    char text[32];
    std::snprintf(
        text, sizeof text, "%.3f",
        frequency > 0 ? static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency) : 0.0);
    return text;
}

// Appends the cells separated by TAB.
void Cells(std::string& text, std::initializer_list<std::string> cells) {
    // The tab goes before each cell but the first, so an empty cell still keeps its column.
    bool first = true;
    for (const std::string& cell : cells) {
        if (!first) {
            text += '\t';
        }
        text += cell;
        first = false;
    }
}

}  // namespace

void FrameStatistics::Add(const AnalysedFrame& row) {
    const Frame& frame = row.frame;
    PortCounts& port = byPort_[frame.port];
    port.port = frame.port;
    ++port.frames;
    port.bytes += frame.bytes.size();
    if ((row.status & frameStatus::kCheckBad) != 0) {
        ++port.badChecks;
    }
    // Widened before the return below, so frames without a Modbus message count towards the span
    // too.
    firstTicks_ = std::min(firstTicks_, frame.firstTicks);
    lastTicks_ = std::max(lastTicks_, frame.lastTicks);
    // An incomplete frame stays out of the function counts, though its port has counted it, a bad
    // check included. The sum of crcErrors can therefore be lower than that of badChecks.
    if (!row.modbus || (row.status & frameStatus::kIncomplete) != 0) {
        return;
    }
    const ModbusMessage& message = *row.modbus;
    Transactions& counts = byFunction_[{message.unit, message.function}];
    if (message.role == FrameRole::Request) {
        ++counts.requests;
        if ((row.status & frameStatus::kNoResponse) != 0) {
            ++counts.noResponses;
        }
    } else {
        // Every role other than Request is counted as a response.
        ++counts.responses;
        if (message.exception) {
            ++counts.exceptions;
        }
        if ((row.status & frameStatus::kUnexpected) != 0) {
            ++counts.unexpected;
        }
    }
    // Rows for which CountedResponseTime gives nothing add no time, so a function can have
    // responses and still no times.
    if (const std::optional<std::int64_t> time = CountedResponseTime(row)) {
        counts.responseTimes.Add(*time);
    }
    if ((row.status & frameStatus::kCheckBad) != 0) {
        ++counts.crcErrors;
    }
}

std::string FrameStatistics::Table(std::int64_t frequency) {
    std::string text;
    // Without Modbus messages the report starts directly with the ports' table.
    if (!byFunction_.empty()) {
        text +=
            "Unit\tFunction\tRequests\tResponses\tExceptions\tCRC errors\tNo response\tUnexpected\t"
            "Response min ms\tmedian ms\tmax ms\n";
        for (auto& [key, counts] : byFunction_) {
            text += std::to_string(key.first) + "\t" +
                    ModbusMessage::FunctionName(static_cast<std::uint8_t>(key.second)) + "\t" +
                    std::to_string(counts.requests) + "\t" + std::to_string(counts.responses) +
                    "\t" + std::to_string(counts.exceptions) + "\t" +
                    std::to_string(counts.crcErrors) + "\t" + std::to_string(counts.noResponses) +
                    "\t" + std::to_string(counts.unexpected);
            // Three blank cells follow the eight already written, which keeps the row at the
            // heading's eleven columns.
            if (counts.responseTimes.Empty()) {
                text += "\t\t\t\n";
                continue;
            }
            const ResponseTimes::Summary times = counts.responseTimes.Summarise();
            // The empty first cell makes Cells put a tab between the counts above and the least
            // time.
            Cells(text,
                  {"", Milliseconds(times.least, frequency), Milliseconds(times.median, frequency),
                   Milliseconds(times.most, frequency)});
            text += '\n';
        }
        text += '\n';
    }
    text += "Port\tBytes\tFrames\tBytes/s\tFrames/s\tBad checks\n";
    // One span serves all ports, from the earliest frame's start to the latest one's end, so a
    // port's own quiet stretches lower its rates. With 9'600 bytes and 20'000'000 ticks at
    // 10'000'000 a second, it is 2 s and 4800.0 bytes/s.
    const double seconds =
        frequency > 0 && lastTicks_ > firstTicks_
            ? static_cast<double>(lastTicks_ - firstTicks_) / static_cast<double>(frequency)
            : 0.0;
    for (const auto& [number, port] : byPort_) {
        char rates[64];
        if (seconds > 0) {
            std::snprintf(rates, sizeof rates, "%.1f\t%.1f",
                          static_cast<double>(port.bytes) / seconds,
                          static_cast<double>(port.frames) / seconds);
        } else {
            // rates fills two columns through the tab inside it; with no span to divide by, both
            // stay blank.
            std::snprintf(rates, sizeof rates, "\t");
        }
        Cells(text, {"COM" + std::to_string(number), std::to_string(port.bytes),
                     std::to_string(port.frames), rates, std::to_string(port.badChecks)});
        text += '\n';
    }
    return text;
}

std::string FrameStatistics::PercentileTable(std::int64_t frequency) {
    std::string text;
    for (auto& [key, counts] : byFunction_) {
        if (counts.responseTimes.Empty()) {
            continue;
        }
        // The heading waits for the first function with times, so the text stays empty when there
        // are none, which Report relies on.
        if (text.empty()) {
            text = "Unit\tFunction\tTimes\tResponse p50 ms\tp95 ms\tp99 ms\tmax ms\n";
        }
        const Percentiles ranks = counts.responseTimes.NearestRanks();
        Cells(text, {std::to_string(key.first),
                     ModbusMessage::FunctionName(static_cast<std::uint8_t>(key.second)),
                     std::to_string(counts.responseTimes.Count()),
                     Milliseconds(ranks.p50, frequency), Milliseconds(ranks.p95, frequency),
                     Milliseconds(ranks.p99, frequency), Milliseconds(ranks.most, frequency)});
        text += '\n';
    }
    return text;
}

std::string FrameStatistics::Report(std::int64_t frequency) {
    std::string report = Table(frequency);
    if (const std::string ranks = PercentileTable(frequency); !ranks.empty()) {
        // The first table already ends its last line, so this makes a blank line between the two.
        report += '\n';
        report += ranks;
    }
    return report;
}

}  // namespace korvane
