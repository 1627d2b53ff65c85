// Cutting a port's bytes into frames: by silence, by line ends, by NMEA sentences, and Modbus RTU
// by function code and CRC with silence as a hint; the line's character time.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "CKovBloc.h"
#include "ChannelPlan.h"
#include "CharacterTime.h"
#include "Crc16Modbus.h"
#include "FrameAnalyzer.h"
#include "FrameCells.h"
#include "FrameSplitter.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Hex;

constexpr std::int64_t kFrequency = 1'000'000;  // ticks are microseconds here

// A record of `port` stamped at `micros` with the bytes given in hex.
std::unique_ptr<CKovBloc> At(std::int32_t port, std::int64_t micros, const std::string& hex) {
    auto record = std::make_unique<CKovBloc>(micros);
    record->port = port;
    const auto bytes = Hex(hex);
    record->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return record;
}

std::string HexOf(std::span<const std::uint8_t> bytes) {
    std::string text;
    char hex[4];
    for (const auto byte : bytes) {
        std::snprintf(hex, sizeof hex, text.empty() ? "%02X" : " %02X", byte);
        text += hex;
    }
    return text;
}

// The frames of records given in order, as "port: bytes" with a mark for a frame that failed.
std::vector<std::string> Cut(const FrameOptions& options, const LineSettings& line,
                             const std::vector<std::unique_ptr<CKovBloc>>& records,
                             bool twoPorts = true) {
    std::array<FrameSplitter::Port, 2> ports{};
    ports[0] = {1, line};
    ports[1] = {twoPorts ? 2 : 0, line};
    FrameSplitter splitter(options, ports, kFrequency);
    std::vector<AnalysedFrame> frames;
    std::uint64_t number = 0;
    for (const auto& record : records) {
        splitter.Add(number++, RecordView::Of(*record), frames);
    }
    splitter.Finish(frames);
    std::vector<std::string> cut;
    for (const AnalysedFrame& row : frames) {
        const Frame& frame = row.frame;
        std::string text = std::to_string(frame.port) + ": " + HexOf(frame.bytes);
        if (frame.checkFailed) {
            text += " [check]";
        }
        if (frame.incomplete) {
            text += " [incomplete]";
        }
        if (frame.role == FrameRole::Request) {
            text += " <req>";
        } else if (frame.role == FrameRole::Response) {
            text += " <resp>";
        }
        cut.push_back(text);
    }
    return cut;
}

TEST(Crc16Modbus, CheckValueAndAFrame) {
    // The check value, and the CRC of each shorter start of it (every count of bytes left over
    // after whole steps).
    const std::string digits = "123456789";
    const std::uint16_t expected[] = {0xFFFF, 0x947E, 0xF595, 0x7A75, 0x30BA,
                                      0xA471, 0x32E4, 0x9D73, 0x37DD, 0x4B37};
    for (std::size_t count = 0; count <= digits.size(); ++count) {
        EXPECT_EQ(Crc16Modbus(reinterpret_cast<const std::uint8_t*>(digits.data()), count),
                  expected[count])
            << count;
    }
    const auto frame = Hex("01 03 00 00 00 02 C4 0B");
    EXPECT_TRUE(HasGoodCrc(frame.data(), frame.size()));
    auto changed = frame;
    changed[5] = 0x03;
    EXPECT_FALSE(HasGoodCrc(changed.data(), changed.size()));
}

TEST(CharacterTime, StartDataParityAndStopBits) {
    struct Case {
        LineSettings line;
        std::int64_t characterMicros;
        std::int64_t modbusGapMicros;
    };
    const Case cases[] = {
        {{9600, 8, 2, 0}, 1145, 4010},   // 8E1: 11 bits
        {{19200, 8, 0, 0}, 520, 1822},   // 8N1: 10 bits
        {{19200, 8, 0, 2}, 572, 2005},   // 8N2: 11 bits
        {{115200, 8, 0, 0}, 86, 1750},   // above 19200: 1.75 ms
        {{1200, 7, 2, 0}, 8333, 29166},  // 7E1: 10 bits
        {{300, 5, 0, 1}, 25000, 87500},  // 5N1.5: 7.5 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharacterTicks(c.line, kFrequency), c.characterMicros) << c.line.baudRate;
        EXPECT_EQ(ModbusFrameGapTicks(c.line, kFrequency), c.modbusGapMicros) << c.line.baudRate;
    }
}

TEST(ModbusRtuFraming, ContentDecidesWhereSilenceCannot) {
    const LineSettings line{9600, 8, 2, 0};  // 1.146 ms a character, 4 ms gap
    FrameOptions options;
    struct Case {
        const char* what;
        std::vector<std::unique_ptr<CKovBloc>> records;
        std::vector<std::string> frames;
    };
    std::vector<Case> cases;
    {
        Case c{"request and response with gaps", {}, {}};
        c.records.push_back(At(1, 100'000, "01 03 00 00 00 02 C4 0B"));
        c.records.push_back(At(2, 130'000, "01 03 04 00 01 00 02 2A 32"));
        c.frames = {"1: 01 03 00 00 00 02 C4 0B <req>", "2: 01 03 04 00 01 00 02 2A 32 <resp>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"two requests in one record", {}, {}};
        c.records.push_back(At(1, 100'000, "01 03 00 00 00 02 C4 0B 02 06 00 10 12 34 85 4B"));
        c.frames = {"1: 01 03 00 00 00 02 C4 0B <req>", "1: 02 06 00 10 12 34 85 4B <req>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"a response split over two batches 16 ms apart", {}, {}};
        c.records.push_back(At(2, 100'000, "01 03 04 00"));
        c.records.push_back(At(2, 116'000, "01 00 02 2A 32"));
        c.frames = {"2: 01 03 04 00 01 00 02 2A 32 <resp>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"a changed byte, then the next frame without a gap", {}, {}};
        c.records.push_back(At(1, 100'000, "01 03 00 00 00 03 C4 0B 01 03 00 00 00 02 C4 0B"));
        c.frames = {"1: 01 03 00 00 00 03 C4 0B [check] <req>", "1: 01 03 00 00 00 02 C4 0B <req>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"a response whose CRC fails, with a sound-looking frame inside it", {}, {}};
        // From its second byte, 03 04 00 83 00 would read as a whole response of unit 3.
        c.records.push_back(At(2, 100'000, "01 03 04 00 83 00 07 00 00"));
        c.records.push_back(At(1, 200'000, "01 03 00 00 00 02 C4 0B"));
        c.frames = {"2: 01 03 04 00 83 00 07 00 00 [check] <resp>",
                    "1: 01 03 00 00 00 02 C4 0B <req>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"an exception response", {}, {}};
        c.records.push_back(At(2, 100'000, "01 83 02 C0 F1"));
        c.frames = {"2: 01 83 02 C0 F1 <resp>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"noise, then silence, then a request", {}, {}};
        c.records.push_back(At(1, 100'000, "FF 00"));
        c.records.push_back(At(1, 200'000, "01 03 00 00 00 02 C4 0B"));
        c.frames = {"1: FF 00 [incomplete] <req>", "1: 01 03 00 00 00 02 C4 0B <req>"};
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        EXPECT_EQ(Cut(options, line, c.records), c.frames) << c.what;
    }
}

TEST(ModbusRtuFraming, OnePortHearingBothTellsRequestFromResponseByTurn) {
    const LineSettings line{19200, 8, 2, 0};
    std::vector<std::unique_ptr<CKovBloc>> records;
    records.push_back(At(1, 100'000, "01 03 00 00 00 02 C4 0B"));
    records.push_back(At(1, 110'000, "01 03 04 00 01 00 02 2A 32"));
    records.push_back(At(1, 200'000, "01 06 00 10 12 34 85 78"));
    records.push_back(At(1, 210'000, "01 06 00 10 12 34 85 78"));
    EXPECT_EQ(Cut(FrameOptions{}, line, records, false),
              (std::vector<std::string>{
                  "1: 01 03 00 00 00 02 C4 0B <req>", "1: 01 03 04 00 01 00 02 2A 32 <resp>",
                  "1: 01 06 00 10 12 34 85 78 <req>", "1: 01 06 00 10 12 34 85 78 <resp>"}));
}

TEST(TextFraming, LinesSentencesAndSilence) {
    const LineSettings line{4800, 8, 0, 0};
    FrameOptions lines;
    lines.protocol = FrameOptions::Protocol::Lines;
    std::vector<std::unique_ptr<CKovBloc>> records;
    records.push_back(At(1, 100'000, "41 0D 0A 42 0D"));  // A CR LF, B CR
    records.push_back(At(1, 200'000, "43 0A 44"));        // C LF, D (no end)
    EXPECT_EQ(
        Cut(lines, line, records),
        (std::vector<std::string>{"1: 41 0D 0A", "1: 42 0D", "1: 43 0A", "1: 44 [incomplete]"}));

    FrameOptions nmea;
    nmea.protocol = FrameOptions::Protocol::Nmea;
    const std::string good = "$GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n";
    std::string bad = good;
    bad[8] = '7';
    auto text = [](std::int32_t port, std::int64_t micros, const std::string& s) {
        auto record = std::make_unique<CKovBloc>(micros);
        record->port = port;
        record->SetData(reinterpret_cast<const std::uint8_t*>(s.data()),
                        static_cast<std::uint32_t>(s.size()));
        return record;
    };
    std::vector<std::unique_ptr<CKovBloc>> sentences;
    sentences.push_back(text(1, 100'000, "xx" + good.substr(0, 20)));  // junk, then a split one
    sentences.push_back(text(1, 150'000, good.substr(20) + bad));
    sentences.push_back(text(1, 250'000, "$GPGSA,A,3*"));  // cut off by the end
    const auto cut = Cut(nmea, line, sentences);
    ASSERT_EQ(cut.size(), 4u);
    EXPECT_EQ(cut[0], "1: 78 78 [incomplete]");
    EXPECT_EQ(cut[1].find("[check]"), std::string::npos) << cut[1];
    EXPECT_EQ(cut[1].substr(0, 6), "1: 24 ");
    EXPECT_NE(cut[2].find("[check]"), std::string::npos) << cut[2];
    EXPECT_NE(cut[3].find("[incomplete]"), std::string::npos) << cut[3];

    FrameOptions silence;
    silence.protocol = FrameOptions::Protocol::Silence;
    silence.gapMicroseconds = 5'000;
    std::vector<std::unique_ptr<CKovBloc>> binary;
    binary.push_back(At(2, 100'000, "7E 01"));
    binary.push_back(At(2, 103'000, "02 7E"));  // 3 ms later: the same frame
    binary.push_back(At(2, 120'000, "7E 05"));  // 17 ms later: a new one
    EXPECT_EQ(Cut(silence, line, binary), (std::vector<std::string>{"2: 7E 01 02 7E", "2: 7E 05"}));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Where each frame's bytes came from: the records of two frames in one record and of one frame
// split over three, with a line error in one record only.
TEST(FramePlaces, EachFrameKnowsItsRecordsPlaceTimesAndLineErrors) {
    std::vector<std::unique_ptr<CKovBloc>> records;
    records.push_back(At(1, 10'000, "01 03 00 00 00 02 C4 0B 01 03 00 00 00 01 84 0A"));
    records.push_back(At(1, 500'000, "01 03"));
    records.push_back(At(1, 501'000, "00 00"));
    records.back()->errorMask = 0x08;  // a framing error
    records.push_back(At(1, 504'000, "00 02 C4 0B"));
    std::array<FrameSplitter::Port, 2> ports{};
    ports[0] = {1, {10000, 8, 0, 0}};  // a character takes 1 ms
    FrameOptions options;
    FrameSplitter splitter(options, ports, kFrequency);
    std::vector<AnalysedFrame> frames;
    for (std::uint64_t number = 0; number < records.size(); ++number) {
        splitter.Add(number + 100, RecordView::Of(*records[number]), frames);
    }
    splitter.Finish(frames);
    ASSERT_EQ(frames.size(), 3u);
    struct Place {
        std::uint64_t firstRecord, lastRecord;
        std::uint32_t firstOffset;
        std::int64_t firstTicks, lastTicks, silenceTicks;
        std::uint32_t lineErrors;
    };
    // 16 bytes stamped at 10 ms: the first came 15 ms earlier. The split frame's bytes come at
    // 499 and 500 ms, 500 and 501 ms, 501 ms (never before the one before) to 504 ms.
    const Place expected[] = {
        {100, 100, 0, -5'000, 2'000, -1, 0},
        {100, 100, 8, 3'000, 10'000, 0, 0},
        {101, 103, 0, 499'000, 504'000, 488'000, 0x08},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        const Frame& frame = frames[i].frame;
        EXPECT_EQ(frame.firstRecord, expected[i].firstRecord) << i;
        EXPECT_EQ(frame.lastRecord, expected[i].lastRecord) << i;
        EXPECT_EQ(frame.firstOffset, expected[i].firstOffset) << i;
        EXPECT_EQ(frame.firstTicks, expected[i].firstTicks) << i;
        EXPECT_EQ(frame.lastTicks, expected[i].lastTicks) << i;
        EXPECT_EQ(frame.silenceTicks, expected[i].silenceTicks) << i;
        EXPECT_EQ(frame.lineErrors, expected[i].lineErrors) << i;
    }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Frames the length rules cannot tell are sound when their CRC holds; a frame whose CRC does not
// hold ends at the next silence, and a sound frame after it is found; a frame held across a pause
// that the next bytes complete stays whole.
TEST(ModbusRtuFraming, SoundFramesOfEveryLengthAndBadOnesEndAtSilence) {
    const LineSettings line{19200, 8, 2, 0};  // 573 us a character, 2 ms gap
    struct Case {
        const char* what;
        std::vector<std::unique_ptr<CKovBloc>> records;
        std::vector<std::string> frames;
    };
    std::vector<Case> cases;
    {
        Case c{"Read Device Identification, request and answer", {}, {}};
        c.records.push_back(At(1, 100'000, "01 2B 0E 01 00 70 77"));
        c.records.push_back(
            At(2, 130'000,
               "01 2B 0E 01 01 00 00 03 00 04 43 6F 6D 70 01 04 41 62 63 64 02 03 31 2E 30 69 48"));
        c.frames = {"1: 01 2B 0E 01 00 70 77 <req>",
                    "2: 01 2B 0E 01 01 00 00 03 00 04 43 6F 6D 70 01 04 41 62 63 64 02 03 31 2E "
                    "30 69 48 <resp>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"Diagnostics echoing four data bytes, and a user-defined function", {}, {}};
        c.records.push_back(At(1, 100'000, "01 08 00 00 12 34 56 78 73 33"));
        c.records.push_back(At(2, 130'000, "01 08 00 00 12 34 56 78 73 33"));
        c.records.push_back(At(1, 200'000, "01 41 AA BB 6F 1F"));
        c.frames = {"1: 01 08 00 00 12 34 56 78 73 33 <req>",
                    "2: 01 08 00 00 12 34 56 78 73 33 <resp>", "1: 01 41 AA BB 6F 1F <req>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"Read File Record and a Read FIFO answer in one record with a request", {}, {}};
        c.records.push_back(
            At(1, 100'000,
               "01 14 0E 06 00 04 00 01 00 02 06 00 03 00 09 00 02 F4 FD 01 18 04 DE 03 47"));
        c.frames = {"1: 01 14 0E 06 00 04 00 01 00 02 06 00 03 00 09 00 02 F4 FD <req>",
                    "1: 01 18 04 DE 03 47 <req>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"a damaged byte count, 700 ms of silence, then a sound answer", {}, {}};
        c.records.push_back(At(2, 100'000, "01 03 06 00 0A 00 14 DA 3E"));
        c.records.push_back(At(2, 806'000, "01 04 06 00 0A 00 14 00 1E 38 9E"));
        c.frames = {"2: 01 03 06 00 0A 00 14 DA 3E [check] <resp>",
                    "2: 01 04 06 00 0A 00 14 00 1E 38 9E <resp>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"the same, with the other port speaking in the silence", {}, {}};
        c.records.push_back(At(2, 100'000, "01 03 06 00 0A 00 14 DA 3E"));
        c.records.push_back(At(1, 800'000, "01 04 00 00 00 03 B0 0B"));
        c.records.push_back(At(2, 806'000, "01 04 06 00 0A 00 14 00 1E 38 9E"));
        c.frames = {"2: 01 03 06 00 0A 00 14 DA 3E [check] <resp>",
                    "1: 01 04 00 00 00 03 B0 0B <req>",
                    "2: 01 04 06 00 0A 00 14 00 1E 38 9E <resp>"};
        cases.push_back(std::move(c));
    }
    {
        Case c{"a short piece whose next batch does not complete it soundly", {}, {}};
        c.records.push_back(At(2, 100'000, "01 03 04 00"));
        c.records.push_back(At(2, 116'000, "01 03 04 00 01 00 02 2A 32"));
        c.frames = {"2: 01 03 04 00 [check] <resp>", "2: 01 03 04 00 01 00 02 2A 32 <resp>"};
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        EXPECT_EQ(Cut(FrameOptions{}, line, c.records), c.frames) << c.what;
    }
}

// One port hearing a two-wire line: a sound request by content starts a new transaction even
// while another waits, a broadcast waits for nothing, and a response that follows a request by a
// few characters is a frame of its own.
TEST(ModbusRtuFraming, OnePortTellsRequestsByContentAfterAnUnansweredOne) {
    const LineSettings line{19200, 8, 2, 0};
    std::vector<std::unique_ptr<CKovBloc>> records;
    records.push_back(At(1, 100'000, "07 03 00 00 00 02 C4 6D"));  // never answered
    records.push_back(At(1, 200'000, "01 06 00 10 00 FF C8 4F"));
    records.push_back(At(1, 210'000, "01 06 00 10 00 FF C8 4F"));  // its echo
    records.push_back(At(1, 300'000, "00 2B 0E 01 00 4D B7"));     // a broadcast
    records.push_back(At(1, 400'000, "01 2B 0E 01 00 70 77"));
    // The answer 2.3 characters after the request's end, in the same read.
    records.push_back(
        At(1, 400'000 + 1'318 + 27 * 573,
           "01 2B 0E 01 01 00 00 03 00 04 43 6F 6D 70 01 04 41 62 63 64 02 03 31 2E 30 69 48"));
    EXPECT_EQ(Cut(FrameOptions{}, line, records, false),
              (std::vector<std::string>{
                  "1: 07 03 00 00 00 02 C4 6D <req>", "1: 01 06 00 10 00 FF C8 4F <req>",
                  "1: 01 06 00 10 00 FF C8 4F <resp>", "1: 00 2B 0E 01 00 4D B7 <req>",
                  "1: 01 2B 0E 01 00 70 77 <req>",
                  "1: 01 2B 0E 01 01 00 00 03 00 04 43 6F 6D 70 01 04 41 62 63 64 02 03 31 2E 30 "
                  "69 48 <resp>"}));
}

// A port that delivers faster than its line speed puts an answer's estimated first byte before
// its request's end: the order the records were read in holds, and no time goes back.
TEST(FrameOrder, RecordsReadLaterNeverListBefore) {
    const LineSettings line{19200, 8, 2, 0};  // 573 us a character
    std::vector<std::unique_ptr<CKovBloc>> records;
    records.push_back(At(1, 100'000, "01 03 00 00 00 04 44 09"));
    // 13 bytes stamped 0.2 ms later: estimated to begin 6.7 ms before the request's stamp.
    records.push_back(At(2, 100'200, "01 03 08 00 01 00 02 00 03 00 04 0D 14"));
    std::array<FrameSplitter::Port, 2> ports{};
    ports[0] = {1, line};
    ports[1] = {2, line};
    FrameAnalyzer analyzer(FrameOptions{}, ports, kFrequency);
    std::vector<AnalysedFrame> frames;
    for (std::uint64_t number = 0; number < records.size(); ++number) {
        analyzer.Add(number, *records[number], frames);
    }
    analyzer.Finish(frames);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].frame.port, 1);
    EXPECT_EQ(frames[1].frame.port, 2);
    EXPECT_EQ(frames[0].status, 0u);
    EXPECT_EQ(frames[1].status, 0u);
    EXPECT_GE(frames[1].frame.firstTicks, frames[0].frame.firstTicks);
    EXPECT_EQ(frames[0].responseTicks, std::optional<std::int64_t>(0));
    EXPECT_EQ(frames[1].responseTicks, std::optional<std::int64_t>(0));
}

// A pause inside a frame longer than 1.5 characters (750 us above 19200 bit/s) is told, and the
// CRC is not called bad for it.
TEST(FrameStatus, APauseInsideAFrameIsTold) {
    struct Case {
        LineSettings line;
        std::int64_t secondStamp;  // of the frame's last 4 bytes; the first 5 stamped at 100 ms
        const char* status;
    };
    // At 19200 bit/s 8E1 a character takes 573 us: the last 4 bytes without a pause end at
    // 102.292 ms. At 115200 8N1 it takes 86 us: 100.344 ms.
    const Case cases[] = {
        {{19200, 8, 2, 0}, 102'292, ""},
        {{19200, 8, 2, 0}, 102'292 + 800, ""},  // 1.4 characters
        {{19200, 8, 2, 0}, 112'500, "gap 10.2 ms inside"},
        {{115200, 8, 0, 0}, 100'344 + 700, ""},
        {{115200, 8, 0, 0}, 103'344, "gap 3.0 ms inside"},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CKovBloc>> records;
        records.push_back(At(2, 100'000, "01 03 04 00 01"));
        records.push_back(At(2, c.secondStamp, "00 02 2A 32"));
        std::array<FrameSplitter::Port, 2> ports{};
        ports[0] = {1, c.line};
        ports[1] = {2, c.line};
        FrameAnalyzer analyzer(FrameOptions{}, ports, kFrequency);
        std::vector<AnalysedFrame> frames;
        for (std::uint64_t number = 0; number < records.size(); ++number) {
            analyzer.Add(number, *records[number], frames);
        }
        analyzer.Finish(frames);
        ASSERT_EQ(frames.size(), 1u) << c.secondStamp;
        EXPECT_EQ(frameCells::Status(frames[0], FrameOptions::Protocol::ModbusRtu, kFrequency),
                  c.status == std::string() ? "unexpected" : std::string("unexpected, ") + c.status)
            << c.secondStamp;
    }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The rows of text records cut by `protocol` on port 1 (records 10 ms apart).
std::vector<std::string> TextRows(FrameOptions::Protocol protocol,
                                  const std::vector<std::string>& texts) {
    std::array<FrameSplitter::Port, 2> ports{};
    ports[0] = {1, {4800, 8, 0, 0}};
    FrameOptions options;
    options.protocol = protocol;
    FrameAnalyzer analyzer(options, ports, kFrequency);
    std::vector<AnalysedFrame> frames;
    std::uint64_t number = 0;
    for (const std::string& text : texts) {
        auto record =
            std::make_unique<CKovBloc>(100'000 + 10'000 * static_cast<std::int64_t>(number));
        record->port = 1;
        record->SetData(reinterpret_cast<const std::uint8_t*>(text.data()),
                        static_cast<std::uint32_t>(text.size()));
        analyzer.Add(number++, *record, frames);
    }
    analyzer.Finish(frames);
    std::vector<std::string> rows;
    for (const AnalysedFrame& frame : frames) {
        // Length, summary and status: the cells that depend on the bytes alone.
        const std::string row = frameCells::Row(frame, protocol, 0, kFrequency);
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t tab = row.find('\t'); tab != std::string::npos;
             tab = row.find('\t', from)) {
            cells.push_back(row.substr(from, tab - from));
            from = tab + 1;
        }
        cells.push_back(row.substr(from));
        EXPECT_EQ(cells.size(), 8u) << row;  // no cell splits its row
        cells.resize(8);
        rows.push_back(cells[3] + " | " + cells[5] + " | " + cells[6]);
    }
    return rows;
}

// A device's text never splits a row or leaves printable ASCII; sentences outside the standard's
// form say how.
TEST(TextFraming, CellsKeepTheirRowsAndSentencesTellTheirForm) {
    const std::string longSentence = "$GPXTE," + std::string(80, 'A') + "*72\r\n";  // 92 characters
    EXPECT_EQ(TextRows(FrameOptions::Protocol::Nmea,
                       {"$G\tGLL,4916.45,N*62\r\n", longSentence, "$GPHDT,274.07,T*03 hi\r\n",
                        "$GPHDT,274.07,T*03\r", "$GPHDT,274.07,T*03\r\n"}),
              (std::vector<std::string>{
                  "21 | talker G\\x09, sentence GLL, 2 fields: 4916.45,N | ",
                  "92 | talker GP, sentence XTE, 1 fields: " + std::string(80, 'A') +
                      " | over 82 characters",
                  "23 | talker GP, sentence HDT, 2 fields: 274.07,T | text after the checksum",
                  "19 | talker GP, sentence HDT, 2 fields: 274.07,T | ended by CR only",
                  "20 | talker GP, sentence HDT, 2 fields: 274.07,T | ",
              }));
    // A line that never ends is cut where a packet can still hold it.
    const std::string endless(70'000, 'x');
    EXPECT_EQ(
        TextRows(FrameOptions::Protocol::Lines, {endless, "y\n"}),
        (std::vector<std::string>{"65536 | " + std::string(65536, 'x') + " | cut at 65536 bytes",
                                  "4466 | " + std::string(4464, 'x') + "y<LF> | "}));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// One rule names the channels: the lower COM number is Channel 1. A port that speaks only after
// the ports were planned takes the channel still free; a third port makes no frames and is
// counted.
TEST(ChannelPlan, LowerPortFirstAndLatePortsTakeAFreeChannel) {
    const LineSettings a{9600, 8, 0, 0};
    const LineSettings b{19200, 8, 2, 0};
    const auto plan = PlanChannels({{5, a}, {3, b}, {5, a}}, a);
    EXPECT_EQ(plan[0].number, 3);
    EXPECT_EQ(plan[0].line, b);
    EXPECT_EQ(plan[1].number, 5);
    const auto alone = PlanChannels({{2, b}}, a);
    EXPECT_EQ(alone[0].number, 2);
    EXPECT_EQ(alone[1].number, 0);
    EXPECT_EQ(alone[1].line, a);

    const LineSettings line{19200, 8, 2, 0};
    std::array<FrameSplitter::Port, 2> ports{};
    ports[0] = {1, line};
    ports[1] = {0, line};  // only COM1 was heard when the plan was made
    FrameAnalyzer analyzer(FrameOptions{}, ports, kFrequency);
    std::vector<AnalysedFrame> frames;
    std::vector<std::unique_ptr<CKovBloc>> records;
    records.push_back(At(1, 100'000, "01 03 00 00 00 02 C4 0B"));
    records.push_back(At(1, 1'500'000, "01 03 00 00 00 02 C4 0B"));
    records.push_back(At(2, 1'520'000, "01 03 04 00 01 00 02 2A 32"));
    records.push_back(At(9, 1'600'000, "01 02 03"));
    for (std::uint64_t number = 0; number < records.size(); ++number) {
        analyzer.Add(number, *records[number], frames);
    }
    analyzer.Finish(frames);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].status, frameStatus::kNoResponse);
    EXPECT_EQ(frames[2].frame.port, 2);
    EXPECT_EQ(frames[2].frame.channel, 1);
    EXPECT_EQ(frames[1].status, 0u);
    EXPECT_EQ(frames[2].status, 0u);
    EXPECT_TRUE(frames[2].responseTicks.has_value());
    EXPECT_EQ(analyzer.Unplanned(), (std::map<std::int32_t, std::uint64_t>{{9, 3}}));
}

}  // namespace
}  // namespace korvane
