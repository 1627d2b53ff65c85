#include <string>

#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "CaptureFileStream.h"
#include "Kovtool.h"
#include "StoredLineSettings.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool convert IN.kov OUT.kov\n"
    "\n"
    "Reads a capture file of any header version and record schema and writes it in the current\n"
    "format (header version 2, record schema 6). Settings that an old file does not hold are\n"
    "written with their defaults (9600 8-O-0) and this machine's counter frequency. OUT.kov is\n"
    "replaced only once the new file is complete.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written, 2 for wrong arguments.\n";

}  // namespace

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp;
        return kSuccess;
    }
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') {
            return UsageError(err, "convert", "unknown option '" + arg + "'");
        }
    }
    if (args.size() != 2) {
        return UsageError(err, "convert", "needs an input and an output file");
    }
    if (RefusesOutputOverInput(err, "convert", args[0], args[1])) {
        return kUsage;
    }
    // Record by record: memory holds one record, whatever the size of the file.
    try {
        CaptureFileStream source(args[0]);
        WarnIfFrequencyDamaged(args[0], source.CounterFrequency(), err);
        StoredLineSettings lines;  // the defaults, for a file that holds none
        if (const auto& stored = source.Header().lineSettings) {
            for (int channel = 0; channel < LineSettingsAccess::kChannelCount; ++channel) {
                lines.SetLineSettings(channel, (*stored)[static_cast<std::size_t>(channel)]);
            }
        }
        (void)CaptureFile::Rewrite(source, lines, args[1]);
    } catch (const CaptureFileError& error) {
        const bool writing = error.cause() == CaptureFileError::Cause::WriteFailed;
        ReportReadError(writing ? args[1] : args[0], error, err);
        return kFailure;
    }
    return kSuccess;
}

}  // namespace korvane::kovtool
