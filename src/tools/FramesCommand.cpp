#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "CaptureFileError.h"
#include "CaptureFileStream.h"
#include "FrameAnalyzer.h"
#include "FrameCells.h"
#include "FrameStatistics.h"
#include "Kovtool.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kOptionsHelp =
    "  --protocol NAME   how frames are cut: modbus-rtu (the default: by function code and\n"
    "                    CRC, 3.5 character times of silence as a hint), nmea (NMEA 0183\n"
    "                    sentences, checksums checked), lines (text lines ended by CR, LF or\n"
    "                    CR LF) or silence (any binary protocol: a frame ends at a gap)\n"
    "  --gap MS          the silence that ends a frame, in milliseconds (silence; for\n"
    "                    modbus-rtu instead of 3.5 character times)\n"
    "  --gap-chars N     the same in character times of the port's line settings\n"
    "  --master 1|2      the channel of the Modbus master (default 1): its frames are\n"
    "                    requests, the other channel's responses; a capture of one port (a\n"
    "                    two-wire line) tells them apart by content and turn\n"
    "  --timeout MS      a request with no response within this time is \"no response\"\n"
    "                    (default 1000)\n"
    "\n"
    "Channel 1 is the lower COM number of the two ports that speak first in the capture.\n";

constexpr const char* kFramesHelp =
    "Usage: kovtool frames [--protocol modbus-rtu|nmea|lines|silence] [--gap MS | --gap-chars N]\n"
    "                      [--master 1|2] [--timeout MS] FILE.kov\n"
    "\n"
    "Prints the capture's frames, one line per frame in the order their first bytes arrived,\n"
    "with the cells Port, Time (seconds since the capture's first record), Silence (before\n"
    "the frame, ms), Length, Bytes, Summary, Status and Response (ms from the request's last\n"
    "byte to the response's first) separated by TAB.\n"
    "\n";

constexpr const char* kStatsHelp =
    "Usage: kovtool stats [--protocol modbus-rtu|nmea|lines|silence] [--gap MS | --gap-chars N]\n"
    "                     [--master 1|2] [--timeout MS] FILE.kov\n"
    "\n"
    "Prints the capture's statistics: per Modbus unit and function the requests, responses,\n"
    "exceptions, CRC errors, requests with no response and responses to no request, with the\n"
    "response times' minimum, median and maximum in milliseconds; then per port the bytes and\n"
    "frames, in all and per second.\n"
    "\n";

constexpr const char* kExitHelp =
    "Exit status: 0 on success, 1 when the file cannot be read, 2 for wrong arguments.\n";

struct Arguments {
    FrameOptions options;
    std::string file;
};

std::optional<std::string> Parse(const std::vector<std::string>& args, Arguments& parsed) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 == args.size()) {
                return std::nullopt;
            }
            return args[++i];
        };
        auto number = [&](double& into) -> bool {
            const auto text = value();
            if (!text || text->empty()) {
                return false;
            }
            char* end = nullptr;
            into = std::strtod(text->c_str(), &end);
            return *end == '\0' && into >= 0 && into < 1e9;
        };
        double n = 0;
        if (arg == "--protocol") {
            const auto name = value();
            const auto protocol = name ? FrameOptions::ProtocolNamed(*name) : std::nullopt;
            if (!protocol) {
                return "--protocol takes modbus-rtu, nmea, lines or silence";
            }
            parsed.options.protocol = *protocol;
        } else if (arg == "--gap") {
            if (!number(n)) {
                return "--gap takes milliseconds";
            }
            parsed.options.gapMicroseconds = static_cast<std::int64_t>(n * 1000.0);
        } else if (arg == "--gap-chars") {
            if (!number(n) || n <= 0) {
                return "--gap-chars takes a number of character times";
            }
            parsed.options.gapCharacters = n;
        } else if (arg == "--master") {
            const auto text = value();
            if (!text || (*text != "1" && *text != "2")) {
                return "--master takes 1 or 2";
            }
            parsed.options.masterChannel = *text == "1" ? 0 : 1;
        } else if (arg == "--timeout") {
            if (!number(n) || n <= 0) {
                return "--timeout takes milliseconds";
            }
            parsed.options.timeoutMicroseconds = static_cast<std::int64_t>(n * 1000.0);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else if (parsed.file.empty()) {
            parsed.file = arg;
        } else {
            return "only one file at a time";
        }
    }
    if (parsed.file.empty()) {
        return "no capture file given";
    }
    return std::nullopt;
}

// Reads the capture through the analyzer: each frame to `each`. The ports are those of the
// capture's first records (the lower COM number is Channel 1's): a look at a bounded start of the
// file, so that the capture is read about once.
int Analyse(const Arguments& parsed, std::ostream& err,
            const std::function<void(const AnalysedFrame&, std::int64_t, std::int64_t)>& each) {
    constexpr std::uint64_t kLookAhead = 65536;
    try {
        std::set<std::int32_t> ports;
        std::int64_t origin = 0;
        {
            CaptureFileStream scan(parsed.file);
            CKovBloc record(0);
            for (std::uint64_t n = 0; n < kLookAhead && ports.size() < 2 && scan.NextInto(record);
                 ++n) {
                if (n == 0) {
                    origin = record.startTicks;
                }
                if (record.length > 0) {
                    ports.insert(record.port);
                }
            }
        }
        CaptureFileStream stream(parsed.file);
        const std::int64_t frequency = stream.CounterFrequency();
        WarnIfFrequencyDamaged(parsed.file, frequency, err);
        std::array<FrameSplitter::Port, 2> plan{};
        std::size_t index = 0;
        for (const std::int32_t port : ports) {
            plan[index].number = port;
            if (stream.Header().lineSettings) {
                plan[index].line = (*stream.Header().lineSettings)[index];
            }
            ++index;
        }
        FrameAnalyzer analyzer(parsed.options, plan, frequency);
        std::vector<AnalysedFrame> rows;
        CKovBloc record(0);
        std::uint64_t number = 0;
        while (stream.NextInto(record)) {
            analyzer.Add(number++, record, rows);
            for (const AnalysedFrame& row : rows) {
                each(row, origin, frequency);
            }
            rows.clear();
        }
        analyzer.Finish(rows);
        for (const AnalysedFrame& row : rows) {
            each(row, origin, frequency);
        }
    } catch (const CaptureFileError& error) {
        ReportReadError(parsed.file, error, err);
        return kFailure;
    }
    return kSuccess;
}

}  // namespace

int RunFrames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kFramesHelp << kOptionsHelp << "\n" << kExitHelp;
        return kSuccess;
    }
    Arguments parsed;
    if (const auto problem = Parse(args, parsed)) {
        return UsageError(err, "frames", *problem);
    }
    const int status = Analyse(
        parsed, err, [&](const AnalysedFrame& row, std::int64_t origin, std::int64_t frequency) {
            out << frameCells::Row(row, parsed.options.protocol, origin, frequency) << '\n';
        });
    out.flush();
    return status;
}

int RunStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kStatsHelp << kOptionsHelp << "\n" << kExitHelp;
        return kSuccess;
    }
    Arguments parsed;
    if (const auto problem = Parse(args, parsed)) {
        return UsageError(err, "stats", *problem);
    }
    FrameStatistics statistics;
    std::int64_t frequency = 0;
    const int status =
        Analyse(parsed, err, [&](const AnalysedFrame& row, std::int64_t, std::int64_t f) {
            statistics.Add(row);
            frequency = f;
        });
    if (status == kSuccess) {
        out << statistics.Table(frequency);
    }
    return status;
}

}  // namespace korvane::kovtool
