#include "TimelinePane.h"

#include <QItemSelectionModel>
#include <mutex>
#include <stdexcept>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureListView.h"
#include "FrameRows.h"
#include "FramesListView.h"
#include "RecordStore.h"
#include "TimelineFeed.h"
#include "TimelineView.h"

namespace korvane {

TimelinePane::TimelinePane(CKorvaneDoc& doc, CaptureListView& list, FramesListView& frames,
                           QWidget* viewParent)
    : doc_(doc),
      list_(list),
      frames_(frames),
      view_(new TimelineView(viewParent)),
      feed_(std::make_unique<TimelineFeed>(doc, frames.Rows())) {
    view_->SetRowOf([this](std::uint64_t item) -> std::optional<std::size_t> {
        if (framesShown_) {
            const FrameRows& rows = frames_.Rows();
            const auto row = rows.ShownRowOfFrame(static_cast<std::size_t>(item));
            // Only the frame's own row: a hidden frame has none.
            if (row && &rows.Row(*row) == &rows.Frame(static_cast<std::size_t>(item))) {
                return row;
            }
            return std::nullopt;
        }
        return list_.Rows().RowOfRecord(item);
    });
    view_->SetTimeline(&feed_->Model(), std::nullopt);
    FollowAsTheList();
    connect(view_, &TimelineView::BoxClicked, this,
            [this](int, std::uint64_t item) { GoToBox(item); });
    for (CListViewEx* shown :
         {static_cast<CListViewEx*>(&list_), static_cast<CListViewEx*>(&frames_)}) {
        connect(shown, &CListViewEx::FollowNewRowsChanged, this, [this, shown](bool follows) {
            if (shown == &Shown()) {
                listFollows_ = follows;
                view_->SetFollowEnd(follows);
            }
        });
        // A row selected (by a click, a key, Go to Time, Find), not the current row the list
        // takes when it gets the focus.
        connect(shown->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, shown] {
                    if (shown == &Shown()) {
                        FollowCurrentRow();
                    }
                });
    }
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Hidden, it takes nothing in: it catches up once shown again.
        const bool behind = view_->isVisible() && Refresh();
        timer_.start(behind ? 0 : kRefreshPeriodMs);
    });
    timer_.start(0);
}

TimelinePane::~TimelinePane() {
    view_->SetTimeline(nullptr, std::nullopt);  // the view may outlast the timeline
}

CListViewEx& TimelinePane::Shown() const {
    return framesShown_ ? static_cast<CListViewEx&>(frames_) : list_;
}

void TimelinePane::ShowFrames(bool frames) {
    framesShown_ = frames;
    feed_->SetBoxes(frames ? Timeline::Boxes::Frames : Timeline::Boxes::Records);
    (void)TakeModel();  // the view's timeline was made again
    FollowAsTheList();
    lastRow_ = Shown().CurrentRow();
    view_->ShowWhole();  // the other list's boxes
    Refresh();
}

void TimelinePane::SetWallTime(bool wall) {
    wall_ = wall;
    ShowWallClock();
}

void TimelinePane::ShowWallClock() {
    std::optional<WallClock> clock;
    if (wall_) {
        const std::lock_guard lock(doc_.documentLock);
        clock = doc_.wallClock;
    }
    view_->SetWallClock(clock);
}

void TimelinePane::FollowAsTheList() {
    listFollows_ = Shown().FollowsNewRows();
    view_->SetFollowEnd(listFollows_);
}

bool TimelinePane::Refresh() {
    // A list told nobody when it began to follow as it was first shown.
    if (Shown().FollowsNewRows() != listFollows_) {
        FollowAsTheList();
    }
    const bool behind = feed_->Step();
    if (!TakeModel()) {
        view_->Refresh();
    }
    return behind;
}

bool TimelinePane::TakeModel() {
    if (feed_->Builds() == builds_ && feed_->Origin() == origin_) {
        return false;
    }
    builds_ = feed_->Builds();
    origin_ = feed_->Origin();
    ShowWallClock();  // another capture may say another start
    view_->SetTimeline(&feed_->Model(), origin_);
    return true;
}

void TimelinePane::FollowCurrentRow() {
    const std::optional<std::size_t> row = Shown().CurrentRow();
    if (!row || row == lastRow_) {
        return;
    }
    lastRow_ = row;
    try {
        const std::int64_t ticks = framesShown_ ? frames_.Rows().Row(*row).frame.firstTicks
                                                : list_.Rows().RowAt(*row).startTicks;
        view_->CentreOn(ticks);
    } catch (const std::out_of_range&) {
        // A row that went with the capture: nothing to go to.
    }
}

void TimelinePane::GoToBox(std::uint64_t item) {
    std::optional<std::size_t> row;
    if (framesShown_) {
        row = frames_.Rows().ShownRowOfFrame(static_cast<std::size_t>(item));
    } else {
        const CKorvaneView& rows = list_.Rows();
        row = rows.RowOfRecord(item);
        if (!row && rows.RowCount() > 0) {
            // The filter hides it (or no row holds it yet): the shown row nearest in time.
            std::int64_t ticks = 0;
            {
                const std::lock_guard lock(doc_.documentLock);
                const RecordStore& store = doc_.allRecords.Store();
                if (item < store.First() || item >= store.End()) {
                    return;
                }
                ticks = store.StartTicks(item);
            }
            const std::size_t after =
                rows.FirstRowAtOrAfterTicks(static_cast<double>(ticks)).value_or(rows.RowCount());
            if (after == 0) {
                row = 0;
            } else if (after == rows.RowCount()) {
                row = after - 1;
            } else {
                const std::int64_t before = ticks - rows.RowAt(after - 1).startTicks;
                const std::int64_t later = rows.RowAt(after).startTicks - ticks;
                row = later < before ? after : after - 1;
            }
        }
    }
    if (!row) {
        return;
    }
    lastRow_ = row;  // the timeline stays where it was clicked
    Shown().GoToRow(*row, QAbstractItemView::PositionAtCenter);
}

}  // namespace korvane
