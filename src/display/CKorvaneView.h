#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CKovBloc.h"
#include "DisplayColumns.h"
#include "DisplayRows.h"
#include "LargeBlockArray.h"
#include "RecordRange.h"
#include "RowBuilder.h"
#include "RowCells.h"
#include "RowDisposal.h"
#include "RowFilter.h"
#include "RowFilterRun.h"
#include "RowOverview.h"

namespace korvane {

class CKorvaneDoc;
class ListControl;

// The capture list's rows and how they follow the capture: the display rows (records joined and
// cut by the display mode, kept compact by referring to the capture's store), the records
// waiting to become rows during a replay, the
// live update from the document's transient queue, the replay after a rebuild, and the cell
// texts and colours of each row. Plain logic: the list on screen and the timers are reached
// through a ListControl. Everything runs on the window's thread.
class CKorvaneView final : private RowSink {
  public:
    enum DisplayMode : std::int32_t { kExpert = 0, kAscii = 1, kBinary = 2 };
    static constexpr int kReplayTimer = 111;
    static constexpr int kTimerPeriodMs = 50;
    static constexpr int kLiveBatch = 100;    // records per live update at least
    static constexpr int kQueuedBatch = 200;  // records queued per update during a replay
    static constexpr int kReplayBatch = 100;  // copies per replay tick at least
    static constexpr std::chrono::milliseconds kDefaultBudget{10};

    CKorvaneView(CKorvaneDoc& doc, ListControl& control);
    ~CKorvaneView() override = default;
    CKorvaneView(const CKorvaneView&) = delete;
    CKorvaneView& operator=(const CKorvaneView&) = delete;

    // The three mode commands: each sets its mode and rebuilds, also when it is the active one.
    void OnExpertMode() { SetDisplayMode(kExpert); }
    void OnAsciiMode() { SetDisplayMode(kAscii); }
    void OnBinaryMode() { SetDisplayMode(kBinary); }
    // The mode command of a name ("expert", "ascii", "binary"); false for any other name.
    bool SetModeByName(const std::string& name);

    // Runs a replay to its end in one call, for programs without a window (a mode command or a
    // rebuild starts the replay).
    void FinishReplay();

    // The rules by which a mode turns records into rows, with the bloc lengths given.
    [[nodiscard]] static RowRules RulesOf(DisplayMode mode, std::int32_t asciiBlocLength,
                                          std::int32_t binaryBlocLength);

    // Turns a record copy into zero or more rows; true when it was joined onto the last row.
    bool AddRecord(std::unique_ptr<CKovBloc> record) {
        return builder_.AddRecord(std::move(record));
    }
    // The last step of every piece: dropped, clearing the display, or added as a row.
    void AppendRow(std::unique_ptr<CKovBloc> piece) { builder_.AppendRow(std::move(piece)); }
    void ClearDisplay(bool alsoPending);

    // The rows shown (those the filter lets through), indexable: any of millions of rows is
    // reached at once. A row is made into a record on demand. Throws std::out_of_range for a row
    // that does not exist.
    [[nodiscard]] CKovBloc RowAt(std::size_t row) const { return rows_.At(RowIndex(row)); }
    [[nodiscard]] std::size_t RowCount() const;
    // Every row of the mode, shown or not.
    [[nodiscard]] std::size_t TotalRowCount() const { return rows_.size(); }
    [[nodiscard]] std::string CellText(std::size_t row, int column) const;
    // The eight cells of a shown row as Copy puts them, the Time cell in the chosen format.
    [[nodiscard]] std::string RowText(std::size_t row, rowCells::TextEncoding encoding) const;

    // Which rows are shown; a change shows the capture again (as a mode switch does). A filter
    // change, a mode switch and a new bloc length keep the list's place: once the rows are made
    // again as far as the record of the selected row (or of the top row), the row holding that
    // record is selected again at the same height in the list (or is the top row again); a list
    // that followed new rows (its last row in view) follows them again, the row of the selected
    // record selected again.
    void SetFilter(const RowFilter& filter);
    [[nodiscard]] const RowFilter& Filter() const { return filter_; }
    // How the Time cell shows a row's time.
    void SetTimeFormat(rowCells::TimeFormat format);
    [[nodiscard]] rowCells::TimeFormat TimeFormat() const { return timeFormat_; }
    // Changes whenever the rows are made again (cleared, a mode or filter change, a rebuild) and
    // when the filter shows a row before the last one (a match across rows ended later).
    [[nodiscard]] std::uint64_t RowsVersion() const { return rowsVersion_; }
    // The first row shown whose time since the capture's first record is at least `seconds`
    // (rows are in the order of capture); none when every row is earlier.
    [[nodiscard]] std::optional<std::size_t> FirstRowAtOrAfter(double seconds) const;
    // The first row shown that starts at or after `ticks` of the capture's counter.
    [[nodiscard]] std::optional<std::size_t> FirstRowAtOrAfterTicks(double ticks) const;
    [[nodiscard]] Rgb GetRowTextColour(std::size_t row) const;

    // Marks, kept by the document by record number, so that they outlast every rebuild of the
    // rows. A shown row holds the records that begin in it, as far as the rows tell: from the
    // first record at or after its own record that is no older than the row, up to the next
    // row's first; each piece of a record cut into several rows holds that record.
    struct RecordSpan {
        std::uint64_t begin = 0;
        std::uint64_t end = 0;  // one past the last
    };
    [[nodiscard]] RecordSpan RecordsOfRow(std::size_t row) const;
    // The (first) shown row that holds record `number`; none when no row holds it yet or the
    // filter hides it.
    [[nodiscard]] std::optional<std::size_t> RowOfRecord(std::uint64_t number) const;
    [[nodiscard]] bool IsRowMarked(std::size_t row) const;
    // Marks the row's first record, or takes the row's marks away when it has any; true when the
    // row is marked afterwards.
    bool ToggleMark(std::size_t row);
    // The first shown row after `from` (from the first row without it) that holds a mark, and
    // the last one before it (from the last row without it); none when there is no such row: the
    // search never wraps around.
    [[nodiscard]] std::optional<std::size_t> NextMarkedRow(std::optional<std::size_t> from) const;
    [[nodiscard]] std::optional<std::size_t> PreviousMarkedRow(
        std::optional<std::size_t> from) const;
    // Where marked rows and rows with line errors lie among the shown rows, the marks placed as
    // they are now. Kept up to date as rows come: a row costs one step, whatever the count.
    [[nodiscard]] const RowOverview& Overview() const;

    // Live update (the application's refresh timer and Force Update).
    void OnUpdate();
    // The replay timer's tick.
    void OnTimer(int id);
    // Shows the whole capture again: clears every row and replays a copy of every record, each
    // made as its turn comes.
    void RebuildDisplay();
    void OnInitialUpdate();
    void SetAsciiBlocLength(std::int32_t length);
    void SetBinaryBlocLength(std::int32_t length);

    [[nodiscard]] DisplayMode displayMode() const { return displayMode_; }
    [[nodiscard]] bool mergeData() const { return builder_.Rules().mergeData; }
    [[nodiscard]] bool splitLines() const { return builder_.Rules().splitLines; }
    [[nodiscard]] bool clearOnError() const { return builder_.Rules().clearOnError; }
    [[nodiscard]] std::int32_t asciiBlocLength() const { return asciiBlocLength_; }
    [[nodiscard]] std::int32_t binaryBlocLength() const { return binaryBlocLength_; }
    [[nodiscard]] std::size_t PendingCount() const { return pendingCount_; }
    [[nodiscard]] bool IsReplaying() const { return pendingCount_ != 0 || replayTimerRunning_; }
    // The capture shown: the document, or for a while another one (the start of a file being
    // read, shown before the whole file is).
    [[nodiscard]] CKorvaneDoc& Document() const { return *doc_; }
    // Shows `doc` from now on, replayed from its first record.
    void ShowDocument(CKorvaneDoc& doc);

    // Whether new rows scroll the list to the last row while it was in view (on unless turned
    // off); the list turns it off when the user does.
    void SetFollowNewRows(bool follow) { follow_ = follow; }
    [[nodiscard]] bool FollowsNewRows() const { return follow_; }

    // Each update and tick goes on past its count of records while it has used less than this.
    void SetTimeBudget(std::chrono::microseconds budget) { budget_ = budget; }
    // Called when the rows could not be made for want of memory; the rows shown were dropped
    // then, and the list goes on with the records that come next.
    void SetOutOfMemoryHandler(std::function<void()> handler) { outOfMemory_ = std::move(handler); }
    // Whether the application's refresh timer runs; replay ticks follow new rows only then.
    void SetRefreshTimerProbe(std::function<bool()> probe) {
        refreshTimerRunning_ = std::move(probe);
    }

  private:
    // Where the list stood before its rows were made again: the record of the selected row or of
    // the top row.
    struct Place {
        std::int64_t ticks = 0;  // the start of the row
        std::size_t piece = 0;   // which of the rows starting then (the pieces of a long record)
        bool selected = false;   // the selected row, else the top row
        std::size_t height = 0;  // the selected row's distance from the top row
        bool atEnd = false;      // following new rows: the last row in view
    };

    // The rows as the builder sees them.
    [[nodiscard]] const CKovBloc* LastRow() const override;
    [[nodiscard]] std::unique_ptr<CKovBloc> TakeLastRow() override;
    void PutRow(std::unique_ptr<CKovBloc> row) override;
    void ClearRows() override { ClearDisplay(false); }

    void SetDisplayMode(DisplayMode mode);
    // Shows the capture again from its first record; the list's place is not kept.
    void Replay();
    // Keeps the list's place before the rows change.
    void KeepPlace();
    // Shows the capture again and puts the list back at the place kept once the rows reach it.
    void RebuildInPlace();
    // The list's place now; none without rows. A place not found yet is kept while no row has
    // been selected since.
    [[nodiscard]] std::optional<Place> CurrentPlace() const;
    // Puts the list at the place kept when the rows made so far hold it (or the replay is over).
    void RestorePlace();
    // The shown row that holds the place's record; none while the replay may still add it.
    [[nodiscard]] std::optional<std::size_t> RowOfPlace(const Place& place) const;
    // How many shown rows start before `ticks` (or at it too, when `atToo`).
    [[nodiscard]] std::size_t RowsStartingBefore(std::int64_t ticks, bool atToo) const;
    // Stores a bloc length; a change rebuilds the rows when the mode that uses it is shown.
    void SetBlocLength(std::int32_t& member, std::int32_t length, DisplayMode usedIn);
    // The number of the record at the head of the transient queue, taken off it; false when the
    // queue is empty. `emptied` tells whether the queue is empty afterwards.
    [[nodiscard]] bool TakeTransient(std::uint64_t& number, bool& emptied);
    // A copy of the record numbered `number` in the rows' store, turned into rows.
    void AddStoredRecord(std::uint64_t number);
    void QueuePending(std::uint64_t number);
    [[nodiscard]] std::uint64_t TakePending();
    void DropPending();
    // The rows could not be made for want of memory: drops them all and says so.
    void OutOfMemory();
    // The live update and the replay tick, which may run out of memory.
    void Update();
    void ReplayTick();
    // Whether the rows are of the capture as it is: the same store, no record gone from it.
    [[nodiscard]] bool RowsFollowCapture() const;
    // The row painted last, made into a record once for all its cells.
    [[nodiscard]] const CKovBloc& CachedRow(std::size_t row) const;
    // Shows row `index` (not the last one), hidden so far.
    void Reveal(std::size_t index);
    // The first record that the row holds (see RecordsOfRow).
    [[nodiscard]] std::uint64_t FirstRecordOf(const CKovBloc& row) const;
    // The end of the records of the rows' store.
    [[nodiscard]] std::uint64_t StoreEnd() const;
    // The shown row of row `index` among all rows; none when it is hidden.
    [[nodiscard]] std::optional<std::size_t> ShownRowOf(std::size_t index) const;
    // The kinds the overview counts for a row.
    [[nodiscard]] static RowOverview::Kinds KindsOf(const CKovBloc& row);
    void AppendToOverview(const CKovBloc& row);
    // Where shown row `row` is among all rows.
    [[nodiscard]] std::size_t RowIndex(std::size_t row) const;
    // The startTicks of the row shown before `row`; none for the first.
    [[nodiscard]] std::optional<std::int64_t> PreviousTicks(std::size_t row) const;

    CKorvaneDoc* doc_;
    ListControl& control_;
    DisplayRows rows_;
    RowDisposal disposal_;  // goes before the rows: waits for the rows handed over
    // The numbers of the records (in the rows' store) waiting to become rows, copied only as
    // they do, so that a rebuild of a large capture costs no pause; valid while the document's
    // contents generation is the one the rows were built in.
    std::deque<RecordRange> pending_;
    std::size_t pendingCount_ = 0;
    std::uint64_t rowsGeneration_ = 0;
    mutable std::unique_ptr<CKovBloc> cachedRow_;
    mutable std::size_t cachedIndex_ = 0;
    RowFilter filter_;
    std::optional<RowFilterRun> filterRun_;  // the filter applied to the rows as they come
    std::vector<std::size_t> revealed_;      // scratch: earlier rows a new row shows
    // While a filter is set: the rows before the last one that it lets through, and whether it
    // lets the last row through (which may still change).
    LargeBlockArray<std::size_t> shown_;
    bool lastShown_ = false;
    rowCells::TimeFormat timeFormat_ = rowCells::TimeFormat::kRelative;
    std::uint64_t rowsVersion_ = 0;
    DisplayMode displayMode_ = kAscii;
    std::int32_t binaryBlocLength_ = 16;
    std::int32_t asciiBlocLength_ = 48;
    bool replayTimerRunning_ = false;
    bool follow_ = true;
    std::optional<Place> place_;  // to be found in the rows being made
    mutable RowOverview overview_;
    // What the overview's marks were placed with: the marks' version, the bins' layout and the
    // document's contents.
    mutable std::optional<std::uint64_t> placedMarks_;
    mutable std::uint64_t placedLayout_ = 0;
    mutable std::uint64_t placedGeneration_ = 0;
    RowBuilder builder_{*this};
    std::chrono::microseconds budget_ = kDefaultBudget;
    std::function<bool()> refreshTimerRunning_ = [] { return false; };
    std::function<void()> outOfMemory_;
};

}  // namespace korvane
