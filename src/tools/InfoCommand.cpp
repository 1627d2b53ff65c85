/*
 * Prints a description of one capture file. RunInfo checks the arguments, opens a stream, reads at
 * most one record from it and then prints line by line what the stream knows. The description goes
 * to `out`, read errors and warnings to `err`. Fields that a file may lack are tested before they
 * are printed.
 */
#include <optional>
#include <string>

#include "CaptureFileError.h"
#include "CaptureFileStream.h"
#include "ChannelSettings.h"
#include "Kovtool.h"
#include "RowCells.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool info FILE.kov\n"
    "\n"
    "Prints the capture file's header version, the line settings of both channels as their\n"
    "summary texts (speed, byte size, parity letter, stop-bit code), the counter frequency,\n"
    "the number of records and their record schema, when it started, and how many records\n"
    "are marked (when any is).\n"
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read, 2 for wrong arguments.\n";

}  // namespace

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp;
        return kSuccess;
    }
    // A lone "-" is taken as a file name: an option needs at least one more character.
    if (args.size() != 1 || (args[0].size() > 1 && args[0][0] == '-')) {
        return UsageError(err, "info",
                          args.empty()      ? "no capture file given"
                          : args.size() > 1 ? "only one file can be described"
                                            : "unknown option '" + args[0] + "'");
    }
    // Only the header and the first record's class entry: the file's size does not matter.
    std::optional<CaptureFileStream> stream;
    // The stream is an optional so that it can be built inside the try block and still be used
    // after it.
    try {
        stream.emplace(args[0]);
        if (stream->Info().recordCount > 0) {
            (void)stream->Next();  // its class entry gives the record schema
        }
    } catch (const CaptureFileError& error) {
        // Failing to open and failing to read the first record both end here, before anything is
        // written to `out`.
        ReportReadError(args[0], error, err);
        return kFailure;
    }
    WarnIfFrequencyDamaged(args[0], stream->CounterFrequency(), err);
    WarnIfMarksDamaged(args[0], stream->Info(), err);
    // Read after Next(), which is what brings in the record schema.
    const CaptureFileInfo* info = &stream->Info();
    out << "file: " << args[0] << "\n";
    // This return has to come before the version is dereferenced, because a file of 0 bytes has
    // none.
    if (!info->fileVersion) {
        out << "empty file (0 bytes): opens as an empty capture\n";
        return kSuccess;
    }
    const std::uint32_t version = *info->fileVersion;
    out << "header version: " << version << (version > 2 ? " (read as 2)" : "") << "\n";
    for (int channel = 0; channel < kChannelCount; ++channel) {
        out << "channel " << channel + 1 << ": ";
        // Line settings are dereferenced from version 1 on only; a version 0 file has none to
        // print.
        if (version >= 1) {
            out << FormatSettings(
                       (*stream->Header().lineSettings)[static_cast<std::size_t>(channel)])
                << "\n";
        } else {
            out << "not stored\n";
        }
    }
    out << "counter frequency: " << stream->CounterFrequency()
        << (version >= 2 ? "" : " (not stored; this machine's)") << "\n";
    out << "records: " << info->recordCount << "\n";
    out << "record schema: ";
    if (info->recordSchema) {
        // A schema of 7 prints as "7 (read as 6)", while 6 prints alone.
        out << *info->recordSchema << (*info->recordSchema > 6 ? " (read as 6)" : "") << "\n";
    } else {
        out << "none (no records)\n";
    }
    out << "started: ";
    if (stream->StartTime()) {
        std::string when;
        rowCells::AppendWallClockText(when, stream->StartTime()->unixNanoseconds);
        out << when << " (local time)\n";
    } else {
        out << "not stored\n";
    }
    if (!stream->Marks().empty()) {
        out << "marks: " << stream->Marks().size() << "\n";
    }
    return kSuccess;
}

}  // namespace korvane::kovtool
