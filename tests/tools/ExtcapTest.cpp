// korvane-extcap, the capture source for Wireshark: its answers to Wireshark's questions, and
// Debian's tshark listing its interfaces and capturing through it from pseudo-terminals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "ExtcapArguments.h"
#include "ExtcapInterfaces.h"
#include "FileImage.h"
#include "Kovtool.h"
#include "OtherPrograms.h"
#include "PseudoTerminal.h"
#include "ThreadState.h"

namespace korvane {
namespace {

using test::FindProgram;

using namespace std::chrono_literals;
using kovtool::ExtcapArguments;
using kovtool::ExtcapInterface;
using kovtool::ExtcapInterfaces;

// A machine with a USB adapter (by its stable name), a built-in port and the demo link.
std::vector<SerialDeviceEntry> Devices() {
    // The first display text has braces because they delimit fields in extcap output: the tests
    // expect {x} to come out as (x). The two sim: entries should fold into a single demo
    // interface, and /dev/ttyS0 shows a device whose display text is just its path.
    return {{"/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0",
             "/dev/ttyUSB0 - FTDI FT232R {x} (0403:6001) - usb-FTDI_FT232R_A1-if00-port0"},
            {"/dev/ttyS0", "/dev/ttyS0"},
            {"sim:demo1", "Demo link: terminal to instrument"},
            {"sim:demo2", "Demo link: instrument to terminal"}};
}

// Four devices go in and four interfaces come out: the two serial devices, one for the demo pair,
// and plain "korvane", which belongs to no device. The text is compared as a whole, so the order
// counts as well as the wording.
TEST(Extcap, InterfacesAreTheDevicesByStableNameTheDemoLinkAndChosenDevices) {
    std::ostringstream out;
    ExtcapInterfaces(Devices()).WriteInterfaces(out);
    const std::string text = out.str();
    // rfind with position 0 can match at the start alone, so this is a "begins with" check that
    // leaves the version number open. Being an ASSERT, it stops the test before the first line is
    // cut off below.
    ASSERT_EQ(text.rfind("extcap {version=", 0), 0U) << text;
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "interface {value=korvane:/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0}"
              "{display=Korvane serial: /dev/ttyUSB0 - FTDI FT232R (x) (0403:6001) - "
              "usb-FTDI_FT232R_A1-if00-port0}\n"
              "interface {value=korvane:/dev/ttyS0}{display=Korvane serial: /dev/ttyS0}\n"
              "interface {value=korvane:demo}{display=Korvane serial: demo link (terminal and "
              "instrument)}\n"
              "interface {value=korvane}{display=Korvane serial: the devices given in the "
              "options}\n");

    std::ostringstream dlts;
    // WriteDlts is static and takes no device list, so the link type does not depend on the
    // interface asked about.
    ExtcapInterfaces::WriteDlts(dlts);
    EXPECT_EQ(dlts.str(),
              "dlt {number=250}{name=RTAC_SERIAL}{display=RTAC serial: serial line "
              "events}\n");
}

// A device's interface offers the other devices (not itself, not the demo link) for Channel 2,
// none by default; the interface of chosen devices asks for both paths. The line settings'
// defaults are a channel's: 9600 bits per second, 8 bits, odd parity, one stop bit.
TEST(Extcap, ConfigurationHasLineSettingsAndTheSecondChannelsDevice) {
    const ExtcapInterfaces interfaces(Devices());
    std::ostringstream device;
    // Named returns an optional that is dereferenced unchecked here, so the name must be one it
    // accepts; the InterfaceNames test lists accepted and refused forms.
    interfaces.WriteConfig(*ExtcapInterfaces::Named("korvane:/dev/ttyS0"), device);
    const std::string text = device.str();
    // Each entry may stand anywhere in the output, but an entry spanning several lines also pins
    // that they follow one another. The Channel 2 entry runs from "none" through the USB adapter
    // straight to argument 6, which leaves no room for /dev/ttyS0 itself or the demo link.
    for (const char* line :
         {"arg {number=0}{call=--speed}{display=Speed}{type=integer}{range=1,4000000}"
          "{default=9600}",
          "value {arg=1}{value=8}{display=8}{default=true}\n",
          "value {arg=2}{value=O}{display=Odd}{default=true}\n",
          "value {arg=3}{value=1}{display=1}{default=true}\n",
          "value {arg=3}{value=1.5}{display=1.5}\n",
          "arg {number=5}{call=--device2}{display=Channel 2 device}{type=selector}",
          "value {arg=5}{value=none}{display=None (Channel 1 alone)}{default=true}\n"
          "value {arg=5}{value=/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0}"
          "{display=/dev/ttyUSB0 - FTDI FT232R (x) (0403:6001) - "
          "usb-FTDI_FT232R_A1-if00-port0}\n"
          "arg {number=6}",
          "arg {number=6}{call=--no-detect}{display=No protocol detection}{type=boolflag}",
          "arg {number=7}{call=--no-resume}",
          "arg {number=10}{call=--protocol}{display=Protocol}{type=selector}",
          "value {arg=10}{value=none}{display=None (a packet per read)}{default=true}\n"
          "value {arg=10}{value=modbus-rtu}{display=modbus-rtu}\n",
          "value {arg=10}{value=iec103}{display=iec103}\n"
          "value {arg=10}{value=mstp}{display=mstp}\n"
          "value {arg=10}{value=nmea}{display=nmea}\n",
          "value {arg=11}{value=1}{display=Channel 1}{default=true}\n"
          "value {arg=11}{value=2}{display=Channel 2}\n",
          "arg {number=12}{call=--link-address}{display=IEC 101 link address}{type=selector}",
          "value {arg=12}{value=1}{display=1 byte}{default=true}\n"
          "value {arg=12}{value=2}{display=2 bytes}\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    }
    // The interface already names Channel 1's device, so asking for it again would let the two
    // disagree.
    EXPECT_EQ(text.find("--device1"), std::string::npos);

    std::ostringstream chosen;
    interfaces.WriteConfig(*ExtcapInterfaces::Named("korvane"), chosen);
    // Without a device in the interface name, Channel 1's path has to come from the user, hence
    // required=true. Both paths are free text here, not a selector, so a device that was not
    // listed can be typed in.
    EXPECT_NE(chosen.str().find("arg {number=4}{call=--device1}{display=Channel 1 device}"
                                "{type=string}{required=true}"),
              std::string::npos)
        << chosen.str();
    EXPECT_NE(chosen.str().find("arg {number=5}{call=--device2}{display=Channel 2 device}"
                                "{type=string}"),
              std::string::npos)
        << chosen.str();
}

// Named judges a name by its form, without a device list: usb-X appears in no list, yet it is
// accepted. After "korvane:" comes either "demo" or an absolute path with something behind the
// slash, so "korvane:/" and "korvane:ttyS0" both fail.
TEST(Extcap, InterfaceNames) {
    const struct {
        std::string value;
        bool known;
        ExtcapInterface::Kind kind;
        std::string device;
    } cases[] = {
        {"korvane", true, ExtcapInterface::Kind::Chosen, ""},
        {"korvane:demo", true, ExtcapInterface::Kind::Demo, ""},
        {"korvane:/dev/serial/by-id/usb-X", true, ExtcapInterface::Kind::Device,
         "/dev/serial/by-id/usb-X"},
        {"korvane:/", false, {}, ""},
        {"korvane:ttyS0", false, {}, ""},
        {"randpkt", false, {}, ""},
        {"", false, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto named = ExtcapInterfaces::Named(c.value);
        ASSERT_EQ(named.has_value(), c.known);
        // For refused names the kind and device in the table are placeholders and are not
        // compared.
        if (named) {
            EXPECT_EQ(named->kind, c.kind);
            EXPECT_EQ(named->device, c.device);
        }
    }
}

// Wireshark's forms ("--name value", "--name=value", its own version along with a question) and
// what is wrong.
TEST(Extcap, ArgumentsInWiresharksFormsAndWhatIsWrong) {
    ExtcapArguments capture;
    // Parse returns the text of a problem, or nullopt when the arguments are accepted. Both
    // spellings of a value are mixed on purpose, and flags such as --no-detect stand between
    // valued options, so a flag that swallowed its neighbour would show up in the fields below.
    ASSERT_EQ(capture.Parse({"--capture",
                             "--extcap-interface",
                             "korvane",
                             "--fifo=/tmp/f",
                             "--speed",
                             "19200",
                             "--data-bits=7",
                             "--parity",
                             "E",
                             "--stop-bits",
                             "2",
                             "--device1",
                             "/dev/pts/3",
                             "--device2=/dev/pts/4",
                             "--no-detect",
                             "--no-resume",
                             "--dsr",
                             "--cts",
                             "--protocol",
                             "iec101",
                             "--link-address=2",
                             "--master=2"}),
              std::nullopt);
    EXPECT_EQ(capture.action, ExtcapArguments::Action::Capture);
    EXPECT_EQ(capture.interface, "korvane");
    EXPECT_EQ(capture.fifo, "/tmp/f");
    // Speed and data bits are kept as the numbers given, while the parity letter is turned into a
    // code: E is expected as 2.
    EXPECT_EQ(capture.line, (LineSettings{19200, 7, 2, 2}));
    EXPECT_EQ(capture.device1, "/dev/pts/3");
    EXPECT_EQ(capture.device2, "/dev/pts/4");
    // These two flags are negative on the command line but positive in the fields, so giving
    // --no-detect makes detect false.
    EXPECT_FALSE(capture.detect);
    EXPECT_FALSE(capture.resume);
    EXPECT_TRUE(capture.dsr);
    EXPECT_TRUE(capture.cts);
    EXPECT_TRUE(capture.frames.protocolChosen);
    EXPECT_EQ(capture.frames.options.protocol, FrameOptions::Protocol::Iec101);
    EXPECT_EQ(capture.frames.options.linkAddressSize, 2);
    // Channels count from 1 on the command line and from 0 inside, so --master=2 becomes
    // masterChannel 1.
    EXPECT_EQ(capture.frames.options.masterChannel, 1);
    ExtcapArguments none;
    // "none" is a valid value, offered as the default in the configuration, but it must leave
    // protocolChosen false so that it means the same as not giving --protocol.
    ASSERT_EQ(none.Parse({"--protocol", "none"}), std::nullopt);
    EXPECT_FALSE(none.frames.protocolChosen);
    ExtcapArguments mstp;
    ASSERT_EQ(mstp.Parse({"--protocol=mstp"}), std::nullopt);
    EXPECT_EQ(mstp.frames.options.protocol, FrameOptions::Protocol::Mstp);

    // The action follows from which options are present, not from their order: --extcap-config may
    // come before or after the interface. --extcap-version names an action when it stands alone,
    // but next to --extcap-interfaces it just carries the caller's version. A capture filter
    // without --capture is a question about the filter, and no arguments at all is no error.
    const struct {
        std::vector<std::string> args;
        ExtcapArguments::Action action;
    } questions[] = {
        {{"--extcap-interfaces", "--extcap-version=4.0"}, ExtcapArguments::Action::Interfaces},
        {{"--extcap-version"}, ExtcapArguments::Action::Version},
        {{"--extcap-interface", "korvane:demo", "--extcap-dlts"}, ExtcapArguments::Action::Dlts},
        {{"--extcap-config", "--extcap-interface", "korvane"}, ExtcapArguments::Action::Config},
        {{"--extcap-interface", "korvane", "--extcap-capture-filter", "port 80"},
         ExtcapArguments::Action::FilterCheck},
        {{}, ExtcapArguments::Action::None},
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(testing::PrintToString(q.args));
        ExtcapArguments parsed;
        ASSERT_EQ(parsed.Parse(q.args), std::nullopt);
        EXPECT_EQ(parsed.action, q.action);
    }

    // Besides single bad values, the table covers rules between options. "--stop-bits 1.5" is
    // refused on its own because the data bits default to 8, and 2 stop bits are refused once the
    // data bits are 5. The last row also lacks an interface, yet the unknown argument is the
    // problem reported, so a mistyped option is not hidden behind a complaint about a missing one.
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } wrong[] = {
        {{"--extcap-dlts"}, "no interface given (--extcap-interface)"},
        {{"--capture", "--extcap-interface", "korvane"}, "no FIFO given (--fifo)"},
        {{"--speed", "0"}, "--speed needs bits per second from 1 to 4000000"},
        {{"--speed=fast"}, "--speed needs bits per second from 1 to 4000000"},
        {{"--data-bits", "9"}, "--data-bits takes 5, 6, 7 or 8"},
        {{"--parity", "X"}, "--parity takes N, O, E, M or S"},
        {{"--stop-bits", "3"}, "--stop-bits takes 1, 1.5 or 2"},
        {{"--device1"}, "--device1 needs a device"},
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--protocol=can"},
         "--protocol takes modbus-rtu, modbus-ascii, dnp3, iec101, iec103, mstp, nmea, lines or "
         "silence"},
        {{"--protocol=custom"},
         "--protocol takes modbus-rtu, modbus-ascii, dnp3, iec101, iec103, mstp, nmea, lines or "
         "silence"},
        {{"--master", "3"}, "--master takes 1 or 2"},
        {{"--stop-bits", "1.5"},
         "a port does not take 1.5 stop bits with 8 data bits (1.5 stop bits go with 5 data bits "
         "only, 2 stop bits with 6 to 8)"},
        {{"--data-bits", "5", "--stop-bits", "2"},
         "a port does not take 2 stop bits with 5 data bits (1.5 stop bits go with 5 data bits "
         "only, 2 stop bits with 6 to 8)"},
        {{"--bogus", "--capture", "--fifo", "/tmp/f"}, "unknown argument '--bogus'"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(testing::PrintToString(w.args));
        ExtcapArguments parsed;
        // An optional compared with a string is unequal when it is empty, so arguments wrongly
        // accepted fail here too.
        EXPECT_EQ(parsed.Parse(w.args), w.problem);
    }
}

// What one run left behind. The two streams are kept apart because answers to Wireshark belong on
// standard output and refusals on standard error.
struct Result {
    int status;
    std::string out;
    std::string err;
};

// Calls RunExtcap inside the test process, with string streams in place of the standard ones; the
// arguments start after the program name.
Result Extcap(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = kovtool::RunExtcap(args, out, err);
    return {status, out.str(), err.str()};
}

// A capture filter cannot apply to a serial line: Wireshark's check shows why, a capture with one
// is refused; an unknown interface and a capture whose Channel 1 has no device are refused too.
TEST(Extcap, FiltersUnknownInterfacesAndMissingDevicesAreRefused) {
    // The status is 0 although the filter is of no use: the question itself was answered, and the
    // verdict is the text printed. An empty filter prints nothing, which means it is acceptable.
    const Result check = Extcap({"--extcap-interface", "korvane", "--extcap-capture-filter", "x"});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, "A serial capture takes no capture filter; use a display filter\n");
    const Result empty = Extcap({"--extcap-interface", "korvane", "--extcap-capture-filter", ""});
    EXPECT_EQ(empty.out, "");

    test::TempDir dir;
    // The test creates nothing at this path; the refusals expected below each name another cause,
    // not the FIFO.
    const std::string fifo = (dir / "fifo").string();
    const Result filtered = Extcap({"--capture", "--extcap-interface", "korvane:demo", "--fifo",
                                    fifo, "--extcap-capture-filter", "tcp"});
    // Status 2 marks a request refused for what was asked. A port that cannot be opened gives
    // status 1 in the next test, so the two kinds stay distinguishable.
    EXPECT_EQ(filtered.status, 2);
    EXPECT_EQ(filtered.err,
              "korvane-extcap: a serial capture takes no capture filter; use a display filter\n");
    const Result unknown = Extcap({"--extcap-interface", "eth0", "--extcap-dlts"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "korvane-extcap: no interface 'eth0'\n");
    // Parsing has an interface and a FIFO here, but plain "korvane" carries no device of its own
    // as "korvane:demo" does, so Channel 1 is left without one.
    const Result noDevice = Extcap({"--capture", "--extcap-interface", "korvane", "--fifo", fifo});
    EXPECT_EQ(noDevice.status, 2);
    EXPECT_EQ(noDevice.err, "korvane-extcap: no device for Channel 1 (--device1)\n");
}

// A device that is no serial port is refused as such, with no advice to change a file's group or
// mode: a file of the system's given as Channel 1's device.
TEST(Extcap, DeviceThatIsNoSerialPortIsRefusedAsSuch) {
    test::TempDir dir;
    const auto secret = dir / "passwd";
    // The unnamed stream is destroyed at the end of this statement, so the text is written and the
    // file closed before its mode changes.
    std::ofstream(secret) << "root:x:0:0:root:/root:/bin/bash\n";
    // Mode 0600 makes this the kind of file for which advice about groups or modes could come up;
    // the exact message expected below leaves no room for it.
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    // A regular file stands in for the FIFO, since opening a real one for writing blocks until
    // somebody opens it for reading, and nobody does here.
    std::ofstream(dir / "into");  // where the capture would go: Wireshark's FIFO
    const Result r = Extcap({"--capture", "--extcap-interface", "korvane", "--fifo",
                             (dir / "into").string(), "--device1", secret.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "korvane-extcap: cannot open channel 1 (COM1, " + secret.string() +
                         "): not a serial port (a regular file)\n");
}

// tshark with the capture source in a folder of its own. Debian's tshark ignores
// WIRESHARK_EXTCAP_DIR when run as root: then tshark runs as nobody, and everything it reads is
// readable by all.
class ExtcapTshark : public testing::Test {
  protected:
    // A skip here also skips the test body, so a machine without tshark or setpriv reports the
    // tests as skipped instead of failed. The checks come before any file is prepared.
    void SetUp() override {
        tshark = FindProgram("tshark");
        if (tshark.empty()) {
            GTEST_SKIP() << "tshark is not installed (scripts/bootstrap.sh installs it)";
        }
        // The effective user decides, as that is the identity the child would run under.
        asRoot = ::geteuid() == 0;
        if (asRoot && ::access("/usr/bin/setpriv", X_OK) != 0) {
            GTEST_SKIP() << "as root, tshark runs as nobody through setpriv, which is missing";
        }
        // When tshark runs as nobody, it must be able to pass through this directory and write
        // below it. The mode is set with chmod because the umask would trim one given at creation.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
        std::filesystem::create_directories(folder());
        ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
        // The program is copied rather than used where it was built, so that the folder holds a
        // single capture source and no directory on the way to it can shut out the other user. The
        // mode is then set explicitly, since the copy takes over that of the source file.
        std::filesystem::copy_file(KORVANE_EXTCAP_PROGRAM, folder() / "korvane-extcap");
        ASSERT_EQ(::chmod((folder() / "korvane-extcap").c_str(), 0755), 0);
    }
    [[nodiscard]] std::filesystem::path folder() const { return dir / "extcap"; }

    // tshark with `args`, its standard output a pipe.
    std::unique_ptr<test::ChildProcess> Tshark(const std::vector<std::string>& args) {
        // Each run gets a directory of its own, tshark1, tshark2 and so on, so a test that starts
        // several runs does not mix their files.
        const auto scratch = dir / ("tshark" + std::to_string(++runs));
        std::filesystem::create_directories(scratch);
        ::chmod(scratch.c_str(), 0777);
        // env takes NAME=value words first and then the program to run, so the assignments must
        // precede tshark. HOME points into the test's directory so that the user's own Wireshark
        // preferences do not influence the result.
        std::vector<std::string> command{"HOME=" + dir.path().string(),
                                         "WIRESHARK_EXTCAP_DIR=" + folder().string(), tshark};
        command.insert(command.end(), args.begin(), args.end());
        if (asRoot) {
            // These words go in front of the ones already collected, because setpriv reads its own
            // options first and then the command. The whole line becomes: setpriv --reuid=nobody
            // --regid=nogroup --clear-groups /usr/bin/env HOME=... WIRESHARK_EXTCAP_DIR=...
            // tshark, then args. Without root, env is started directly with the same tail.
            command.insert(command.begin(),
                           {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/env"});
        }
        test::ChildOptions piped;
        // The pipe lets a test take lines with ReadLines while tshark is still running, which the
        // live capture depends on.
        piped.pipeOutput = true;
        return std::make_unique<test::ChildProcess>(asRoot ? "/usr/bin/setpriv" : "/usr/bin/env",
                                                    command, scratch, piped);
    }

    test::TempDir dir;
    // The full path, filled in by SetUp; tests reach it through Tshark, after the skip checks have
    // passed.
    std::string tshark;
    bool asRoot = false;
    int runs = 0;
};

TEST_F(ExtcapTshark, TsharkListsTheInterfaces) {
    auto list = Tshark({"-D"});
    std::string text;
    // An empty string marks the end of the output; a blank line would still carry its line end.
    // Reading to the end before waiting keeps tshark from blocking on a full pipe.
    for (std::string line = list->ReadLines(1); !line.empty(); line = list->ReadLines(1)) {
        text += line;
    }
    EXPECT_EQ(test::DescribeStatus(list->Wait(60s)), "exit 0") << list->Stderr();
    // tshark numbers its interfaces, and the number depends on what else the machine has. The text
    // sought therefore starts at the ". " behind it.
    EXPECT_NE(text.find(". korvane:demo (Korvane serial: demo link (terminal and instrument))\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(". korvane (Korvane serial: the devices given in the options)\n"),
              std::string::npos)
        << text;
}

// Both channels captured from pseudo-terminals into tshark, live: each byte sent is a packet of
// its channel's interface, Channel 1's as sent (TX start), Channel 2's as received (RX start).
// tshark stops the capture after those packets, and the capture source ends without an error.
TEST_F(ExtcapTshark, TsharkCapturesBothChannelsFromPseudoTerminals) {
    test::PseudoTerminal one;
    test::PseudoTerminal two;
    for (const auto* pty : {&one, &two}) {
        // The slave belongs to the user running the test, so a capture running as nobody could not
        // open it without this.
        ASSERT_EQ(::chmod(pty->SlavePath().c_str(), 0666), 0);
    }
    // tshark takes a capture source's options as preferences named extcap.interface.option, with
    // the dashes dropped: --no-detect becomes nodetect. -c 2 ends the capture after the two bytes
    // sent below. -l flushes after each packet; with a pipe as output, the first line could
    // otherwise stay in tshark's buffer while the test waits for it before sending the second
    // byte.
    auto capture = Tshark({"-i",
                           "korvane",
                           "-o",
                           "extcap.korvane.device1:" + one.SlavePath(),
                           "-o",
                           "extcap.korvane.device2:" + two.SlavePath(),
                           "-o",
                           "extcap.korvane.speed:115200",
                           "-o",
                           "extcap.korvane.parity:N",
                           "-o",
                           "extcap.korvane.nodetect:true",
                           "-c",
                           "2",
                           "-l",
                           "-T",
                           "fields",
                           "-e",
                           "frame.interface_name",
                           "-e",
                           "rtacser.eventtype",
                           "-e",
                           "data.data"});
    // Both ports must be ready before the first byte goes out, so that it arrives as live traffic
    // under the capture's settings and not as input queued earlier.
    ASSERT_TRUE(
        test::WaitUntil([&] { return one.SetUpForCapture() && two.SetUpForCapture(); }, 30s))
        << capture->Stderr();
    // The second byte is sent after the first packet has been read, which fixes the order of the
    // packets across the two ports. The fields come separated by tabs: interface name, event type,
    // then the data in hex, so "A" shows as 41 with type 0x01 and "B" as 42 with 0x02.
    ASSERT_TRUE(one.WriteAll("A", 1));
    EXPECT_EQ(capture->ReadLines(1), "COM1 " + one.SlavePath() + "\t0x01\t41\n");
    ASSERT_TRUE(two.WriteAll("B", 1));
    EXPECT_EQ(capture->ReadLines(1), "COM2 " + two.SlavePath() + "\t0x02\t42\n");
    EXPECT_EQ(test::DescribeStatus(capture->Wait(30s)), "exit 0") << capture->Stderr();
    // tshark passes on a capture source's failure as "Error by extcap pipe: ...", so the word's
    // absence shows that stopping the capture was not reported as an error.
    EXPECT_EQ(capture->Stderr().find("extcap"), std::string::npos) << capture->Stderr();
}

// A capture refused before it begins (wrong options, a device missing) or one whose port cannot
// be opened reaches tshark by its cause, as Wireshark shows a capture source's errors, with no
// missing device blamed first; tshark then fails.
TEST_F(ExtcapTshark, ARefusedOrFailedCaptureIsToldByItsCauseAndTsharkFails) {
    // A name inside the fresh temporary directory, so no device can exist there.
    const std::string missing = (dir / "no-such-port").string();
    // The first case has two things wrong, a missing device and 1.5 stop bits with the default 8
    // data bits, and expects the options to be blamed. The last cause stops at the colon, leaving
    // the reason for the failed open unpinned.
    const struct {
        std::vector<std::string> options;
        std::string cause;
    } cases[] = {
        {{"-o", "extcap.korvane.device1:" + missing, "-o", "extcap.korvane.stopbits:1.5"},
         "korvane-extcap: a port does not take 1.5 stop bits with 8 data bits (1.5 stop bits go "
         "with 5 data bits only, 2 stop bits with 6 to 8)"},
        {{}, "korvane-extcap: no device for Channel 1 (--device1)"},
        {{"-o", "extcap.korvane.device1:" + missing},
         "korvane-extcap: cannot open channel 1 (COM1, " + missing + "): "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        std::vector<std::string> args{"-i", "korvane"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The packet limit would end a capture that wrongly started and received something; it
        // plays no part in the expected failure.
        args.insert(args.end(), {"-c", "1"});
        auto capture = Tshark(args);
        const std::string status = test::DescribeStatus(capture->Wait(60s));
        const std::string said = capture->Stderr();
        EXPECT_NE(status, "exit 0") << said;
        // A tshark that hangs also differs from "exit 0", so running out of time is ruled out
        // separately.
        EXPECT_NE(status, "still running") << said;
        // The cause must follow tshark's own prefix directly, which shows that it is the first
        // thing passed on from the capture source.
        EXPECT_NE(said.find("Error by extcap pipe: " + c.cause), std::string::npos) << said;
        EXPECT_EQ(said.find("There is no device named"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace korvane
