/*
 * Reads the options that say how a capture is cut into frames, and finds which two ports its
 * channels are. Parse walks the arguments, giving each first to TakeOption and taking what is left
 * as the single capture file; it stops at the first problem and returns it as text. TakeOption
 * moves the shared index on to a value it consumes, so its caller's loop goes on after that value.
 * Scan reads the capture's records for its ports, and Plan joins these with the header's line
 * settings.
 */
#include "FrameArguments.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "CaptureFileStream.h"

namespace korvane::kovtool {

const char* const FrameArguments::kHelp =
    "  --protocol NAME   how frames are cut: modbus-rtu (the default: by function code and\n"
    "                    CRC, 3.5 character times of silence as a hint), modbus-ascii (':'\n"
    "                    hex pairs, LRC, CR LF; read and paired as modbus-rtu), dnp3 (DNP3\n"
    "                    link frames: 05 64, header and block CRCs), iec101 and iec103\n"
    "                    (IEC 60870-5-101 and -103 FT 1.2 frames: E5, 10 or 68 L L 68,\n"
    "                    checksum and 16), mstp (BACnet MS/TP frames: 55 FF, header and\n"
    "                    data CRCs), nmea (NMEA 0183\n"
    "                    sentences, checksums checked), lines (text lines ended by CR, LF or\n"
    "                    CR LF), silence (any binary protocol: a frame ends at a gap) or\n"
    "                    custom (the framing --frame-spec describes)\n"
    "  --frame-spec FILE the custom framing's description (start, stuffing, length, end,\n"
    "                    check, silence; see the documentation); implies --protocol custom\n"
    "  --gap MS          the silence that ends a frame, in milliseconds (silence; for\n"
    "                    modbus-rtu instead of 3.5 character times)\n"
    "  --gap-chars N     the same in character times of the port's line settings\n"
    "  --master 1|2      the channel of the Modbus master (default 1): its frames are\n"
    "                    requests, the other channel's responses; a capture of one port (a\n"
    "                    two-wire line) tells them apart by content and turn\n"
    "  --link-address 1|2  bytes of an iec101 link address (default 1)\n"
    "  --timeout MS      a request with no response within this time is \"no response\"\n"
    "                    (default 1000)\n"
    "\n"
    "Channel 1 is the lower COM number of the capture's two ports (the first two its records\n"
    "show).\n";

std::optional<std::string> FrameArguments::Parse(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::optional<std::string> problem;
        if (TakeOption(args, i, problem)) {
            if (problem) {
                return problem;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else if (file.empty()) {
            file = arg;
        } else {
            return "only one file at a time";
        }
    }
    if (file.empty()) {
        return "no capture file given";
    }
    // Checked after the loop, so that --protocol custom may come before or after its --frame-spec.
    if (options.protocol == FrameOptions::Protocol::Custom && !options.custom) {
        return "--protocol custom takes --frame-spec FILE";
    }
    return std::nullopt;
}

bool FrameArguments::TakeOption(const std::vector<std::string>& args, std::size_t& i,
                                std::optional<std::string>& problem) {
    const std::string& arg = args[i];
    // Moves i on to the value and returns it; an option that is the last argument has none, and i
    // stays. The next argument is taken whatever it looks like, even with a leading dash.
    auto value = [&]() -> std::optional<std::string> {
        if (i + 1 == args.size()) {
            return std::nullopt;
        }
        return args[++i];
    };
    auto number = [&](double& into) -> bool {
        const auto text = value();
        // strtod would leave nothing over in an empty text and give 0, so an empty text is refused
        // first.
        if (!text || text->empty()) {
            return false;
        }
        char* end = nullptr;
        into = std::strtod(text->c_str(), &end);
        // The whole text has to be a number: "12ms" stops at the m. Infinity and NaN fail the
        // comparisons, and the upper limit keeps the microseconds computed below under 1e12, well
        // within 64 bits.
        return *end == '\0' && into >= 0 && into < 1e9;
    };
    double n = 0;
    if (arg == "--protocol") {
        const auto name = value();
        const auto protocol = name ? FrameOptions::ProtocolNamed(*name) : std::nullopt;
        if (!protocol) {
            problem =
                "--protocol takes modbus-rtu, modbus-ascii, dnp3, iec101, iec103, mstp, "
                "nmea, lines, silence or custom";
        } else {
            options.protocol = *protocol;
            protocolChosen = true;
        }
    } else if (arg == "--frame-spec") {
        const auto path = value();
        std::ifstream in;
        if (path) {
            in.open(*path, std::ios::binary);
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string wrong;
        // The path is tested first because the other messages use it. An empty file leaves in good
        // and goes on to DescribeCustom as empty text.
        if (!path) {
            problem = "--frame-spec takes a file";
        } else if (!in || in.bad()) {
            problem = "--frame-spec: cannot read " + *path;
        } else if (!options.DescribeCustom(text.str(), wrong)) {
            problem = *path + ": " + wrong;
        } else if (!protocolChosen) {
            // A protocol already named with --protocol is kept, and one named later replaces this
            // one, so --protocol wins in either order.
            options.protocol = FrameOptions::Protocol::Custom;
            protocolChosen = true;
        }
    } else if (arg == "--gap") {
        if (!number(n)) {
            problem = "--gap takes milliseconds";
        } else {
            // 1.75 ms becomes 1750; fractions of a microsecond are cut off.
            options.gapMicroseconds = static_cast<std::int64_t>(n * 1000.0);
        }
    } else if (arg == "--gap-chars") {
        if (!number(n) || n <= 0) {
            problem = "--gap-chars takes a number of character times";
        } else {
            options.gapCharacters = n;
        }
    } else if (arg == "--master") {
        const auto text = value();
        if (!text || (*text != "1" && *text != "2")) {
            problem = "--master takes 1 or 2";
        } else {
            options.masterChannel = *text == "1" ? 0 : 1;
        }
    } else if (arg == "--link-address") {
        const auto text = value();
        if (!text || (*text != "1" && *text != "2")) {
            problem = "--link-address takes 1 or 2";
        } else {
            options.linkAddressSize = *text == "1" ? 1 : 2;
        }
    } else if (arg == "--timeout") {
        if (!number(n) || n <= 0) {
            problem = "--timeout takes milliseconds";
        } else {
            options.timeoutMicroseconds = static_cast<std::int64_t>(n * 1000.0);
        }
    } else {
        // i and problem are untouched here, so the caller can still treat the argument as its own.
        return false;
    }
    return true;
}

CapturePorts CapturePorts::Scan(const std::filesystem::path& file) {
    CapturePorts found;
    CaptureFileStream scan(file);
    CKovBloc record(0);
    // The size is tested first, so no record is read once two ports are known. The set keeps a
    // repeated port once and sorts the ports; a capture without records gives no ports and origin
    // 0.
    for (std::uint64_t n = 0; found.ports.size() < 2 && scan.NextInto(record); ++n) {
        if (n == 0) {
            found.origin = record.startTicks;
        }
        // A record with port 0 adds no port, but as the first record it still sets the origin.
        if (record.port != 0) {
            found.ports.insert(record.port);
        }
    }
    return found;
}

std::array<FrameSplitter::Port, 2> CapturePorts::Plan(const CaptureFileHeader& header) const {
    // The file keeps each channel's line settings, the lower port's first.
    std::array<LineSettings, 2> lines{};
    if (header.lineSettings) {
        lines = *header.lineSettings;
    }
    std::vector<PlannedPort> known;
    for (const std::int32_t port : ports) {
        // The set is in rising order: with ports 3 and 7, 3 gets lines[0] and 7 gets lines[1]. The
        // limit of 1 keeps the index within the two settings.
        known.push_back({port, lines[std::min<std::size_t>(known.size(), 1)]});
    }
    return PlanChannels(known, lines[known.empty() ? 0 : 1]);
}

}  // namespace korvane::kovtool
