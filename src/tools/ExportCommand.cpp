/*
 * Runs `kovtool export`, which turns a capture into a pcapng or a CSV file. RunExport takes
 * --format and -o out of the arguments, hands the rest to the parser of the chosen format, and
 * goes on to ExportPcapng or ExportCsv. Both write through a DescriptorSink on the descriptor of a
 * SaveTarget and commit the target as the last step of a successful run. The CSV rows come from
 * RunDumpWith, which wants a std::ostream, so SinkBuffer carries them into the sink and remembers
 * a failed write.
 */
#include <csignal>
#include <new>
#include <optional>
#include <streambuf>
#include <string>

#include "CaptureFileError.h"
#include "CaptureFileStream.h"
#include "DescriptorSink.h"
#include "DumpArguments.h"
#include "FrameArguments.h"
#include "Kovtool.h"
#include "PcapngExport.h"
#include "SaveTarget.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool export --format pcapng [--protocol NAME [--gap MS | --gap-chars N]\n"
    "                      [--link-address 1|2] [--timeout MS]] [--master 1|2] FILE.kov\n"
    "                      -o OUT.pcapng\n"
    "       kovtool export --format csv [DUMP OPTIONS] FILE.kov -o OUT.csv\n"
    "\n"
    "Writes the capture for other tools, reading it once, a record at a time. OUT is replaced\n"
    "only once it is complete; '-' writes to standard output.\n"
    "\n"
    "pcapng: a capture file for Wireshark and tshark with link type 250 (RTAC serial): one\n"
    "interface per channel (named after its COM number), each record a packet whose header\n"
    "holds its time (the capture's wall-clock time; from 0 for a capture that does not say when\n"
    "it started), its event and the modem lines (CTS, DCD, DSR, RING), then its bytes. Received\n"
    "bytes are data events: the master's channel as TX start (sent, outbound), the other as RX\n"
    "start (received, inbound); framing, parity, break and overrun errors are events of those\n"
    "names; a lost port is \"capture data lost\"; anything else (a modem line change) is a status\n"
    "change. 'tshark -r OUT.pcapng -d rtacser.data,mbrtu' reads Modbus RTU in it. With\n"
    "--protocol mstp each BACnet MS/TP frame is a packet of link type 165, which\n"
    "'tshark -r OUT.pcapng' decodes as it is; what else a port tells is on an RTAC serial\n"
    "interface beside it.\n"
    "\n"
    "  --master 1|2      the channel whose bytes are sent (default 1)\n"
    "  --protocol NAME   each frame of the protocol is one packet (the options below are those\n"
    "                    of 'kovtool frames'): Wireshark's decoders see whole frames\n"
    "\n"
    "csv: the rows 'kovtool dump --format csv' prints, with the same options (--mode, --port,\n"
    "--kind, --match, --match-hex, --ignore-case, --time...).\n"
    "\n"
    "Options of --protocol:\n";

constexpr const char* kExitHelp =
    "\n"
    "Exit status: 0 on success, 1 when the file cannot be read or OUT cannot be written, 2 for\n"
    "wrong arguments.\n";

// A stream into a sink, for the rows of dump. The first write that fails is kept, and the
// stream writes nothing more.
class SinkBuffer final : public std::streambuf {
  public:
    // The sink is borrowed and must outlive the buffer. No put area is set up, so a character put
    // on its own arrives through overflow.
    explicit SinkBuffer(DescriptorSink& sink) : sink_(sink) {}
    [[nodiscard]] const std::optional<CaptureFileError>& Failure() const { return failure_; }

  protected:
    // Passes one character on as a block of one. The eof value carries no character, so nothing is
    // written and not_eof reports success.
    int overflow(int c) override {
        if (c == traits_type::eof()) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    // Returning 0 makes the ostream set its badbit. RunDumpWith does not test the stream, so it
    // runs on with its output dropped, and the caller has to ask Failure afterwards.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (failure_) {
            return 0;
        }
        try {
            sink_.Write(reinterpret_cast<const std::uint8_t*>(text),
                        static_cast<std::size_t>(count));
        } catch (const CaptureFileError& error) {
            // Kept rather than passed on, because a std::ostream by default swallows what its
            // buffer throws, and the reason would be lost.
            failure_ = error;
            return 0;
        }
        return count;
    }

  private:
    DescriptorSink& sink_;
    std::optional<CaptureFileError> failure_;
};

int ExportPcapng(const FrameArguments& parsed, const std::string& output, std::ostream& err) {
    PcapngExport::Setup setup;
    // The master channel counts with or without a protocol; the frame options are handed over only
    // when a protocol was chosen.
    setup.masterChannel = parsed.options.masterChannel;
    if (parsed.protocolChosen) {
        setup.frames = parsed.options;
    }
    try {
        // The scan comes first because the port and line of both channels must be in the setup
        // before the exporter is built, ahead of the first record.
        const CapturePorts first = CapturePorts::Scan(parsed.file);
        CaptureFileStream stream(parsed.file);
        setup.frequency = stream.CounterFrequency();
        WarnIfFrequencyDamaged(parsed.file, setup.frequency, err);
        setup.startTime = stream.StartTime();
        if (!setup.startTime) {
            err << "kovtool export: " << parsed.file
                << ": the capture does not say when it started; its times start at 0\n";
        }
        const auto plan = first.Plan(stream.Header());
        for (std::size_t channel = 0; channel < 2; ++channel) {
            setup.channels[channel].port = plan[channel].number;
            setup.channels[channel].line = plan[channel].line;
        }
        // Made only after the capture has been scanned and opened, so a capture that fails there
        // leaves the output alone.
        SaveTarget target(output);
        DescriptorSink sink(target.fd());
        try {
            PcapngExport exporter(sink, setup);
            CKovBloc record(0);
            for (std::uint64_t number = 0; stream.NextInto(record); ++number) {
                exporter.Add(number, record);
            }
            // Commit has to stay last: an error in Finish or Flush then skips it, and the output
            // is not replaced by an incomplete file.
            exporter.Finish();
            sink.Flush();
            target.Commit();
        } catch (const CaptureFileError& error) {
            // Records are read inside this block too, so the error may come from the input; the
            // outer handler reports that as a read error.
            if (error.cause() != CaptureFileError::Cause::WriteFailed) {
                throw;
            }
            err << "kovtool export: cannot write " << output << ": " << error.detail() << "\n";
            return kFailure;
        }
    } catch (const CaptureFileError& error) {
        if (error.cause() == CaptureFileError::Cause::WriteFailed) {
            err << "kovtool export: cannot write " << output << ": " << error.detail() << "\n";
        } else {
            ReportReadError(parsed.file, error, err);
        }
        return kFailure;
    }
    return kSuccess;
}

// RunDumpWith reports its own read errors and returns a status, so the handler at the end deals
// with the output only.
int ExportCsv(const DumpArguments& parsed, const std::string& output, std::ostream& err) {
    try {
        SaveTarget target(output);
        DescriptorSink sink(target.fd());
        SinkBuffer buffer(sink);
        std::ostream out(&buffer);
        const int status = RunDumpWith(parsed, "export", out, err);
        // Tested before the status, because a dump whose writes failed can still return kSuccess
        // and would otherwise be committed.
        if (buffer.Failure()) {
            throw *buffer.Failure();
        }
        // Flushed after a failed dump as well, for the rows already printed; only a successful one
        // is committed.
        sink.Flush();
        if (status == kSuccess) {
            target.Commit();
        }
        return status;
    } catch (const CaptureFileError& error) {
        err << "kovtool export: cannot write " << output << ": " << error.detail() << "\n";
        return kFailure;
    }
}

// What is wrong with the options of one format, and when an option is one of the other
// format's, which format it goes with.
std::string ProblemOf(const std::string& problem, const std::vector<std::string>& args, bool csv) {
    // Finds the option the problem is about by rebuilding the parser's message for each argument.
    // The wording must stay the same as in the parsers, or the hint no longer appears.
    for (const std::string& arg : args) {
        if (problem != "unknown option '" + arg + "'") {
            continue;
        }
        bool other = false;
        if (csv) {
            FrameArguments frames;
            std::size_t at = 0;
            std::optional<std::string> ignored;
            // The 1 is a filler, so that an option with a value does not run out of arguments;
            // only whether the option is recognised counts.
            const std::vector<std::string> option{arg, "1"};
            other = frames.TakeOption(option, at, ignored);
        } else {
            DumpArguments dump;
            // Alone, a known option gives a different message, such as `--port needs a value`, or
            // `no capture file given` for --ignore-case. An unknown one gives the same text again.
            other = dump.Parse({arg}) != problem;
        }
        if (other) {
            return arg + " goes with --format " + (csv ? "pcapng" : "csv") +
                   ", not with --format " + (csv ? "csv" : "pcapng");
        }
    }
    return problem;
}

}  // namespace

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp << FrameArguments::kHelp << kExitHelp;
        return kSuccess;
    }
    std::optional<std::string> format;
    std::optional<std::string> output;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Both are removed before the format's own parser runs; when one is given twice, the last
        // value counts.
        if (arg == "--format" || arg == "-o") {
            if (i + 1 == args.size()) {
                return UsageError(err, "export", arg + " needs a value");
            }
            (arg == "-o" ? output : format) = args[++i];
        } else {
            rest.push_back(arg);
        }
    }
    if (!format) {
        return UsageError(err, "export", "--format pcapng or --format csv is needed");
    }
    if (!output) {
        return UsageError(err, "export", "no output given (-o OUT)");
    }
    // A reader of standard output that goes away ends the export with an error, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    if (*format == "csv") {
        DumpArguments dump;
        if (const auto problem = dump.Parse(rest)) {
            return UsageError(err, "export", ProblemOf(*problem, rest, true));
        }
        // Parse did not get to see --format, so csv still has its default of false.
        dump.csv = true;
        if (RefusesOutputOverInput(err, "export", dump.file, *output)) {
            return kUsage;
        }
        return ExportCsv(dump, *output, err);
    }
    if (*format != "pcapng") {
        return UsageError(err, "export",
                          "unknown format '" + *format + "' (expected: pcapng, csv)");
    }
    FrameArguments parsed;
    if (const auto problem = parsed.Parse(rest)) {
        return UsageError(err, "export", ProblemOf(*problem, rest, false));
    }
    if (RefusesOutputOverInput(err, "export", parsed.file, *output)) {
        return kUsage;
    }
    return ExportPcapng(parsed, *output, err);
}

}  // namespace korvane::kovtool
