/*
 * Feeds hand-made records and frames to a TriggerEvaluator and checks which conditions fire, on
 * which record and port, and in what words. Records go in through Add, the passing of time through
 * Pass, and frames that a FrameAnalyzer cut from the same records through AddFrame. The evaluator
 * keeps state between calls, such as a pattern half found and silences already reported, so
 * records go in by order and each table row gets a fresh evaluator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CommBits.h"
#include "FrameAnalyzer.h"
#include "TestRecords.h"
#include "TriggerEvaluator.h"

namespace korvane {
namespace {

using test::Bytes;
using test::Hex;
using test::MakeRecord;

// With this frequency a limit in microseconds is the same number of ticks, so 5 s is 5'000'000 in
// the checks below.
constexpr std::int64_t kFrequency = 1'000'000;  // ticks are microseconds

// The texts must parse, as the result is dereferenced without a look at the error. Their order
// matters, since a firing's condition is an index into this list.
std::vector<TriggerCondition> Conditions(std::initializer_list<const char*> texts) {
    std::vector<TriggerCondition> conditions;
    for (const char* text : texts) {
        std::string error;
        conditions.push_back(*TriggerCondition::Parse(text, error));
    }
    return conditions;
}

// What a case expects: record is the position in the test's list of records, and an empty
// description means the wording holds a measured time, so only its start and end are checked.
struct Firing {
    std::uint64_t record;
    const char* description;
};

std::unique_ptr<CKovBloc> Received(std::int32_t port, const std::vector<std::uint8_t>& bytes,
                                   std::int64_t ticks = 0) {
    return MakeRecord(port, event::kRxChar, bytes, ticks);
}

std::unique_ptr<CKovBloc> LineError(std::int32_t port, std::uint32_t errors) {
    auto record = MakeRecord(port, event::kErr);
    record->errorMask = errors;
    return record;
}

// With an event mask of 0, the warning text is what marks this record as a lost port.
std::unique_ptr<CKovBloc> Lost(std::int32_t port) {
    auto record = MakeRecord(port, 0);
    record->warning = "Port lost: device removed";
    return record;
}

// Each kind of record condition fires on the records that fulfil it, once a record, with the
// record's number and port and a few words of what happened; a limit to a port holds.
TEST(TriggerEvaluator, RecordConditionsFireOnTheRecordsThatFulfilThem) {
    struct Case {
        const char* condition;
        // Shared pointers, because an initializer list copies its elements and a unique_ptr cannot
        // be copied.
        std::vector<std::shared_ptr<CKovBloc>> records;
        std::vector<Firing> firings;
    };
    using lineError::kBreak;
    using lineError::kFrame;
    using lineError::kRxParity;
    // A match may span records of one port: E then RR fires on the second, which completes it, but
    // xE on COM1 and RR on COM2 do not join. An error condition names only the bits it asked for,
    // so error=parity on parity plus framing says parity error, while a bare error names both
    // framing and break.
    const Case cases[] = {
        {"text=\"ERR\"",
         {Received(1, Bytes("ok")), Received(1, Bytes("xxERRyy ERR"))},
         {{1, "text \"ERR\" on COM1"}}},
        {"text=ERR",
         {Received(1, Bytes("E")), Received(1, Bytes("RR"))},
         {{1, "text \"ERR\" on COM1"}}},
        {"text=ERR", {Received(1, Bytes("xE")), Received(2, Bytes("RR"))}, {}},
        {"text=ERR", {Received(1, Bytes("err"))}, {}},
        {"text=err ignore-case", {Received(2, Bytes("ERR"))}, {{0, "text \"err\" on COM2"}}},
        {"text=\"a.b\"", {Received(1, Hex("61 0D 62"))}, {{0, "text \"a.b\" on COM1"}}},
        {"text=ERR port=2",
         {Received(1, Bytes("ERR")), Received(2, Bytes("ERR"))},
         {{1, "text \"ERR\" on COM2"}}},
        {"hex=\"01 83\"",
         {Received(1, Hex("11 01 83 02")), Received(1, Hex("01 03"))},
         {{0, "bytes 01 83 on COM1"}}},
        {"hex=\"01 ?? 02\"",
         {Received(1, Hex("00 01")), Received(1, Hex("83 02"))},
         {{1, "bytes 01 ?? 02 on COM1"}}},
        {"error=parity",
         {LineError(2, kFrame), LineError(2, kRxParity | kFrame)},
         {{1, "parity error on COM2"}}},
        {"error",
         {LineError(2, kFrame | kBreak), LineError(1, lineError::kRxOver)},
         {{0, "framing error and break on COM2"}, {1, "overrun on COM1"}}},
        {"error=break port=1",
         {LineError(2, kBreak), LineError(1, kBreak)},
         {{1, "break on COM1"}}},
        {"error=any", {Received(1, Bytes("quiet")), Lost(1)}, {}},
        {"port-lost", {Received(1, Bytes("x")), Lost(2)}, {{1, "port lost on COM2"}}},
        {"port-lost port=1", {Lost(2)}, {}},
    };
    for (const Case& c : cases) {
        TriggerEvaluator evaluator(Conditions({c.condition}), kFrequency);
        std::vector<TriggerFiring> firings;
        for (std::uint64_t number = 0; number < c.records.size(); ++number) {
            // Numbers start at 10, so a firing that gave the position in the list instead of the
            // number passed in would fail.
            evaluator.Add(number + 10, *c.records[number], firings);
        }
        ASSERT_EQ(firings.size(), c.firings.size()) << c.condition;
        for (std::size_t i = 0; i < firings.size(); ++i) {
            EXPECT_EQ(firings[i].condition, 0u);
            EXPECT_EQ(firings[i].record, c.firings[i].record + 10) << c.condition;
            EXPECT_EQ(firings[i].description, c.firings[i].description) << c.condition;
            EXPECT_EQ(firings[i].port, c.records[c.firings[i].record]->port) << c.condition;
        }
    }
}

// A silence fires once, as it reaches its length (not when the next record comes), and again only
// after a byte or an error of its port ended it; a line quiet from the start counts.
TEST(TriggerEvaluator, SilenceFiresOnceAsItReachesItsLength) {
    TriggerEvaluator evaluator(Conditions({"silence>5s port=1", "silence>2s"}), kFrequency);
    std::vector<TriggerFiring> firings;
    const auto passTo = [&](std::int64_t now) {
        firings.clear();
        evaluator.Pass(now, firings);
        return firings.size();
    };
    EXPECT_EQ(passTo(0), 0u);
    EXPECT_EQ(passTo(1'999'999), 0u);
    ASSERT_EQ(passTo(2'000'000), 1u);  // nothing on any port since watching began
    EXPECT_EQ(firings[0].condition, 1u);
    EXPECT_EQ(firings[0].record, std::nullopt);
    EXPECT_EQ(firings[0].ticks, 2'000'000);
    EXPECT_EQ(firings[0].port, 0);
    EXPECT_EQ(firings[0].description, "silence of 2 s on every port");

    evaluator.Add(0, *Received(1, Bytes("a"), 3'000'000), firings);
    EXPECT_EQ(passTo(7'999'999), 1u);  // every port quiet since 3 s
    EXPECT_EQ(firings[0].condition, 1u);
    // The firing carries the moment the length was reached, 3 s + 2 s, not the 7'999'999 passed
    // in.
    EXPECT_EQ(firings[0].ticks, 5'000'000);
    ASSERT_EQ(passTo(8'000'000), 1u);
    EXPECT_EQ(firings[0].condition, 0u);
    // The record named is the one the silence began after, here number 0 at 3 s.
    EXPECT_EQ(firings[0].record, 0u);
    EXPECT_EQ(firings[0].ticks, 8'000'000);
    EXPECT_EQ(firings[0].port, 1);
    EXPECT_EQ(firings[0].description, "silence of 5 s on COM1");
    EXPECT_EQ(passTo(60'000'000), 0u);  // once for one silence

    // COM2's bytes and a modem change end no silence of COM1.
    evaluator.Add(1, *Received(2, Bytes("b"), 61'000'000), firings);
    // Were this modem change at 62 s counted, the silence on every port would be due at 64 s; it
    // comes at 63 s, 2 s after COM2's byte.
    evaluator.Add(2, *MakeRecord(1, event::kCts, {}, 62'000'000), firings);
    EXPECT_EQ(passTo(63'000'000), 1u);  // but COM2's ends the one on every port
    EXPECT_EQ(firings[0].condition, 1u);
    EXPECT_EQ(passTo(70'000'000), 0u);
    auto error = LineError(1, lineError::kFrame);
    error->startTicks = 71'000'000;
    // The error ends both silences, so they are due again at 73 s and 76 s.
    evaluator.Add(3, *error, firings);
    EXPECT_EQ(passTo(75'999'999), 1u);
    EXPECT_EQ(firings[0].condition, 1u);
    ASSERT_EQ(passTo(76'000'000), 1u);
    EXPECT_EQ(firings[0].condition, 0u);
    EXPECT_EQ(firings[0].record, 3u);
    EXPECT_EQ(firings[0].ticks, 76'000'000);
}

// With Modbus RTU cut from the records, a frame's status and a slow response fire on the frame's
// first record, for the unit and function asked for.
TEST(TriggerEvaluator, FrameConditionsFireOnTheFramesOfAModbusExchange) {
    const LineSettings line{9600, 8, 0, 0};
    std::vector<std::unique_ptr<CKovBloc>> records;
    records.push_back(Received(1, Hex("01 03 00 00 00 02 C4 0B"), 100'000));     // request
    records.push_back(Received(2, Hex("01 03 04 00 01 00 02 2A 32"), 150'000));  // ~40 ms later
    records.push_back(Received(1, Hex("01 03 00 00 00 02 C4 0B"), 1'000'000));
    records.push_back(Received(2, Hex("01 83 02 C0 F1"), 1'300'000));           // exception, late
    records.push_back(Received(1, Hex("11 05 00 AC FF 00 4E 8B"), 2'000'000));  // never answered
    // Comes 1.5 s after the request to unit 17 and answers no open request: one frame that is both
    // CRC bad and unexpected.
    records.push_back(Received(2, Hex("01 03 04 FF FF 80 00 2A 32"), 3'500'000));  // CRC bad
    struct Case {
        const char* condition;
        std::vector<Firing> firings;
    };
    // Unit 17 is the 11 of record 4, and the exception's 83 is function 3 with the high bit set.
    // The answers in records 1 and 3 come about 40 ms and 290 ms after their requests, so 30 ms
    // catches both, 200 ms only the second and 1 s neither. Record 4 has no response and record 5
    // no request, so neither has a response time.
    const Case cases[] = {
        {"status=crc", {{5, "CRC bad from unit 1 function 3 on COM2"}}},
        {"status=exception", {{3, "exception from unit 1 function 3 on COM2"}}},
        {"status=no-response unit=17", {{4, "no response from unit 17 function 5 on COM1"}}},
        {"status=no-response unit=1", {}},
        {"status=unexpected", {{5, "unexpected response from unit 1 function 3 on COM2"}}},
        {"status=any port=1", {{4, "no response from unit 17 function 5 on COM1"}}},
        {"response>200ms", {{3, ""}}},
        {"response>30ms", {{1, ""}, {3, ""}}},
        {"response>30ms function=5", {}},
        {"response>1s", {}},
    };
    for (const Case& c : cases) {
        std::array<FrameSplitter::Port, 2> ports{};
        ports[0] = {1, line};
        ports[1] = {2, line};
        // The analyser also carries state from record to record and starts anew for each case; the
        // records are only read and serve them all.
        FrameAnalyzer analyzer(FrameOptions{}, ports, kFrequency);
        TriggerEvaluator evaluator(Conditions({c.condition}), kFrequency);
        std::vector<AnalysedFrame> frames;
        std::vector<TriggerFiring> firings;
        for (std::uint64_t number = 0; number < records.size(); ++number) {
            analyzer.Add(number, *records[number], frames);
            evaluator.Add(number, *records[number], firings);
        }
        // Hands out what the analyser still holds once the records end; without it the last frames
        // could be missing.
        analyzer.Finish(frames);
        for (const AnalysedFrame& frame : frames) {
            evaluator.AddFrame(frame, firings);
        }
        ASSERT_EQ(firings.size(), c.firings.size()) << c.condition;
        for (std::size_t i = 0; i < firings.size(); ++i) {
            EXPECT_EQ(firings[i].record, c.firings[i].record) << c.condition;
            EXPECT_EQ(firings[i].port, records[c.firings[i].record]->port) << c.condition;
            if (*c.firings[i].description != '\0') {
                EXPECT_EQ(firings[i].description, c.firings[i].description) << c.condition;
            } else {
                EXPECT_TRUE(firings[i].description.starts_with("response after ")) << c.condition;
                EXPECT_TRUE(firings[i].description.ends_with(" ms from unit 1 function 3 on COM2"))
                    << firings[i].description;
            }
        }
    }
}

}  // namespace
}  // namespace korvane
