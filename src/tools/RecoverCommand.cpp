/*
 * Turns what is left of an interrupted capture into a complete capture file. RunRecover reads the
 * arguments, settles the output name and refuses an output that is the input. Then it asks a
 * CaptureRecovery whether the file was interrupted and holds complete records, and only after that
 * writes. Without -o, DefaultOutput proposes a name and WriteToNew reports the one used. Results
 * and errors go to `err`; `out` gets only the help text.
 */
#include <filesystem>
#include <string>

#include "CaptureFileError.h"
#include "CaptureRecovery.h"
#include "Kovtool.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool recover PARTIAL [-o FILE.kov]\n"
    "\n"
    "Turns what an interrupted capture left (FILE.kov.partial of a 'kovtool capture' that was\n"
    "killed or crashed, or a recording the window left in ~/.local/state/Korvane) into a capture\n"
    "file holding every complete record. A record torn by the interruption is left out and\n"
    "reported. PARTIAL itself is not changed.\n"
    "\n"
    "Without -o the file is saved under PARTIAL's name without '.partial' (FILE.kov for\n"
    "FILE.kov.partial and FILE.kov.2.partial), and never replaces a file: when that name is\n"
    "taken, the first free one of FILE-2.kov, FILE-3.kov... is used. The name is printed. With\n"
    "-o FILE.kov an existing FILE.kov is replaced.\n"
    "\n"
    "Exit status: 0 when records were recovered, 1 when there is nothing to recover or a file\n"
    "cannot be read or written, 2 for wrong arguments.\n";

constexpr std::string_view kPartialSuffix = ".partial";
constexpr std::string_view kCaptureSuffix = ".kov";

// The name a file recovered without -o is given: PARTIAL without ".partial", and without the
// ".N" of a recording that found FILE.kov.partial taken; ending in ".kov" in any case.
std::string DefaultOutput(const std::string& partial) {
    // The caller has checked that the name ends in ".partial" and is longer than it; with a
    // shorter name this subtraction would wrap around.
    std::string name = partial.substr(0, partial.size() - kPartialSuffix.size());
    const std::size_t dot = name.rfind('.');
    // The number goes only when nothing but digits follows the last dot and ".kov" stands before
    // it: "a.kov.2" becomes "a.kov", but "a.2" stays and ends up as "a.2.kov". The size test keeps
    // a trailing dot from passing as a number without digits.
    if (dot != std::string::npos && dot + 1 < name.size() &&
        name.find_first_not_of("0123456789", dot + 1) == std::string::npos &&
        std::string_view(name).substr(0, dot).ends_with(kCaptureSuffix)) {
        name.resize(dot);
    }
    if (!name.ends_with(kCaptureSuffix)) {
        name += kCaptureSuffix;
    }
    return name;
}

}  // namespace

int RunRecover(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp;
        return kSuccess;
    }
    std::string partial;
    std::string output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-o" || arg == "--output") {
            // An empty name is refused here because an empty `output` means further down that -o
            // was not given.
            if (i + 1 == args.size() || args[i + 1].empty()) {
                return UsageError(err, "recover", arg + " needs a file name");
            }
            // The increment steps over the name, so the loop does not take it for the input. When
            // -o is repeated, the last name counts.
            output = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError(err, "recover", "unknown option '" + arg + "'");
        } else if (partial.empty()) {
            partial = arg;
        } else {
            return UsageError(err, "recover", "only one file can be recovered at a time");
        }
    }
    if (partial.empty()) {
        return UsageError(err, "recover", "no file to recover given");
    }
    // Must be noted before the default name is filled in: afterwards `output` is never empty, and
    // a derived name would replace an existing file.
    const bool replace = !output.empty();
    if (output.empty()) {
        // The size test rules out a file called just ".partial", which would leave no name to
        // derive from.
        if (partial.size() <= kPartialSuffix.size() || !partial.ends_with(kPartialSuffix)) {
            return UsageError(err, "recover", "no output file given (-o FILE.kov)");
        }
        output = DefaultOutput(partial);
    }
    // Checked once the name is settled, so that it covers a derived name as well as one from -o.
    if (RefusesOutputOverInput(err, "recover", partial, output)) {
        return kUsage;
    }
    try {
        const CaptureRecovery recovery(partial);
        if (!recovery.IsInterrupted()) {
            err << "kovtool recover: " << partial
                << " is a complete capture file: nothing to recover\n";
            return kFailure;
        }
        if (recovery.CompleteRecords() == 0) {
            err << "kovtool recover: " << partial
                << " holds no complete record: nothing to recover\n";
            return kFailure;
        }
        std::string written = output;
        if (replace) {
            recovery.WriteTo(output);
        } else {
            // When "a.kov" is taken, the name that comes back differs from `output`, and the
            // message below then says why.
            written = recovery.WriteToNew(output).string();
        }
        err << "kovtool recover: " << recovery.CompleteRecords() << " records recovered to "
            << written << (written == output ? "" : " (" + output + " exists already)") << "\n";
        // Bytes left out do not change the exit status: the complete records have been saved.
        if (recovery.DroppedBytes() != 0) {
            err << "kovtool recover: the last " << recovery.DroppedBytes()
                << " bytes were left out: a record torn by the interruption ("
                << recovery.DroppedReason() << ")\n";
        }
        return kSuccess;
    } catch (const CaptureFileError& failure) {
        const bool torn = failure.cause() == CaptureFileError::Cause::EndOfFile;
        // A failed write is reported under the output's name, any other cause under the input's.
        err << "kovtool recover: "
            << (failure.cause() == CaptureFileError::Cause::WriteFailed ? output : partial) << ": "
            << (torn ? "the file ends inside its header: nothing to recover" : failure.Describe())
            << "\n";
        return kFailure;
    }
}

}  // namespace korvane::kovtool
