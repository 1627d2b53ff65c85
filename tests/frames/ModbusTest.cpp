// Reading Modbus RTU frames and pairing requests with responses; the statistics of a capture.
#include <gtest/gtest.h>

#include "FrameStatistics.h"
#include "ModbusMessage.h"
#include "ModbusTransactions.h"
#include "ResponseTimes.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Hex;

TEST(ModbusMessage, SummariesOfRequestsResponsesAndExceptions) {
    struct Case {
        const char* hex;
        FrameRole role;
        const char* summary;
        bool crcGood;
    };
    const Case cases[] = {
        {"01 03 00 00 00 02 C4 0B", FrameRole::Request, "Read Holding Registers unit 1, 0x0000 x 2",
         true},
        {"01 03 04 00 01 00 02 2A 32", FrameRole::Response, "unit 1: 0x0001, 0x0002", true},
        {"01 03 04 FF FF 80 00 2A 32", FrameRole::Response, "unit 1: 0xFFFF, 0x8000", false},
        {"01 83 02 C0 F1", FrameRole::Response,
         "unit 1: exception 2 Illegal Data Address (Read Holding Registers)", true},
        {"11 05 00 AC FF 00 4E 8B", FrameRole::Request, "Write Single Coil unit 17, 0x00AC = ON",
         true},
        {"02 06 00 10 12 34 85 4B", FrameRole::Request,
         "Write Single Register unit 2, 0x0010 = 0x1234", true},
        {"11 10 00 01 00 02 04 00 0A 01 02 C6 F0", FrameRole::Request,
         "Write Multiple Registers unit 17, 0x0001 x 2: 0x000A, 0x0102", true},
        {"11 01 03 CD 6B 05 40 12", FrameRole::Response,
         "unit 17: 1 0 1 1 0 0 1 1 1 1 0 1 0 1 "
         "1 0 1 0 1 0 0 0 0 0",
         true},
        {"01 41 00 00", FrameRole::Request, "Function 0x41 unit 1", false},
    };
    for (const Case& c : cases) {
        const ModbusMessage message = ModbusMessage::Read(Hex(c.hex), c.role);
        EXPECT_EQ(message.Summary(Hex(c.hex)), c.summary) << c.hex;
        EXPECT_EQ(message.crcGood, c.crcGood) << c.hex;
    }
    const ModbusMessage bad =
        ModbusMessage::Read(Hex("01 03 04 FF FF 80 00 2A 32"), FrameRole::Response);
    EXPECT_EQ(bad.crcExpected, 0xD79B);  // sent low byte first: 9B D7
    EXPECT_EQ(ModbusMessage::ExceptionName(0x0B), "Gateway Target Device Failed to Respond");
    EXPECT_EQ(ModbusMessage::ExceptionName(0x11), "Exception 0x11");
}

// Every function a bus carries reads by its own description: the fields of requests and
// responses, sub-functions and objects; text a device sends is escaped so that it cannot split a
// row.
TEST(ModbusMessage, EveryFunctionOfTheTableReadsItsFields) {
    constexpr auto kRequest = FrameRole::Request;
    constexpr auto kResponse = FrameRole::Response;
    struct Case {
        const char* hex;
        FrameRole role;
        const char* summary;
    };
    const Case cases[] = {
        {"01 07 41 E2", kRequest, "Read Exception Status unit 1"},
        {"01 07 6D E3 DD", kResponse, "unit 1: status 0x6D"},
        {"01 08 00 00 12 34 56 78 73 33", kRequest,
         "Diagnostics unit 1, Return Query Data: 0x1234, 0x5678"},
        {"01 08 00 0B 00 10 90 05", kResponse,
         "Diagnostics unit 1, Return Bus Message Count: 0x0010"},
        {"01 0B 41 E7", kRequest, "Get Comm Event Counter unit 1"},
        {"01 0B FF FF 01 08 A4 79", kResponse, "unit 1: status 0xFFFF, event count 264"},
        {"01 0C 08 00 00 01 08 02 01 01 20 15 C7", kResponse,
         "unit 1: status 0x0000, event count 264, message count 513, events 01 20"},
        {"01 11 C0 2C", kRequest, "Report Server ID unit 1"},
        {"01 11 06 01 0A FF 4C 4D 42 7C D2", kResponse, "unit 1: server ID \"\\x01<LF>\\xFFLMB\""},
        {"01 14 0E 06 00 04 00 01 00 02 06 00 03 00 09 00 02 F4 FD", kRequest,
         "Read File Record unit 1: file 4 record 1 x 2, file 3 record 9 x 2"},
        {"01 14 0C 05 06 0D FE 00 20 05 06 33 CD 00 40 79 A1", kResponse,
         "unit 1: 0x0DFE, 0x0020; 0x33CD, 0x0040"},
        {"01 15 0D 06 00 04 00 07 00 03 06 AF 04 BE 10 0D D6 0B", kRequest,
         "Write File Record unit 1: file 4 record 7 x 3 = 0x06AF, 0x04BE, 0x100D"},
        {"01 16 00 04 00 F2 00 25 67 EE", kRequest,
         "Mask Write Register unit 1, 0x0004 AND 0x00F2 OR 0x0025"},
        {"01 17 00 03 00 06 00 0E 00 03 06 00 FF 00 FF 00 FF 46 91", kRequest,
         "Read/Write Multiple Registers unit 1, read 0x0003 x 6, write 0x000E x 3: 0x00FF, "
         "0x00FF, 0x00FF"},
        {"01 17 0C 00 FE 0A CD 00 01 00 03 00 0D 00 FF 1D 79", kResponse,
         "unit 1: 0x00FE, 0x0ACD, 0x0001, 0x0003, 0x000D, 0x00FF"},
        {"01 18 04 DE 03 47", kRequest, "Read FIFO Queue unit 1, 0x04DE"},
        {"01 18 00 06 00 02 01 B8 12 84 19 18", kResponse, "unit 1: 0x01B8, 0x1284"},
        {"01 2B 0E 01 00 70 77", kRequest,
         "Read Device Identification unit 1, basic from VendorName"},
        {"01 2B 0E 01 01 00 00 03 00 04 43 6F 6D 70 01 04 41 62 63 64 02 03 31 2E 30 69 48",
         kResponse,
         "unit 1: VendorName \"Comp\", ProductCode \"Abcd\", MajorMinorRevision \"1.0\""},
        {"01 2B 0D 00 01 02 03 30 BB", kRequest, "CANopen General Reference unit 1, 4 bytes"},
        {"01 AB 01 9E F0", kResponse,
         "unit 1: exception 1 Illegal Function (Encapsulated Interface Transport)"},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = Hex(c.hex);
        EXPECT_EQ(ModbusMessage::Read(bytes, c.role).Summary(bytes), c.summary) << c.hex;
    }
}

// A frame of the given role: bytes in hex, first and last byte at the given microseconds.
AnalysedFrame Row(const char* hex, FrameRole role, std::int64_t first, std::int64_t last) {
    AnalysedFrame row;
    const std::vector<std::uint8_t> bytes = Hex(hex);
    row.frame.bytes.assign(bytes.begin(), bytes.end());
    row.frame.role = role;
    row.frame.firstTicks = first;
    row.frame.lastTicks = last;
    row.modbus = ModbusMessage::Read(row.frame.bytes, role);
    if (row.modbus->exception) {
        row.status |= frameStatus::kException;
    }
    return row;
}

TEST(ModbusTransactions, PairsAnswersGivesUpOnSilenceAndFlagsStrays) {
    constexpr auto kRequest = FrameRole::Request;
    constexpr auto kResponse = FrameRole::Response;
    ModbusTransactions transactions(1'000'000);  // a second, in microseconds
    std::vector<AnalysedFrame> out;
    // Unit 1 answers after 4 ms.
    transactions.Add(Row("01 03 00 00 00 02 C4 0B", kRequest, 0, 7'000), out);
    EXPECT_TRUE(out.empty());  // held until its fate is known
    transactions.Add(Row("01 03 04 00 01 00 02 2A 32", kResponse, 11'000, 20'000), out);
    // Unit 5 never answers: the next request gives it up.
    transactions.Add(Row("05 03 00 00 00 02 C5 8F", kRequest, 100'000, 107'000), out);
    // Unit 2 answers with an exception.
    transactions.Add(Row("02 03 00 00 00 02 C4 38", kRequest, 200'000, 207'000), out);
    transactions.Add(Row("02 83 02 30 F1", kResponse, 215'000, 220'000), out);
    // A response nobody asked for, and a broadcast, which waits for nothing.
    transactions.Add(Row("03 06 00 10 12 34 84 9A", kResponse, 300'000, 307'000), out);
    transactions.Add(Row("00 06 00 10 12 34 84 A9", kRequest, 400'000, 407'000), out);
    // A request whose answer would come after the timeout.
    transactions.Add(Row("01 03 00 00 00 02 C4 0B", kRequest, 500'000, 507'000), out);
    transactions.Add(Row("01 03 04 00 01 00 02 2A 32", kResponse, 1'600'000, 1'609'000), out);
    transactions.Finish(1'700'000, out);

    struct Expected {
        std::uint32_t status;
        std::int64_t response;  // -1: none
    };
    const Expected expected[] = {
        {0, 4'000},
        {0, 4'000},
        {frameStatus::kNoResponse, -1},
        {0, 8'000},
        {frameStatus::kException, 8'000},
        {frameStatus::kUnexpected, -1},
        {0, -1},
        {frameStatus::kNoResponse, -1},
        {frameStatus::kUnexpected, -1},
    };
    ASSERT_EQ(out.size(), std::size(expected));
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].status, expected[i].status) << i;
        EXPECT_EQ(out[i].responseTicks.value_or(-1), expected[i].response) << i;
    }

    FrameStatistics statistics;
    for (const AnalysedFrame& row : out) {
        statistics.Add(row);
    }
    const auto& unit1 = statistics.ByFunction().at({1, 3});
    EXPECT_EQ(unit1.requests, 2u);
    EXPECT_EQ(unit1.responses, 2u);
    EXPECT_EQ(unit1.noResponses, 1u);
    EXPECT_EQ(unit1.unexpected, 1u);
    EXPECT_EQ(statistics.ByFunction().at({2, 3}).exceptions, 1u);
    EXPECT_EQ(statistics.ByFunction().at({5, 3}).noResponses, 1u);
}

// Response times per unit and function: the median of an odd count is the middle time, of an even
// count halfway between the two middle ones; a function nobody answered has no times. Asking for
// the table again gives the same table.
TEST(FrameStatistics, ResponseTimesMinimumMedianAndMaximum) {
    constexpr auto kRequest = FrameRole::Request;
    constexpr auto kResponse = FrameRole::Response;
    FrameStatistics statistics;
    // Each request answered after the given time (which both rows carry).
    const auto answered = [&](const char* request, const char* response,
                              std::initializer_list<std::int64_t> milliseconds) {
        for (const std::int64_t time : milliseconds) {
            AnalysedFrame asked = Row(request, kRequest, 0, 1);
            asked.responseTicks = time;
            statistics.Add(asked);
            AnalysedFrame row = Row(response, kResponse, 2, 3);
            row.responseTicks = time;
            statistics.Add(row);
        }
    };
    answered("01 03 00 00 00 02 C4 0B", "01 03 04 00 01 00 02 2A 32", {4, 1, 9});
    answered("02 03 00 00 00 02 C4 38", "02 03 04 00 01 00 02 2A 32", {2, 8, 4, 6});
    AnalysedFrame unanswered = Row("03 03 00 00 00 02 C5 E9", kRequest, 4, 5);
    unanswered.status |= frameStatus::kNoResponse;
    statistics.Add(unanswered);

    const std::string table = statistics.Table(1000);  // ticks of a millisecond
    EXPECT_EQ(table.substr(0, table.find("\n\n")),
              "Unit\tFunction\tRequests\tResponses\tExceptions\tCRC errors\tNo response\t"
              "Unexpected\tResponse min ms\tmedian ms\tmax ms\n"
              "1\tRead Holding Registers\t3\t3\t0\t0\t0\t0\t1.000\t4.000\t9.000\n"
              "2\tRead Holding Registers\t4\t4\t0\t0\t0\t0\t2.000\t5.000\t8.000\n"
              "3\tRead Holding Registers\t1\t0\t0\t0\t1\t0\t\t\t");
    EXPECT_EQ(statistics.Table(1000), table);

    // The responses alone (a filtered view): no request counted, and no time with them.
    FrameStatistics responses;
    AnalysedFrame answer = Row("01 03 04 00 01 00 02 2A 32", kResponse, 2, 3);
    answer.responseTicks = 4;
    responses.Add(answer);
    const std::string alone = responses.Table(1000);
    EXPECT_EQ(alone.substr(0, alone.find("\n\n")),
              "Unit\tFunction\tRequests\tResponses\tExceptions\tCRC errors\tNo response\t"
              "Unexpected\tResponse min ms\tmedian ms\tmax ms\n"
              "1\tRead Holding Registers\t0\t1\t0\t0\t0\t0\t\t\t");
}

// Rates count over the time the capture's frames span, not each port's own; frames of another
// protocol have no Modbus table and count their bad checksums.
TEST(FrameStatistics, RatesOverTheWholeSpanAndBadChecksOfEveryProtocol) {
    FrameStatistics statistics;
    const auto add = [&](std::int32_t port, std::int64_t first, std::int64_t last, bool bad) {
        AnalysedFrame row;
        row.frame.port = port;
        const std::vector<std::uint8_t> bytes(10, 'x');
        row.frame.bytes.assign(bytes.begin(), bytes.end());
        row.frame.firstTicks = first;
        row.frame.lastTicks = last;
        row.status = bad ? frameStatus::kCheckBad : 0;
        statistics.Add(row);
    };
    add(1, 0, 10, false);  // times in milliseconds: the frames span two seconds
    add(2, 1'000, 1'010, true);
    add(2, 1'040, 1'048, false);
    add(1, 1'990, 2'000, false);
    EXPECT_EQ(statistics.Table(1000),
              "Port\tBytes\tFrames\tBytes/s\tFrames/s\tBad checks\n"
              "COM1\t20\t2\t10.0\t1.0\t0\n"
              "COM2\t20\t2\t10.0\t1.0\t1\n");
}

// The least, median and most of sets of times of every size and sign.
TEST(ResponseTimes, LeastMedianAndMostOfTimesOfEverySizeAndSign) {
    struct Case {
        std::vector<std::int64_t> times;
        std::int64_t least;
        std::int64_t median;
        std::int64_t most;
    };
    const std::vector<Case> cases = {
        {{5, 1, 9}, 1, 5, 9},
        {{4294967295, 0}, 0, 2147483647, 4294967295},
        {{3, 4294967296, 1}, 1, 3, 4294967296},
        {{7, -3, 2, 10}, -3, 4, 10},  // an answer begun before its request ended
        {{-5, -1}, -5, -3, -1},
        {{8000000000, 9000000000}, 8000000000, 8500000000, 9000000000},
    };
    for (const Case& c : cases) {
        ResponseTimes times;
        for (const std::int64_t time : c.times) {
            times.Add(time);
        }
        const ResponseTimes::Summary summary = times.Summarise();
        EXPECT_EQ(summary.least, c.least) << c.times.front();
        EXPECT_EQ(summary.median, c.median) << c.times.front();
        EXPECT_EQ(summary.most, c.most) << c.times.front();
    }
}

// Percentiles by nearest rank, counted by hand: the p-th of n times is the ceil(p * n / 100)-th
// smallest, so that the 50th of an even count is the lower middle time.
TEST(ResponseTimes, PercentilesByNearestRankOfOddAndEvenCounts) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> times;
        Percentiles expected;
    };
    std::vector<std::int64_t> hundred;  // 100, 99 .. 1
    std::vector<std::int64_t> twoHundred;
    for (std::int64_t t = 100; t >= 1; --t) {
        hundred.push_back(t);
    }
    for (std::int64_t t = 1; t <= 200; ++t) {
        twoHundred.push_back(t * 10);
    }
    const std::vector<Case> cases = {
        {"one", {7}, {7, 7, 7, 7}},
        {"two: the lower is the 50th", {9, 3}, {3, 9, 9, 9}},
        {"three", {5, 1, 9}, {5, 9, 9, 9}},
        {"four: ranks 2, 4, 4", {40, 10, 30, 20}, {20, 40, 40, 40}},
        {"five: ranks 3, 5, 5", {5, 1, 4, 2, 3}, {3, 5, 5, 5}},
        {"twenty: ranks 10, 19, 20",
         {20, 1, 19, 2, 18, 3, 17, 4, 16, 5, 15, 6, 14, 7, 13, 8, 12, 9, 11, 10},
         {10, 19, 20, 20}},
        {"a hundred: ranks 50, 95, 99", hundred, {50, 95, 99, 100}},
        {"two hundred: ranks 100, 190, 198", twoHundred, {1000, 1900, 1980, 2000}},
        {"repeated times", {4, 4, 4, 1, 4, 4}, {4, 4, 4, 4}},
        {"an answer begun before its request ended", {-5, -1, 3}, {-1, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResponseTimes times;
        for (const std::int64_t time : c.times) {
            times.Add(time);
        }
        const Percentiles ranks = times.NearestRanks();
        EXPECT_EQ(ranks.p50, c.expected.p50);
        EXPECT_EQ(ranks.p95, c.expected.p95);
        EXPECT_EQ(ranks.p99, c.expected.p99);
        EXPECT_EQ(ranks.most, c.expected.most);
        EXPECT_EQ(times.Count(), c.times.size());
    }
}

// The percentile table lists the functions that have times, in milliseconds, and is empty
// where none has; asking again gives the same table.
TEST(FrameStatistics, PercentileTableOfTheFunctionsWithTimes) {
    FrameStatistics statistics;
    const auto answered = [&](const char* request, std::initializer_list<std::int64_t> times) {
        for (const std::int64_t time : times) {
            AnalysedFrame asked = Row(request, FrameRole::Request, 0, 1);
            asked.responseTicks = time;
            statistics.Add(asked);
        }
    };
    EXPECT_EQ(statistics.PercentileTable(1000), "");
    AnalysedFrame unanswered = Row("03 03 00 00 00 02 C5 E9", FrameRole::Request, 4, 5);
    unanswered.status |= frameStatus::kNoResponse;
    statistics.Add(unanswered);
    EXPECT_EQ(statistics.PercentileTable(1000), "");

    answered("01 03 00 00 00 02 C4 0B", {4, 1, 9});
    // An even count: the 50th percentile is the lower middle time, the median halfway.
    answered("02 03 00 00 00 02 C4 38", {2, 8, 4, 6, 1500, 3});
    const std::string table = statistics.PercentileTable(1000);  // ticks of a millisecond
    EXPECT_EQ(table,
              "Unit\tFunction\tTimes\tResponse p50 ms\tp95 ms\tp99 ms\tmax ms\n"
              "1\tRead Holding Registers\t3\t4.000\t9.000\t9.000\t9.000\n"
              "2\tRead Holding Registers\t6\t4.000\t1500.000\t1500.000\t1500.000\n");
    EXPECT_EQ(statistics.PercentileTable(1000), table);
    // The table before it still says what it said.
    const std::string counts = statistics.Table(1000);
    EXPECT_EQ(counts.substr(0, counts.find("\n\n")),
              "Unit\tFunction\tRequests\tResponses\tExceptions\tCRC errors\tNo response\t"
              "Unexpected\tResponse min ms\tmedian ms\tmax ms\n"
              "1\tRead Holding Registers\t3\t0\t0\t0\t0\t0\t1.000\t4.000\t9.000\n"
              "2\tRead Holding Registers\t6\t0\t0\t0\t0\t0\t2.000\t5.000\t1500.000\n"
              "3\tRead Holding Registers\t1\t0\t0\t0\t1\t0\t\t\t");
}

}  // namespace
}  // namespace korvane
