#include "FrameSplitter.h"

#include <algorithm>

#include "CharacterTime.h"
#include "CustomFramer.h"
#include "CustomFraming.h"
#include "Dnp3Framer.h"
#include "Ft12Framer.h"
#include "LineFramer.h"
#include "ModbusAsciiFramer.h"
#include "ModbusRtuFramer.h"
#include "MstpFramer.h"
#include "NmeaFramer.h"
#include "SilenceFramer.h"

namespace korvane {

namespace {

constexpr std::uint32_t kMostBytesPerRecord = 255;
// A USB adapter holds what it received until its latency timer runs out (16 ms by default): a
// frame it delivers in two batches has a pause this long inside.
constexpr std::int64_t kBatchPauseMicroseconds = 40'000;
// Modbus ASCII allows a second between the characters of a frame.
constexpr std::int64_t kModbusAsciiPauseMicroseconds = 1'000'000;
// Frames that may wait for the other port's (a second of a busy line holds a few thousand).
constexpr std::size_t kMostWaiting = 16384;

std::unique_ptr<Framer> MakeFramer(const FrameOptions& options, const LineSettings& line,
                                   std::int64_t frequency, ModbusRtuFramer::Carries carries) {
    const std::int64_t character = korvane::CharacterTicks(line, frequency);
    std::int64_t gap = 0;
    if (options.gapMicroseconds) {
        gap = *options.gapMicroseconds * frequency / 1'000'000;
    } else if (options.gapCharacters) {
        gap = static_cast<std::int64_t>(*options.gapCharacters * static_cast<double>(character));
    } else if (options.protocol == FrameOptions::Protocol::ModbusRtu) {
        gap = ModbusFrameGapTicks(line, frequency);
    } else {
        gap = character * 7 / 2;
    }
    switch (options.protocol) {
        case FrameOptions::Protocol::ModbusRtu: {
            ModbusRtuFramer::Timing timing;
            timing.gapTicks = gap;
            timing.pauseTicks = ModbusPauseLimitTicks(line, frequency);
            timing.batchTicks = std::max(gap, kBatchPauseMicroseconds * frequency / 1'000'000);
            timing.responseTimeoutTicks = options.timeoutMicroseconds * frequency / 1'000'000;
            return std::make_unique<ModbusRtuFramer>(timing, carries);
        }
        case FrameOptions::Protocol::Nmea:
            return std::make_unique<NmeaFramer>();
        case FrameOptions::Protocol::Lines:
            return std::make_unique<LineFramer>();
        case FrameOptions::Protocol::ModbusAscii: {
            ModbusAsciiFramer::Timing timing;
            timing.silenceTicks = kModbusAsciiPauseMicroseconds * frequency / 1'000'000;
            timing.responseTimeoutTicks = options.timeoutMicroseconds * frequency / 1'000'000;
            return std::make_unique<ModbusAsciiFramer>(timing, carries);
        }
        case FrameOptions::Protocol::Dnp3:
            // Sizes decide; a silence ends only a frame left unfinished, and a USB adapter's
            // batches put pauses inside frames.
            return std::make_unique<Dnp3Framer>(
                std::max(gap, kBatchPauseMicroseconds * frequency / 1'000'000));
        case FrameOptions::Protocol::Iec101:
        case FrameOptions::Protocol::Iec103:
            // As DNP3's: the frames' starts and sizes decide.
            return std::make_unique<Ft12Framer>(
                std::max(gap, kBatchPauseMicroseconds * frequency / 1'000'000),
                options.protocol == FrameOptions::Protocol::Iec101 ? options.linkAddressSize : 1);
        case FrameOptions::Protocol::Mstp:
            // As DNP3's: the frames' preambles and sizes decide.
            return std::make_unique<MstpFramer>(
                std::max(gap, kBatchPauseMicroseconds * frequency / 1'000'000));
        case FrameOptions::Protocol::Custom:
            if (options.custom) {
                // The gap given for the capture overrides the description's silence.
                const CustomFraming& framing = *options.custom;
                std::int64_t silence = INT64_MAX;
                if (options.gapMicroseconds || options.gapCharacters) {
                    silence = gap;
                } else if (framing.silenceMicroseconds) {
                    silence = *framing.silenceMicroseconds * frequency / 1'000'000;
                } else if (framing.silenceCharacters) {
                    silence = static_cast<std::int64_t>(*framing.silenceCharacters *
                                                        static_cast<double>(character));
                }
                return std::make_unique<CustomFramer>(options.custom, silence);
            }
            break;
        case FrameOptions::Protocol::Silence:
            break;
    }
    return std::make_unique<SilenceFramer>(gap);
}

}  // namespace

FrameSplitter::FrameSplitter(const FrameOptions& options, const std::array<Port, 2>& ports,
                             std::int64_t frequency)
    : options_(options), frequency_(frequency) {
    const bool twoPorts = ports[0].number != 0 && ports[1].number != 0;
    for (std::size_t lane = 0; lane < 2; ++lane) {
        const auto carries = CarriesOf(lane, !twoPorts);
        lanes_[lane].port = ports[lane].number;
        lanes_[lane].line = ports[lane].line;
        lanes_[lane].characterTicks = korvane::CharacterTicks(ports[lane].line, frequency);
        lanes_[lane].framer = MakeFramer(options, ports[lane].line, frequency, carries);
        longestRecordTicks_ =
            std::max(longestRecordTicks_, lanes_[lane].characterTicks * kMostBytesPerRecord);
    }
}

FrameSplitter::~FrameSplitter() = default;

std::int64_t FrameSplitter::CharacterTicks(int channel) const {
    return lanes_[static_cast<std::size_t>(channel)].characterTicks;
}

int FrameSplitter::LaneTaking(std::int32_t port) {
    if (const int lane = LaneOf(port); lane >= 0) {
        return lane;
    }
    for (std::size_t index = 0; index < 2; ++index) {
        Lane& lane = lanes_[index];
        if (lane.port == 0 && lane.lastByteTicks < 0) {
            // A port that speaks only now takes the free channel, with the role its channel has
            // beside the other's port (or both roles while it is alone).
            lane.port = port;
            lane.framer = MakeFramer(options_, lane.line, frequency_,
                                     CarriesOf(index, lanes_[1 - index].port == 0));
            return static_cast<int>(index);
        }
    }
    return -1;
}

ModbusRtuFramer::Carries FrameSplitter::CarriesOf(std::size_t lane, bool alone) const {
    if (alone) {
        return ModbusRtuFramer::Carries::Both;
    }
    return static_cast<int>(lane) == options_.masterChannel ? ModbusRtuFramer::Carries::Requests
                                                            : ModbusRtuFramer::Carries::Responses;
}

bool FrameSplitter::Takes(std::int32_t port) const {
    return LaneOf(port) >= 0 || lanes_[0].port == 0 || lanes_[1].port == 0;
}

int FrameSplitter::LaneOf(std::int32_t port) const {
    for (int lane = 0; lane < 2; ++lane) {
        if (lanes_[static_cast<std::size_t>(lane)].port == port) {
            return lane;
        }
    }
    return -1;
}

bool FrameSplitter::Precedes(const Frame& one, const Frame& other) {
    // A frame whose records were all read before the other's first goes first, whatever the
    // estimates say: a port that delivers faster than its line speed (a USB CDC device, a pty)
    // or a late stamp puts an answer's estimated first byte before its request's end.
    if (one.lastRecord < other.firstRecord) {
        return true;
    }
    if (other.lastRecord < one.firstRecord) {
        return false;
    }
    return one.firstTicks < other.firstTicks;
}

void FrameSplitter::ReleaseUntil(std::int64_t horizon, std::vector<AnalysedFrame>& out) {
    if (handed_[0] == ready_[0].size() && handed_[1] == ready_[1].size()) {
        return;  // nothing waits
    }
    for (const Lane& lane : lanes_) {
        horizon = std::min(horizon, lane.pendingSince);
    }
    // A lane's frames come in the order their first bytes came: the two lanes are merged. The
    // earliest frame waits for the horizon, unless more frames wait than a capture whose time
    // goes on can gather (a file whose records all bear about one time): then the earliest go
    // regardless, so that memory holds a bounded number of frames.
    std::size_t waiting = ready_[0].size() - handed_[0] + ready_[1].size() - handed_[1];
    for (;;) {
        std::size_t earliest = 2;
        for (std::size_t lane = 0; lane < 2; ++lane) {
            if (handed_[lane] < ready_[lane].size() &&
                (earliest == 2 ||
                 Precedes(ready_[lane][handed_[lane]], ready_[earliest][handed_[earliest]]))) {
                earliest = lane;
            }
        }
        if (earliest == 2 ||
            (ready_[earliest][handed_[earliest]].firstTicks > horizon && waiting <= kMostWaiting)) {
            break;
        }
        --waiting;
        Frame& next = ready_[earliest][handed_[earliest]++];
        next.port = lanes_[earliest].port;
        next.channel = static_cast<int>(earliest);
        // A frame listed after another never seems to begin before it.
        next.firstTicks = std::max(next.firstTicks, lastFirstTicks_);
        next.lastTicks = std::max(next.lastTicks, next.firstTicks);
        lastFirstTicks_ = next.firstTicks;
        out.emplace_back(std::move(next), 0U, std::nullopt, std::nullopt);  // moved, never copied
    }
    // The frames handed over leave (the room stays: no allocation per frame); while some wait,
    // they leave once they are the greater part, so that each frame moves once more at most.
    for (std::size_t lane = 0; lane < 2; ++lane) {
        std::vector<Frame>& ready = ready_[lane];
        const std::size_t handed = handed_[lane];
        if (handed == ready.size()) {
            ready.clear();
        } else if (handed >= 64 && handed * 2 >= ready.size()) {
            ready.erase(ready.begin(), ready.begin() + static_cast<std::ptrdiff_t>(handed));
        } else {
            continue;
        }
        handed_[lane] = 0;
    }
}

void FrameSplitter::Add(std::uint64_t number, const RecordView& record, std::uint32_t from,
                        std::uint32_t to) {
    latestStamp_ = std::max(latestStamp_, record.startTicks);
    const bool bytes = record.data && record.length > 0;
    const int laneIndex = bytes ? LaneTaking(record.port) : LaneOf(record.port);
    if (bytes && laneIndex < 0 && from == 0) {
        unplanned_[record.port] += record.length;
    }
    if (laneIndex >= 0 && bytes) {
        Lane& lane = lanes_[static_cast<std::size_t>(laneIndex)];
        ByteRun& run = lane.run;
        if (from == 0) {
            // The record's bytes and their times, the same for each of its slices.
            const std::int64_t n = record.length;
            run = ByteRun{};
            run.values = record.data;
            run.record = number;
            run.lineErrors = record.errorMask;
            run.times.character = lane.characterTicks;
            run.times.estimated = record.startTicks - (n - 1) * lane.characterTicks;
            run.times.first = run.times.estimated;
            if (lane.lastByteTicks >= 0) {
                run.times.first = std::max(run.times.estimated, lane.lastByteTicks);
                run.silenceTicks = std::max<std::int64_t>(
                    0, run.times.first - lane.lastByteTicks - lane.characterTicks);
            }
            lane.lastByteTicks = run.times.At(record.length - 1);
        }
        run.values = record.data;
        run.from = from;
        run.count = to;
        lane.framer->AddRun(run, ready_[static_cast<std::size_t>(laneIndex)]);
        lane.pendingSince = lane.framer->PendingSince();
    }
    if (bytes && to < record.length) {
        return;  // the rest of the record comes first
    }
    // Frames of the other ports that this record's time shows silent long enough end now.
    for (int other = 0; other < 2; ++other) {
        Lane& lane = lanes_[static_cast<std::size_t>(other)];
        if (other != laneIndex && lane.lastByteTicks >= 0 &&
            lane.pendingSince != Framer::kNothingPending) {
            lane.framer->Silence(record.startTicks - lane.lastByteTicks,
                                 ready_[static_cast<std::size_t>(other)]);
            lane.pendingSince = lane.framer->PendingSince();
        }
    }
}

void FrameSplitter::Release(std::vector<AnalysedFrame>& out) {
    // A later record of any port has no byte earlier than its stamp less a full record's time.
    ReleaseUntil(latestStamp_ - longestRecordTicks_, out);
}

void FrameSplitter::Idle(std::int64_t now, std::vector<AnalysedFrame>& out) {
    for (int index = 0; index < 2; ++index) {
        Lane& lane = lanes_[static_cast<std::size_t>(index)];
        if (lane.lastByteTicks >= 0) {
            lane.framer->Silence(now - lane.lastByteTicks, ready_[static_cast<std::size_t>(index)]);
            lane.pendingSince = lane.framer->PendingSince();
        }
    }
    ReleaseUntil(now, out);
}

std::int64_t FrameSplitter::PendingSince() const {
    std::int64_t since = Framer::kNothingPending;
    for (std::size_t lane = 0; lane < 2; ++lane) {
        since = std::min(since, lanes_[lane].pendingSince);
        if (handed_[lane] < ready_[lane].size()) {
            since = std::min(since, ready_[lane][handed_[lane]].firstTicks);
        }
    }
    return since;
}

void FrameSplitter::Finish(std::vector<AnalysedFrame>& out) {
    for (std::size_t index = 0; index < 2; ++index) {
        lanes_[index].framer->Finish(ready_[index]);
        lanes_[index].pendingSince = Framer::kNothingPending;
    }
    ReleaseUntil(Framer::kNothingPending, out);
}

}  // namespace korvane
