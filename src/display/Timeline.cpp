/*
 * Turns records and frames into boxes and ticks on two lanes, one for each planned port, and works
 * out what a view of a given width draws from them. AddRecord, AddFrame and AddMark take items in
 * capture order and end in AddBox or AddTick, which store the item, widen the extent and turn a
 * failed allocation into outOfMemory_. Once that flag is set nothing more is added, while queries
 * go on answering from what is there. Columns walks a span pixel column by pixel column; BoxAt and
 * TimeOf answer for a single place or item.
 */
#include "Timeline.h"

#include <algorithm>
#include <new>

#include "CharacterTime.h"
#include "CommBits.h"

namespace korvane {

namespace {

constexpr std::uint32_t kModemEvents = event::kCts | event::kDsr | event::kRlsd | event::kRing;

// The first tick of pixel column `column` of `columns` over [t0, t0 + span), `span` up to the
// whole counter's.
std::int64_t ColumnStart(std::int64_t t0, std::uint64_t span, int columns, int column) {
    // The result is span * column / columns rounded down, split into quotient and remainder
    // because the plain product could overflow 64 bits. With a span of 1003 over 10 columns,
    // column 7 starts at 100 * 7 + 3 * 7 / 10 = 702, and column 10 at 1003, so the last column
    // ends exactly at the end of the span.
    const auto count = static_cast<std::uint64_t>(columns);
    const auto at = static_cast<std::uint64_t>(column);
    const std::uint64_t offset = span / count * at + span % count * at / count;
    // Added as unsigned numbers, since an offset may be larger than a signed 64-bit value holds.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(t0) + offset);
}

// The first index from `from` on where `before` no longer holds, for runs that are mostly
// short (the next pixel column's boxes): a few steps one by one, then halving.
template <typename Before, typename Search>
std::size_t NextFrom(std::size_t from, std::size_t size, Before&& before, Search&& search) {
    // A run of up to three is settled here; a longer one is left to `search`, which must find the
    // same boundary as `before`, because the steps already taken are not passed on to it.
    for (int step = 0; step < 4; ++step, ++from) {
        if (from >= size || !before(from)) {
            return from;
        }
    }
    return search();
}

}  // namespace

Timeline::Timeline(const std::array<PlannedPort, 2>& plan, std::int64_t frequency, Boxes boxes)
    : plan_(plan),
      frequency_(frequency),
      boxes_(boxes),
      lanes_{TimelineLane(CharacterTicks(plan[0].line, frequency)),
             TimelineLane(CharacterTicks(plan[1].line, frequency))} {}

std::optional<int> Timeline::LaneOfPort(std::int32_t port) const {
    // Port 0 stands for a channel without a port, so it must never match, even when a lane's own
    // number is 0.
    for (int lane = 0; lane < kLaneCount; ++lane) {
        if (port != 0 && plan_[lane].number == port) {
            return lane;
        }
    }
    return std::nullopt;
}

void Timeline::AddRecord(std::uint64_t number, const CKovBloc& record) {
    const std::optional<int> lane = LaneOfPort(record.port);
    if (!lane || outOfMemory_) {
        return;
    }
    if (record.errorMask != 0) {
        AddTick(*lane, TickKind::LineError, record.startTicks, number);
    }
    if ((record.eventMask & kModemEvents) != 0) {
        AddTick(*lane, TickKind::ModemChange, record.startTicks, number);
    }
    // With Boxes::Frames the record's bytes get their box through AddFrame, so only the ticks
    // above are taken from it.
    if (boxes_ == Boxes::Records && record.HasBytes()) {
        AddBox(*lane, record.startTicks, number, record.length,
               record.errorMask != 0 ? frameStatus::kLineError : 0, FrameRole::Unknown, false);
    }
}

void Timeline::AddFrame(const AnalysedFrame& frame) {
    // Counted before the checks below, so that a frame that gets no box still uses up its row.
    // Otherwise the rows of later frames would no longer agree with the sequence numbers Amend
    // looks for.
    const std::uint64_t row = frames_++;
    const int lane = frame.frame.channel;
    if (lane < 0 || lane >= kLaneCount || outOfMemory_) {
        return;
    }
    const FrameRole role = frame.modbus ? frame.modbus->role : frame.frame.role;
    AddBox(lane, frame.frame.firstTicks, row, static_cast<std::uint32_t>(frame.frame.bytes.size()),
           frame.status, role, frame.responseTicks.has_value());
}

void Timeline::AddBox(int lane, std::int64_t start, std::uint64_t item, std::uint32_t byteCount,
                      std::uint32_t status, FrameRole role, bool answered) {
    TimelineLane& boxes = lanes_[lane];
    try {
        const std::size_t index = boxes.Add(start, item, byteCount, status);
        // The end comes from the lane, as a box does not store it. Widening after Add leaves the
        // extent as it was when Add throws.
        Widen(boxes.Box(index).start, boxes.End(boxes.Box(index)));
        // A newer request replaces one still waiting, which then stays without a partner.
        if (role == FrameRole::Request) {
            lastRequest_ = BoxRef{lane, index};
        } else if (role == FrameRole::Response && answered && lastRequest_) {
            // The transactions pair a response with the request before it: the latest one.
            boxes.Join(index, lastRequest_->lane, lastRequest_->index);
            // Each box names its own partner, so the link is written in both directions.
            // Forgetting the request afterwards keeps a second response from being joined to it as
            // well.
            lanes_[lastRequest_->lane].Join(lastRequest_->index, lane, index);
            lastRequest_.reset();
        }
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
    }
}

void Timeline::Amend(const FrameAmendment& amendment) {
    for (TimelineLane& lane : lanes_) {
        // A row has its box on one lane at most, so the first match ends the search. A frame that
        // was given no box is passed over silently.
        const std::size_t index = lane.FirstItemAtOrAfter(amendment.sequence);
        if (index < lane.Size() && lane.Box(index).item == amendment.sequence) {
            lane.AddStatus(index, amendment.status);
            return;
        }
    }
}

void Timeline::AddMark(std::uint64_t record, std::int32_t port, std::int64_t ticks) {
    if (const std::optional<int> lane = LaneOfPort(port); lane && !outOfMemory_) {
        AddTick(*lane, TickKind::Mark, ticks, record);
    }
}

void Timeline::AddTick(int lane, TickKind kind, std::int64_t ticks, std::uint64_t record) {
    try {
        ticks_[lane].Add(kind, ticks, record);
        Widen(ticks, ticks);
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
    }
}

void Timeline::Widen(std::int64_t from, std::int64_t to) {
    // The first item sets both ends, so an empty timeline is not taken to begin at tick 0. After a
    // box over 100 to 140, a tick at 90 makes the extent 90 to 140.
    if (!extent_) {
        extent_.emplace(from, to);
    } else {
        extent_->first = std::min(extent_->first, from);
        extent_->second = std::max(extent_->second, to);
    }
}

std::optional<std::pair<std::int64_t, std::int64_t>> Timeline::Extent() const {
    return extent_;
}

void Timeline::Columns(std::int64_t t0, std::int64_t t1, int columns, TimelineColumns& out) const {
    out.t0 = t0;
    out.t1 = t1;
    out.columns = columns;
    for (int lane = 0; lane < kLaneCount; ++lane) {
        LaneColumns& shown = out.lanes[lane];
        // Cleared on every query, so an empty or reversed span, or a view without columns, gives
        // empty lanes and not those of the query before.
        shown.boxes.clear();
        shown.summaries.clear();
        shown.ticks.clear();
        if (columns > 0 && t1 > t0) {
            LaneColumnsOf(lane, t0, t1, columns, shown);
        }
    }
}

void Timeline::LaneColumnsOf(int lane, std::int64_t t0, std::int64_t t1, int columns,
                             LaneColumns& out) const {
    const TimelineLane& boxes = lanes_[lane];
    // Subtracted as unsigned, so a span wider than a signed 64-bit value stays right. The test
    // below is pixels per character >= bytePixels_ without the division: a character of 1000 ticks
    // in 800 columns over 40000 ticks has 1000 * 800 / 40000 = 20 pixels, just enough for the
    // default.
    const std::uint64_t span = static_cast<std::uint64_t>(t1) - static_cast<std::uint64_t>(t0);
    // Each byte has room for its value when a character's time spans that many pixels.
    const bool withBytes =
        byteSource_ && static_cast<double>(boxes.CharacterTicks()) * columns >=
                           static_cast<double>(bytePixels_) * static_cast<double>(span);
    std::size_t from = boxes.FirstStartingAtOrAfter(t0);
    // Only the last box that starts before t0 is looked at. One that ends exactly at t0 has no
    // part in the view and is left out.
    if (from > 0 && boxes.End(boxes.Box(from - 1)) > t0) {
        Show(lane, from - 1, withBytes, out);
    }
    // The totals before `from`, when the column before was summed too (GCC 12 at -O3 takes an
    // optional of them for one read uninitialised).
    BoxTotals fromTotals;
    // True only while fromTotals holds the totals before the current `from`, which saves looking
    // them up twice when summed columns follow each other.
    bool fromKnown = false;
    for (int column = 0; column < columns && from < boxes.Size(); ++column) {
        const std::int64_t columnEnd = ColumnStart(t0, span, columns, column + 1);
        const std::size_t to = NextFrom(
            from, boxes.Size(), [&](std::size_t i) { return boxes.Box(i).start < columnEnd; },
            [&] { return boxes.FirstStartingAtOrAfter(columnEnd); });
        const std::size_t count = to - from;
        if (count > kBoxesPerColumn) {
            const BoxTotals before = fromKnown ? fromTotals : boxes.TotalsBefore(from);
            // The totals run from the start of the lane, so the difference of two gives a column's
            // sum without visiting its boxes: for boxes 10 to 14, `from` is 10, `to` is 15, and
            // the totals before 10 are taken from those before 15.
            const BoxTotals after = boxes.TotalsBefore(to);
            out.summaries.push_back({column, BoxTotals::Between(before, after), from,
                                     boxes.Box(from).start, boxes.End(boxes.Box(to - 1))});
            fromTotals = after;
            fromKnown = true;
        } else {
            for (std::size_t i = from; i < to; ++i) {
                Show(lane, i, withBytes, out);
            }
            // `from` is about to move without its totals being looked up, so the kept ones no
            // longer fit. An empty column comes through here too.
            fromKnown = false;
        }
        from = to;
    }
    // The ticks, per kind and column.
    for (std::size_t kind = 0; kind < kTickKindCount; ++kind) {
        const auto tickKind = static_cast<TickKind>(kind);
        const std::vector<TimelineTick>& ticks = ticks_[lane].Of(tickKind);
        // Unlike a box, a tick has no length, so none from before t0 can reach into the view.
        std::size_t first = ticks_[lane].FirstAtOrAfter(tickKind, t0);
        for (int column = 0; column < columns && first < ticks.size(); ++column) {
            const std::int64_t columnEnd = ColumnStart(t0, span, columns, column + 1);
            const std::size_t next = NextFrom(
                first, ticks.size(), [&](std::size_t i) { return ticks[i].ticks < columnEnd; },
                [&] { return ticks_[lane].FirstAtOrAfter(tickKind, columnEnd); });
            if (next > first) {
                // Ticks of one kind in the same column share one entry: the first in full, the
                // others only in the count.
                out.ticks.push_back({column, tickKind, ticks[first], next - first});
            }
            first = next;
        }
    }
}

void Timeline::Show(int lane, std::size_t index, bool withBytes, LaneColumns& out) const {
    const TimelineLane& boxes = lanes_[lane];
    const TimelineBox& box = boxes.Box(index);
    ShownBox& shown = out.boxes.emplace_back();
    shown.index = index;
    shown.start = box.start;
    shown.end = boxes.End(box);
    shown.item = box.item;
    shown.byteCount = box.byteCount;
    shown.category = CategoryOfStatus(box.status);
    shown.partner = boxes.Partner(index);
    // withBytes is true only when a source is set, so the call is never made on an empty function.
    // A source that fails may have written part of the bytes, hence the clearing.
    if (withBytes && !byteSource_(lane, box.item, shown.bytes)) {
        shown.bytes.clear();
    }
}

std::optional<BoxRef> Timeline::BoxAt(int lane, std::int64_t ticks, std::int64_t slackTicks) const {
    if (lane < 0 || lane >= kLaneCount) {
        return std::nullopt;
    }
    if (const std::optional<std::size_t> index = lanes_[lane].BoxAt(ticks, slackTicks)) {
        return BoxRef{lane, *index};
    }
    return std::nullopt;
}

std::optional<std::int64_t> Timeline::TimeOf(std::uint64_t item) const {
    for (const TimelineLane& lane : lanes_) {
        const std::size_t index = lane.FirstItemAtOrAfter(item);
        if (index < lane.Size() && lane.Box(index).item == item) {
            return lane.Box(index).start;
        }
    }
    // With Boxes::Frames an item is a row, while ticks carry record numbers, so looking there
    // would find an unrelated record.
    if (boxes_ == Boxes::Records) {  // a record without bytes: a line error or a modem change
        std::optional<std::int64_t> found;
        for (const TimelineTicks& ticks : ticks_) {
            for (std::size_t kind = 0; kind < kTickKindCount; ++kind) {
                const std::vector<TimelineTick>& list = ticks.Of(static_cast<TickKind>(kind));
                // Halving needs each list in ascending record order, which is why records and
                // marks have to be added in that order.
                const auto tick = std::partition_point(
                    list.begin(), list.end(),
                    [item](const TimelineTick& each) { return each.record < item; });
                if (tick != list.end() && tick->record == item) {
                    // One record can have ticks of several kinds; the earliest counts.
                    found = found ? std::min(*found, tick->ticks) : tick->ticks;
                }
            }
        }
        return found;
    }
    return std::nullopt;
}

}  // namespace korvane
