#include <mutex>
#include <string>

#include "CKorvaneDoc.h"
#include "Kovtool.h"
#include "RowCells.h"
#include "StoredLineSettings.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool dump [--mode expert] FILE.kov\n"
    "\n"
    "Prints every display row of the capture, one line per row, with the eight cells Port,\n"
    "Event, Error, State, Hexa, Text, Warning and Time separated by TAB, as Copy puts them on\n"
    "the clipboard. Time is in seconds since the capture's first record.\n"
    "\n"
    "  --mode expert   one row per record (the default)\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read, 2 for wrong arguments.\n";

}  // namespace

int RunDump(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp;
        return kSuccess;
    }
    std::string path;
    std::string mode = "expert";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--mode") {
            if (i + 1 == args.size()) {
                return UsageError(err, "dump", "--mode needs a value");
            }
            mode = args[++i];
        } else if (arg.rfind("--mode=", 0) == 0) {
            mode = arg.substr(7);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError(err, "dump", "unknown option '" + arg + "'");
        } else if (path.empty()) {
            path = arg;
        } else {
            return UsageError(err, "dump", "only one file can be dumped");
        }
    }
    if (mode != "expert") {
        return UsageError(err, "dump", "unknown mode '" + mode + "' (expected: expert)");
    }
    if (path.empty()) {
        return UsageError(err, "dump", "no capture file given");
    }

    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    StoredLineSettings lines;
    if (!OpenCapture(path, doc, lines, err)) {
        return kFailure;
    }
    // The whole file is read before anything is printed, so a damaged file prints nothing.
    for (const auto& record : doc.allRecords) {
        out << rowCells::RowText(*record, doc) << '\n';
    }
    return kSuccess;
}

}  // namespace korvane::kovtool
