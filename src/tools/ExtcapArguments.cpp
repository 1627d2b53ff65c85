/*
 * Reads the arguments with which Wireshark calls an extcap program into the action to take and the
 * settings of the capture. Parse feeds the arguments to TakeArgument one by one, keeps the first
 * problem, and then checks what depends on several of them together. TakeArgument handles one
 * argument and moves the index onto a value it consumes. Both return nothing on success and the
 * text of the problem otherwise.
 */
#include "ExtcapArguments.h"

#include <cstdlib>

#include "ChannelSettings.h"
#include "PortState.h"

namespace korvane::kovtool {

namespace {

// The parity letters in the order of their codes (none, odd, even, mark, space).
constexpr const char* kParityLetters = "NOEMS";

}  // namespace

std::optional<std::string> ExtcapArguments::Parse(const std::vector<std::string>& args) {
    // Every argument is read, also after a wrong one, so that a capture that is refused still
    // knows Wireshark's FIFO and can tell Wireshark why.
    std::optional<std::string> problem;
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto wrong = TakeArgument(args, i);
        if (wrong && !problem) {
            problem = std::move(wrong);
        }
    }
    if (problem) {
        return problem;
    }
    // Comes before the filter check is chosen below, which therefore needs no interface.
    if ((action == Action::Dlts || action == Action::Config || action == Action::Capture) &&
        interface.empty()) {
        return "no interface given (--extcap-interface)";
    }
    if (action == Action::None && captureFilter) {
        action = Action::FilterCheck;
    }
    if (action == Action::Capture && fifo.empty()) {
        return "no FIFO given (--fifo)";
    }
    // Waits until all arguments are read, because the test takes the whole line and its options
    // may come in any order.
    if (!IsAcceptedLine(line)) {
        return DescribeRefusedStopBits(line);
    }
    return std::nullopt;
}

std::optional<std::string> ExtcapArguments::TakeArgument(const std::vector<std::string>& args,
                                                         std::size_t& i) {
    std::string arg = args[i];
    std::optional<std::string> attached;
    // Only the first = splits, so `--speed=9600` gives --speed and 9600. `--fifo=` gives an empty
    // value, which Parse refuses when capturing.
    if (const auto equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != arg.npos) {
        attached = arg.substr(equals + 1);
        arg.resize(equals);
    }
    // An attached value leaves i alone; otherwise the next argument is consumed. Call it at most
    // once per argument, since a second call could swallow another one.
    auto value = [&]() -> std::optional<std::string> {
        if (attached) {
            return attached;
        }
        if (i + 1 == args.size()) {
            return std::nullopt;
        }
        return args[++i];
    };
    auto needs = [&](std::string& into) -> bool {
        const auto text = value();
        if (!text) {
            return false;
        }
        into = *text;
        return true;
    };
    if (arg == "-h" || arg == "--help") {
        action = Action::Help;
    } else if (arg == "--extcap-interfaces") {
        action = Action::Interfaces;
    } else if (arg == "--extcap-version") {
        // With a value it is Wireshark telling its own version along with a question.
        if (!attached && action == Action::None) {
            // A later question still replaces this, as the other branches set the action without
            // looking at it.
            action = Action::Version;
        }
    } else if (arg == "--extcap-dlts") {
        action = Action::Dlts;
    } else if (arg == "--extcap-config") {
        action = Action::Config;
    } else if (arg == "--capture") {
        action = Action::Capture;
    } else if (arg == "--extcap-interface") {
        if (!needs(interface)) {
            return "--extcap-interface needs an interface";
        }
    } else if (arg == "--fifo") {
        if (!needs(fifo)) {
            return "--fifo needs a path";
        }
    } else if (arg == "--extcap-capture-filter") {
        // An empty filter still counts as given, because Parse tests for its presence, not its
        // text.
        captureFilter = value();
        if (!captureFilter) {
            return "--extcap-capture-filter needs a filter";
        }
    } else if (arg == "--extcap-control-in" || arg == "--extcap-control-out" ||
               arg == "--debug-file") {
        (void)value();  // no controls; no debug log
    } else if (arg == "--debug") {
    } else if (arg == "--speed") {
        const auto text = value();
        char* end = nullptr;
        const unsigned long speed = text ? std::strtoul(text->c_str(), &end, 10) : 0;
        // The test for a missing value must come first, as end is still null then. strtoul wraps
        // `-1` to a huge number, which the upper limit refuses.
        if (!text || text->empty() || *end != '\0' || speed == 0 || speed > 4'000'000) {
            return "--speed needs bits per second from 1 to 4000000";
        }
        line.baudRate = static_cast<std::uint32_t>(speed);
    } else if (arg == "--data-bits") {
        const auto text = value();
        if (!text || text->size() != 1 || (*text)[0] < '5' || (*text)[0] > '8') {
            return "--data-bits takes 5, 6, 7 or 8";
        }
        line.byteSize = static_cast<std::uint8_t>((*text)[0] - '0');
    } else if (arg == "--parity") {
        const auto text = value();
        const std::string letters = kParityLetters;
        // The position of the letter is the code, so E gives 2. The length test keeps `Even` from
        // passing as E.
        const auto code = text && text->size() == 1 ? letters.find((*text)[0]) : letters.npos;
        if (code == letters.npos) {
            return "--parity takes N, O, E, M or S";
        }
        line.parity = static_cast<std::uint8_t>(code);
    } else if (arg == "--stop-bits") {
        const auto text = value();
        // A missing value equals none of these texts, so it ends in the message below too.
        if (text == "1") {
            line.stopBits = stopBits::kOne;
        } else if (text == "1.5") {
            line.stopBits = stopBits::kOneAndHalf;
        } else if (text == "2") {
            line.stopBits = stopBits::kTwo;
        } else {
            return "--stop-bits takes 1, 1.5 or 2";
        }
    } else if (arg == "--device1" || arg == "--device2") {
        if (!needs(arg == "--device1" ? device1 : device2)) {
            return arg + " needs a device";
        }
    } else if (arg == "--protocol" || arg == "--master" || arg == "--link-address") {
        const auto text = value();
        if (!text) {
            return arg + " needs a value";
        }
        if (arg == "--protocol" && *text == "none") {
            frames.protocolChosen = false;
            return std::nullopt;
        }
        // TakeOption gets the option and its value as two arguments, also when they came joined by
        // =.
        const std::vector<std::string> option{arg, *text};
        std::size_t at = 0;
        std::optional<std::string> problem;
        (void)frames.TakeOption(option, at, problem);
        // Wireshark's dialog offers no framing description: no custom protocol here.
        if (arg == "--protocol" &&
            (problem || frames.options.protocol == FrameOptions::Protocol::Custom)) {
            return "--protocol takes modbus-rtu, modbus-ascii, dnp3, iec101, iec103, mstp, nmea, "
                   "lines or silence";
        }
        if (problem) {
            return problem;
        }
    } else if (arg == "--no-detect") {
        detect = false;
    } else if (arg == "--no-resume") {
        resume = false;
    } else if (arg == "--dsr") {
        dsr = true;
    } else if (arg == "--cts") {
        cts = true;
    } else {
        // No value was taken on this path, so args[i] is still the whole argument, with any
        // attached value.
        return "unknown argument '" + args[i] + "'";
    }
    return std::nullopt;
}

}  // namespace korvane::kovtool
