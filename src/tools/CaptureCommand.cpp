#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <streambuf>
#include <string>
#include <utility>

#include "ApplicationCore.h"
#include "BlockPager.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "CaptureFileStreamWriter.h"
#include "CaptureOptions.h"
#include "CaptureRecorder.h"
#include "CaptureSession.h"
#include "CaptureTriggers.h"
#include "ChannelPlan.h"
#include "ChannelSettings.h"
#include "DemoLink.h"
#include "DescriptorSink.h"
#include "DocumentMarks.h"
#include "FileSaving.h"
#include "InterruptWatch.h"
#include "Kovtool.h"
#include "PcapngExport.h"
#include "RecordingTarget.h"
#include "RowCells.h"
#include "SystemPortServices.h"
#include "TickCounter.h"
#include "ToolSupport.h"
#include "WindowedRecording.h"

namespace korvane::kovtool {

namespace {

// A ring of --pre seconds in pages of a file: the file's pages held in memory at once, and what
// the ring may hold (of the disk) at most.
constexpr std::size_t kRingPagesResident = std::size_t{16} << 20;
constexpr std::uint64_t kPagedRingBytes = std::uint64_t{64} << 30;

constexpr const char* kHelp =
    "Usage: kovtool capture [OPTIONS] -o FILE.kov\n"
    "\n"
    "Captures both channels without a window until the duration has passed or the program is\n"
    "interrupted (Ctrl+C, SIGTERM, SIGHUP), then stops both channels and saves every captured\n"
    "record. Every record is written to FILE.kov.partial as it is captured, so that a crash or\n"
    "a kill loses at most about a second; 'kovtool recover' turns what an interrupted capture\n"
    "left into a capture file. FILE.kov.partial becomes FILE.kov once the capture is complete.\n"
    "Records leave memory once the file holds them for sure: a capture of days runs in bounded\n"
    "memory.\n"
    "\n"
    "  --port1 N            COM number of Channel 1 (default 1; 0 disables the channel)\n"
    "  --port2 N            COM number of Channel 2 (default 2; 0 disables the channel)\n"
    "  --device N=PATH      open PATH for COM number N (default: COMn is /dev/ttyS<n-1>)\n"
    "  --line B,D,P,S       line settings of both channels: speed, data bits, parity letter\n"
    "                       (N O E M S) and stop bits (1, 1.5, 2); default 9600,8,O,1\n"
    "  --no-detect          no protocol detection on line errors\n"
    "  --no-sync            a detection step does not carry the other channel along\n"
    "  --dsr, --cts         record DSR / CTS changes\n"
    "  --duration SECONDS   stop after this time\n"
    "  --rotate-size MB     start the next file once a file would grow beyond MB megabytes\n"
    "  --rotate-time SECONDS  start the next file once a file is this old\n"
    "                       (with rotation the files are FILE-00001.kov, FILE-00002.kov...,\n"
    "                       each a complete capture; memory stays bounded; a symbolic link\n"
    "                       as FILE is followed: the parts are named after the file it\n"
    "                       leads to, in its directory)\n"
    "  --demo               capture the built-in simulated link (a terminal and an instrument)\n"
    "  --live               also print each record as a dump row while capturing\n"
    "  --no-resume          a port that vanishes (an unplugged adapter) ends its channel's\n"
    "                       capture; by default the channel waits for the same device to come\n"
    "                       back under the same name and captures on (the capture then ends\n"
    "                       only with the duration or an interrupt); a pseudo-terminal never\n"
    "                       comes back\n"
    "  -o FILE.kov          where to save the capture\n"
    "  -o -                 write the capture to standard output as it is captured (flushed\n"
    "                       every 50 ms), in the form of an interrupted capture that 'kovtool\n"
    "                       recover' reads; nothing is saved elsewhere. The capture ends when\n"
    "                       the reader goes away. Records leave memory once written: a stream\n"
    "                       of days runs in bounded memory.\n"
    "  --format pcapng      with -o -: the stream is pcapng for Wireshark (as 'kovtool export'\n"
    "                       writes it): 'ssh HOST kovtool capture ... --format pcapng -o - |\n"
    "                       wireshark -k -i -' shows a remote line live\n"
    "  --master 1|2         with pcapng: the channel whose bytes are sent (default 1)\n"
    "  --protocol NAME      with pcapng: each frame of the protocol is one packet, cut as the\n"
    "                       capture goes on (a frame goes out once a tenth of a second has\n"
    "                       passed after what ends it); --gap, --gap-chars, --link-address and\n"
    "                       --timeout as for 'kovtool frames'; with --trigger the frames its\n"
    "                       conditions read\n"
    "  --trigger COND       fire a trigger when COND holds: it is told on standard error with\n"
    "                       its record's number (from 1); give --trigger again for more\n"
    "                       conditions (any of them fires). COND (quote it for the shell):\n";

constexpr const char* kTriggerHelp =
    "  --run \"PROGRAM ARGS\"  run PROGRAM at each firing, never waiting for it; its words are\n"
    "                       split as a shell splits them, but no shell runs it (nothing is\n"
    "                       expanded or substituted). Its environment says what happened:\n"
    "                       KORVANE_TRIGGER (the condition as given), KORVANE_RECORD (the\n"
    "                       record's number, from 1), KORVANE_TIME (local date and time, as\n"
    "                       2027-01-04T03:12:45.250+0100), KORVANE_PORT (the COM number) and\n"
    "                       KORVANE_DESCRIPTION (as \"parity error on COM2\"). Its output goes\n"
    "                       to standard error with -o -; at most 8 runs at once\n"
    "  --stop-after S       stop the capture S seconds after the first trigger\n"
    "  --pre S              keep only what lies within S seconds before a trigger (default 30\n"
    "                       when --post is given) ...\n"
    "  --post S             ... and S seconds after it (default 30 when --pre is given): a\n"
    "                       month of watching keeps only the minutes around the triggers.\n"
    "                       Windows that overlap join; the file (or the rotated parts) is an\n"
    "                       ordinary capture of the records kept. The last --pre seconds wait\n"
    "                       in a ring in pages of a file beside the output (in memory, about\n"
    "                       64 MiB at most, where there can be no such file), and what no\n"
    "                       window reaches is dropped. Without --pre and --post\n"
    "                       every record is kept.\n"
    "\n"
    "Exit status: 0 when the capture was saved, 1 when a port cannot be opened or the capture\n"
    "could only be saved elsewhere (the file is named on standard error), 2 for wrong arguments\n"
    "or an output file that cannot be written.\n";

// Takes the live rows once standard output is closed: they end, the capture goes on.
class DiscardBuffer final : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The capture as a stream on standard output, in Korvane's own form or as pcapng.
class OutputStream {
  public:
    OutputStream(const CaptureOptions& options, const ApplicationCore& core, const CKorvaneDoc& doc)
        : frequency_(doc.counterFrequency),
          sink_(options.streamFd, DescriptorSink::Waiting::kNever) {
        if (options.format == "pcapng") {
            // The channels named as an export of the file will name them: the lower COM number
            // is Channel 1.
            PcapngExport::Setup setup;
            const Configuration current = core.CurrentConfiguration();
            const auto plan = PlannedChannels(core);
            for (std::size_t channel = 0; channel < 2; ++channel) {
                PcapngExport::Channel& into = setup.channels[channel];
                into.port = plan[channel].number;
                into.line = plan[channel].line;
                for (const ChannelConfig& config : current.channels) {
                    if (config.enabled && config.portNumber == into.port) {
                        into.device = config.device;
                    }
                }
            }
            setup.masterChannel = options.frames.options.masterChannel;
            if (options.frames.protocolChosen) {
                setup.frames = options.frames.options;
            }
            setup.frequency = doc.counterFrequency;
            setup.startTime = WallClock::Now(CurrentTickCounter().Now());
            pcapng_.emplace(sink_, setup);
        } else {
            native_.emplace(sink_, core, doc.counterFrequency);
        }
        // Nothing goes out before the ports capture: a capture that fails to start writes nothing,
        // which its reader (Wireshark) takes for the failure it is. The first WriteNew sends the
        // interfaces at once.
    }
    // Writes the records that arrived since the last call and, with frames, the frames that the
    // line's silence since has ended; at the `last` call every frame. Records from `keepFrom` on
    // stay in memory (the triggers have not read them). Throws CaptureFileError.
    void WriteNew(CKorvaneDoc& doc, bool last, std::uint64_t keepFrom) {
        if (sink_.CheckReaderGone()) {
            throw CaptureFileError(CaptureFileError::Cause::WriteFailed, sink_.Written(),
                                   "the reader has gone");
        }
        RecordRange arrived;
        {
            const std::lock_guard lock(doc.documentLock);
            arrived = doc.transientRecords;
            doc.transientRecords.clear();
        }
        const RecordStore& store = doc.allRecords.Store();
        for (std::uint64_t number = arrived.front(); number != arrived.end(); ++number) {
            store.CopyInto(number, record_);
            if (pcapng_) {
                pcapng_->Add(number, record_);
            } else {
                native_->Add(record_);
            }
            latest_ = record_.startTicks;
        }
        if (pcapng_ && last) {
            pcapng_->Finish();
        } else if (pcapng_) {
            pcapng_->Flush();  // what the records so far tell goes out without waiting for more
            // A record enters the capture a little after its stamp (the capture threads keep the
            // channels in time order): the line counts as silent only until a tenth of a second
            // ago, so that no frame is cut before bytes still on their way.
            const std::int64_t quietUntil = CurrentTickCounter().Now() - frequency_ / 10;
            if (quietUntil > latest_) {
                pcapng_->Idle(quietUntil);
            }
        }
        // A reader that stays but stops reading (a stalled viewer or ssh connection) never stops
        // the capture from going on or from being interrupted: what it has not taken waits in
        // memory up to a bound, and at the end for a moment only.
        if (last) {
            if (!sink_.Drain(kLastWait)) {
                throw CaptureFileError(CaptureFileError::Cause::WriteFailed, sink_.Written(),
                                       "its reader has stopped reading, and the last " +
                                           std::to_string(sink_.Pending()) +
                                           " bytes of the stream never reached it");
            }
        } else {
            sink_.Flush();
            if (sink_.Pending() > kWaitingLimit) {
                throw CaptureFileError(CaptureFileError::Cause::WriteFailed, sink_.Written(),
                                       "its reader has stopped reading (" +
                                           std::to_string(kWaitingLimit >> 20) +
                                           " MiB of the stream wait for it)");
            }
        }
        // What the stream has needs no place in memory any more: a stream of days runs in
        // bounded memory.
        std::uint64_t first = 0;
        {
            const std::lock_guard lock(doc.documentLock);
            first = store.First();
        }
        const std::uint64_t written = std::min(arrived.end(), keepFrom);
        if (written > first) {
            (void)doc.ReleaseOldest(written - first);
        }
    }
    [[nodiscard]] bool ReaderGone() const { return sink_.ReaderGone(); }
    // A write failed for another reason than a reader that went away.
    [[nodiscard]] bool Failed() const { return failed_; }
    void MarkFailed() { failed_ = true; }

  private:
    // What the stream may hold for a reader that takes nothing, and how long the end of a capture
    // waits for such a reader to take the rest.
    static constexpr std::size_t kWaitingLimit = std::size_t{64} << 20;
    static constexpr std::chrono::milliseconds kLastWait{500};

    bool failed_ = false;
    std::int64_t frequency_ = 0;
    std::int64_t latest_ = 0;  // the stamp of the last record written
    DescriptorSink sink_;
    std::optional<PcapngExport> pcapng_;
    std::optional<CaptureFileStreamWriter> native_;
    CKovBloc record_{0};
};

// The live rows. Standard output itself is written without waiting for its reader: one that
// stays but stops reading (a stalled terminal, pager or ssh connection) never holds the capture
// up or keeps an interrupt from ending it; rows it has not taken wait up to a bound, and the rows
// then end as for a closed output, the capture going on.
class LiveRows {
  public:
    // The rows a reader that takes nothing may leave waiting.
    static constexpr std::size_t kWaitingLimit = std::size_t{16} << 20;

    explicit LiveRows(std::ostream& out) : out_(out) {
        if (out.rdbuf() == std::cout.rdbuf()) {
            out.flush();
            sink_.emplace(STDOUT_FILENO, DescriptorSink::Waiting::kNever);
        }
    }
    // Prints the records that arrived since the last call (at the `last` one waiting a moment
    // for a slow reader); false once the output is closed or its reader has stopped reading.
    bool PrintNew(CKorvaneDoc& doc, bool last = false) {
        RecordRange arrived;
        {
            const std::lock_guard lock(doc.documentLock);
            arrived = doc.transientRecords;
            doc.transientRecords.clear();
        }
        // The records stay in the document until the recording has them in a completed file,
        // and are read in place meanwhile.
        const RecordStore& store = doc.allRecords.Store();
        CKovBloc record(0);
        if (!sink_) {
            for (std::uint64_t number = arrived.front(); number != arrived.end(); ++number) {
                store.CopyInto(number, record);
                out_ << rowCells::RowText(record, doc) << '\n';
            }
            out_.flush();
            return static_cast<bool>(out_);
        }
        try {
            std::string line;
            for (std::uint64_t number = arrived.front(); number != arrived.end(); ++number) {
                store.CopyInto(number, record);
                line = rowCells::RowText(record, doc);
                line += '\n';
                sink_->Write(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
            }
            if (last) {
                return sink_->Drain(kLastWait);
            }
            sink_->Flush();
            stalled_ = sink_->Pending() > kWaitingLimit;
            return !stalled_;
        } catch (const CaptureFileError&) {
            return false;  // closed
        }
    }

    // The rows ended because the reader took none of the last kWaitingLimit bytes of them.
    [[nodiscard]] bool Stalled() const { return stalled_; }

  private:
    static constexpr std::chrono::milliseconds kLastWait{500};

    std::ostream& out_;
    std::optional<DescriptorSink> sink_;
    bool stalled_ = false;
};

// Writes what arrived to the stream; false when the stream ended (said on `err`, after `says`).
bool WriteStream(OutputStream& stream, CKorvaneDoc& doc, const CaptureOptions& options,
                 const std::string& says, std::ostream& err, std::uint64_t keepFrom,
                 bool last = false) {
    try {
        stream.WriteNew(doc, last, keepFrom);
        return true;
    } catch (const CaptureFileError& error) {
        if (stream.ReaderGone()) {
            if (!options.quiet) {
                err << says << options.streamName << " is closed; the capture ends\n";
            }
        } else {
            err << says << "cannot write to " << options.streamName << ": " << error.detail()
                << "; the capture ends\n";
            stream.MarkFailed();
        }
        return false;
    }
}

}  // namespace

int RunCapture(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp << TriggerCondition::kHelp << kTriggerHelp;
        return kSuccess;
    }
    CaptureOptions options;
    if (const auto problem = options.Parse(args)) {
        return UsageError(err, "capture", *problem);
    }
    return RunCaptureWith(std::move(options), "kovtool capture", out, err);
}

int RunCaptureWith(CaptureOptions options, const std::string& program, std::ostream& out,
                   std::ostream& err) {
    const std::string says = program + ": ";
    // A capture is recorded into a file of its own beside the output, renamed over it once
    // complete: an output that is not a regular file (a device, a FIFO, standard output) would
    // be replaced, so it is refused.
    std::string notAFile;
    try {
        if (options.Streams()) {
            throw CaptureFileError(CaptureFileError::Cause::WriteFailed, 0);  // no file to check
        }
        const std::filesystem::path resolved = fileSaving::ResolveTarget(options.output);
        std::error_code fileError;
        const auto status = std::filesystem::status(resolved, fileError);
        if (fileSaving::IsDescriptorName(resolved.string())) {
            notAFile = "not a regular file (a capture is recorded into a file)";
        } else if (std::filesystem::is_directory(status)) {
            notAFile = "it is a directory";
        } else if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            notAFile = "not a regular file (a capture is recorded into a file)";
        }
    } catch (const CaptureFileError& error) {
        notAFile = error.detail();
    }
    if (options.Streams()) {
        // A reader that goes away ends the stream with EPIPE, not with a signal.
        std::signal(SIGPIPE, SIG_IGN);
    }
    if (!notAFile.empty()) {
        err << says << "cannot write " << options.output << ": " << notAFile << "\n";
        return kUsage;
    }

    InterruptWatch interrupts;  // before any thread starts
    std::unique_ptr<DemoLink> demo;
    SystemPortServices services;
    ApplicationCore core(services);
    for (const auto& [port, path] : options.devices) {
        core.deviceMap.Set(port, path);
    }
    if (options.demo) {
        demo = std::make_unique<DemoLink>();
        core.deviceMap.Set(options.ports[0], DemoLink::kTerminalDevice);
        core.deviceMap.Set(options.ports[1], DemoLink::kInstrumentDevice);
    }
    // The same configuration value the window's Config dialog edits, applied the same way.
    Configuration config = core.CurrentConfiguration();
    config.synchroniseSpeed = options.sync;
    config.resumeLostPorts = options.resume;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        ChannelConfig& settings = config.channels[static_cast<std::size_t>(channel)];
        settings.enabled = options.ports[channel] != 0;
        settings.portNumber = options.ports[channel];
        settings.protocolDetection = options.detect;
        settings.dsrAware = options.dsr;
        settings.ctsAware = options.cts;
        if (options.line) {
            settings.line = *options.line;
        }
        settings.device = core.ResolveDevice(settings.portNumber);
    }
    core.Apply(config);
    CKorvaneDoc doc(core.applicationLock);
    core.SetCaptureDoc(&doc);
    CaptureSession session(core, doc);

    // The output is known to be writable before any port opens: the recording starts there.
    CaptureRecorder::Plan plan;
    plan.target = options.output;
    if (options.rotateBytes != 0 || options.rotateAge.count() != 0) {
        // The parts are named after the file a symbolic link leads to, in its directory, as a
        // capture into one file follows a link to the file it replaces.
        plan.target = fileSaving::ResolveTarget(options.output);
    }
    plan.rotateBytes = options.rotateBytes;
    plan.rotateAge = options.rotateAge;
    std::optional<OutputStream> stream;
    // With --pre or --post only the windows around triggers are recorded, by a recording of
    // their own instead of the session's.
    std::unique_ptr<WindowedRecording> windowed;
    try {
        if (options.Streams()) {
            stream.emplace(options, core, doc);
        } else if (options.KeepsWindows()) {
            const auto ticks = [&](double seconds) {
                return static_cast<std::int64_t>(seconds *
                                                 static_cast<double>(doc.counterFrequency));
            };
            // The ring of the last --pre seconds is kept in pages of a file beside the output, so
            // that it holds those seconds at any rate in bounded memory; where no such file can
            // be made, it holds what memory allows.
            const std::filesystem::path folder =
                std::filesystem::absolute(options.output).parent_path();
            const bool paged = !BlockPager::Start(folder, kRingPagesResident).has_value();
            if (!paged) {
                err << says << "the last --pre seconds are held in memory, up to "
                    << (WindowedRecording::kRingBytes >> 20) << " MiB\n";
            }
            windowed = std::make_unique<WindowedRecording>(
                doc, std::make_unique<CaptureRecorder>(plan, core, doc.counterFrequency),
                ticks(options.pre.value_or(CaptureOptions::kDefaultPre)),
                ticks(options.post.value_or(CaptureOptions::kDefaultPost)), 0,
                paged ? kPagedRingBytes : WindowedRecording::kRingBytes);
        } else {
            session.StartOutput(plan);
        }
    } catch (const CaptureFileError& error) {
        err << says << "cannot write " << options.output << ": " << error.detail() << "\n";
        return kUsage;
    }
    const CaptureRecorder* recorder = windowed ? &windowed->Recorder() : session.Recorder();
    if (const unsigned first = stream ? 1 : recorder->FirstPartIndex(); first > 1) {
        // The last part there may be one not finished (another capture's, or an interrupted one).
        const std::filesystem::path last = recordingTarget::PartOnDisk(plan.target, first - 1);
        const bool finished = last == CaptureRecorder::PartName(plan.target, first - 1);
        err << says << "parts up to " << last.string() << " are there already"
            << (finished ? ""
                         : " (a part not finished: 'kovtool recover " + last.string() +
                               "' saves what it holds)")
            << "; the parts go on from " << CaptureRecorder::PartName(plan.target, first).string()
            << "\n";
    }

    if (const auto failure = session.OpenChannels()) {
        err << says << "cannot open channel " << failure->channel + 1 << " (COM" << failure->port
            << ", " << failure->device << "): " << failure->cause << "\n";
        session.EndRecording();
        if (windowed) {
            windowed->Recorder().Discard();
        }
        return kFailure;
    }
    if (demo) {
        demo->Start();
    }
    if (!session.StartChannels()) {
        err << says << "cannot start capturing\n";
        session.EndRecording();
        if (windowed) {
            windowed->Recorder().Discard();
        }
        return kFailure;
    }
    if (stream) {
        if (!options.quiet) {
            err << says << "streaming to " << options.streamName << "\n";
        }
    } else {
        err << says << "recording to " << recorder->CurrentFile().string() << "\n";
    }
    std::optional<CaptureTriggers> triggers;
    DocumentMarks marks(doc);
    if (!options.triggers.empty()) {
        triggers.emplace(options, core, doc, says, err);
        triggers->SetWindows(windowed.get());
        // Each firing marks its record in the capture file (of windows: where it is kept).
        if (windowed) {
            triggers->SetMarks(windowed.get());
        } else {
            triggers->SetMarks(&marks);
        }
    }
    const auto keepFrom = [&] {
        return triggers ? triggers->KeepFrom() : std::numeric_limits<std::uint64_t>::max();
    };

    // Standard output keeps this buffer until after the program's static objects are gone (the
    // library flushes it at exit), so it is never destroyed.
    static DiscardBuffer& discard = *new DiscardBuffer;
    LiveRows live(out);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto tick = std::chrono::milliseconds(50);
    bool toldProblem = false;
    bool streamEnded = false;
    // A channel that stopped by itself (no memory left, a read that failed) or memory that ran
    // out here makes the capture end in failure, saved all the same.
    bool channelFailed = false;
    try {
        for (;;) {
            if (interrupts.Interrupted(tick)) {
                break;
            }
            if (options.duration &&
                std::chrono::duration<double>(Clock::now() - start).count() >= *options.duration) {
                break;
            }
            if (triggers) {
                triggers->Step(false);
                session.KeepFrom(triggers->KeepFrom());
                if (triggers->StopDue()) {
                    err << says << "stopping " << *options.stopAfter
                        << " s after the first trigger\n";
                    break;
                }
            }
            if (stream && !WriteStream(*stream, doc, options, says, err, keepFrom())) {
                streamEnded = true;
                break;
            }
            if (options.live && !live.PrintNew(doc)) {
                options.live = false;
                out.rdbuf(&discard);  // rows still buffered for the closed output are dropped
                err << says
                    << (live.Stalled() ? "standard output's reader has stopped reading (" +
                                             std::to_string(LiveRows::kWaitingLimit >> 20) +
                                             " MiB of rows wait for it)"
                                       : std::string("standard output is closed"))
                    << "; the live rows end, the capture goes on\n";
            }
            if (!toldProblem) {
                if (const auto problem = session.RecordingProblem()) {
                    err << says << *problem << "\n";
                    toldProblem = true;
                } else if (const auto stopped =
                               windowed ? windowed->Recorder().Problem() : std::nullopt) {
                    err << says << "Recording to disk stopped (" << *stopped
                        << "): the windows around triggers from now on are lost.\n";
                    toldProblem = true;
                }
            }
            for (const auto& report : session.Poll(options.live || stream)) {
                err << says << report.text << "\n";
                channelFailed |= report.kind == CaptureSession::ChannelReport::Kind::Failed;
            }
            if (const auto resumed = session.TakeResumption()) {
                err << says << *resumed << "\n";
                toldProblem = false;  // a later stop is told again
            }
            if (session.RecordingFull() || (windowed && windowed->Recorder().Full())) {
                err << says << "the capture file holds as many records as one file can ("
                    << CaptureRecorder::kMaxFileRecords
                    << "); the capture ends (--rotate-size or --rotate-time go on in further "
                       "files)\n";
                break;
            }
            if (!session.AnyCapturing()) {
                err << says << "every port is gone; saving what was captured\n";
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Whatever could not be allocated while capturing ends the capture, which is saved.
        err << says << "out of memory; saving what was captured\n";
        channelFailed = true;
    }
    session.StopChannels();
    if (demo) {
        demo->Stop();
    }
    if (triggers) {
        try {
            triggers->Step(true);  // every record is in: the last ones, and the frames held
        } catch (const std::bad_alloc&) {
            err << says << "out of memory; the last records are not looked at for triggers\n";
            channelFailed = true;
        }
        err << says << triggers->Fired() << (triggers->Fired() == 1 ? " trigger" : " triggers")
            << " fired\n";
    }
    if (options.live) {
        (void)live.PrintNew(doc, true);
    }
    if (stream) {
        // The records of the last moments; a stream that failed (not a reader that went away)
        // is a failure.
        if (!streamEnded) {
            (void)WriteStream(*stream, doc, options, says, err, keepFrom(), true);
        }
        return stream->Failed() || channelFailed ? kFailure : kSuccess;
    }
    if (windowed) {
        std::uint64_t end = 0;
        {
            const std::lock_guard lock(doc.documentLock);
            end = doc.allRecords.Store().End();
        }
        std::string problem;
        bool finished = false;
        try {
            finished = windowed->Finish(end, problem);
        } catch (const std::bad_alloc&) {
            problem = "out of memory";
        }
        if (!finished) {
            err << says << "the recording on disk failed (" << problem << ")";
            if (const auto partial = windowed->Recorder().CurrentFile(); !partial.empty()) {
                err << "; " << partial.string()
                    << " holds what was recorded before the failure ('kovtool recover' saves it)";
            }
            err << "\n";
            return kFailure;
        }
        err << says
            << CaptureSession::SavedText(windowed->Recorder().CompletedRecords(),
                                         windowed->Recorder().CompletedFiles())
            << " (what lies around the triggers; " << windowed->Dropped()
            << " records outside were dropped)\n";
        return channelFailed ? kFailure : kSuccess;
    }
    const CaptureSession::Outcome outcome = session.FinishOutput();
    for (const std::string& message : outcome.messages) {
        err << says << message << "\n";
    }
    return outcome.saved && !channelFailed ? kSuccess : kFailure;
}

}  // namespace korvane::kovtool
