/*
 * Prints a capture's frames, or the statistics made from them. RunFrames and RunStats parse their
 * arguments and call Analyse with a callback that receives each analysed frame; the first writes a
 * line at once, the second gathers and reports at the end. Analyse opens the file twice:
 * CapturePorts::Scan finds the ports first, because the analyzer is built with its channels before
 * the first record, then the records are read for the frames. Damage met while reading records
 * still lets the frames before it through, with a failure status.
 */
#include <algorithm>
#include <array>
#include <new>
#include <string>

#include "CaptureFileError.h"
#include "CaptureFileReadAhead.h"
#include "CaptureFileStream.h"
#include "FrameAnalyzer.h"
#include "FrameArguments.h"
#include "FrameCells.h"
#include "FrameStatistics.h"
#include "Kovtool.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

// Ends with an empty line because FrameArguments::kHelp and kExitHelp are printed after it.
constexpr const char* kFramesHelp =
    "Usage: kovtool frames [--protocol modbus-rtu|modbus-ascii|dnp3|iec101|iec103|mstp|nmea|\n"
    "                                  lines|silence|custom] [--link-address 1|2]\n"
    "                      [--frame-spec FILE]\n"
    "                      [--gap MS | --gap-chars N] [--master 1|2] [--timeout MS] FILE.kov\n"
    "\n"
    "Prints the capture's frames, one line per frame in the order their first bytes arrived,\n"
    "with the cells Port, Time (seconds since the capture's first record), Silence (before\n"
    "the frame, ms), Length, Bytes, Summary, Status and Response (ms from the request's last\n"
    "byte to the response's first) separated by TAB.\n"
    "\n";

constexpr const char* kStatsHelp =
    "Usage: kovtool stats [--protocol modbus-rtu|modbus-ascii|dnp3|iec101|iec103|mstp|nmea|\n"
    "                                 lines|silence|custom] [--link-address 1|2]\n"
    "                     [--frame-spec FILE]\n"
    "                     [--gap MS | --gap-chars N] [--master 1|2] [--timeout MS] FILE.kov\n"
    "\n"
    "Prints the capture's statistics: per Modbus unit and function the requests, responses,\n"
    "exceptions, CRC errors, requests with no response and responses to no request, with the\n"
    "response times' minimum, median and maximum in milliseconds; then per port the bytes and\n"
    "frames, in all and per second; then, after an empty line, per unit and function with\n"
    "response times their count and their 50th, 95th and 99th percentiles (nearest rank: the\n"
    "time at rank ceil(p x count / 100) from the least) and maximum in milliseconds.\n"
    "\n";

constexpr const char* kExitHelp =
    "Exit status: 0 on success, 1 when the file cannot be read, 2 for wrong arguments.\n";

// Reads the capture through the analyzer: each frame to `each`. The ports are
// those of the capture's first records (the lower COM number is Channel 1's): a look at a bounded
// start of the file, so that the capture is read about once. The file is read on a thread of
// its own while the frames of the records before are cut and read.
template <typename Each>
int Analyse(const char* command, const FrameArguments& parsed, std::ostream& err, Each&& each) {
    try {
        const CapturePorts first = CapturePorts::Scan(parsed.file);
        const std::int64_t origin = first.origin;
        CaptureFileStream stream(parsed.file);
        const std::int64_t frequency = stream.CounterFrequency();
        WarnIfFrequencyDamaged(parsed.file, frequency, err);
        FrameAnalyzer analyzer(parsed.options, first.Plan(stream.Header()), frequency);
        // The header and the frequency are taken from stream before the reader is set on it. Being
        // declared later, records is destroyed first and does not outlive the stream it reads.
        CaptureFileReadAhead records(stream);
        std::uint64_t number = 0;
        std::vector<AnalysedFrame> rows;
        // Passes on the gathered rows and empties the buffer, so that none is delivered twice. Add
        // receives it too and can have rows delivered before it returns.
        auto hand = [&] {
            for (const AnalysedFrame& row : rows) {
                each(row, origin, frequency);
            }
            rows.clear();
        };
        try {
            while (const RecordView* record = records.Next()) {
                // Records are numbered from 0 in the order they are read.
                analyzer.Add(number++, *record, rows, hand);
                hand();
            }
        } catch (const CaptureFileError&) {
            // The frames that the records before the damage make sure of are shown.
            analyzer.Flush(rows);
            hand();
            // Rethrown to the outer handler, which reports the error and returns kFailure; Finish
            // and the notes on unplanned ports are skipped.
            throw;
        }
        analyzer.Finish(rows);
        hand();
        // A third port has no channel in the plan; its bytes are named here and the status stays
        // kSuccess.
        for (const auto& [port, bytes] : analyzer.Unplanned()) {
            err << "kovtool " << command << ": " << parsed.file << ": the " << bytes
                << " bytes of COM" << port
                << " are on neither channel (a capture's first two ports): no frames are made "
                   "of them\n";
        }
    } catch (const CaptureFileError& error) {
        ReportReadError(parsed.file, error, err);
        return kFailure;
    } catch (const std::bad_alloc&) {
        err << "kovtool: " << parsed.file << ": out of memory\n";
        return kFailure;
    }
    return kSuccess;
}

}  // namespace

int RunFrames(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Tested before Parse, which would refuse a call without a capture file.
    if (WantsHelp(args)) {
        out << kFramesHelp << FrameArguments::kHelp << "\n" << kExitHelp;
        return kSuccess;
    }
    FrameArguments parsed;
    if (const auto problem = parsed.Parse(args)) {
        return UsageError(err, "frames", *problem);
    }
    // One line reused for every row: printing a million frames costs no allocation each.
    std::string line;
    const int status =
        Analyse("frames", parsed, err,
                [&](const AnalysedFrame& row, std::int64_t origin, std::int64_t frequency) {
                    line.clear();
                    frameCells::AppendRow(line, row, parsed.options.protocol, origin, frequency,
                                          parsed.options.custom.get());
                    line += '\n';
                    out.write(line.data(), static_cast<std::streamsize>(line.size()));
                });
    // Flushed on failure as well, since rows may have been written before the error.
    out.flush();
    return status;
}

int RunStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kStatsHelp << FrameArguments::kHelp << "\n" << kExitHelp;
        return kSuccess;
    }
    FrameArguments parsed;
    if (const auto problem = parsed.Parse(args)) {
        return UsageError(err, "stats", *problem);
    }
    FrameStatistics statistics;
    // Set from the frames themselves, as Analyse returns only a status; a capture with no frames
    // leaves it 0, and Report is given that.
    std::int64_t frequency = 0;
    const int status =
        Analyse("stats", parsed, err, [&](const AnalysedFrame& row, std::int64_t, std::int64_t f) {
            statistics.Add(row);
            frequency = f;
        });
    // Unlike frames, stats prints no results for a capture that could not be read to its end, so
    // partial counts do not pass for the whole.
    if (status == kSuccess) {
        out << statistics.Report(frequency);
    }
    return status;
}

}  // namespace korvane::kovtool
