#include "PlotCsv.h"

#include <charconv>

#include "Csv.h"
#include "FrameCells.h"

namespace korvane::plotCsv {

namespace {

// The fewest digits that read back as the same number.
std::string Shortest(double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return {text, written.ptr};
}

std::string Fixed(double value, int decimals) {
    char text[48];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return {text, written.ptr};
}

// The tick `column` of `columns` begins at, as TimeColumns::Summarise counts them (the least t
// with column <= (t - from) * columns / (to - from)).
std::int64_t ColumnStart(std::int64_t from, std::int64_t to, std::size_t column,
                         std::size_t columns) {
    __extension__ using Wide = __int128;
    const Wide span = static_cast<Wide>(to) - from;
    const Wide scaled = span * static_cast<Wide>(column);
    const auto n = static_cast<Wide>(columns);
    return static_cast<std::int64_t>(from + (scaled + n - 1) / n);
}

}  // namespace

std::string ResponseTimes(std::span<const ResponseTimePoint> points, std::int64_t origin,
                          std::int64_t frequency) {
    std::string out;
    const std::string heading[] = {"Time s", "Response ms", "Record"};
    csv::AppendRow(out, heading);
    for (const ResponseTimePoint& point : points) {
        const std::string row[] = {frameCells::Time(point.atTicks, origin, frequency),
                                   frameCells::Milliseconds(point.responseTicks, frequency),
                                   std::to_string(point.record)};
        csv::AppendRow(out, row);
    }
    return out;
}

std::string Bins(const Histogram& histogram) {
    std::string out;
    const std::string heading[] = {"From ms", "To ms", "Count"};
    csv::AppendRow(out, heading);
    const std::size_t bins = histogram.BinCount();
    if (histogram.Below() != 0 && bins != 0) {
        const std::string row[] = {"", Shortest(histogram.Low(0)),
                                   std::to_string(histogram.Below())};
        csv::AppendRow(out, row);
    }
    for (std::size_t bin = 0; bin < bins; ++bin) {
        const std::string row[] = {Shortest(histogram.Low(bin)), Shortest(histogram.High(bin)),
                                   std::to_string(histogram.Count(bin))};
        csv::AppendRow(out, row);
    }
    if (histogram.Above() != 0 && bins != 0) {
        const std::string row[] = {Shortest(histogram.High(bins - 1)), "",
                                   std::to_string(histogram.Above())};
        csv::AppendRow(out, row);
    }
    return out;
}

std::string Columns(std::span<const TimeColumn> columns, std::int64_t from, std::int64_t to,
                    std::int64_t origin, std::int64_t frequency) {
    std::string out;
    const std::string heading[] = {"From s", "To s", "Count", "Least ms", "Most ms"};
    csv::AppendRow(out, heading);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const TimeColumn& column = columns[i];
        const std::int64_t start = ColumnStart(from, to, i, columns.size());
        const std::int64_t end =
            i + 1 == columns.size() ? to : ColumnStart(from, to, i + 1, columns.size());
        const bool some = column.count != 0;
        const std::string row[] = {frameCells::Time(start, origin, frequency),
                                   frameCells::Time(end, origin, frequency),
                                   std::to_string(column.count),
                                   some ? frameCells::Milliseconds(column.least, frequency) : "",
                                   some ? frameCells::Milliseconds(column.most, frequency) : ""};
        csv::AppendRow(out, row);
    }
    return out;
}

std::string Load(const LineLoad& load) {
    std::string out;
    const std::string heading[] = {"Channel", "Second", "Load", "Frames", "Errors"};
    csv::AppendRow(out, heading);
    for (const int channel : {0, 1}) {
        for (const auto& [number, second] : load.Seconds(channel)) {
            const std::string row[] = {std::to_string(channel + 1), std::to_string(number),
                                       Fixed(load.Share(second), 6), std::to_string(second.frames),
                                       std::to_string(second.errors)};
            csv::AppendRow(out, row);
        }
    }
    return out;
}

std::string Registers(const RegisterValues& values, std::int64_t origin, std::int64_t frequency) {
    std::string out;
    const std::string heading[] = {"Time s", "Value", "Record"};
    csv::AppendRow(out, heading);
    for (const RegisterReading& reading : values.Readings()) {
        const std::string row[] = {frameCells::Time(reading.ticks, origin, frequency),
                                   RegisterValueText(reading.value, values.Format()),
                                   std::to_string(reading.record)};
        csv::AppendRow(out, row);
    }
    return out;
}

}  // namespace korvane::plotCsv
