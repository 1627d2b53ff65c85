#include "CaptureOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "ChannelSettings.h"
#include "PortState.h"
#include "TriggerCommand.h"

namespace korvane::kovtool {

namespace {

std::optional<std::int32_t> ParsePort(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test: strtol would stop at the terminating zero and return 0, the
    // number that disables a channel. "3x" stops at the x and is refused, and a number too large
    // for long is clamped to LONG_MAX and fails the upper limit.
    if (text.empty() || *end != '\0' || value < 0 || value > 255) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<LineSettings> ParseLine(const std::string& text) {
    const auto first = text.find(',');
    // After a missing comma npos + 1 wraps to 0 and the search merely starts over, so one test
    // after all three searches is enough.
    const auto second = text.find(',', first + 1);
    const auto third = text.find(',', second + 1);
    if (first == std::string::npos || second == std::string::npos || third == std::string::npos) {
        return std::nullopt;
    }
    // "19200,7,E,1" has its commas at 5, 7 and 9, which gives "19200", "7", "E" and "1". A fourth
    // comma stays in the last part, which then matches no stop bits.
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
    // The position of the letter is the parity code, so "E" or "e" gives 2; reordering the letters
    // would change the stored settings.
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

// A finite number above 0.
std::optional<double> Positive(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double number = std::strtod(text->c_str(), &end);
    // Written as !(number > 0) so that NaN, for which the comparison is false, is refused too;
    // isfinite refuses "inf" and overflows such as 1e999.
    if (*end != '\0' || !(number > 0) || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// A finite number of seconds, 0 or above, up to a year.
std::optional<double> Seconds(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double number = std::strtod(text->c_str(), &end);
    if (*end != '\0' || !(number >= 0) || number > 366.0 * 86400) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::optional<std::string> CaptureOptions::Parse(const std::vector<std::string>& args) {
    CaptureOptions& options = *this;
    bool frameOptions = false;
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
            if (!IsAcceptedLine(*options.line)) {
                return "--line: " + DescribeRefusedStopBits(*options.line);
            }
        } else if (arg == "--duration") {
            const auto seconds = Positive(value());
            if (!seconds) {
                return "--duration needs a number of seconds above 0";
            }
            options.duration = *seconds;
        } else if (arg == "--rotate-size") {
            const auto megabytes = Positive(value());
            if (!megabytes || *megabytes > 1e12) {
                return "--rotate-size needs a number of megabytes above 0";
            }
            options.rotateBytes = static_cast<std::uint64_t>(*megabytes * 1e6);
        } else if (arg == "--rotate-time") {
            const auto seconds = Positive(value());
            if (!seconds || *seconds > 1e9) {
                return "--rotate-time needs a number of seconds above 0";
            }
            options.rotateAge = std::chrono::milliseconds(
                std::max<std::int64_t>(1, static_cast<std::int64_t>(*seconds * 1000)));
        } else if (arg == "-o" || arg == "--output") {
            const auto text = value();
            if (!text || text->empty()) {
                return arg + " needs a file name";
            }
            options.output = *text;
        } else if (arg == "--format") {
            const auto text = value();
            if (!text || (*text != "kov" && *text != "pcapng")) {
                return "--format takes kov or pcapng";
            }
            options.format = *text;
        } else if (arg == "--trigger") {
            const auto text = value();
            if (!text) {
                return "--trigger needs a condition, for example error=parity";
            }
            std::string error;
            auto condition = TriggerCondition::Parse(*text, error);
            if (!condition) {
                return "--trigger: " + error;
            }
            options.triggers.push_back(std::move(*condition));
        } else if (arg == "--run") {
            const auto text = value();
            if (!text) {
                return "--run needs a command, for example --run \"notify-send alarm\"";
            }
            std::string error;
            auto words = TriggerCommand::Split(*text, error);
            if (!words) {
                return "--run: " + error;
            }
            options.runs.push_back(std::move(*words));
        } else if (arg == "--stop-after" || arg == "--pre" || arg == "--post") {
            const auto seconds = Seconds(value());
            if (!seconds) {
                return arg + " needs a number of seconds, 0 or above";
            }
            (arg == "--stop-after" ? options.stopAfter
             : arg == "--pre"      ? options.pre
                                   : options.post) = *seconds;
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
        } else if (arg == "--no-resume") {
            options.resume = false;
        } else if (std::optional<std::string> problem; frames.TakeOption(args, i, problem)) {
            if (problem) {
                return problem;
            }
            frameOptions = true;
        } else {
            return "unknown argument '" + arg + "'";
        }
    }
    if (options.output.empty()) {
        return "no output file given (-o FILE.kov)";
    }
    if (options.format == "pcapng" && !options.Streams()) {
        return "--format pcapng writes to standard output (-o -)";
    }
    if (frameOptions && options.format != "pcapng" && options.triggers.empty()) {
        return "--protocol, --master and their options go with --format pcapng";
    }
    const bool onFrames =
        std::any_of(options.triggers.begin(), options.triggers.end(),
                    [](const TriggerCondition& condition) { return condition.NeedsFrames(); });
    if (frames.options.protocol == FrameOptions::Protocol::Custom && !frames.options.custom) {
        return "--protocol custom takes --frame-spec FILE";
    }
    if (onFrames && !frames.protocolChosen) {
        return "--trigger with status= or response> needs --protocol";
    }
    if (options.triggers.empty() &&
        (!options.runs.empty() || options.stopAfter || options.KeepsWindows())) {
        return "--run, --stop-after, --pre and --post go with --trigger";
    }
    if (options.KeepsWindows() && options.Streams()) {
        return "--pre and --post keep parts of a capture file, not of a stream (-o -)";
    }
    if (options.Streams() && options.live) {
        return "--live and -o - both write to standard output";
    }
    if (options.Streams() && (options.rotateBytes != 0 || options.rotateAge.count() != 0)) {
        return "a stream to standard output does not rotate";
    }
    if (options.ports[0] == 0 && options.ports[1] == 0) {
        return "both channels are disabled";
    }
    if (options.ports[0] != 0 && options.ports[0] == options.ports[1]) {
        return "both channels are on COM" + std::to_string(options.ports[0]);
    }
    return std::nullopt;
}

}  // namespace korvane::kovtool
