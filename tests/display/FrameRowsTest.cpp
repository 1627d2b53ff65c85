// The frames view's rows: a capture's records read into frames as the capture grows, with the
// cells `kovtool frames` prints; the options kept in the profile.
#include <gtest/gtest.h>

#include <span>

#include <mutex>
#include <string>
#include <vector>

#include "CKorvaneDoc.h"
#include "FrameProfile.h"
#include "FrameRows.h"
#include "FrameSearch.h"
#include "MemoryProfile.h"
#include "TestRecords.h"
#include "TextColumns.h"

namespace korvane {
namespace {

using test::Hex;

// 10000 bit/s, 8 data bits, no parity, one stop bit: a character takes exactly 1 ms.
const LineSettings kLine{10000, 8, 0, 0};

struct Timed {
    std::int32_t port;
    std::int64_t micros;  // when the record was stamped (its last byte)
    const char* hex;
};

// A master on COM1 polls units 1 and 2 through COM2: an answer, a unit that never answers, an
// exception and an answer with a bad CRC.
const Timed kExchange[] = {
    {1, 100'000, "01 03 00 00 00 02 C4 0B"}, {2, 120'000, "01 03 04 00 01 00 02 2A 32"},
    {1, 300'000, "02 03 00 00 00 01 84 39"}, {1, 2'000'000, "01 03 00 10 00 01 85 CF"},
    {2, 2'020'000, "01 83 02 C0 F1"},        {1, 3'000'000, "01 03 00 00 00 01 84 0A"},
    {2, 3'020'000, "01 03 02 00 07 F9 87"},
};

class FrameRowsTest : public testing::Test {
  protected:
    FrameRowsTest() {
        doc.counterFrequency = 1'000'000;  // ticks are microseconds here
        rows.SetTimeBudget(std::chrono::microseconds(0));
        rows.SetChannels({FrameSplitter::Port{1, kLine}, FrameSplitter::Port{2, kLine}});
    }
    void Capture(const Timed& record) {
        doc.AddCapturedRecord(test::MakeRecord(record.port, 1, Hex(record.hex), record.micros));
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (std::size_t row = 0; row < rows.RowCount(); ++row) {
            texts.push_back(rows.RowText(row));
        }
        return texts;
    }
    // Updates until every stored record is read.
    void ReadAll(std::optional<std::int64_t> now) {
        while (rows.Update(now)) {
        }
    }

    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    FrameRows rows{doc};
};

TEST_F(FrameRowsTest, ACompleteCaptureGivesOneRowPerFrameWithItsCells) {
    for (const Timed& record : kExchange) {
        Capture(record);
    }
    ReadAll(std::nullopt);
    // Times count from the first record's stamp, which its last byte carries: the first
    // frame's first byte came 7 characters (7 ms) earlier.
    const std::vector<std::string> expected = {
        "1\t-0.007000000\t\t8\t01 03 00 00 00 02 C4 0B\tRead Holding Registers unit 1, 0x0000 x "
        "2\t\t12.000",
        "2\t0.012000000\t\t9\t01 03 04 00 01 00 02 2A 32\tunit 1: 0x0001, 0x0002\t\t12.000",
        "1\t0.193000000\t192.000\t8\t02 03 00 00 00 01 84 39\tRead Holding Registers unit 2, "
        "0x0000 x 1\tno response\t",
        "1\t1.893000000\t1692.000\t8\t01 03 00 10 00 01 85 CF\tRead Holding Registers unit 1, "
        "0x0010 x 1\t\t16.000",
        "2\t1.916000000\t1895.000\t5\t01 83 02 C0 F1\tunit 1: exception 2 Illegal Data Address "
        "(Read Holding Registers)\texception\t16.000",
        "1\t2.893000000\t992.000\t8\t01 03 00 00 00 01 84 0A\tRead Holding Registers unit 1, "
        "0x0000 x 1\t\t14.000",
        "2\t2.914000000\t993.000\t7\t01 03 02 00 07 F9 87\tunit 1: 0x0007\tCRC bad (expected F9 "
        "86)\t14.000",
    };
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(rows.CellText(4, 6), "exception");
    EXPECT_EQ(rows.CellText(1, 7), "12.000");
    const bool bad[] = {false, false, true, false, true, false, true};
    for (std::size_t row = 0; row < std::size(bad); ++row) {
        EXPECT_EQ(rows.IsBad(row), bad[row]) << row;
    }
}

TEST_F(FrameRowsTest, ALiveCaptureReadInStepsGivesTheRowsOfOneReading) {
    for (const Timed& record : kExchange) {
        Capture(record);
    }
    ReadAll(std::nullopt);
    const std::vector<std::string> whole = Texts();
    ASSERT_EQ(whole.size(), 7u);

    std::mutex otherLock;
    CKorvaneDoc live{otherLock};
    live.counterFrequency = 1'000'000;
    FrameRows following(live);
    following.SetChannels({FrameSplitter::Port{1, kLine}, FrameSplitter::Port{2, kLine}});
    following.SetTimeBudget(std::chrono::microseconds(0));
    for (const Timed& record : kExchange) {
        live.AddCapturedRecord(test::MakeRecord(record.port, 1, Hex(record.hex), record.micros));
        // Each update comes 50 ms after the record, as the window's refresh does.
        while (following.Update(record.micros + 50'000)) {
        }
    }
    // The ports close: the capture is complete.
    (void)following.Update(std::nullopt);
    std::vector<std::string> texts;
    for (std::size_t row = 0; row < following.RowCount(); ++row) {
        texts.push_back(following.RowText(row));
    }
    EXPECT_EQ(texts, whole);
}

// The scroll bar's overview of the frames: faulty frames where they are among the rows shown,
// also a request found unanswered after it was shown, and through a filter.
TEST_F(FrameRowsTest, TheOverviewShowsWhereTheFaultyFramesAre) {
    constexpr auto kFaulty = RowOverview::Bit(RowOverview::kFaultyFrame);
    const auto kinds = [this] {
        std::vector<RowOverview::Kinds> each;
        for (std::size_t row = 0; row < rows.Overview().RowCount(); ++row) {
            each.push_back(rows.Overview().KindsIn(row, row + 1));
        }
        return each;
    };
    // Live: the request to unit 2 is shown before its timeout says nobody answered.
    for (std::size_t i = 0; i < 3; ++i) {
        Capture(kExchange[i]);
    }
    while (rows.Update(kExchange[2].micros + 200'000)) {
    }
    ASSERT_EQ(rows.RowCount(), 3u);
    EXPECT_FALSE(rows.IsBad(2));
    EXPECT_EQ(kinds(), (std::vector<RowOverview::Kinds>{0, 0, 0}));
    for (std::size_t i = 3; i < std::size(kExchange); ++i) {
        Capture(kExchange[i]);
    }
    ReadAll(std::nullopt);
    EXPECT_EQ(kinds(), (std::vector<RowOverview::Kinds>{0, 0, kFaulty, 0, kFaulty, 0, kFaulty}));

    FrameFilter port2;
    port2.port = 2;  // rows 1, 4 and 6
    rows.SetFilter(port2);
    ReadAll(std::nullopt);
    EXPECT_EQ(kinds(), (std::vector<RowOverview::Kinds>{0, kFaulty, kFaulty}));
}

// A live line shows each frame once the silence that ends it and a tenth of a second have
// passed: a request before its answer (which then fills in its response time, or "no response"
// once the timeout has passed), and a fragment on a line that goes quiet, as incomplete.
TEST_F(FrameRowsTest, ALiveLineShowsEachFrameOnceTheSilenceEndsIt) {
    Capture(kExchange[2]);  // unit 2, which never answers, at 0.3 s
    (void)rows.Update(350'000);
    EXPECT_EQ(rows.RowCount(), 0u);  // records may still be on their way
    (void)rows.Update(400'000);
    ASSERT_EQ(rows.RowCount(), 1u);
    EXPECT_EQ(rows.CellText(0, 6), "");  // its answer may still come
    // Nothing for more than the timeout (1 s) and the time records take to reach the capture.
    (void)rows.Update(1'500'000);
    EXPECT_EQ(rows.CellText(0, 6), "no response");

    // A request and, 12 ms later, its answer.
    Capture({1, 1'600'000, "01 03 00 00 00 02 C4 0B"});
    (void)rows.Update(1'700'000);
    ASSERT_EQ(rows.RowCount(), 2u);
    EXPECT_EQ(rows.CellText(1, 7), "");
    Capture({2, 1'620'000, "01 03 04 00 01 00 02 2A 32"});
    (void)rows.Update(1'720'000);
    ASSERT_EQ(rows.RowCount(), 3u);
    EXPECT_EQ(rows.CellText(1, 7), "12.000");
    EXPECT_EQ(rows.CellText(2, 7), "12.000");

    // Two bytes of a request, and then nothing.
    Capture({1, 2'000'000, "01 02"});
    (void)rows.Update(2'150'000);
    ASSERT_EQ(rows.RowCount(), 4u);
    EXPECT_EQ(rows.CellText(3, 4), "01 02");
    EXPECT_EQ(rows.CellText(3, 6), "incomplete");
}

TEST_F(FrameRowsTest, RecordsAfterTheCaptureSeemedCompleteAreReadWithTheOthers) {
    Capture(kExchange[0]);
    ReadAll(std::nullopt);  // the request alone: the capture ended before its answer
    ASSERT_EQ(rows.RowCount(), 1u);
    EXPECT_EQ(rows.CellText(0, 7), "");
    Capture(kExchange[1]);  // the ports were opened again
    ReadAll(std::nullopt);
    ASSERT_EQ(rows.RowCount(), 2u);
    EXPECT_EQ(rows.CellText(0, 7), "12.000");
    EXPECT_EQ(rows.CellText(1, 5), "unit 1: 0x0001, 0x0002");
}

// One rule names a capture's channels in every view and export: Channel 1 is the lower COM number.
TEST_F(FrameRowsTest, ChannelOneIsTheLowerPortOfTheCapture) {
    struct Case {
        std::int32_t channel1, channel2;  // the ports configured
        std::int32_t master, slave;       // the ports of the capture
        bool paired;
    };
    const Case cases[] = {
        {1, 2, 1, 2, true},
        {5, 3, 3, 5, true},   // Channel 1 configured on the higher port: COM3 is Channel 1
        {5, 3, 5, 3, false},  // ... so COM5's requests are read as responses
        {1, 2, 3, 4, true},   // a file from elsewhere: COM3 is Channel 1
        {1, 2, 4, 3, false},  // ... so COM4's requests are read as responses
    };
    for (const Case& c : cases) {
        std::mutex lock;
        CKorvaneDoc capture{lock};
        capture.counterFrequency = 1'000'000;
        FrameRows frames(capture);
        frames.SetChannels(
            {FrameSplitter::Port{c.channel1, kLine}, FrameSplitter::Port{c.channel2, kLine}});
        capture.AddCapturedRecord(test::MakeRecord(c.master, 1, Hex(kExchange[0].hex), 100'000));
        capture.AddCapturedRecord(test::MakeRecord(c.slave, 1, Hex(kExchange[1].hex), 120'000));
        frames.Rebuild();
        while (frames.Update(std::nullopt)) {
        }
        ASSERT_EQ(frames.RowCount(), 2u) << c.master;
        EXPECT_EQ(frames.CellText(0, 0), std::to_string(c.master));
        EXPECT_EQ(frames.CellText(1, 7) == "12.000", c.paired) << c.master;
        EXPECT_TRUE(frames.Unplanned().empty());
    }
    // A third port makes no frames, and is said.
    doc.AddCapturedRecord(test::MakeRecord(1, 1, Hex(kExchange[0].hex), 100'000));
    doc.AddCapturedRecord(test::MakeRecord(2, 1, Hex(kExchange[1].hex), 120'000));
    doc.AddCapturedRecord(test::MakeRecord(7, 1, Hex("41 42 43"), 130'000));
    while (rows.Update(std::nullopt)) {
    }
    EXPECT_EQ(rows.RowCount(), 2u);
    EXPECT_EQ(rows.Unplanned(), (std::map<std::int32_t, std::uint64_t>{{7, 3}}));
}

TEST_F(FrameRowsTest, GoToTimeFindsTheFirstFrameAtOrAfterIt) {
    for (const Timed& record : kExchange) {
        Capture(record);
    }
    ReadAll(std::nullopt);
    EXPECT_EQ(rows.FirstRowAtOrAfter(-1.0), 0u);
    EXPECT_EQ(rows.FirstRowAtOrAfter(0.0), 1u);  // the first frame began before the first stamp
    EXPECT_EQ(rows.FirstRowAtOrAfter(0.1), 2u);
    EXPECT_EQ(rows.FirstRowAtOrAfter(1.9), 4u);  // 1.893 is earlier, 1.916 is not
    EXPECT_EQ(rows.FirstRowAtOrAfter(2.95), std::nullopt);
}

TEST_F(FrameRowsTest, OtherOptionsOrANewCaptureReadTheCaptureAgain) {
    for (const Timed& record : kExchange) {
        Capture(record);
    }
    ReadAll(std::nullopt);
    const std::uint64_t version = rows.RowsVersion();
    FrameOptions options;
    options.protocol = FrameOptions::Protocol::Silence;
    rows.SetOptions(options);
    EXPECT_NE(rows.RowsVersion(), version);
    ReadAll(std::nullopt);
    ASSERT_EQ(rows.RowCount(), 7u);
    EXPECT_EQ(rows.CellText(0, 5), "8 bytes");
    EXPECT_EQ(rows.CellText(6, 6), "");  // no CRC is checked without Modbus

    (void)doc.OnNewDocument();
    doc.counterFrequency = 1'000'000;
    ReadAll(std::nullopt);
    EXPECT_EQ(rows.RowCount(), 0u);
}

// The frames shown by each filter, as rows of kExchange (0 the first request, 4 the exception,
// 6 the bad CRC).
// A plotted point names its frame by the tick of its first byte and its first record: the row
// shown of that frame, also among frames of both channels that began at the same tick.
TEST_F(FrameRowsTest, APlottedPointFindsTheRowOfItsFrame) {
    // Another frame on COM2 that began when the first request did (9 bytes ending 8 ms later),
    // record 1.
    Capture(kExchange[0]);
    Capture({2, 101'000, "01 03 04 00 01 00 02 2A 32"});
    for (const Timed& record : std::span(kExchange).subspan(1)) {
        Capture(record);
    }
    ReadAll(std::nullopt);
    ASSERT_EQ(rows.RowCount(), 8u);
    const struct {
        std::int64_t ticks;
        std::uint64_t record;
        std::optional<std::size_t> row;
    } cases[] = {
        {93'000, 0, 0},     // the first request: 8 bytes to 100 ms
        {93'000, 1, 1},     // the frame of the same tick on COM2
        {112'000, 2, 2},    // the answer: 9 bytes to 120 ms
        {112'000, 0, {}},   // another record's frame
        {112'001, 2, {}},   // no frame began then
        {3'014'000, 7, 7},  // the last answer: 7 bytes to 3.020 s
        {4'000'000, 7, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows.RowOfFrame(c.ticks, c.record), c.row) << c.ticks << " " << c.record;
    }
    // With a filter, the row among those shown; a frame not shown has none.
    FrameFilter answers;
    answers.port = 2;
    rows.SetFilter(answers);
    ReadAll(std::nullopt);
    EXPECT_EQ(rows.RowOfFrame(112'000, 2), 1u);
    EXPECT_EQ(rows.RowOfFrame(93'000, 0), std::nullopt);
}

TEST_F(FrameRowsTest, TheFilterShowsTheFramesThatPassEveryPartSet) {
    for (const Timed& record : kExchange) {
        Capture(record);
    }
    ReadAll(std::nullopt);
    struct Case {
        const char* what;
        FrameFilter filter;
        std::vector<std::size_t> shown;  // rows of the whole list
    };
    const auto with = [](auto set) {
        FrameFilter filter;
        set(filter);
        return filter;
    };
    const Case cases[] = {
        {"none", {}, {0, 1, 2, 3, 4, 5, 6}},
        {"port", with([](FrameFilter& f) { f.port = 2; }), {1, 4, 6}},
        {"unit", with([](FrameFilter& f) { f.unit = 2; }), {2}},
        {"function", with([](FrameFilter& f) { f.function = 3; }), {0, 1, 2, 3, 4, 5, 6}},
        {"other function", with([](FrameFilter& f) { f.function = 16; }), {}},
        {"sound", with([](FrameFilter& f) { f.status = 0u; }), {0, 1, 3, 5}},
        {"any fault", with([](FrameFilter& f) { f.status = FrameFilter::kAnyFault; }), {2, 4, 6}},
        {"no response", with([](FrameFilter& f) { f.status = frameStatus::kNoResponse; }), {2}},
        {"CRC bad", with([](FrameFilter& f) { f.status = frameStatus::kCheckBad; }), {6}},
        {"text in the summary, case ignored",
         with([](FrameFilter& f) { f.text = "illegal DATA"; }),
         {4}},
        {"text in the bytes", with([](FrameFilter& f) { f.text = "00 10 00 01"; }), {3}},
        {"text in the status", with([](FrameFilter& f) { f.text = "expected f9"; }), {6}},
        {"port and unit",
         with([](FrameFilter& f) {
             f.port = 1;
             f.unit = 1;
         }),
         {0, 3, 5}},
    };
    const std::vector<std::string> all = Texts();
    for (const Case& c : cases) {
        rows.SetFilter(c.filter);
        ReadAll(std::nullopt);
        std::vector<std::string> expected;
        for (const std::size_t row : c.shown) {
            expected.push_back(all[row]);
        }
        EXPECT_EQ(Texts(), expected) << c.what;
        EXPECT_EQ(rows.TotalRowCount(), 7u) << c.what;
    }
}

// A described framing's rows are found by the fields their cells show.
TEST_F(FrameRowsTest, TheFilterFindsTheFieldsOfADescribedFramingsRows) {
    FrameOptions options;
    options.protocol = FrameOptions::Protocol::Custom;
    std::string problem;
    ASSERT_TRUE(options.DescribeCustom("check CRC-16/MODBUS\nsilence 3.5 chars", problem))
        << problem;
    rows.SetOptions(options);
    for (const Timed& record : kExchange) {
        Capture(record);
    }
    ReadAll(std::nullopt);
    ASSERT_EQ(rows.RowCount(), 7u);
    const struct {
        const char* text;
        std::vector<std::size_t> shown;
    } cases[] = {
        {"payload 01 83 02,", {4}},
        {"crc-16/modbus bad (expected", {6}},
        {"F9 87 bad", {6}},
    };
    const std::vector<std::string> all = Texts();
    for (const auto& c : cases) {
        FrameFilter filter;
        filter.text = c.text;
        rows.SetFilter(filter);
        ReadAll(std::nullopt);
        std::vector<std::string> expected;
        for (const std::size_t row : c.shown) {
            expected.push_back(all[row]);
        }
        EXPECT_EQ(Texts(), expected) << c.text;
    }
}

TEST_F(FrameRowsTest, AFilteredLiveCaptureShowsNewFramesThatPassAndCountsOnlyThem) {
    FrameFilter faults;
    faults.status = FrameFilter::kAnyFault;
    rows.SetFilter(faults);
    for (std::size_t i = 0; i < 4; ++i) {
        Capture(kExchange[i]);
    }
    ReadAll(std::int64_t{1'900'000});
    ASSERT_EQ(rows.RowCount(), 1u);  // the unit that never answered
    EXPECT_EQ(rows.CellText(0, 6), "no response");
    for (std::size_t i = 4; i < std::size(kExchange); ++i) {
        Capture(kExchange[i]);
    }
    ReadAll(std::nullopt);
    ASSERT_EQ(rows.RowCount(), 3u);
    EXPECT_EQ(rows.CellText(1, 6), "exception");
    EXPECT_EQ(rows.CellText(2, 6), "CRC bad (expected F9 86)");
    EXPECT_EQ(rows.FirstRowAtOrAfter(1.0), 1u);
    // The statistics are those of the frames shown: unit 2's unanswered request, unit 1's
    // exception and bad CRC (both responses), nothing of the sound frames.
    const FrameStatistics statistics = rows.Statistics();
    const auto& counted = statistics.ByFunction();
    ASSERT_EQ(counted.size(), 2u);
    const auto& unit1 = counted.at({1, 3});
    EXPECT_EQ(unit1.requests, 0u);
    EXPECT_EQ(unit1.responses, 2u);
    EXPECT_EQ(unit1.exceptions, 1u);
    EXPECT_EQ(unit1.crcErrors, 1u);
    const auto& unit2 = counted.at({2, 3});
    EXPECT_EQ(unit2.requests, 1u);
    EXPECT_EQ(unit2.noResponses, 1u);
}

TEST_F(FrameRowsTest, FindTakesTextInTheCellsOrBytesAndFollowsNewFrames) {
    for (std::size_t i = 0; i < 5; ++i) {
        Capture(kExchange[i]);
    }
    ReadAll(std::nullopt);
    FrameSearch text(rows, "READ holding", false);
    EXPECT_TRUE(text.Step(std::chrono::seconds(1)));
    EXPECT_EQ(text.Matches(), (std::vector<std::size_t>{0, 2, 3, 4}));
    FrameSearch exact(rows, "READ holding", true);
    EXPECT_TRUE(exact.Step(std::chrono::seconds(1)));
    EXPECT_TRUE(exact.Matches().empty());
    FrameSearch bytes(rows, *BytePattern::Hex("00 ?? 00 01"));
    EXPECT_TRUE(bytes.Step(std::chrono::seconds(1)));
    EXPECT_EQ(bytes.Matches(), (std::vector<std::size_t>{2, 3}));
    EXPECT_EQ(bytes.After(1), 2u);
    EXPECT_EQ(bytes.After(3), std::nullopt);
    EXPECT_EQ(bytes.Before(2), std::nullopt);
    EXPECT_EQ(bytes.MatchesBefore(3), 1u);

    Capture(kExchange[5]);
    Capture(kExchange[6]);
    ReadAll(std::nullopt);  // the capture read again: the rows were made again
    EXPECT_FALSE(bytes.Done());
    EXPECT_TRUE(bytes.Step(std::chrono::seconds(1)));
    EXPECT_EQ(bytes.Matches(), (std::vector<std::size_t>{2, 3, 5}));
    // A filter makes the rows again: the search counts the frames shown (COM1's four).
    FrameFilter port1;
    port1.port = 1;
    rows.SetFilter(port1);
    ReadAll(std::nullopt);
    EXPECT_TRUE(bytes.Step(std::chrono::seconds(1)));
    EXPECT_EQ(bytes.Matches(), (std::vector<std::size_t>{1, 2, 3}));
}

TEST(FrameProfile, OptionsAreKeptAndUnreadableEntriesGiveTheDefaults) {
    test::MemoryProfile profile;
    const FrameOptions fresh = frameProfile::Read(profile);
    EXPECT_EQ(fresh.protocol, FrameOptions::Protocol::ModbusRtu);
    EXPECT_EQ(fresh.masterChannel, 0);
    EXPECT_FALSE(fresh.gapMicroseconds || fresh.gapCharacters);
    EXPECT_EQ(fresh.timeoutMicroseconds, 1'000'000);

    FrameOptions options;
    options.protocol = FrameOptions::Protocol::Silence;
    options.masterChannel = 1;
    options.gapMicroseconds = 2'500;
    options.timeoutMicroseconds = 250'000;
    frameProfile::Write(profile, options);
    EXPECT_EQ(profile.entries["Frames/Protocol"], "silence");
    EXPECT_EQ(profile.entries["Frames/Master"], "2");
    EXPECT_EQ(profile.entries["Frames/Gap"], "2.5");
    EXPECT_EQ(profile.entries["Frames/GapUnit"], "ms");
    EXPECT_EQ(profile.entries["Frames/Timeout"], "250");
    const FrameOptions read = frameProfile::Read(profile);
    EXPECT_EQ(read.protocol, FrameOptions::Protocol::Silence);
    EXPECT_EQ(read.masterChannel, 1);
    EXPECT_EQ(read.gapMicroseconds, 2'500);
    EXPECT_EQ(read.timeoutMicroseconds, 250'000);

    options.gapMicroseconds.reset();
    options.gapCharacters = 4.5;
    frameProfile::Write(profile, options);
    EXPECT_EQ(frameProfile::Read(profile).gapCharacters, 4.5);
    options.gapCharacters.reset();
    frameProfile::Write(profile, options);
    EXPECT_EQ(profile.entries.count("Frames/Gap"), 0u);
    // The link address's size is written only where it is not the usual one byte.
    EXPECT_EQ(profile.entries.count("Frames/LinkAddress"), 0u);
    options.protocol = FrameOptions::Protocol::Iec101;
    options.linkAddressSize = 2;
    frameProfile::Write(profile, options);
    EXPECT_EQ(profile.entries["Frames/Protocol"], "iec101");
    EXPECT_EQ(profile.entries["Frames/LinkAddress"], "2");
    EXPECT_EQ(frameProfile::Read(profile).linkAddressSize, 2);
    EXPECT_EQ(frameProfile::Read(profile).protocol, FrameOptions::Protocol::Iec101);
    options.linkAddressSize = 1;
    frameProfile::Write(profile, options);
    EXPECT_EQ(profile.entries.count("Frames/LinkAddress"), 0u);

    profile.entries["Frames/Protocol"] = "morse";
    profile.entries["Frames/Gap"] = "-3";
    profile.entries["Frames/Master"] = "7";
    profile.entries["Frames/LinkAddress"] = "3";
    const FrameOptions odd = frameProfile::Read(profile);
    EXPECT_EQ(odd.protocol, FrameOptions::Protocol::ModbusRtu);
    EXPECT_FALSE(odd.gapMicroseconds || odd.gapCharacters);
    EXPECT_EQ(odd.masterChannel, 0);
    EXPECT_EQ(odd.linkAddressSize, 1);
}

TEST(TextColumns, EachBlockIsPaddedToItsWidestCells) {
    EXPECT_EQ(AlignColumns("Unit\tRequests\n1\t23\n\nPort\tBytes\nCOM1\t224\n"),
              "Unit  Requests\n"
              "1     23\n"
              "\n"
              "Port  Bytes\n"
              "COM1  224\n");
    EXPECT_EQ(AlignColumns(""), "");
}

}  // namespace
}  // namespace korvane
