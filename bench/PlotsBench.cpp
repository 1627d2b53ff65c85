// The data of every plot of a Modbus RTU capture of a million answered transactions (response
// times per unit and function with their histograms, percentiles and a column per pixel of a
// wide screen, the line load per second, two registers' values), beside the plain statistics of
// the same frames in the same run. Goal: every plot's data within 0.5 s.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FrameAnalyzer.h"
#include "FrameStatistics.h"
#include "LineLoad.h"
#include "ModbusCapture.h"
#include "PlotCsv.h"
#include "RegisterValues.h"
#include "ResponseTimeSeries.h"
#include "TimeColumns.h"

namespace korvane {
namespace {

// Sets both how many polls are made and how many response times must come back for the run to
// count as complete.
constexpr std::size_t kTransactions = 1'000'000;  // answered requests
constexpr std::int64_t kFrequency = 1'000'000'000;
constexpr std::size_t kColumns = 1920;
constexpr LineSettings kLine{19200, 8, 2, 0};

// The frames of the frames benches' capture (a master polling three units, one of which never
// answers), as the window holds them: read and paired.
std::vector<AnalysedFrame> Frames(std::int64_t& origin) {
    // The numbers 1 and 2 match the ports AddModbusPoll stamps on requests and on answers; a
    // record of another port would belong to neither channel.
    const std::array<FrameSplitter::Port, 2> ports = {PlannedPort{1, kLine}, PlannedPort{2, kLine}};
    FrameAnalyzer analyzer(FrameOptions{}, ports, kFrequency);
    std::vector<AnalysedFrame> frames;
    // Counts records, not frames.
    std::uint64_t number = 0;
    std::int64_t now = 1'000'000'000;
    origin = now;
    // Units 1 and 2 answer, unit 3 never: two answers every three polls.
    for (std::size_t i = 0; i < kTransactions * 3 / 2; ++i) {
        // Feeding the returned time back keeps the stamps rising. An answered poll takes 25 ms and
        // an unanswered one 105 ms, so a round of three takes 155 ms and the 500,000 rounds span
        // 77,500 s.
        now = bench::AddModbusPoll(i, now, [&](std::unique_ptr<CKovBloc> record) {
            // The record is destroyed when this lambda returns, so the frames must not depend on
            // it afterwards.
            analyzer.Add(number++, *record, frames);
        });
    }
    // The end of a frame may only be known once the input ends, so this has to run before the
    // frames are used.
    analyzer.Finish(frames);
    return frames;
}

// Carries results out of the timed lambdas, for the printed figures and the completeness check.
struct PlotData {
    std::size_t points = 0;
    std::size_t bins = 0;
    std::size_t columns = 0;
    std::size_t seconds = 0;
    std::size_t readings = 0;
    // In counter ticks, which are nanoseconds at 1 GHz.
    std::int64_t p99 = 0;
};

}  // namespace
}  // namespace korvane

int main() {
    using namespace korvane;
    std::int64_t origin = 0;
    const std::vector<AnalysedFrame> frames = Frames(origin);
    // Needs at least one frame. The range runs to the start of the last frame, not to its end.
    const std::int64_t from = frames.front().frame.firstTicks;
    const std::int64_t to = frames.back().frame.firstTicks;

    std::string table;
    // The baseline: the other times are printed as multiples of it. The counts are built afresh in
    // each run, as are the plots' objects below.
    const double statistics = bench::BestSeconds(3, [&] {
        FrameStatistics counts;
        for (const AnalysedFrame& row : frames) {
            counts.Add(row);
        }
        table = counts.Table(kFrequency);
    });

    PlotData data;
    const double times = bench::BestSeconds(3, [&] {
        ResponseTimeSeries series;
        for (const AnalysedFrame& row : frames) {
            series.Add(row);
        }
        // Clears the totals of the run before, which would otherwise add up. It clears the seconds
        // and readings too, so this measurement has to come before the two that fill those.
        data = {};
        for (const auto& [key, points] : series.ByFunction()) {
            data.points += points.size();
            // Keeps the largest of the functions' own 99th percentiles, not a percentile over all
            // answers together.
            data.p99 = std::max(data.p99, ResponseTimeSeries::PercentilesOf(points)->p99);
            // Both scales are built for each function, so the bin total covers two histograms per
            // function.
            for (const auto scale : {Histogram::Scale::Linear, Histogram::Scale::Logarithmic}) {
                data.bins += ResponseTimeSeries::HistogramOf(points, scale, kFrequency)->BinCount();
            }
            data.columns += TimeColumns::Summarise(points, from, to, kColumns).size();
        }
    });
    const double load = bench::BestSeconds(3, [&] {
        LineLoad line(origin, kFrequency, {kLine, kLine});
        for (const AnalysedFrame& row : frames) {
            line.Add(row);
        }
        // A second in which both channels are listed counts twice, hence channel-seconds in the
        // report.
        data.seconds = line.Seconds(0).size() + line.Seconds(1).size();
    });
    const double registers = bench::BestSeconds(3, [&] {
        // Unit 1's register 0 holds the low 16 bits of the poll's index, so its value changes from
        // answer to answer.
        RegisterValues word(1, RegisterTable::Holding, 0, RegisterFormat::Unsigned16,
                            WordOrder::HighFirst);
        // A 32-bit float takes both registers of the answer. Poll 1 goes to unit 2 and is answered
        // with 0x0001 and 0x0007; with the low word first that makes 0x00070001.
        RegisterValues number(2, RegisterTable::Holding, 0, RegisterFormat::Float32,
                              WordOrder::LowFirst);
        for (const AnalysedFrame& row : frames) {
            word.Add(row);
            number.Add(row);
        }
        data.readings = word.Readings().size() + number.Readings().size();
    });
    std::size_t csvBytes = 0;
    // Starts again from the frames, so this time holds the collecting as well as the writing of
    // the text. It is therefore reported apart and left out of the sum for every plot.
    const double csv = bench::BestSeconds(3, [&] {
        ResponseTimeSeries series;
        LineLoad line(origin, kFrequency, {kLine, kLine});
        RegisterValues word(1, RegisterTable::Holding, 0, RegisterFormat::Unsigned16,
                            WordOrder::HighFirst);
        for (const AnalysedFrame& row : frames) {
            series.Add(row);
            line.Add(row);
            word.Add(row);
        }
        // Assigned, not added, so each run starts its byte count anew; the loop below adds to it.
        csvBytes = plotCsv::Load(line).size() + plotCsv::Registers(word, origin, kFrequency).size();
        for (const auto& [key, points] : series.ByFunction()) {
            csvBytes += plotCsv::ResponseTimes(points, origin, kFrequency).size();
            csvBytes += plotCsv::Bins(*ResponseTimeSeries::HistogramOf(
                                          points, Histogram::Scale::Logarithmic, kFrequency))
                            .size();
            csvBytes += plotCsv::Columns(TimeColumns::Summarise(points, from, to, kColumns), from,
                                         to, origin, kFrequency)
                            .size();
        }
    });
    // Sums three separate passes over the frames, each at its own best run.
    const double every = times + load + registers;
    // The point count has to match exactly: exceptions and answers with a changed byte are among
    // the million and must be paired with their requests too.
    const bool complete = data.points == kTransactions && data.readings > 0 && data.seconds > 0;
    std::printf(
        "plot data of %zu answered Modbus RTU transactions (%zu frames), each the best of 3 runs\n",
        data.points, frames.size());
    const auto line = [&](const std::string& what, double seconds, const char* after) {
        std::printf("  %-52s %7.3f s  %5.2fx the statistics%s\n", what.c_str(), seconds,
                    seconds / statistics, after);
    };
    std::printf("  %-52s %7.3f s\n", "the statistics (baseline)", statistics);
    line("response times, histograms (" + std::to_string(data.bins) + " bins), " +
             std::to_string(data.columns) + " columns",
         times, "");
    line("line load (" + std::to_string(data.seconds) + " channel-seconds)", load, "");
    line("two registers (" + std::to_string(data.readings) + " values)", registers, "");
    line("every plot's data", every,
         complete ? " (goal <= 0.5 s)" : " (goal <= 0.5 s)  INCOMPLETE");
    // Whole megabytes, rounded down by the integer division.
    line("their CSV (" + std::to_string(csvBytes / 1'000'000) + " MB) from the frames", csv, "");
    std::printf("  p99 response time of the slowest function: %.3f ms\n",
                static_cast<double>(data.p99) / 1e6);
    // The exit code tells only whether the data was complete; missing the time goal does not
    // change it.
    return complete ? 0 : 1;
}
