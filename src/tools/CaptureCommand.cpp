#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "ChannelSettings.h"
#include "DemoLink.h"
#include "Kovtool.h"
#include "RowCells.h"
#include "SystemPortServices.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool capture [OPTIONS] -o FILE.kov\n"
    "\n"
    "Captures both channels without a window until the duration has passed or the program is\n"
    "interrupted (Ctrl+C, SIGTERM), then stops both channels and saves every captured record.\n"
    "\n"
    "  --port1 N            COM number of Channel 1 (default 1; 0 disables the channel)\n"
    "  --port2 N            COM number of Channel 2 (default 2; 0 disables the channel)\n"
    "  --device N=PATH      open PATH for COM number N (default: COMn is /dev/ttyS<n-1>)\n"
    "  --line B,D,P,S       line settings of both channels: speed, data bits, parity letter\n"
    "                       (N O E M S) and stop bits (1, 1.5, 2); default 9600,8,O,1\n"
    "  --no-detect          no protocol detection on line errors\n"
    "  --no-sync            a detection step does not carry the other channel along\n"
    "  --dsr, --cts         record DSR / CTS changes\n"
    "  --duration SECONDS   stop after this time\n"
    "  --demo               capture the built-in simulated link (a terminal and an instrument)\n"
    "  --live               also print each record as a dump row while capturing\n"
    "  -o FILE.kov          where to save the capture\n"
    "\n"
    "Exit status: 0 when the capture was saved, 1 when a port cannot be opened or the file\n"
    "cannot be written, 2 for wrong arguments.\n";

struct Options {
    std::int32_t ports[2] = {1, 2};
    std::vector<std::pair<std::int32_t, std::string>> devices;
    std::optional<LineSettings> line;
    bool detect = true;
    bool sync = true;
    bool dsr = false;
    bool cts = false;
    std::optional<double> duration;
    bool demo = false;
    bool live = false;
    std::string output;
};

std::optional<std::int32_t> ParsePort(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 255) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<LineSettings> ParseLine(const std::string& text) {
    const auto first = text.find(',');
    const auto second = text.find(',', first + 1);
    const auto third = text.find(',', second + 1);
    if (first == std::string::npos || second == std::string::npos || third == std::string::npos) {
        return std::nullopt;
    }
    const std::string baud = text.substr(0, first);
    const std::string bits = text.substr(first + 1, second - first - 1);
    const std::string parityText = text.substr(second + 1, third - second - 1);
    const std::string stop = text.substr(third + 1);
    char* end = nullptr;
    const unsigned long speed = std::strtoul(baud.c_str(), &end, 10);
    if (baud.empty() || *end != '\0' || speed == 0 || speed > 4'000'000) {
        return std::nullopt;
    }
    if (bits.size() != 1 || bits[0] < '5' || bits[0] > '8' || parityText.size() != 1) {
        return std::nullopt;
    }
    static const std::string kLetters = "NOEMS";
    const auto parityCode = kLetters.find(static_cast<char>(std::toupper(parityText[0])));
    if (parityCode == std::string::npos) {
        return std::nullopt;
    }
    LineSettings line;
    line.baudRate = static_cast<std::uint32_t>(speed);
    line.byteSize = static_cast<std::uint8_t>(bits[0] - '0');
    line.parity = static_cast<std::uint8_t>(parityCode);
    if (stop == "1") {
        line.stopBits = stopBits::kOne;
    } else if (stop == "1.5") {
        line.stopBits = stopBits::kOneAndHalf;
    } else if (stop == "2") {
        line.stopBits = stopBits::kTwo;
    } else {
        return std::nullopt;
    }
    return line;
}

// Parses the arguments; an error message when they are wrong.
std::optional<std::string> Parse(const std::vector<std::string>& args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 == args.size()) {
                return std::nullopt;
            }
            return args[++i];
        };
        if (arg == "--port1" || arg == "--port2") {
            const auto text = value();
            const auto port = text ? ParsePort(*text) : std::nullopt;
            if (!port) {
                return arg + " needs a COM number from 0 to 255";
            }
            options.ports[arg == "--port1" ? 0 : 1] = *port;
        } else if (arg == "--device") {
            const auto text = value();
            const auto equals = text ? text->find('=') : std::string::npos;
            const auto port =
                equals != std::string::npos ? ParsePort(text->substr(0, equals)) : std::nullopt;
            if (!port || *port == 0 || equals + 1 == text->size()) {
                return "--device needs N=PATH, for example 1=/dev/ttyUSB0";
            }
            options.devices.emplace_back(*port, text->substr(equals + 1));
        } else if (arg == "--line") {
            const auto text = value();
            options.line = text ? ParseLine(*text) : std::nullopt;
            if (!options.line) {
                return "--line needs SPEED,BITS,PARITY,STOP, for example 19200,7,E,1";
            }
        } else if (arg == "--duration") {
            const auto text = value();
            char* end = nullptr;
            const double seconds = text ? std::strtod(text->c_str(), &end) : -1;
            if (!text || text->empty() || *end != '\0' || !(seconds > 0) ||
                !std::isfinite(seconds)) {
                return "--duration needs a number of seconds above 0";
            }
            options.duration = seconds;
        } else if (arg == "-o" || arg == "--output") {
            const auto text = value();
            if (!text || text->empty()) {
                return arg + " needs a file name";
            }
            options.output = *text;
        } else if (arg == "--no-detect") {
            options.detect = false;
        } else if (arg == "--no-sync") {
            options.sync = false;
        } else if (arg == "--dsr") {
            options.dsr = true;
        } else if (arg == "--cts") {
            options.cts = true;
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--live") {
            options.live = true;
        } else {
            return "unknown argument '" + arg + "'";
        }
    }
    if (options.output.empty()) {
        return "no output file given (-o FILE.kov)";
    }
    if (options.ports[0] == 0 && options.ports[1] == 0) {
        return "both channels are disabled";
    }
    if (options.ports[0] != 0 && options.ports[0] == options.ports[1]) {
        return "both channels are on COM" + std::to_string(options.ports[0]);
    }
    return std::nullopt;
}

// Prints the records that arrived since the last call.
void PrintNewRecords(CKorvaneDoc& doc, std::ostream& out) {
    std::vector<const CKovBloc*> arrived;
    {
        const std::lock_guard lock(doc.documentLock);
        arrived.assign(doc.transientRecords.begin(), doc.transientRecords.end());
        doc.transientRecords.clear();
    }
    // The records stay in the document, which is not cleared while capturing.
    for (const CKovBloc* record : arrived) {
        out << rowCells::RowText(*record, doc) << '\n';
    }
    out.flush();
}

// SIGINT and SIGTERM are blocked for this thread and every thread it starts, and taken with
// sigtimedwait, for as long as this object lives.
class InterruptWatch {
  public:
    InterruptWatch() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    }
    ~InterruptWatch() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // True when an interrupt came within `wait`.
    bool Interrupted(std::chrono::milliseconds wait) {
        const timespec timeout{static_cast<time_t>(wait.count() / 1000),
                               static_cast<long>(wait.count() % 1000) * 1'000'000};
        return sigtimedwait(&signals_, nullptr, &timeout) > 0;
    }

  private:
    sigset_t signals_{};
    sigset_t previous_{};
};

}  // namespace

int RunCapture(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp;
        return kSuccess;
    }
    Options options;
    if (const auto problem = Parse(args, options)) {
        return UsageError(err, "capture", *problem);
    }

    InterruptWatch interrupts;  // before any thread starts
    std::unique_ptr<DemoLink> demo;
    SystemPortServices services;
    ApplicationCore core(services);
    for (const auto& [port, path] : options.devices) {
        core.deviceMap.Set(port, path);
    }
    if (options.demo) {
        demo = std::make_unique<DemoLink>();
        core.deviceMap.Set(options.ports[0], DemoLink::kTerminalDevice);
        core.deviceMap.Set(options.ports[1], DemoLink::kInstrumentDevice);
    }
    core.synchroniseSpeed = options.sync;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        core.enabled[channel] = options.ports[channel] != 0;
        core.portNumber[channel] = options.ports[channel];
        CKorvaneDevice& device = core.Device(channel);
        device.protocolDetection = options.detect;
        device.dsrAware = options.dsr;
        device.ctsAware = options.cts;
        if (options.line) {
            device.SetLineSettings(*options.line);
        }
    }
    CKorvaneDoc doc(core.applicationLock);
    core.SetCaptureDoc(&doc);

    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (core.enabled[channel] && !core.Device(channel).Open(core.portNumber[channel])) {
            const CKorvaneDevice& device = core.Device(channel);
            err << "kovtool capture: cannot open channel " << channel + 1 << " (COM"
                << core.portNumber[channel] << ", " << device.DevicePath()
                << "): " << device.LastError() << "\n";
            core.StopChannels();
            return kFailure;
        }
    }
    if (demo) {
        demo->Start();
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        if (core.enabled[channel] && !core.Device(channel).StartCapture()) {
            err << "kovtool capture: cannot start capturing channel " << channel + 1 << "\n";
            core.StopChannels();
            return kFailure;
        }
    }

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto tick = std::chrono::milliseconds(50);
    for (;;) {
        if (interrupts.Interrupted(tick)) {
            break;
        }
        if (options.duration &&
            std::chrono::duration<double>(Clock::now() - start).count() >= *options.duration) {
            break;
        }
        if (options.live) {
            PrintNewRecords(doc, out);
        }
        bool anyCapturing = false;
        for (int channel = 0; channel < kChannelCount; ++channel) {
            anyCapturing |= core.enabled[channel] && !core.Device(channel).CaptureEnded();
        }
        if (!anyCapturing) {
            err << "kovtool capture: every port is gone; saving what was captured\n";
            break;
        }
    }
    core.StopChannels();
    if (demo) {
        demo->Stop();
    }
    if (options.live) {
        PrintNewRecords(doc, out);
    }
    try {
        CaptureFile::Save(options.output, doc, core);
    } catch (const CaptureFileError& error) {
        err << "kovtool: " << options.output << ": " << error.Describe() << "\n";
        return kFailure;
    }
    err << "kovtool capture: " << doc.allRecords.size() << " records saved to " << options.output
        << "\n";
    return kSuccess;
}

}  // namespace korvane::kovtool
