/*
 * Turns the arguments of a dump into the fields of DumpArguments, for `kovtool dump` and for the
 * CSV export. Parse walks the arguments once and stores values as it meets them, then settles what
 * depends on several options together: the mode, the file and the two ways to give a pattern. It
 * returns the first problem it finds as text, or nothing on success; after a problem the fields
 * may be only partly filled.
 */
#include "DumpArguments.h"

#include <climits>
#include <cstdlib>

namespace korvane::kovtool {

// Needs a fresh object for each call: a file or port left from an earlier one would be taken for a
// second one and refused.
std::optional<std::string> DumpArguments::Parse(const std::vector<std::string>& args) {
    std::string modeName = "expert";
    std::optional<std::string> matchText;
    bool ignoreCase = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--ignore-case") {
            ignoreCase = true;
            continue;
        }
        // The value is the next argument whatever it looks like, so `--ascii-bloc -1` gives a
        // number, not an unknown option.
        if (arg == "--mode" || arg == "--ascii-bloc" || arg == "--binary-bloc" || arg == "--port" ||
            arg == "--kind" || arg == "--match" || arg == "--match-hex" || arg == "--time" ||
            arg == "--format") {
            if (i + 1 == args.size()) {
                return arg + " needs a value";
            }
            const std::string& value = args[++i];
            if (arg == "--mode") {
                modeName = value;
                continue;
            }
            if (arg == "--format") {
                if (value != "text" && value != "csv") {
                    return "unknown format '" + value + "' (expected: text, csv)";
                }
                csv = value == "csv";
                continue;
            }
            if (arg == "--kind") {
                const auto kinds = RowFilter::ParseKinds(value);
                if (!kinds) {
                    return "unknown kind '" + value + "' (expected: data, errors, modem)";
                }
                filter.kinds = *kinds;
                continue;
            }
            if (arg == "--match") {
                // Kept as text until the loop ends, because --ignore-case may still follow and
                // changes how the pattern is built.
                matchText = value;
                continue;
            }
            if (arg == "--match-hex") {
                std::string error;
                filter.pattern = BytePattern::Hex(value, &error);
                if (!filter.pattern) {
                    return "--match-hex: " + error;
                }
                continue;
            }
            if (arg == "--time") {
                if (value == "relative") {
                    time = rowCells::TimeFormat::kRelative;
                } else if (value == "delta") {
                    time = rowCells::TimeFormat::kDelta;
                } else if (value == "wall") {
                    time = rowCells::TimeFormat::kWall;
                } else {
                    return "unknown time '" + value + "' (expected: relative, delta, wall)";
                }
                continue;
            }
            char* end = nullptr;
            const long length = std::strtol(value.c_str(), &end, 10);
            // strtol stops at the first character it cannot use, so `48x` leaves end on the x. An
            // empty value leaves end on the terminator and needs its own test.
            if (value.empty() || *end != '\0' || length < INT32_MIN || length > INT32_MAX) {
                return arg + " needs a whole number";
            }
            if (arg == "--port") {
                if (filter.port) {
                    return "--port given twice: give one port, or none for every port";
                }
                filter.port = static_cast<std::int32_t>(length);
                continue;
            }
            (arg == "--ascii-bloc" ? asciiBloc : binaryBloc) = static_cast<std::int32_t>(length);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else if (file.empty()) {
            file = arg;
        } else {
            return "only one file can be dumped";
        }
    }
    // Checked after the loop, so only the last --mode counts: `--mode x --mode ascii` passes.
    if (modeName != "expert" && modeName != "ascii" && modeName != "binary") {
        return "unknown mode '" + modeName + "' (expected: expert, ascii, binary)";
    }
    if (file.empty()) {
        return "no capture file given";
    }
    // An empty --match still counts as given here, though it sets no pattern below.
    if (matchText && filter.pattern) {
        return "--match and --match-hex cannot be given together";
    }
    if (matchText && !matchText->empty()) {  // an empty text matches every row, as in the list
        filter.pattern = BytePattern::Text(*matchText, ignoreCase);
    }
    mode = modeName == "ascii"    ? CKorvaneView::kAscii
           : modeName == "binary" ? CKorvaneView::kBinary
                                  : CKorvaneView::kExpert;
    return std::nullopt;
}

}  // namespace korvane::kovtool
