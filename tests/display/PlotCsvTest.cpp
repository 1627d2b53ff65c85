// Each plot's data as CSV, written out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "PlotCsv.h"

namespace korvane {
namespace {

constexpr std::int64_t kFrequency = 1'000'000;  // ticks of a microsecond

TEST(PlotCsv, ResponseTimesAndTheirColumns) {
    // Each point is its time in ticks, its response time in ticks and its record. Times are
    // written from the origin passed in: 1'500'000 less 1'000'000 is 0.5 s, and 12'345 ticks are
    // 12.345 ms.
    const std::vector<ResponseTimePoint> points = {
        {1'000'000, 4'000, 7}, {1'500'000, 12'345, 9}, {3'999'999, 2'000, 11}};
    EXPECT_EQ(plotCsv::ResponseTimes(points, 1'000'000, kFrequency),
              "Time s,Response ms,Record\r\n"
              "0.000000000,4.000,7\r\n"
              "0.500000000,12.345,9\r\n"
              "2.999999000,2.000,11\r\n");
    // Three columns over 1 .. 4 s of the counter; the second holds nothing.
    const std::vector<TimeColumn> columns = TimeColumns::Summarise(points, 1'000'000, 4'000'000, 3);
    // The first column takes the points at 1.0 and 1.5 s, so its least and most differ. An empty
    // column keeps its row with a count of 0, but its least and most stay blank, not zero.
    EXPECT_EQ(plotCsv::Columns(columns, 1'000'000, 4'000'000, 1'000'000, kFrequency),
              "From s,To s,Count,Least ms,Most ms\r\n"
              "0.000000000,1.000000000,2,4.000,12.345\r\n"
              "1.000000000,2.000000000,0,,\r\n"
              "2.000000000,3.000000000,1,2.000,2.000\r\n");
}

TEST(PlotCsv, HistogramBinsWithTheTimesOutsideThem) {
    std::optional<Histogram> histogram = Histogram::Given(Histogram::Scale::Linear, 0, 1, 2);
    ASSERT_TRUE(histogram.has_value());
    // A bin holds its lower edge but not its upper: 0.5 goes to the second bin, and 1.0 is counted
    // with 2.0 above the range.
    for (const double ms : {-1.0, 0.1, 0.5, 0.75, 1.0, 2.0}) {
        histogram->Add(ms);
    }
    // The row below the range has no From and the row above it has no To.
    EXPECT_EQ(plotCsv::Bins(*histogram),
              "From ms,To ms,Count\r\n"
              ",0,1\r\n"
              "0,0.5,1\r\n"
              "0.5,1,2\r\n"
              "1,,2\r\n");
    // Two logarithmic bins over 1 to 100 meet at 10. With nothing outside the range, neither outer
    // row is written.
    histogram = Histogram::Given(Histogram::Scale::Logarithmic, 1, 100, 2);
    ASSERT_TRUE(histogram.has_value());
    histogram->Add(5);
    EXPECT_EQ(plotCsv::Bins(*histogram),
              "From ms,To ms,Count\r\n"
              "1,10,1\r\n"
              "10,100,0\r\n");
}

TEST(PlotCsv, LoadPerChannelAndSecond) {
    // 9600 8N1 on a counter of 960 000 a second: a character is 1000 ticks.
    LineLoad load(0, 960'000, {LineSettings{9600, 8, 0, 0}, LineSettings{9600, 8, 0, 0}});
    const auto add = [&](int channel, std::int64_t first, std::size_t bytes, std::uint32_t status) {
        AnalysedFrame row;
        row.frame.channel = channel;
        row.frame.firstTicks = first;
        row.frame.bytes.resize(bytes);
        row.status = status;
        load.Add(row);
    };
    // Channel 1 is added first, yet the rows come out by channel, numbered from 1. Its 8
    // characters fill 8000 of 960 000 ticks, a load of 0.008333.
    add(1, 0, 8, 0);
    add(0, 0, 96, 0);
    // Starts in second 2 and lasts 480 000 ticks, half of it. Second 1 has no frame and so no row.
    add(0, 1'920'000, 480, frameStatus::kCheckBad);
    EXPECT_EQ(plotCsv::Load(load),
              "Channel,Second,Load,Frames,Errors\r\n"
              "1,0,0.100000,1,0\r\n"
              "1,2,0.500000,1,1\r\n"
              "2,0,0.008333,1,0\r\n");
}

TEST(PlotCsv, RegisterValuesInTheirFormat) {
    const auto values = [](RegisterFormat format) {
        RegisterValues registers(1, RegisterTable::Holding, 0, format, WordOrder::HighFirst);
        AnalysedFrame request;
        const std::uint8_t asked[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
        request.frame.bytes.assign(std::begin(asked), std::end(asked));
        request.frame.firstTicks = 2'000'000;
        request.frame.firstRecord = 4;
        request.modbus = ModbusMessage::Read(request.frame.bytes, FrameRole::Request);
        // The request goes in first: a Modbus read response carries the values but not the
        // register address they belong to.
        registers.Add(request);
        AnalysedFrame response;
        const std::uint8_t told[] = {0x01, 0x03, 0x04, 0xBF, 0xC0, 0x00, 0x00, 0x00, 0x00};
        response.frame.bytes.assign(std::begin(told), std::end(told));
        response.frame.firstTicks = 2'250'000;
        response.frame.firstRecord = 5;
        response.modbus = ModbusMessage::Read(response.frame.bytes, FrameRole::Response);
        response.responseTicks = 240'000;
        registers.Add(response);
        // The row's time and record are those of the response: 2'250'000 less 1'000'000 ticks is
        // 1.25 s.
        return plotCsv::Registers(registers, 1'000'000, kFrequency);
    };
    // High word first, BFC0 0000 is the float -1.5.
    EXPECT_EQ(values(RegisterFormat::Float32),
              "Time s,Value,Record\r\n"
              "1.250000000,-1.5,5\r\n");
    // One register is enough here: BFC0 is 49088, less 65536 gives -16448.
    EXPECT_EQ(values(RegisterFormat::Signed16),
              "Time s,Value,Record\r\n"
              "1.250000000,-16448,5\r\n");
    EXPECT_EQ(values(RegisterFormat::Unsigned32),
              "Time s,Value,Record\r\n"
              "1.250000000,3217031168,5\r\n");
}

}  // namespace
}  // namespace korvane
