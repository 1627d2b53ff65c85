/*
 * Drives the capture of two serial channels end to end on simulated ports: a test makes an
 * endpoint receive bytes, line errors, modem line changes or failures, and a capture thread turns
 * these into records that the test reads back. Settings on the core and its devices are put in
 * place first, OpenPorts then starts the capture, and a settle or a polling wait must come before
 * the records are compared, since they are made on another thread. The cases cover record
 * contents, the stepping of line settings after errors and its copy to the other channel,
 * stopping, and the loss and return of a port.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include <thread>

#include "CommBits.h"
#include "PortServices.h"
#include "SimulatedChannels.h"
#include "TestRecords.h"
#include "ThreadPriority.h"
#include "ThreadState.h"

namespace korvane {
namespace {

using test::Bytes;
using test::RecordBytes;

class CaptureThreadTest : public test::SimulatedChannels {
  protected:
    // Settling after the delivery keeps one call apart from the next, so tests can count events by
    // calls. Tests that want deliveries to run together call DeliverBytes directly.
    void Deliver(int channel, const std::string& text) {
        endpoint[channel]->DeliverBytes(Bytes(text));
        Settle();
    }
};

TEST_F(CaptureThreadTest, CharactersBecomeARecordWithBytesAndStatus) {
    // Channel 0 gets port number 5 mapped to its simulated device, so the check on the record's
    // port shows that it carries the port number and not the channel index.
    core.portNumber[0] = 5;
    core.deviceMap.Set(5, names[0]);
    OpenPorts();
    Deliver(0, "Hello\r\n");
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].port, 5);
    EXPECT_EQ(records[0].eventMask, event::kRxChar);
    EXPECT_EQ(RecordBytes(records[0]), Bytes("Hello\r\n"));
    // Five letters plus carriage return and line feed make 7 queued bytes.
    EXPECT_EQ(records[0].inQueue, 7u);
    EXPECT_EQ(records[0].errorMask, 0u);
    EXPECT_EQ(records[0].modemStatus, 0u);
    EXPECT_EQ(records[0].warning, "");
}

TEST_F(CaptureThreadTest, AtMost255BytesPerRecordTheRestWithTheNextEvent) {
    OpenPorts();
    std::string text(300, 'x');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A repeating alphabet instead of one letter makes lost or swapped bytes visible: the
        // second record has to start at index 255, and 255 % 26 = 21 gives 'V'.
        text[i] = static_cast<char>('A' + i % 26);
    }
    Deliver(1, text);
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].length, 255u);
    // The queue length is the one found before the read, so it shows all 300 bytes although the
    // record holds 255; the other 45 follow in the second record.
    EXPECT_EQ(records[0].inQueue, 300u);
    EXPECT_EQ(records[1].length, 45u);
    EXPECT_EQ(records[0].port, 2);
    std::string joined(records[0].data.get(), records[0].data.get() + 255);
    joined.append(records[1].data.get(), records[1].data.get() + 45);
    EXPECT_EQ(joined, text);
}

TEST_F(CaptureThreadTest, LineErrorStepsAnnouncesAndDropsTheNextFiveEvents) {
    // With synchronisation off the step stays on channel 0, which the last check of this test
    // relies on.
    core.synchroniseSpeed = false;
    OpenPorts();
    endpoint[0]->DeliverError(lineError::kFrame);
    Settle();
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].eventMask, event::kErr);
    EXPECT_EQ(records[0].errorMask, lineError::kFrame);
    EXPECT_EQ(records[0].warning, "9600 6-E-0");
    EXPECT_EQ(records[0].length, 0u);
    // The step has to reach both the port and the device's own copy of the settings: from {9600,
    // 8, 1, 0} to {9600, 6, 2, 0}. The record's warning is the same text as the new summary.
    EXPECT_EQ(endpoint[0]->State().line, (LineSettings{9600, 6, 2, 0}));
    EXPECT_EQ(core.Device(0).GetLineSettings(), (LineSettings{9600, 6, 2, 0}));
    EXPECT_EQ(core.Device(0).Summary(), "9600 6-E-0");

    // The count is taken after the error has settled, so purges made up to then do not matter and
    // the five dropped events must add exactly five.
    const int purgesBefore = endpoint[0]->PurgeCount();
    for (int i = 0; i < 5; ++i) {
        // Each delivery settles by itself and so uses up one of the five drops; sent in one go,
        // the bytes could merge into fewer events and "kept" would be dropped too.
        Deliver(0, "dropped");
    }
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_EQ(endpoint[0]->QueuedBytes(), 0u);
    EXPECT_EQ(endpoint[0]->PurgeCount(), purgesBefore + 5);
    Deliver(0, "kept");
    records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(RecordBytes(records[1]), Bytes("kept"));
    // The other channel was not touched.
    EXPECT_EQ(endpoint[1]->State().line, (LineSettings{9600, 8, 1, 0}));
}

TEST_F(CaptureThreadTest, WarningOfEachKindOfLineError) {
    core.synchroniseSpeed = false;
    // For the two overrun kinds the prefix runs into the settings without a space, and the exact
    // text is expected. Two errors in one mask give a single warning.
    struct {
        std::uint32_t errors;
        const char* warning;
    } cases[] = {
        {lineError::kRxParity, "9600 6-E-0"},
        {lineError::kBreak, "9600 6-E-0"},
        {lineError::kFrame | lineError::kRxParity, "9600 6-E-0"},
        {lineError::kOverrun, "Unknown Error9600 6-E-0"},
        {lineError::kRxOver, "Unknown Error9600 6-E-0"},
    };
    for (const auto& c : cases) {
        // A step changes the device's stored settings, so they are put back before each case;
        // otherwise the next error would step on from {9600, 6, 2, 0} and give another warning.
        core.Device(0).SetLineSettings({9600, 8, 1, 0});
        OpenPorts();
        endpoint[0]->DeliverError(c.errors);
        Settle();
        core.StopChannels();
        const auto records = Records();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().errorMask, c.errors);
        EXPECT_EQ(records.back().warning, c.warning) << c.errors;
        // Emptying the document makes sure that the next case cannot find this case's record as
        // its last one.
        doc.DeleteContents();
    }
}

TEST_F(CaptureThreadTest, WithoutDetectionALineErrorIsRecordedAndNothingIsDropped) {
    core.Device(0).protocolDetection = false;
    OpenPorts();
    // The byte and its error arrive as one event, yet give two records: first the error without
    // bytes, then 'A', which stayed in the queue. With "B" that makes three.
    endpoint[0]->DeliverReceived({{'A', lineError::kFrame}});
    Settle();
    Deliver(0, "B");
    const auto records = Records();
    ASSERT_EQ(records.size(), 3u);
    // Characters and a line error in one event take the line-error path: no bytes.
    EXPECT_EQ(records[0].eventMask, event::kRxChar | event::kErr);
    EXPECT_EQ(records[0].errorMask, lineError::kFrame);
    EXPECT_EQ(records[0].length, 0u);
    EXPECT_EQ(records[0].warning, "");
    EXPECT_EQ(RecordBytes(records[1]), Bytes("A"));
    EXPECT_EQ(RecordBytes(records[2]), Bytes("B"));
    EXPECT_EQ(endpoint[0]->State().line, (LineSettings{9600, 8, 1, 0}));
}

TEST_F(CaptureThreadTest, ModemLineChangesAreRecordedWhenArmed) {
    core.Device(0).ctsAware = true;
    OpenPorts();
    endpoint[0]->SetModemLines(modemLine::kCtsOn);
    Settle();
    endpoint[1]->SetModemLines(modemLine::kCtsOn);  // Channel 2 is not CTS aware
    Settle();
    // The call sets the whole line state, so kCtsOn is repeated to make the carrier the sole
    // change. The record's modem status shows both lines, although the earlier CTS change on this
    // channel made no record.
    endpoint[1]->SetModemLines(modemLine::kCtsOn | modemLine::kRlsdOn);  // carrier: always armed
    Settle();
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].port, 1);
    EXPECT_EQ(records[0].eventMask, event::kCts);
    EXPECT_EQ(records[0].modemStatus, modemLine::kCtsOn);
    // The OR of the four fields is zero only if each of them is zero, so one check covers them
    // all.
    EXPECT_EQ(
        records[0].comStatFlags | records[0].inQueue | records[0].outQueue | records[0].errorMask,
        0u);
    EXPECT_EQ(records[1].port, 2);
    EXPECT_EQ(records[1].eventMask, event::kRlsd);
    EXPECT_EQ(records[1].modemStatus, modemLine::kCtsOn | modemLine::kRlsdOn);
}

TEST_F(CaptureThreadTest, SynchronisedStepGivesTheOtherChannelTheSameState) {
    OpenPorts();
    // Settings unlike those of channel 0 make the copy visible: the step turns {1200, 7, 2, 2}
    // into {1200, 8, 2, 2}, and channel 0 must leave its 9600 for the same values.
    core.Device(1).SetLineSettings({1200, 7, 2, 2});
    endpoint[1]->DeliverError(lineError::kRxParity);
    Settle();
    EXPECT_EQ(endpoint[1]->State().line, (LineSettings{1200, 8, 2, 2}));
    EXPECT_EQ(endpoint[0]->State(), endpoint[1]->State());
    EXPECT_EQ(core.Device(0).GetLineSettings(), (LineSettings{1200, 8, 2, 2}));
    EXPECT_EQ(core.Device(0).Summary(), "1200 8-E-2");
    EXPECT_EQ(core.Device(1).Summary(), "1200 8-E-2");
    // The other channel makes no record of it and drops nothing.
    Deliver(0, "x");
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].warning, "1200 8-E-2");
    EXPECT_EQ(RecordBytes(records[1]), Bytes("x"));
}

TEST_F(CaptureThreadTest, NoSynchronisationToADisabledChannelOrWhenSwitchedOff) {
    core.enabled[1] = false;
    OpenPorts();
    endpoint[0]->DeliverError(lineError::kFrame);
    Settle();
    // Channel 2 is disabled here, so the device's stored settings are checked and not those of a
    // port.
    EXPECT_EQ(core.Device(1).GetLineSettings(), (LineSettings{9600, 8, 1, 0}));
    core.StopChannels();

    core.enabled[1] = true;
    core.synchroniseSpeed = false;
    OpenPorts();
    endpoint[0]->DeliverError(lineError::kFrame);
    Settle();
    // Channel 0 kept its settings from the first half, where the error stepped it to {9600, 6, 2,
    // 0}. The second error therefore leads to 7, not to 6 again.
    EXPECT_EQ(endpoint[0]->State().line, (LineSettings{9600, 7, 2, 0}));
    EXPECT_EQ(endpoint[1]->State().line, (LineSettings{9600, 8, 1, 0}));
}

TEST_F(CaptureThreadTest, StopEndsAPendingWaitWithoutARecord) {
    OpenPorts();
    // Stopping the capture ends the thread and clears the request but leaves the port open, so
    // capture can start again below without opening it anew.
    core.Device(0).StopCapture();
    EXPECT_FALSE(core.Device(0).IsCapturing());
    EXPECT_FALSE(core.Device(0).stopRequested);
    EXPECT_TRUE(core.Device(0).IsOpen());
    EXPECT_TRUE(Records().empty());
    // A stop request set while no thread runs does not stop the next thread.
    core.Device(0).stopRequested = true;
    ASSERT_TRUE(core.Device(0).StartCapture());
    Deliver(0, "after");
    EXPECT_EQ(Records().size(), 1u);
    EXPECT_FALSE(core.Device(0).StartCapture());  // one thread at a time
}

// What the port received and the thread has not read yet when a stop is asked for becomes the
// last records before the port closes.
TEST_F(CaptureThreadTest, StopRecordsWhatThePortStillQueues) {
    OpenPorts();
    // Holding the reads catches the thread with "read" in hand, so that "queued" is sure to arrive
    // behind it. Without the wait below, both texts could end up in one record.
    endpoint[0]->HoldReads();
    endpoint[0]->DeliverBytes(Bytes("read"));
    ASSERT_TRUE(endpoint[0]->WaitUntilReadHeld(std::chrono::seconds(10)));
    endpoint[0]->DeliverBytes(Bytes("queued"));
    // The flag is set directly and before the reads are released, so the thread finds the request
    // when it comes back from the read. Released first, it could pick up "queued" as an ordinary
    // event and the test would prove nothing about stopping.
    core.Device(0).stopRequested = true;
    endpoint[0]->ReleaseReads();
    core.Device(0).StopCapture();
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(RecordBytes(records[0]), Bytes("read"));
    EXPECT_EQ(RecordBytes(records[1]), Bytes("queued"));
    EXPECT_EQ(records[1].eventMask, event::kRxChar);
    EXPECT_EQ(endpoint[0]->QueuedBytes(), 0u);
}

TEST_F(CaptureThreadTest, VanishedPortWithoutResumeIsReportedOnceAndTheThreadEnds) {
    core.Device(0).resumeLostPort = false;
    OpenPorts();
    endpoint[0]->DeliverBytes(Bytes("last words"));
    endpoint[0]->FailWaits("device removed");
    // Polls for at least five seconds in steps of 5 ms before giving up, as the thread ends by
    // itself and nothing here joins it.
    for (int i = 0; i < 1000 && !core.Device(0).CaptureEnded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(core.Device(0).CaptureEnded());
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(RecordBytes(records[0]), Bytes("last words"));
    // The loss is marked by an empty event mask together with kIoe, after the bytes that were
    // received before it.
    EXPECT_EQ(records[1].eventMask, 0u);
    EXPECT_EQ(records[1].errorMask, lineError::kIoe);
    EXPECT_EQ(records[1].warning, "Port lost: device removed");
    EXPECT_EQ(core.Device(0).GetLineSettings(), (LineSettings{9600, 8, 1, 0}));  // no step
    // The thread has already ended, but the port is still to be closed; doing so must not add a
    // second report of the loss.
    core.StopChannels();
    EXPECT_FALSE(core.Device(0).IsOpen());
    EXPECT_EQ(Records().size(), 2u);
}

// Port services whose devices are what the test says they are: simulated ports with the
// identities of USB adapters, which the test changes as adapters come and go.
class AdapterServices final : public PortServices {
  public:
    // Counts attempts, including ones that fail, before passing the call on to the real services.
    std::unique_ptr<SerialPort> Open(const std::string& device, std::string& error) override {
        ++opens;
        return system_.Open(device, error);
    }
    // Takes the lock because the test changes identities while a capture may be asking for them. A
    // device that was never set gives nullopt, the same answer as one set to nullopt.
    std::optional<std::string> Identify(const std::string& device) const override {
        const std::lock_guard lock(mutex_);
        ++looks;
        const auto found = identities_.find(device);
        return found != identities_.end() ? found->second : std::nullopt;
    }
    void Set(const std::string& device, std::optional<std::string> identity) {
        const std::lock_guard lock(mutex_);
        identities_[device] = std::move(identity);
    }

    std::atomic<int> opens{0};
    mutable std::atomic<int> looks{0};

  private:
    SystemPortServices system_;
    mutable std::mutex mutex_;
    std::map<std::string, std::optional<std::string>> identities_;
};

// An adapter unplugged, another one plugged in under its name, then the first again: the capture
// waits for the first alone. The other is never opened (its lock stays its program's), and the
// first is captured on once it is back.
TEST(Resume, OnlyTheDeviceThatWentAwayIsOpenedAgain) {
    const std::string name = "sim:resume-" + std::to_string(::getpid());
    auto endpoint = SimulatedPortRegistry::Instance().Add(name);
    // Declared before the core, which is built on it, so that it is destroyed after the core.
    AdapterServices services;
    services.Set(name, "USB 0403:6001 serial A9XK3L2Q");
    ApplicationCore core(services);
    CKorvaneDoc doc(core.applicationLock);
    core.SetCaptureDoc(&doc);
    core.enabled[1] = false;
    core.deviceMap.Set(1, name);
    core.portNumber[0] = 1;
    core.Device(0).protocolDetection = false;
    ASSERT_TRUE(core.Device(0).Open(1)) << core.Device(0).LastError();
    ASSERT_TRUE(core.Device(0).StartCapture());
    ASSERT_EQ(services.opens, 1);

    // The identity changes before the waits fail, so the first look after the loss already meets
    // the other adapter. The other way round, the thread could find the old identity and reopen
    // the port at once.
    services.Set(name, "USB 0403:6001 serial B7QW2E1R");  // another adapter of the same make
    endpoint->FailWaits("device removed");
    ASSERT_TRUE(test::WaitUntil([&] { return core.Device(0).WaitingForDevice(); }));
    const int looked = services.looks;
    // Three more looks show that the thread has seen the other adapter repeatedly and left it
    // alone. The second condition ends the wait early if it was opened after all, and the next
    // check then reports it.
    ASSERT_TRUE(
        test::WaitUntil([&] { return services.looks >= looked + 3 || services.opens > 1; }));
    EXPECT_EQ(services.opens, 1);
    EXPECT_TRUE(core.Device(0).WaitingForDevice());

    services.Set(name, "USB 0403:6001 serial A9XK3L2Q");  // the first one back
    ASSERT_TRUE(test::WaitUntil([&] { return !core.Device(0).WaitingForDevice(); }));
    // One open from the start of the test and one from the return of the first adapter.
    EXPECT_EQ(services.opens, 2);
    // The thread stops waiting before it hands over the record that says the port is back.
    const auto warnings = [&] {
        // The capture may still be adding records, so they are read under the document's lock.
        const std::lock_guard lock(doc.documentLock);
        return test::Warnings(doc.allRecords);
    };
    const std::vector<std::string> expected{"Port lost: device removed", "Port back: " + name};
    EXPECT_TRUE(test::WaitUntil([&] { return warnings().size() >= expected.size(); }));
    // The wait accepts two or more warnings, and this comparison then rejects any extra or
    // misplaced one.
    EXPECT_EQ(warnings(), expected);
    core.StopChannels();
    SimulatedPortRegistry::Instance().Remove(name);
}

// The capture thread runs above normal priority where the process may raise it (here: as root).
TEST_F(CaptureThreadTest, CaptureThreadRunsAboveNormalPriority) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "raising a thread's priority needs root or CAP_SYS_NICE";
    }
    const auto nices = [] {
        std::vector<int> values;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream stat(task.path() / "stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            // The thread name in the second field is in parentheses and may itself hold spaces or
            // ')', so the search runs from the end. Skipping two characters, the ')' and the
            // space, lands on field 3, where the loop starts counting.
            std::istringstream fields(text.substr(text.rfind(')') + 2));
            std::string field;
            for (int i = 3; i <= 19 && fields >> field; ++i) {
            }
            values.push_back(std::stoi(field));  // field 19: nice
        }
        return values;
    };
    const auto before = nices();
    // No thread may have this value beforehand, so the two found after opening belong to the
    // capture, one for each channel.
    EXPECT_EQ(std::count(before.begin(), before.end(), ThreadPriority::kCaptureNice), 0);
    OpenPorts();
    const auto during = nices();
    EXPECT_EQ(std::count(during.begin(), during.end(), ThreadPriority::kCaptureNice), 2);
}

TEST_F(CaptureThreadTest, BothChannelsCaptureTheirOwnPortsAtOnce) {
    OpenPorts();
    for (int i = 0; i < 50; ++i) {
        // Nothing settles between the deliveries, so bytes may share a record and the number of
        // records is open. The test therefore joins the text by port, with ports 1 and 2 at
        // indexes 0 and 1, and expects 50 letters of one kind in each.
        endpoint[0]->DeliverBytes(Bytes("a"));
        endpoint[1]->DeliverBytes(Bytes("b"));
    }
    Settle();
    std::string heard[2];
    for (const CKovBloc& record : Records()) {
        heard[record.port - 1].append(record.data.get(), record.data.get() + record.length);
    }
    EXPECT_EQ(heard[0], std::string(50, 'a'));
    EXPECT_EQ(heard[1], std::string(50, 'b'));
}

}  // namespace
}  // namespace korvane
