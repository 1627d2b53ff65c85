#include <mutex>
#include <string>

#include "CKorvaneDoc.h"
#include "ChannelSettings.h"
#include "Kovtool.h"
#include "StoredLineSettings.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool info FILE.kov\n"
    "\n"
    "Prints the capture file's header version, the line settings of both channels as their\n"
    "summary texts (speed, byte size, parity letter, stop-bit code), the counter frequency,\n"
    "the number of records and their record schema.\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read, 2 for wrong arguments.\n";

}  // namespace

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp;
        return kSuccess;
    }
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
        return UsageError(err, "info",
                          args.empty()      ? "no capture file given"
                          : args.size() > 1 ? "only one file can be described"
                                            : "unknown option '" + args[0] + "'");
    }
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    StoredLineSettings lines;
    const auto info = OpenCapture(args[0], doc, lines, err);
    if (!info) {
        return kFailure;
    }
    out << "file: " << args[0] << "\n";
    if (!info->fileVersion) {
        out << "empty file (0 bytes): opens as an empty capture\n";
        return kSuccess;
    }
    const std::uint32_t version = *info->fileVersion;
    out << "header version: " << version << (version > 2 ? " (read as 2)" : "") << "\n";
    for (int channel = 0; channel < kChannelCount; ++channel) {
        out << "channel " << channel + 1 << ": ";
        if (version >= 1) {
            out << FormatSettings(lines.GetLineSettings(channel)) << "\n";
        } else {
            out << "not stored\n";
        }
    }
    out << "counter frequency: " << doc.counterFrequency
        << (version >= 2 ? "" : " (not stored; this machine's)") << "\n";
    out << "records: " << info->recordCount << "\n";
    out << "record schema: ";
    if (info->recordSchema) {
        out << *info->recordSchema << (*info->recordSchema > 6 ? " (read as 6)" : "") << "\n";
    } else {
        out << "none (no records)\n";
    }
    return kSuccess;
}

}  // namespace korvane::kovtool
