/*
 * Checks the simulated serial line by itself and then the demo link with real capture threads on
 * both ends. The line tests send bytes with one set of line settings and receive them with the
 * same or another, to see which values and errors come out. The capture test runs the link in
 * simulated time, lets detection walk from the defaults to the link's settings, and then checks
 * that the traffic is readable on both channels.
 */
#include <gtest/gtest.h>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "ChannelSettings.h"
#include "CommBits.h"
#include "DemoLink.h"
#include "SystemPortServices.h"
#include "TestRecords.h"
#include "UartLine.h"

namespace korvane {
namespace {

using test::Bytes;

// Times on the simulated line are in nanoseconds, so this is one millisecond.
constexpr std::int64_t kMs = 1'000'000;

std::vector<std::uint8_t> Values(const std::vector<ReceivedByte>& received) {
    std::vector<std::uint8_t> values;
    for (const ReceivedByte& byte : received) {
        values.push_back(byte.value);
    }
    return values;
}

// Joins the error bits of all bytes, so 0 means that none of them had an error.
std::uint32_t AllErrors(const std::vector<ReceivedByte>& received) {
    std::uint32_t errors = 0;
    for (const ReceivedByte& byte : received) {
        errors |= byte.errors;
    }
    return errors;
}

TEST(UartLine, ReceiverAtTheSendersSettingsGetsTheBytes) {
    for (const LineSettings settings :
         {LineSettings{19200, 7, 2, 0}, LineSettings{9600, 8, 0, 2}, LineSettings{110, 5, 3, 1},
          LineSettings{57600, 6, 4, 0}, LineSettings{300, 8, 1, 0}}) {
        UartLine line;
        // The two bytes above 0x7F go only over an 8-bit line, as fewer data bits cannot carry
        // them.
        const auto text = Bytes(settings.byteSize == 8 ? "Hello\r\n\x80\xff" : "Hello\r\n");
        std::vector<std::uint8_t> expected;
        for (std::uint8_t byte : text) {
            // The receiver sees only the low data bits: with 5 bits, 'H' (0x48) arrives as 0x08.
            expected.push_back(static_cast<std::uint8_t>(byte & ((1 << settings.byteSize) - 1)));
        }
        // Send returns the time when the last frame is over, the earliest at which all bytes can
        // be received.
        const std::int64_t end = line.Send(1000, text, settings);
        EXPECT_TRUE(line.Receive(1000, settings).empty());  // no frame is complete yet
        const auto received = line.Receive(end, settings);
        EXPECT_EQ(Values(received), expected) << FormatSettings(settings);
        EXPECT_EQ(AllErrors(received), 0u) << FormatSettings(settings);
    }
}

TEST(UartLine, WrongParityGivesParityErrorsWrongSpeedFramingErrors) {
    const LineSettings link{19200, 7, 2, 0};
    UartLine odd;
    odd.Send(0, Bytes("MEAS:VOLT?\r\n"), link);
    // Even and odd parity frames are equally long, so only the parity check fails and no other
    // error may appear.
    EXPECT_EQ(AllErrors(odd.Receive(100 * kMs, {19200, 7, 1, 0})), lineError::kRxParity);

    UartLine slow;
    slow.Send(0, Bytes("MEAS:VOLT?\r\n"), link);
    EXPECT_NE(AllErrors(slow.Receive(100 * kMs, {9600, 7, 2, 0})) & lineError::kFrame, 0u);

    // 8 bits without parity have the frame length of 7 bits with parity: no errors, wrong bytes.
    UartLine same;
    same.Send(0, Bytes("AC"), link);
    const auto heard = same.Receive(100 * kMs, {19200, 8, 0, 0});
    EXPECT_EQ(AllErrors(heard), 0u);
    // With even parity, 'A' (0x41, two one bits) has parity bit 0 and stays 0x41. 'C' (0x43, three
    // one bits) has parity bit 1, which read as bit 7 makes 0xC3.
    EXPECT_EQ(Values(heard), (std::vector<std::uint8_t>{0x41, 0xC3}));  // parity bit as bit 7
}

TEST(UartLine, LongLowLineIsABreak) {
    UartLine line;
    // At 9600 a frame of 10 bits takes about 1 ms, so 10 ms of low line is far longer than a
    // character, yet it counts as one break. The byte sent at the same time follows after it.
    line.SendBreak(0, 10 * kMs);
    line.Send(0, Bytes("A"), {9600, 8, 0, 0});
    const auto heard = line.Receive(100 * kMs, {9600, 8, 0, 0});
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].errors, lineError::kBreak);
    EXPECT_EQ(heard[1].value, 'A');
    EXPECT_EQ(heard[1].errors, 0u);
}

class DemoLinkCapture : public testing::Test {
  protected:
    DemoLinkCapture() {
        core.SetCaptureDoc(&doc);
        core.deviceMap.Set(1, DemoLink::kTerminalDevice);
        core.deviceMap.Set(2, DemoLink::kInstrumentDevice);
    }
    // The threads must stop before the members are destroyed, since `doc` goes first and the core
    // still points to it.
    ~DemoLinkCapture() override { core.StopChannels(); }

    // Runs the link for `duration`, letting both capture threads take each delivery.
    void Run(std::int64_t duration) {
        // Time moves on by 4 ms only when both threads are idle, so the result does not depend on
        // how fast they run. `now` is kept between calls, and a second Run goes on where the first
        // ended.
        for (std::int64_t end = now + duration; now < end; now += 4 * kMs) {
            link.AdvanceTo(now);
            ASSERT_TRUE(link.Terminal().WaitUntilIdle(std::chrono::seconds(10)));
            ASSERT_TRUE(link.Instrument().WaitUntilIdle(std::chrono::seconds(10)));
        }
    }

    DemoLink link;
    SystemPortServices services;
    ApplicationCore core{services};
    CKorvaneDoc doc{core.applicationLock};
    std::int64_t now = 0;
};

TEST_F(DemoLinkCapture, DetectionSettlesOnTheLinkSettingsAndTheTrafficBecomesReadable) {
    for (int channel = 0; channel < 2; ++channel) {
        ASSERT_TRUE(core.Device(channel).Open(channel + 1));
    }
    ASSERT_TRUE(core.Device(0).StartCapture());
    ASSERT_TRUE(core.Device(1).StartCapture());
    Run(4000 * kMs);  // 32 steps from 9600 8-O-0, both channels walking together
    EXPECT_EQ(core.Device(0).GetLineSettings(), (LineSettings{19200, 7, 2, 0}));
    EXPECT_EQ(core.Device(1).GetLineSettings(), (LineSettings{19200, 7, 2, 0}));
    // Counts the records made while detection was still searching, so that the second check can
    // start after them.
    std::size_t settled = 0;
    {
        const std::lock_guard lock(doc.documentLock);
        settled = doc.allRecords.size();
        ASSERT_GT(settled, 0u);
        std::string lastStep;
        for (const auto& record : doc.allRecords) {
            // Records without a step have an empty warning and are passed over, which leaves the
            // text of the last step.
            lastStep = record->warning.empty() ? lastStep : record->warning;
        }
        EXPECT_EQ(lastStep, "19200 7-E-0");
    }
    Run(1000 * kMs);
    std::string heard[2];
    {
        const std::lock_guard lock(doc.documentLock);
        for (std::size_t i = settled; i < doc.allRecords.size(); ++i) {
            const CKovBloc& record = *doc.allRecords[i];
            EXPECT_EQ(record.warning, "");
            EXPECT_EQ(record.errorMask, 0u);
            // A record without characters may have no data, so the pointer is tested first.
            if (record.data) {
                heard[record.port - 1].append(record.data.get(), record.data.get() + record.length);
            }
        }
    }
    // The run can begin in the middle of a message, so the checks look for a stretch inside the
    // text. Each stretch crosses from one message into the next, which shows that nothing is lost
    // between them.
    EXPECT_NE(heard[0].find("MEAS:VOLT?\r\nMEAS:VOLT?\r\n"), std::string::npos) << heard[0];
    EXPECT_NE(heard[1].find("E+00\r\n+1."), std::string::npos) << heard[1];
}

}  // namespace
}  // namespace korvane
