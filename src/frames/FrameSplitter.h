#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "AnalysedFrame.h"
#include "ChannelPlan.h"
#include "Frame.h"
#include "FrameOptions.h"
#include "Framer.h"
#include "LineSettings.h"
#include "ModbusRtuFramer.h"
#include "RecordView.h"

namespace korvane {

// Cuts the records of a capture into frames, each port's bytes by the protocol's rules, and
// hands the frames over in the order their first bytes arrived, as frames to be analysed (with
// nothing found of them yet).
//
// A record is stamped when its bytes were read, so its last byte arrived about then and its
// first byte about (n - 1) character times before; silence is measured between those estimates.
class FrameSplitter {
  public:
    // The ports of the two channels (COM numbers; 0 where a channel is free) with their line
    // settings, as PlanChannels makes them; `frequency` is the capture's counter frequency. A port
    // that speaks later takes a free channel; the bytes of a port beyond the two make no frames
    // (Unplanned counts them).
    using Port = PlannedPort;
    FrameSplitter(const FrameOptions& options, const std::array<Port, 2>& ports,
                  std::int64_t frequency);
    ~FrameSplitter();
    FrameSplitter(const FrameSplitter&) = delete;
    FrameSplitter& operator=(const FrameSplitter&) = delete;

    // The next record of the capture (numbered `number`); its frames wait for Release.
    void Add(std::uint64_t number, const RecordView& record) {
        Add(number, record, 0, record.data ? record.length : 0);
    }
    // The bytes `from` to `to` of the next record: a long record may come in slices, in order,
    // the first from 0 and the last to its length, with Release between them.
    void Add(std::uint64_t number, const RecordView& record, std::uint32_t from, std::uint32_t to);
    // Frames now known for sure go to `out`.
    void Release(std::vector<AnalysedFrame>& out);
    // Both at once.
    void Add(std::uint64_t number, const RecordView& record, std::vector<AnalysedFrame>& out) {
        Add(number, record);
        Release(out);
    }
    // Every record stamped until `now` (ticks) has been added and the line was silent since:
    // frames that this ends go to `out`.
    void Idle(std::int64_t now, std::vector<AnalysedFrame>& out);
    // When the earliest byte that is in no frame handed over yet arrived (none: kNothingPending).
    [[nodiscard]] std::int64_t PendingSince() const;
    // The capture ends: every frame goes to `out`.
    void Finish(std::vector<AnalysedFrame>& out);

    [[nodiscard]] std::int64_t CharacterTicks(int channel) const;
    // Whether the bytes of `port` are cut into frames (its channel's, or a channel still free).
    [[nodiscard]] bool Takes(std::int32_t port) const;
    // The bytes of ports on neither channel, by port.
    [[nodiscard]] const std::map<std::int32_t, std::uint64_t>& Unplanned() const {
        return unplanned_;
    }

  private:
    struct Lane {
        std::int32_t port = 0;
        LineSettings line;
        std::int64_t characterTicks = 0;
        std::int64_t lastByteTicks = -1;
        ByteRun run;                     // the bytes of the record that comes in slices
        std::unique_ptr<Framer> framer;  // every lane has one, from the start
        // The framer's PendingSince, read after each call that may change it.
        std::int64_t pendingSince = Framer::kNothingPending;
    };
    [[nodiscard]] int LaneOf(std::int32_t port) const;
    // The lane of `port`; a free lane takes a port it has not seen. -1 when none is free.
    [[nodiscard]] int LaneTaking(std::int32_t port);
    // What lane `lane`'s port carries, beside the other lane's port or alone.
    [[nodiscard]] ModbusRtuFramer::Carries CarriesOf(std::size_t lane, bool alone) const;
    // Whether `one` is listed before `other` (the heads of the two lanes).
    [[nodiscard]] static bool Precedes(const Frame& one, const Frame& other);
    // Hands over the frames that begin no later than `horizon`, in the order they began.
    void ReleaseUntil(std::int64_t horizon, std::vector<AnalysedFrame>& out);

    FrameOptions options_;
    std::int64_t frequency_ = 0;
    std::array<Lane, 2> lanes_;
    std::map<std::int32_t, std::uint64_t> unplanned_;
    std::int64_t latestStamp_ = 0;
    std::int64_t longestRecordTicks_ = 0;
    // Frames made and not handed over yet, each lane's in the order their first bytes came: the
    // framer adds at the end, the frames before `handed_` have gone (emptied once all have). A
    // frame is given its port and channel as it goes.
    std::array<std::vector<Frame>, 2> ready_;
    std::array<std::size_t, 2> handed_{};
    std::int64_t lastFirstTicks_ = INT64_MIN;  // of the frame handed over last
};

}  // namespace korvane
