#include "FrameSplitter.h"

#include <algorithm>

#include "CKovBloc.h"
#include "CharacterTime.h"
#include "LineFramer.h"
#include "ModbusRtuFramer.h"
#include "NmeaFramer.h"
#include "SilenceFramer.h"

namespace korvane {

namespace {

constexpr std::uint32_t kMostBytesPerRecord = 255;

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
        case FrameOptions::Protocol::ModbusRtu:
            return std::make_unique<ModbusRtuFramer>(gap, carries);
        case FrameOptions::Protocol::Nmea:
            return std::make_unique<NmeaFramer>();
        case FrameOptions::Protocol::Lines:
            return std::make_unique<LineFramer>();
        case FrameOptions::Protocol::Silence:
            break;
    }
    return std::make_unique<SilenceFramer>(gap);
}

}  // namespace

FrameSplitter::FrameSplitter(const FrameOptions& options, const std::array<Port, 2>& ports,
                             std::int64_t frequency) {
    const bool twoPorts = ports[0].number != 0 && ports[1].number != 0;
    for (std::size_t lane = 0; lane < 2; ++lane) {
        const auto carries = !twoPorts ? ModbusRtuFramer::Carries::Both
                             : static_cast<int>(lane) == options.masterChannel
                                 ? ModbusRtuFramer::Carries::Requests
                                 : ModbusRtuFramer::Carries::Responses;
        lanes_[lane].port = ports[lane].number;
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

int FrameSplitter::LaneOf(std::int32_t port) const {
    for (int lane = 0; lane < 2; ++lane) {
        if (lanes_[static_cast<std::size_t>(lane)].port == port) {
            return lane;
        }
    }
    return -1;
}

void FrameSplitter::Collect(int lane, std::vector<Frame>& made) {
    std::deque<Frame>& ready = ready_[static_cast<std::size_t>(lane)];
    for (Frame& frame : made) {
        frame.port = lanes_[static_cast<std::size_t>(lane)].port;
        frame.channel = lane;
        ready.push_back(std::move(frame));
    }
    made.clear();
}

void FrameSplitter::Release(std::int64_t horizon, std::vector<Frame>& out) {
    for (const Lane& lane : lanes_) {
        if (lane.framer) {
            horizon = std::min(horizon, lane.framer->PendingSince());
        }
    }
    // A lane's frames come in the order their first bytes came: the two lanes are merged.
    for (;;) {
        std::deque<Frame>* earliest = nullptr;
        for (std::deque<Frame>& ready : ready_) {
            if (!ready.empty() && ready.front().firstTicks <= horizon &&
                (earliest == nullptr || ready.front().firstTicks < earliest->front().firstTicks)) {
                earliest = &ready;
            }
        }
        if (earliest == nullptr) {
            break;
        }
        out.push_back(std::move(earliest->front()));  // moved, never copied
        earliest->pop_front();
    }
}

void FrameSplitter::Add(std::uint64_t number, const CKovBloc& record, std::vector<Frame>& out) {
    latestStamp_ = std::max(latestStamp_, record.startTicks);
    const int laneIndex = LaneOf(record.port);
    if (laneIndex >= 0 && record.data && record.length > 0) {
        Lane& lane = lanes_[static_cast<std::size_t>(laneIndex)];
        const std::int64_t n = record.length;
        ticks_.resize(record.length);
        ByteRun run;
        run.values = record.data.get();
        run.ticks = ticks_.data();
        run.count = record.length;
        run.record = number;
        run.lineErrors = record.errorMask;
        for (std::uint32_t i = 0; i < record.length; ++i) {
            std::int64_t ticks = record.startTicks - (n - 1 - i) * lane.characterTicks;
            // Bytes of one port arrive one after the other: never before the one before.
            if (lane.lastByteTicks >= 0) {
                ticks = std::max(ticks, lane.lastByteTicks + (i == 0 ? 0 : 1));
                if (i == 0) {
                    run.silenceTicks =
                        std::max<std::int64_t>(0, ticks - lane.lastByteTicks - lane.characterTicks);
                }
            }
            ticks_[i] = ticks;
            lane.lastByteTicks = ticks;
        }
        lane.framer->AddRun(run, made_);
        Collect(laneIndex, made_);
    }
    // Frames of the other ports that this record's time shows silent long enough end now.
    for (int other = 0; other < 2; ++other) {
        Lane& lane = lanes_[static_cast<std::size_t>(other)];
        if (other != laneIndex && lane.framer && lane.lastByteTicks >= 0) {
            lane.framer->Silence(record.startTicks - lane.lastByteTicks, made_);
            Collect(other, made_);
        }
    }
    // A later record of any port has no byte earlier than its stamp less a full record's time.
    Release(latestStamp_ - longestRecordTicks_, out);
}

void FrameSplitter::Idle(std::int64_t now, std::vector<Frame>& out) {
    for (int index = 0; index < 2; ++index) {
        Lane& lane = lanes_[static_cast<std::size_t>(index)];
        if (lane.framer && lane.lastByteTicks >= 0) {
            lane.framer->Silence(now - lane.lastByteTicks, made_);
            Collect(index, made_);
        }
    }
    Release(now - longestRecordTicks_, out);
}

void FrameSplitter::Finish(std::vector<Frame>& out) {
    for (int index = 0; index < 2; ++index) {
        if (lanes_[static_cast<std::size_t>(index)].framer) {
            lanes_[static_cast<std::size_t>(index)].framer->Finish(made_);
            Collect(index, made_);
        }
    }
    Release(Framer::kNothingPending, out);
}

}  // namespace korvane
