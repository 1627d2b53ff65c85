/*
 * Runs a channel's device against simulated ports and checks what reaches them. Line settings live
 * in the device: they can be set before or after opening, and an open port takes them at once. The
 * summary is a separate text, rebuilt by Open even when the port refuses its state, so it can lag
 * behind the settings in between. Channel index 0 normally goes with port number 1 and
 * endpoint[0], and the fixture's core, document and endpoints are shared by both channels.
 */
#include <gtest/gtest.h>

#include "CaptureFileReader.h"
#include "ChannelSettings.h"
#include "CommBits.h"
#include "FileImage.h"
#include "SimulatedChannels.h"

namespace korvane {
namespace {

class DeviceTest : public test::SimulatedChannels {
  protected:
    CKorvaneDevice& device = core.Device(0);
};

TEST_F(DeviceTest, CoreStartsWithBothChannelsEnabledAndDevicesOwned) {
    EXPECT_TRUE(core.enabled[0]);
    EXPECT_TRUE(core.enabled[1]);
    EXPECT_TRUE(core.synchroniseSpeed);
    EXPECT_EQ(core.portNumber[0], 1);
    EXPECT_EQ(core.portNumber[1], 2);
    for (int channel = 0; channel < 2; ++channel) {
        const CKorvaneDevice& d = core.Device(channel);
        EXPECT_EQ(d.Owner(), &core);
        // The fields are speed, data bits, parity (0 none, 1 odd, 2 even, 3 mark, 4 space) and a
        // stop bit code (0 one, 1 one and a half, 2 two). The default is thus 9600 baud, 8 bits,
        // odd parity and one stop bit.
        EXPECT_EQ(d.GetLineSettings(), (LineSettings{9600, 8, 1, 0}));
        EXPECT_TRUE(d.protocolDetection);
        EXPECT_FALSE(d.dsrAware);
        EXPECT_FALSE(d.ctsAware);
        EXPECT_EQ(d.Summary(), "");
        EXPECT_FALSE(d.IsOpen());
    }
    EXPECT_EQ(core.GetCaptureDoc(), &doc);
}

TEST_F(DeviceTest, OpenConfiguresThePortAndBuildsTheSummary) {
    device.SetLineSettings({1200, 7, 2, 0});
    ASSERT_TRUE(device.Open(1));
    EXPECT_TRUE(endpoint[0]->IsOpen());
    const PortState state = endpoint[0]->State();
    EXPECT_EQ(state.line, (LineSettings{1200, 7, 2, 0}));
    EXPECT_EQ(state.xonLimit, 100);
    EXPECT_EQ(state.xoffLimit, 100);
    EXPECT_TRUE(state.binary);
    EXPECT_TRUE(state.parityCheck);
    EXPECT_FALSE(state.ctsOutputFlow || state.dsrOutputFlow || state.dsrSensitivity ||
                 state.xonXoffOutput || state.xonXoffInput || state.errorCharReplacement ||
                 state.abortOnError);
    EXPECT_EQ(state.dtrControl, LineControl::Disabled);
    EXPECT_EQ(state.rtsControl, LineControl::Disabled);
    EXPECT_EQ(device.Port()->GetTimeouts().readTotalMultiplier, 5u);
    EXPECT_EQ(device.Port()->GetTimeouts().readTotalConstant, 10u);
    // The last figure is the stop bit code, not a number of bits: 0 stands for one stop bit.
    EXPECT_EQ(device.Summary(), "1200 7-E-0");
    EXPECT_EQ(device.DevicePath(), names[0]);
}

TEST_F(DeviceTest, OpenTwiceFailsAndLeavesThePortAsItWas) {
    ASSERT_TRUE(device.Open(1));
    SerialPort* port = device.Port();
    EXPECT_FALSE(device.Open(2));
    EXPECT_EQ(device.Port(), port);
    // The refusal leaves the number alone, whereas a failed Open on a closed device records the
    // number it tried.
    EXPECT_EQ(device.openedPort, 1);
}

TEST_F(DeviceTest, OpenOfAMissingPortFailsButKeepsTheNumber) {
    core.deviceMap.Set(7, "sim:nobody-has-this");
    EXPECT_FALSE(device.Open(7));
    EXPECT_FALSE(device.IsOpen());
    // openedPort alone does not show that a port is open; IsOpen has to be asked.
    EXPECT_EQ(device.openedPort, 7);
    EXPECT_EQ(device.LastError(), "no such simulated port");
    EXPECT_EQ(device.DevicePath(), "sim:nobody-has-this");
}

TEST_F(DeviceTest, PortHeldElsewhereCannotBeOpened) {
    ASSERT_TRUE(core.Device(1).Open(1));  // Channel 2 holds COM1's port
    EXPECT_FALSE(device.Open(1));
    EXPECT_EQ(device.LastError(), "in use by another program");
}

TEST_F(DeviceTest, RefusedStateClosesThePortButRebuildsTheSummary) {
    endpoint[0]->RefuseStates(true);
    device.SetLineSettings({2400, 7, 2, 2});
    EXPECT_FALSE(device.Open(1));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(endpoint[0]->IsOpen());
    // A successful open purges nothing, so this one purge belongs to the closing that follows the
    // refusal.
    EXPECT_EQ(endpoint[0]->PurgeCount(), 1);
    EXPECT_EQ(device.Summary(), "2400 7-E-2");
}

TEST_F(DeviceTest, StateTheDriverCannotTakeIsRefused) {
    // In turn: one and a half stop bits with 8 data bits, two stop bits with 5, and 9 data bits.
    for (const LineSettings line :
         {LineSettings{9600, 8, 0, 1}, LineSettings{9600, 5, 0, 2}, LineSettings{9600, 9, 0, 0}}) {
        device.SetLineSettings(line);
        EXPECT_FALSE(device.Open(1)) << FormatSettings(line);
    }
    device.SetLineSettings({9600, 5, 0, 1});  // one and a half stop bits with 5 data bits
    // This also shows that the refusals above left the device closed, since an open device turns
    // down a second Open.
    EXPECT_TRUE(device.Open(1));
}

TEST_F(DeviceTest, CloseOnAClosedDeviceDoesNothing) {
    EXPECT_TRUE(device.Close());
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(endpoint[0]->PurgeCount(), 0);
}

TEST_F(DeviceTest, SetLineSettingsAppliesToAnOpenPortButKeepsTheSummary) {
    device.SetLineSettings({300, 6, 3, 0});
    EXPECT_EQ(device.GetLineSettings(), (LineSettings{300, 6, 3, 0}));
    EXPECT_EQ(device.Summary(), "");
    ASSERT_TRUE(device.Open(1));
    EXPECT_EQ(device.Summary(), "300 6-M-0");
    device.SetLineSettings({19200, 8, 0, 2});
    EXPECT_EQ(endpoint[0]->State().line, (LineSettings{19200, 8, 0, 2}));
    EXPECT_TRUE(endpoint[0]->State().parityCheck);  // the rest of the state stays
    EXPECT_EQ(device.Summary(), "300 6-M-0");
    // The new settings went to the port in place, without the purge that comes with closing.
    EXPECT_EQ(endpoint[0]->PurgeCount(), 0);
}

// From 5 data bits with 1.5 stop bits a step goes to 6 bits with 2 stop bits, which the port
// takes: the port, the settings and the summary all say the same.
TEST_F(DeviceTest, DetectionStepFromFiveBitsAndAHalfStopBitReallyMovesThePort) {
    core.synchroniseSpeed = false;
    device.SetLineSettings({9600, 5, 0, 1});
    ASSERT_TRUE(device.Open(1));
    // Detection does not list 5 data bits, so the step goes to the next speed, 14400, and its
    // first combination, 6 bits with odd parity. Stop code 1 becomes 2 because one and a half stop
    // bits are valid with 5 data bits only.
    EXPECT_EQ(device.StepLineSettings(), "14400 6-O-2");
    EXPECT_EQ(endpoint[0]->State().line, (LineSettings{14400, 6, 1, 2}));
    EXPECT_EQ(device.GetLineSettings(), (LineSettings{14400, 6, 1, 2}));
}

// The options add bits to a base of 0x01A3: dsrAware adds 0x10 and ctsAware 0x08, so both together
// give 0x01BB.
TEST_F(DeviceTest, EventMaskFollowsTheOptions) {
    struct {
        bool dsr;
        bool cts;
        std::uint32_t mask;
    } cases[] = {
        {false, false, 0x01A3}, {true, false, 0x01B3}, {false, true, 0x01AB}, {true, true, 0x01BB}};
    for (const auto& c : cases) {
        device.dsrAware = c.dsr;
        device.ctsAware = c.cts;
        ASSERT_TRUE(device.Open(1));
        ASSERT_TRUE(device.StartCapture());
        // The capture runs on its own thread, so the mask is looked at once the endpoint has come
        // to rest.
        ASSERT_TRUE(endpoint[0]->WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_EQ(endpoint[0]->ArmedMask(), c.mask);
        // Without this the next case's Open would fail on a device that is already open.
        device.Close();
    }
}

TEST_F(DeviceTest, LoadingACaptureGivesItsLineSettingsToOpenPorts) {
    ASSERT_TRUE(device.Open(1));
    test::FileImage image;
    // Each channel's settings take seven bytes, the speed first with its low byte in front: B0 04
    // 00 00 is 0x04B0, or 1200, followed by 7, 2, 0. The second set, 60 09 00 00, is 0x0960, or
    // 2400, followed by 8, 0, 2.
    image.HexBytes("01 00 00 00 B0 04 00 00 07 02 00 60 09 00 00 08 00 02 00 00");
    (void)CaptureFileReader::Read(image.bytes(), doc, core);
    EXPECT_EQ(device.GetLineSettings(), (LineSettings{1200, 7, 2, 0}));
    EXPECT_EQ(endpoint[0]->State().line, (LineSettings{1200, 7, 2, 0}));
    // Channel 2 is closed, yet it keeps its loaded settings too.
    EXPECT_EQ(core.Device(1).GetLineSettings(), (LineSettings{2400, 8, 0, 2}));
    EXPECT_EQ(device.Summary(), "9600 8-O-0");  // until the port is next opened
    device.Close();
    ASSERT_TRUE(device.Open(1));
    EXPECT_EQ(device.Summary(), "1200 7-E-0");
}

// An unmapped number n becomes /dev/ttyS(n-1), so 9 gives ttyS8 and 0 gives an empty path. A
// mapped name wins until it is cleared.
TEST_F(DeviceTest, ComNumbersResolveThroughTheMapThenToTtyS) {
    DeviceMap map;
    EXPECT_EQ(map.Resolve(1), "/dev/ttyS0");
    EXPECT_EQ(map.Resolve(9), "/dev/ttyS8");
    EXPECT_EQ(map.Resolve(0), "");
    map.Set(3, "/dev/serial/by-id/usb-FTDI-if00-port0");
    EXPECT_EQ(map.Resolve(3), "/dev/serial/by-id/usb-FTDI-if00-port0");
    map.Clear(3);
    EXPECT_EQ(map.Resolve(3), "/dev/ttyS2");
}

}  // namespace
}  // namespace korvane
