#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "AnalysedFrame.h"
#include "CKovBloc.h"
#include "ChannelPlan.h"
#include "ModbusTransactions.h"
#include "TimelineBox.h"
#include "TimelineColumns.h"
#include "TimelineLane.h"
#include "TimelineTicks.h"

namespace korvane {

// The timeline of a capture, without widgets: one lane per channel of the capture's ChannelPlan,
// each frame (with a protocol) or record with bytes (without one) a box as long as its bytes took
// on the line at the channel's settings, the silence between boxes left implicit, a request
// joined to its response, and line errors, modem changes and marks as ticks. It grows as frames
// and records come (a live capture as a file read back), and tells what a view of any number of
// pixel columns over any span draws, touching only what those columns show.
class Timeline {
  public:
    // Boxes of frames (a protocol is chosen: records then only give ticks) or of records.
    enum class Boxes : std::uint8_t { Frames, Records };
    static constexpr int kLaneCount = 2;
    // A pixel column with more boxes beginning in it than this shows their summary instead.
    static constexpr std::size_t kBoxesPerColumn = 2;
    static constexpr int kDefaultBytePixels = 20;
    // The bytes of a box's item (a row or a record number) on a lane, into `bytes`; false when
    // they are not to be had. The timeline keeps no bytes: the rows and records hold them.
    using ByteSource =
        std::function<bool(int lane, std::uint64_t item, std::vector<std::uint8_t>& bytes)>;

    Timeline(const std::array<PlannedPort, 2>& plan, std::int64_t frequency, Boxes boxes);

    // The capture's next record: a box (Records) and its ticks. Records of ports on neither
    // channel are left out.
    void AddRecord(std::uint64_t number, const CKovBloc& record);
    // The next frame (Frames): its row is the number of frames added before it.
    void AddFrame(const AnalysedFrame& frame);
    // What was found later of a frame already added (its row is `amendment.sequence`).
    void Amend(const FrameAmendment& amendment);
    // A mark on record `record` of `port`, stamped `ticks`.
    void AddMark(std::uint64_t record, std::int32_t port, std::int64_t ticks);

    void SetByteSource(ByteSource source) { byteSource_ = std::move(source); }
    // How wide a byte's value needs to be, in pixels, to be written in its box.
    void SetBytePixels(int pixels) { bytePixels_ = pixels; }

    [[nodiscard]] Boxes BoxKind() const { return boxes_; }
    [[nodiscard]] std::int64_t Frequency() const { return frequency_; }
    [[nodiscard]] const PlannedPort& LanePort(int lane) const { return plan_.at(lane); }
    [[nodiscard]] std::optional<int> LaneOfPort(std::int32_t port) const;
    [[nodiscard]] const TimelineLane& Lane(int lane) const { return lanes_.at(lane); }
    [[nodiscard]] const TimelineTicks& Ticks(int lane) const { return ticks_.at(lane); }
    [[nodiscard]] const TimelineBox& Box(BoxRef box) const {
        return lanes_.at(box.lane).Box(box.index);
    }
    [[nodiscard]] std::int64_t End(BoxRef box) const { return lanes_.at(box.lane).End(Box(box)); }
    // From the first box's or tick's start to the last box's end; none while it is empty.
    [[nodiscard]] std::optional<std::pair<std::int64_t, std::int64_t>> Extent() const;

    // What a view of `columns` pixel columns over [t0, t1) draws, into `out` (its room kept from
    // one query to the next): per lane, the boxes where at most kBoxesPerColumn begin in a
    // column (a box that begins before t0 and reaches into the view too), with their bytes when
    // each byte has SetBytePixels of room; a summary of every other column; and per column the
    // ticks of each kind.
    void Columns(std::int64_t t0, std::int64_t t1, int columns, TimelineColumns& out) const;
    [[nodiscard]] TimelineColumns Columns(std::int64_t t0, std::int64_t t1, int columns) const {
        TimelineColumns out;
        Columns(t0, t1, columns, out);
        return out;
    }

    // The box on `lane` at `ticks`, or the nearest within `slackTicks` (a pixel's worth).
    [[nodiscard]] std::optional<BoxRef> BoxAt(int lane, std::int64_t ticks,
                                              std::int64_t slackTicks = 0) const;
    // When the box of `item` (a row or a record number) begins; for a record without bytes, its
    // tick. None when the timeline has neither.
    [[nodiscard]] std::optional<std::int64_t> TimeOf(std::uint64_t item) const;

    // Memory ran out: what came after was left out.
    [[nodiscard]] bool OutOfMemory() const { return outOfMemory_; }

  private:
    void AddBox(int lane, std::int64_t start, std::uint64_t item, std::uint32_t byteCount,
                std::uint32_t status, FrameRole role, bool answered);
    void AddTick(int lane, TickKind kind, std::int64_t ticks, std::uint64_t record);
    void Widen(std::int64_t from, std::int64_t to);
    void LaneColumnsOf(int lane, std::int64_t t0, std::int64_t t1, int columns,
                       LaneColumns& out) const;
    void Show(int lane, std::size_t index, bool withBytes, LaneColumns& out) const;

    std::array<PlannedPort, 2> plan_;
    std::int64_t frequency_;
    Boxes boxes_;
    std::array<TimelineLane, 2> lanes_;
    std::array<TimelineTicks, 2> ticks_;
    std::optional<std::pair<std::int64_t, std::int64_t>> extent_;
    std::uint64_t frames_ = 0;  // frames added so far
    std::optional<BoxRef> lastRequest_;
    ByteSource byteSource_;
    int bytePixels_ = kDefaultBytePixels;
    bool outOfMemory_ = false;
};

}  // namespace korvane
