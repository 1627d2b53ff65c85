#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnalysedFrame.h"
#include "CKovBloc.h"
#include "FrameAnalyzer.h"
#include "FrameCells.h"
#include "FrameFilter.h"
#include "FrameOptions.h"
#include "FrameSplitter.h"
#include "FrameStatistics.h"
#include "LargeBlockArray.h"
#include "RowOverview.h"

namespace korvane {

class CKorvaneDoc;
class RecordStore;

// The frames view's rows: the capture's records read through a FrameAnalyzer, one row per frame
// in the order its first byte arrived, with the cells `kovtool frames` prints. It follows the
// capture's store by record number (the store only grows; a new, opened or released capture is
// read again from its first record), a bounded batch per update, so that a long capture fills
// the view over several updates without a pause. Everything runs on the window's thread.
class FrameRows {
  public:
    static constexpr int kColumnCount = frameCells::kColumnCount;
    static constexpr int kBatch = 2000;  // records per update at least
    static constexpr std::chrono::milliseconds kDefaultBudget{10};
    // A live capture's records reach the store a little after they are stamped: the silence
    // that ends a frame is only believed a tenth of a second after it began.
    static constexpr std::chrono::milliseconds kLiveMargin{100};

    explicit FrameRows(CKorvaneDoc& doc);
    ~FrameRows();
    FrameRows(const FrameRows&) = delete;
    FrameRows& operator=(const FrameRows&) = delete;

    // How frames are cut and read; a change reads the capture again.
    void SetOptions(const FrameOptions& options);
    [[nodiscard]] const FrameOptions& Options() const { return options_; }
    // Which frames are shown; a change judges every frame again (a slice per update, as the
    // capture is read) and makes the rows again.
    void SetFilter(const FrameFilter& filter);
    [[nodiscard]] const FrameFilter& Filter() const { return filter_; }
    // The channels' ports as configured (0 for a channel that is off) with their line settings:
    // the capture's first ports are read with the line settings of the channel that names them
    // (or the channels' in order, for a file captured elsewhere); which is Channel 1 is the one
    // rule of PlanChannels. A change reads the capture again.
    void SetChannels(const std::array<FrameSplitter::Port, 2>& channels);

    // Reads the records stored since the last update. `now` (ticks of the capture's counter) is
    // given while records may still come: frames and requests that the silence since ends go
    // out. Without it the capture is complete: once every record is read, every frame goes out
    // (records that come after all make the capture read again). True while records wait to
    // be read (the caller updates again soon).
    bool Update(std::optional<std::int64_t> now);
    // Reads the whole capture again from its first record.
    void Rebuild();

    // The rows shown: the frames that pass the filter.
    [[nodiscard]] std::size_t RowCount() const {
        return filter_.IsActive() ? shown_.size() : rows_.size();
    }
    // Every frame read, shown or not.
    [[nodiscard]] std::size_t TotalRowCount() const { return rows_.size(); }
    // Throws std::out_of_range for a row that does not exist.
    [[nodiscard]] const AnalysedFrame& Row(std::size_t row) const {
        return rows_.at(filter_.IsActive() ? shown_.at(row) : row);
    }
    // Frame `index` of every frame read, shown or not (the order they were read in). Throws
    // std::out_of_range for a frame that does not exist.
    [[nodiscard]] const AnalysedFrame& Frame(std::size_t index) const { return rows_.at(index); }
    // The shown row of frame `index`, or while the filter hides it the shown row nearest to it in
    // time; none while no row is shown.
    [[nodiscard]] std::optional<std::size_t> ShownRowOfFrame(std::size_t index) const;
    // The cells of frameCells::kHeadings.
    [[nodiscard]] std::string CellText(std::size_t row, int column) const;
    // The row's cells separated by TAB, as `kovtool frames` prints them.
    [[nodiscard]] std::string RowText(std::size_t row) const;
    // Whether a row's status tells of a fault (a check that does not hold, an exception, no
    // response, a response to no request, an incomplete frame, a line error).
    [[nodiscard]] bool IsBad(std::size_t row) const {
        return (Row(row).status & frameStatus::kFaults) != 0;
    }
    // The first row whose first byte came at least `seconds` after the capture's first record;
    // none when every row is earlier.
    [[nodiscard]] std::optional<std::size_t> FirstRowAtOrAfter(double seconds) const;
    // The row shown of the frame that began at `ticks` with record `record` (a plotted
    // transaction's or value's); none when no row shown is that frame.
    [[nodiscard]] std::optional<std::size_t> RowOfFrame(std::int64_t ticks,
                                                        std::uint64_t record) const;
    // The statistics of the rows shown.
    [[nodiscard]] FrameStatistics Statistics() const;
    [[nodiscard]] std::int64_t Frequency() const { return frequency_; }
    // Changes whenever the rows are made again (a new capture, other options or ports), or a
    // row comes or goes with a filter.
    [[nodiscard]] std::uint64_t RowsVersion() const { return rowsVersion_; }
    // Changes whenever a row shown earlier changes its cells (a request answered or given up).
    [[nodiscard]] std::uint64_t AmendmentCount() const { return amendments_; }
    // Changes whenever the capture is read again from its first record (a new capture, other
    // options or ports): the frames read so far are gone.
    [[nodiscard]] std::uint64_t Reads() const { return reads_; }
    // Told of each amendment to a frame read earlier (its index is `amendment.sequence`), once it
    // holds; none by default.
    void SetAmendmentObserver(std::function<void(const FrameAmendment&)> observer) {
        amendmentObserver_ = std::move(observer);
    }
    // When the capture's first record came (ticks of its counter): seconds in the Time column
    // count from it. None before a record is read.
    [[nodiscard]] std::optional<std::int64_t> Origin() const { return origin_; }
    // The channels a capture of `store` is read with (PlanChannels), from its first records and
    // the channels set: a port that speaks later takes a channel still free.
    [[nodiscard]] std::array<PlannedPort, 2> ChannelsOf(const RecordStore& store) const;
    // The bytes read so far of ports on neither channel (a third port), by port: they make no
    // frames.
    [[nodiscard]] std::map<std::int32_t, std::uint64_t> Unplanned() const {
        return analyzer_ ? analyzer_->Unplanned() : std::map<std::int32_t, std::uint64_t>{};
    }
    // Records of the capture not read yet.
    [[nodiscard]] bool IsBehind() const;
    // How many of the capture's records have been read.
    [[nodiscard]] std::size_t RecordsRead() const;

    // Where faulty frames (and frames with a line error) lie among the rows shown, kept as
    // frames come and as their statuses are amended.
    [[nodiscard]] const RowOverview& Overview() const { return overview_; }

    // The rows could not be kept for want of memory: they were dropped, and no record is read
    // until the capture is read again (Rebuild, other options or ports).
    [[nodiscard]] bool OutOfMemory() const { return outOfMemory_; }

    void SetTimeBudget(std::chrono::microseconds budget) { budget_ = budget; }

  private:
    [[nodiscard]] bool FollowsCapture() const;
    // The kinds the overview counts for a frame.
    [[nodiscard]] static RowOverview::Kinds KindsOf(const AnalysedFrame& frame);

    // Keeps the frames made and what was found of earlier ones.
    void Take(std::vector<AnalysedFrame>& made);
    void Amend(const FrameAmendment& amendment);
    // Judges the frames read and not judged yet by the filter, until `deadline`; true when some
    // are left.
    bool Judge(std::chrono::steady_clock::time_point deadline);
    bool Read(std::optional<std::int64_t> now);

    CKorvaneDoc& doc_;
    FrameOptions options_;
    std::array<FrameSplitter::Port, 2> channels_{};
    std::shared_ptr<const RecordStore> store_;
    std::uint64_t generation_ = 0;
    std::unique_ptr<FrameAnalyzer> analyzer_;
    std::uint64_t next_ = 0;  // the number of the next record to read
    bool finished_ = false;   // the analyzer was told the capture is complete
    bool outOfMemory_ = false;
    std::optional<std::int64_t> origin_;
    std::int64_t frequency_ = 0;
    LargeBlockArray<AnalysedFrame> rows_;
    FrameFilter filter_;
    RowOverview overview_;
    LargeBlockArray<std::size_t> shown_;  // with a filter: the rows that pass it
    std::size_t judged_ = 0;              // the frames judged so far
    std::uint64_t rowsVersion_ = 0;
    std::uint64_t amendments_ = 0;
    std::uint64_t reads_ = 0;
    std::function<void(const FrameAmendment&)> amendmentObserver_;
    CKovBloc record_{0};
    std::chrono::microseconds budget_ = kDefaultBudget;
};

}  // namespace korvane
