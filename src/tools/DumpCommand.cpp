#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "HeadlessListControl.h"
#include "Kovtool.h"
#include "RowCells.h"
#include "StoredLineSettings.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool dump [--mode expert|ascii|binary] [--ascii-bloc N] [--binary-bloc N] FILE.kov\n"
    "\n"
    "Prints every display row of the capture, one line per row, with the eight cells Port,\n"
    "Event, Error, State, Hexa, Text, Warning and Time separated by TAB, as Copy puts them on\n"
    "the clipboard: the rows the list shows once the whole capture has been replayed in that\n"
    "mode. Time is in seconds since the capture's first record.\n"
    "\n"
    "  --mode expert     one row per record (the default)\n"
    "  --mode ascii      received characters, joined per port, cut after line ends and at the\n"
    "                    ASCII bloc length\n"
    "  --mode binary     received characters, joined per port, cut at the binary bloc length\n"
    "  --ascii-bloc N    bytes per row in ASCII mode (default 48; 0 or below never cuts)\n"
    "  --binary-bloc N   bytes per row in binary mode (default 16; 0 or below never cuts)\n"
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
    std::int32_t blocs[2] = {48, 16};  // ASCII, binary
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--mode" || arg == "--ascii-bloc" || arg == "--binary-bloc") {
            if (i + 1 == args.size()) {
                return UsageError(err, "dump", arg + " needs a value");
            }
            const std::string& value = args[++i];
            if (arg == "--mode") {
                mode = value;
                continue;
            }
            char* end = nullptr;
            const long length = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || length < INT32_MIN || length > INT32_MAX) {
                return UsageError(err, "dump", arg + " needs a whole number");
            }
            blocs[arg == "--ascii-bloc" ? 0 : 1] = static_cast<std::int32_t>(length);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError(err, "dump", "unknown option '" + arg + "'");
        } else if (path.empty()) {
            path = arg;
        } else {
            return UsageError(err, "dump", "only one file can be dumped");
        }
    }
    if (mode != "expert" && mode != "ascii" && mode != "binary") {
        return UsageError(err, "dump",
                          "unknown mode '" + mode + "' (expected: expert, ascii, binary)");
    }
    if (path.empty()) {
        return UsageError(err, "dump", "no capture file given");
    }

    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    HeadlessListControl list;
    CKorvaneView view(doc, list);
    // The view is set up while the capture is empty, so that only the last rebuild copies it.
    view.OnExpertMode();
    view.SetAsciiBlocLength(blocs[0]);
    view.SetBinaryBlocLength(blocs[1]);
    StoredLineSettings lines;
    if (!OpenCapture(path, doc, lines, err)) {
        return kFailure;
    }
    // The whole file is read before anything is printed, so a damaged file prints nothing. The
    // mode was checked above; its command rebuilds the rows from the capture.
    (void)view.SetModeByName(mode);
    view.FinishReplay();
    for (std::size_t row = 0; row < view.RowCount(); ++row) {
        out << rowCells::RowText(view.RowAt(row), doc) << '\n';
    }
    return kSuccess;
}

}  // namespace korvane::kovtool
