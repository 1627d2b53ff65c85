#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "Frame.h"
#include "FrameOptions.h"
#include "Framer.h"
#include "LineSettings.h"

namespace korvane {

class CKovBloc;

// Cuts the records of a capture into frames, each port's bytes by the protocol's rules, and
// hands the frames over in the order their first bytes arrived.
//
// A record is stamped when its bytes were read, so its last byte arrived about then and its
// first byte about (n - 1) character times before; silence is measured between those estimates.
class FrameSplitter {
  public:
    // The ports of the two channels (COM numbers; 0 where a channel is off) with their line
    // settings; `frequency` is the capture's counter frequency.
    struct Port {
        std::int32_t number = 0;
        LineSettings line;
    };
    FrameSplitter(const FrameOptions& options, const std::array<Port, 2>& ports,
                  std::int64_t frequency);
    ~FrameSplitter();
    FrameSplitter(const FrameSplitter&) = delete;
    FrameSplitter& operator=(const FrameSplitter&) = delete;

    // The next record of the capture (numbered `number`); frames now known for sure go to `out`.
    void Add(std::uint64_t number, const CKovBloc& record, std::vector<Frame>& out);
    // The line has been silent until `now` (ticks): frames that this ends go to `out`.
    void Idle(std::int64_t now, std::vector<Frame>& out);
    // The capture ends: every frame goes to `out`.
    void Finish(std::vector<Frame>& out);

    [[nodiscard]] std::int64_t CharacterTicks(int channel) const;

  private:
    struct Lane {
        std::int32_t port = 0;
        std::int64_t characterTicks = 0;
        std::int64_t lastByteTicks = -1;
        std::unique_ptr<Framer> framer;
    };
    [[nodiscard]] int LaneOf(std::int32_t port) const;
    void Collect(int lane, std::vector<Frame>& made);
    void Release(std::int64_t horizon, std::vector<Frame>& out);

    std::array<Lane, 2> lanes_;
    std::int64_t latestStamp_ = 0;
    std::int64_t longestRecordTicks_ = 0;
    // Frames made and not handed over yet, each lane's in the order their first bytes came.
    std::array<std::deque<Frame>, 2> ready_;
    std::vector<Frame> made_;
    std::vector<std::int64_t> ticks_;  // of the bytes of the record being read
};

}  // namespace korvane
