/*
 * Picks a command by the first argument and hands it the remaining ones; the command's return
 * value is passed back unchanged as the exit status. Run wraps this dispatch, so a failed
 * allocation inside a command still ends with a message and a status.
 */
#include "Kovtool.h"

#include <new>

#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

// This list and the comparisons in RunCommand are separate, so a command that is added or renamed
// must be changed in both.
constexpr const char* kUsageText =
    "Usage: kovtool COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Works with Korvane capture files (.kov) without a window.\n"
    "\n"
    "Commands:\n"
    "  dump     print every display row of a capture, one line per row\n"
    "  info     print a capture file's header, line settings and record count\n"
    "  convert  rewrite a capture file of any version in the current format\n"
    "  capture  capture one or two serial ports (or the built-in demo link) into a file\n"
    "  recover  turn what an interrupted capture left into a capture file\n"
    "  frames   print a capture's frames (Modbus RTU, NMEA 0183, text lines, silence)\n"
    "  stats    print a capture's Modbus transactions and traffic in figures\n"
    "  export   write a capture as pcapng (for Wireshark) or CSV\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this text\n"
    "  -v, --version  print kovtool's version\n"
    "\n"
    "'kovtool COMMAND --help' describes a command.\n";

// The command that the first argument names.
int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Without a command the usage text is an error and goes to err; when asked for, it goes to out
    // with kSuccess. This check also keeps front() and begin() + 1 below valid.
    if (args.empty()) {
        err << kUsageText;
        return kUsage;
    }
    // For {"dump", "a.kov"} the command is "dump" and rest holds just "a.kov".
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "-h" || command == "--help" || command == "help") {
        out << kUsageText;
        return kSuccess;
    }
    if (command == "-v" || command == "--version") {
        out << "kovtool " << KORVANE_VERSION << "\n";
        return kSuccess;
    }
    if (command == "dump") {
        return RunDump(rest, out, err);
    }
    if (command == "info") {
        return RunInfo(rest, out, err);
    }
    if (command == "convert") {
        return RunConvert(rest, out, err);
    }
    if (command == "capture") {
        return RunCapture(rest, out, err);
    }
    if (command == "recover") {
        return RunRecover(rest, out, err);
    }
    if (command == "frames") {
        return RunFrames(rest, out, err);
    }
    if (command == "export") {
        return RunExport(rest, out, err);
    }
    if (command == "stats") {
        return RunStats(rest, out, err);
    }
    err << "kovtool: unknown command '" << command << "'\n" << kUsageText;
    return kUsage;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Whatever a command could not allocate ends it with a message, never an abort.
    try {
        return RunCommand(args, out, err);
    } catch (const std::bad_alloc&) {
        // Flushed first, so that rows already written come before the message when both streams
        // share a terminal. Exceptions other than std::bad_alloc pass through to the caller.
        out.flush();
        err << "kovtool: out of memory\n";
        return kFailure;
    }
}

}  // namespace korvane::kovtool
