/*
 * Answers Wireshark's extcap calls: one run either prints the answer to one question or carries
 * out one capture. RunExtcap parses the arguments, lists the serial devices, resolves the
 * interface name and switches on the action. Capture turns the parsed options into CaptureOptions,
 * opens the FIFO and hands its descriptor to RunCaptureWith, whose status it returns. Causes found
 * before that go through RefuseCapture, which has to run while the FIFO is still unopened here,
 * because it opens and closes the FIFO itself to release the reader.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "CaptureOptions.h"
#include "ExtcapArguments.h"
#include "ExtcapInterfaces.h"
#include "Kovtool.h"
#include "SerialDeviceList.h"
#include "ThreadPriority.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kProgram = "korvane-extcap";

// The defaults are written out by hand here, while WriteConfig takes speed, data bits, parity and
// stop bits from a default LineSettings; a change of those defaults has to be made in this text
// too.
constexpr const char* kHelp =
    "Usage: korvane-extcap --extcap-interfaces\n"
    "       korvane-extcap --extcap-interface IF --extcap-dlts | --extcap-config\n"
    "       korvane-extcap --extcap-interface IF --capture --fifo PATH [OPTIONS]\n"
    "\n"
    "Korvane's capture source for Wireshark: installed in Wireshark's extcap folder, it offers\n"
    "the serial devices of this machine (by their stable names), the demo link, and an interface\n"
    "whose devices are given in its options, in Wireshark's capture dialog. A capture runs as\n"
    "'kovtool capture --format pcapng -o -' does, into Wireshark's FIFO (link type 250, RTAC\n"
    "serial), until Wireshark stops it; a lost port and its return are reported as kovtool\n"
    "reports them.\n"
    "\n"
    "  --speed N            bits per second of both channels (default 9600)\n"
    "  --data-bits 5..8     (default 8)\n"
    "  --parity N|O|E|M|S   (default O)\n"
    "  --stop-bits 1|1.5|2  (default 1)\n"
    "  --device1 PATH       Channel 1's device, for the interface 'korvane'\n"
    "  --device2 PATH       Channel 2's device ('none' or nothing: Channel 1 alone)\n"
    "  --no-detect          no protocol detection on line errors\n"
    "  --no-resume          a port that vanishes ends its channel's capture\n"
    "  --dsr, --cts         record DSR / CTS changes\n"
    "  --master 1|2         the channel whose bytes are sent (default 1)\n"
    "  --protocol NAME      each frame of modbus-rtu, modbus-ascii, dnp3, iec101, iec103, mstp,\n"
    "                       nmea, lines or silence is one packet\n"
    "                       (none: each record)\n";

// A capture refused before it began: Wireshark shows this program's standard error as the cause
// once its FIFO has been opened and closed with nothing written (it would otherwise wait for the
// FIFO and then blame a missing device first). The FIFO is opened only when it is one, within a
// few seconds of its reader coming.
int RefuseCapture(const std::string& fifo, const std::string& cause, int status,
                  std::ostream& err) {
    err << kProgram << ": " << cause << "\n";
    err.flush();
    struct stat info {};
    // An empty path, a path that cannot be examined and a file that is no FIFO end here with the
    // cause printed, so a regular file is not opened.
    if (fifo.empty() || ::stat(fifo.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) {
        return status;
    }
    // 500 attempts with 10 ms between them give the reader about 5 seconds; after that the status
    // is returned all the same.
    for (int attempt = 0; attempt < 500; ++attempt) {
        // O_NONBLOCK makes the open fail at once with ENXIO while nobody reads, where a plain open
        // for writing would block for as long as no reader came.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        // Only ENXIO means that a reader may still come; another error, such as a missing
        // permission, ends the waiting.
        if (errno != ENXIO) {
            break;
        }
        ::usleep(10'000);  // the reader has not opened it yet
    }
    return status;
}

// The capture, into the FIFO Wireshark reads.
int Capture(const ExtcapArguments& parsed, const ExtcapInterface& interface, std::ostream& out,
            std::ostream& err) {
    if (parsed.captureFilter && !parsed.captureFilter->empty()) {
        return RefuseCapture(parsed.fifo,
                             "a serial capture takes no capture filter; use a display filter",
                             kUsage, err);
    }
    CaptureOptions options;
    // Strings moved in: GCC 12 at -O3 warns falsely of overlapping copies when a literal is
    // assigned here.
    options.format = std::string("pcapng");
    options.output = std::string("-");
    options.streamName = std::string("Wireshark's FIFO");
    options.quiet = true;
    options.line = parsed.line;
    options.detect = parsed.detect;
    options.resume = parsed.resume;
    options.dsr = parsed.dsr;
    options.cts = parsed.cts;
    options.frames = parsed.frames;
    // The selector of a device's interface offers "none" for no second device, and the text field
    // of the chosen interface may stay empty; both become the empty string tested below.
    const std::string second = parsed.device2 == "none" ? std::string() : parsed.device2;
    switch (interface.kind) {
        case ExtcapInterface::Kind::Demo:
            options.demo = true;
            break;
        case ExtcapInterface::Kind::Device:
            options.devices.emplace_back(1, interface.device);
            break;
        case ExtcapInterface::Kind::Chosen:
            if (parsed.device1.empty()) {
                return RefuseCapture(parsed.fifo, "no device for Channel 1 (--device1)", kUsage,
                                     err);
            }
            options.devices.emplace_back(1, parsed.device1);
            break;
    }
    if (interface.kind != ExtcapInterface::Kind::Demo) {
        if (second.empty()) {
            // devices numbers the channels from 1 while ports is indexed from 0, so ports[1]
            // belongs to Channel 2; 0 leaves that channel without a port.
            options.ports[1] = 0;
        } else {
            options.devices.emplace_back(2, second);
        }
    }
    // Wireshark opens the FIFO for reading once it has started this program.
    const int fifo = ::open(parsed.fifo.c_str(), O_WRONLY | O_CLOEXEC);
    if (fifo < 0) {
        err << kProgram << ": cannot open " << parsed.fifo << ": " << std::strerror(errno) << "\n";
        return kFailure;
    }
    options.streamFd = fifo;
    ThreadPriority::KeepQuiet();
    // The descriptor has to stay open for the whole run and is closed here only afterwards, which
    // gives the reader its end of file. options is moved from and not used again.
    const int status = RunCaptureWith(std::move(options), kProgram, out, err);
    ::close(fifo);
    return status;
}

}  // namespace

int RunExtcap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    ExtcapArguments parsed;
    if (const auto problem = parsed.Parse(args)) {
        const std::string cause = *problem + " (see korvane-extcap --help)";
        // Only a capture has a reader waiting at a FIFO; for the other actions the empty path
        // makes RefuseCapture print the cause and return.
        return parsed.action == ExtcapArguments::Action::Capture
                   ? RefuseCapture(parsed.fifo, cause, kUsage, err)
                   : RefuseCapture({}, cause, kUsage, err);
    }
    const ExtcapInterfaces interfaces(ListSerialDevices());
    std::optional<ExtcapInterface> interface;
    // Help, the version and the list need no interface, so an empty name leaves interface unset;
    // Config and Capture dereference it and depend on a name having been given.
    if (!parsed.interface.empty()) {
        interface = ExtcapInterfaces::Named(parsed.interface);
        if (!interface) {
            const std::string cause = "no interface '" + parsed.interface + "'";
            return parsed.action == ExtcapArguments::Action::Capture
                       ? RefuseCapture(parsed.fifo, cause, kUsage, err)
                       : RefuseCapture({}, cause, kUsage, err);
        }
    }
    switch (parsed.action) {
        case ExtcapArguments::Action::None:
        case ExtcapArguments::Action::Help:
            out << kHelp;
            // Asked for, the help is a success; called with no action, the same text comes with
            // the usage status.
            return parsed.action == ExtcapArguments::Action::Help ? kSuccess : kUsage;
        case ExtcapArguments::Action::Version:
            ExtcapInterfaces::WriteVersion(out);
            return kSuccess;
        case ExtcapArguments::Action::Interfaces:
            interfaces.WriteInterfaces(out);
            return kSuccess;
        case ExtcapArguments::Action::Dlts:
            ExtcapInterfaces::WriteDlts(out);
            return kSuccess;
        case ExtcapArguments::Action::Config:
            interfaces.WriteConfig(*interface, out);
            return kSuccess;
        case ExtcapArguments::Action::FilterCheck:
            // Wireshark takes what is printed as the reason the filter is not valid.
            if (!parsed.captureFilter->empty()) {
                out << "A serial capture takes no capture filter; use a display filter\n";
            }
            return kSuccess;
        case ExtcapArguments::Action::Capture:
            return Capture(parsed, *interface, out, err);
    }
    return kUsage;
}

}  // namespace korvane::kovtool
