#include "FrameRows.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

#include "CKorvaneDoc.h"
#include "FirstAtOrAfter.h"
#include "FrameCells.h"

namespace korvane {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

FrameRows::FrameRows(CKorvaneDoc& doc) : doc_(doc) {
    Rebuild();
}

FrameRows::~FrameRows() = default;

void FrameRows::SetOptions(const FrameOptions& options) {
    options_ = options;
    // Frames already made were cut and judged under the old options, so the records are read again
    // from the first one.
    Rebuild();
}

void FrameRows::SetFilter(const FrameFilter& filter) {
    filter_ = filter;
    shown_.clear();
    overview_.Clear();
    judged_ = 0;
    ++rowsVersion_;
    (void)Judge(Clock::now() + budget_);
}

bool FrameRows::Judge(Clock::time_point deadline) {
    if (!filter_.IsActive()) {
        for (; judged_ < rows_.size(); ++judged_) {
            overview_.Append(KindsOf(rows_[judged_]), 0);
        }
        return false;
    }
    for (int done = 0; judged_ < rows_.size(); ++done) {
        if (done % 256 == 255 && Clock::now() > deadline) {
            return true;
        }
        if (filter_.Passes(rows_[judged_], options_.protocol, frequency_, options_.custom.get())) {
            shown_.push_back(judged_);
            overview_.Append(KindsOf(rows_[judged_]), 0);
        }
        ++judged_;
    }
    return false;
}

void FrameRows::SetChannels(const std::array<FrameSplitter::Port, 2>& channels) {
    if (channels[0].number == channels_[0].number && channels[0].line == channels_[0].line &&
        channels[1].number == channels_[1].number && channels[1].line == channels_[1].line) {
        return;
    }
    channels_ = channels;
    Rebuild();
}

bool FrameRows::FollowsCapture() const {
    if (doc_.ContentsGeneration() != generation_) {
        return false;
    }
    const std::lock_guard lock(doc_.documentLock);
    return &doc_.allRecords.Store() == store_.get() && doc_.counterFrequency == frequency_;
}

bool FrameRows::IsBehind() const {
    const std::lock_guard lock(doc_.documentLock);
    return store_ != nullptr && next_ < store_->End();
}

std::size_t FrameRows::RecordsRead() const {
    const std::lock_guard lock(doc_.documentLock);
    return store_ ? static_cast<std::size_t>(next_ - store_->First()) : 0;
}

std::array<PlannedPort, 2> FrameRows::ChannelsOf(const RecordStore& store) const {
    // The first two ports the capture's records name (PlanChannels), with the line settings of
    // the channel that names each (or the channels' in order, for a capture made elsewhere).
    std::vector<PlannedPort> found;
    for (std::uint64_t number = store.First(); number < store.End() && found.size() < 2; ++number) {
        const std::int32_t port = store.Port(number);
        if (port != 0 && std::none_of(found.begin(), found.end(), [&](const PlannedPort& known) {
                return known.number == port;
            })) {
            found.push_back({port, channels_[std::min<std::size_t>(found.size(), 1)].line});
        }
    }
    LineSettings spare = channels_[found.empty() ? 0 : 1].line;
    for (PlannedPort& port : found) {
        for (const FrameSplitter::Port& channel : channels_) {
            if (channel.number == port.number) {
                port.line = channel.line;
            }
        }
    }
    for (const FrameSplitter::Port& channel : channels_) {
        if (channel.number != 0 &&
            std::none_of(found.begin(), found.end(),
                         [&](const PlannedPort& port) { return port.number == channel.number; })) {
            spare = channel.line;  // a channel's port not heard yet may speak later
            break;
        }
    }
    return PlanChannels(found, spare);
}

RowOverview::Kinds FrameRows::KindsOf(const AnalysedFrame& frame) {
    RowOverview::Kinds kinds = 0;
    if ((frame.status & frameStatus::kLineError) != 0) {
        kinds |= RowOverview::Bit(RowOverview::kLineError);
    }
    if ((frame.status & frameStatus::kFaults & ~frameStatus::kLineError) != 0) {
        kinds |= RowOverview::Bit(RowOverview::kFaultyFrame);
    }
    return kinds;
}

void FrameRows::Rebuild() {
    ++rowsVersion_;
    ++reads_;
    rows_.clear();
    shown_.clear();
    overview_.Clear();
    judged_ = 0;
    analyzer_.reset();
    origin_.reset();
    finished_ = false;
    outOfMemory_ = false;
    generation_ = doc_.ContentsGeneration();
    {
        const std::lock_guard lock(doc_.documentLock);
        store_ = doc_.allRecords.Shared();
        frequency_ = doc_.counterFrequency;
        next_ = store_->First();
    }
    // The store is read outside the lock: its records never change once stored.
    analyzer_ = std::make_unique<FrameAnalyzer>(options_, ChannelsOf(*store_), frequency_,
                                                FrameAnalyzer::Handing::AsTheyCome);
}

void FrameRows::Take(std::vector<AnalysedFrame>& made) {
    for (AnalysedFrame& row : made) {
        rows_.push_back(std::move(row));
    }
    made.clear();
    std::vector<FrameAmendment>& amendments = analyzer_->Amendments();
    for (const FrameAmendment& amendment : amendments) {
        Amend(amendment);
    }
    amendments.clear();
}

void FrameRows::Amend(const FrameAmendment& amendment) {
    if (amendment.sequence >= rows_.size()) {
        return;
    }
    const auto index = static_cast<std::size_t>(amendment.sequence);
    AnalysedFrame& row = rows_[index];
    const RowOverview::Kinds before = KindsOf(row);
    row.status |= amendment.status;
    if (amendment.responseTicks) {
        row.responseTicks = amendment.responseTicks;
    }
    ++amendments_;
    if (amendmentObserver_) {
        amendmentObserver_(amendment);
    }
    if (index >= judged_) {
        return;  // judged with the others when its turn comes
    }
    if (!filter_.IsActive()) {
        overview_.Change(index, before, KindsOf(row));
        return;
    }
    // A judged frame may pass the filter now, or no longer.
    const std::size_t place = shown_.LowerBound(index);
    const bool shown = place < shown_.size() && shown_[place] == index;
    const bool passes = filter_.Passes(row, options_.protocol, frequency_, options_.custom.get());
    const std::size_t position = place;
    if (passes && !shown) {
        shown_.insert(place, index);
        overview_.Insert(position, KindsOf(row));
        ++rowsVersion_;
    } else if (!passes && shown) {
        shown_.erase(place);
        overview_.RemoveAt(position, before);
        ++rowsVersion_;
    } else if (shown) {
        overview_.Change(position, before, KindsOf(row));
    }
}

bool FrameRows::Update(std::optional<std::int64_t> now) {
    try {
        return Read(now);
    } catch (const std::bad_alloc&) {
        rows_.clear();  // first of all, so that what follows has memory again
        shown_.clear();
        overview_.Clear();
        judged_ = 0;
        analyzer_.reset();
        ++rowsVersion_;
        ++reads_;
        outOfMemory_ = true;
        return false;
    }
}

bool FrameRows::Read(std::optional<std::int64_t> now) {
    if (!FollowsCapture()) {
        Rebuild();
    }
    if (outOfMemory_ || !analyzer_) {
        return false;
    }
    std::uint64_t end = 0;
    {
        const std::lock_guard lock(doc_.documentLock);
        end = store_->End();
    }
    if (finished_ && next_ < end) {
        Rebuild();  // records came after the capture seemed complete: read it all again
    }
    const auto start = Clock::now();
    std::vector<AnalysedFrame> made;
    int done = 0;
    // At least kBatch records are read, if there are that many, however slow they are; beyond that
    // the budget decides.
    while (next_ < end && (done < kBatch || Clock::now() - start < budget_)) {
        store_->CopyInto(next_, record_);
        if (!origin_) {
            std::int64_t elapsed = 0;
            (void)doc_.GetElapsedTicks(record_, elapsed);
            // The tick that counts as time zero, taken from the first record: a start of 5000
            // ticks with 200 elapsed gives 4800.
            origin_ = record_.startTicks - elapsed;
        }
        analyzer_->Add(next_++, record_, made);
        Take(made);
        ++done;
    }
    if (Judge(start + budget_) || next_ < end) {
        return true;
    }
    if (now) {
        // The margin is in milliseconds and becomes ticks here; at 10,000,000 ticks a second, each
        // millisecond is 10,000.
        const std::int64_t margin = frequency_ * kLiveMargin.count() / 1000;
        // Reached only when the records up to `end` have been read and judged; otherwise a silence
        // could be reported that unread records fill.
        analyzer_->Idle(*now - margin, made);
    } else if (!finished_) {
        // Without a current time the capture counts as complete, and the analyzer is finished
        // once, not at every update.
        analyzer_->Finish(made);
        finished_ = true;
    }
    Take(made);
    return Judge(start + budget_);
}

std::optional<std::size_t> FrameRows::ShownRowOfFrame(std::size_t index) const {
    if (!filter_.IsActive()) {
        return index < rows_.size() ? std::optional<std::size_t>(index) : std::nullopt;
    }
    if (shown_.empty()) {
        return std::nullopt;
    }
    const std::size_t after = shown_.LowerBound(index);
    if (after < shown_.size() && shown_[after] == index) {
        return after;
    }
    if (after == 0) {
        return 0;
    }
    if (after == shown_.size() || index >= rows_.size()) {
        return after - 1;
    }
    // The nearer in time of the shown frames on either side; the earlier of two as near.
    const std::int64_t at = rows_[index].frame.firstTicks;
    const std::int64_t before = at - rows_[shown_[after - 1]].frame.firstTicks;
    const std::int64_t later = rows_[shown_[after]].frame.firstTicks - at;
    return later < before ? after : after - 1;
}

std::string FrameRows::CellText(std::size_t row, int column) const {
    return frameCells::Cell(Row(row), column, options_.protocol, origin_.value_or(0), frequency_,
                            options_.custom.get());
}

std::string FrameRows::RowText(std::size_t row) const {
    return frameCells::Row(Row(row), options_.protocol, origin_.value_or(0), frequency_,
                           options_.custom.get());
}

std::optional<std::size_t> FrameRows::FirstRowAtOrAfter(double seconds) const {
    if (frequency_ <= 0) {
        return std::nullopt;
    }
    const std::int64_t origin = origin_.value_or(0);
    // The binary search relies on the rows being in time order. At 1000 ticks a second and origin
    // 1000, a frame at 3500 lies at 2.5 seconds, and asking for 2.5 finds that frame itself.
    return FirstAtOrAfter(RowCount(), [&](std::size_t row) {
        return static_cast<double>(Row(row).frame.firstTicks - origin) /
                   static_cast<double>(frequency_) <
               seconds;
    });
}

std::optional<std::size_t> FrameRows::RowOfFrame(std::int64_t ticks, std::uint64_t record) const {
    // The rows are in the order of their first bytes; frames of both channels may begin at the
    // same tick.
    const auto first = FirstAtOrAfter(
        RowCount(), [&](std::size_t row) { return Row(row).frame.firstTicks < ticks; });
    for (std::size_t row = first.value_or(RowCount());
         row < RowCount() && Row(row).frame.firstTicks == ticks; ++row) {
        if (Row(row).frame.firstRecord == record) {
            return row;
        }
    }
    return std::nullopt;
}

FrameStatistics FrameRows::Statistics() const {
    FrameStatistics statistics;
    // Counted anew at each call over the rows RowCount and Row give, so the cost grows with their
    // number.
    for (std::size_t row = 0; row < RowCount(); ++row) {
        statistics.Add(Row(row));
    }
    return statistics;
}

}  // namespace korvane
