#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

namespace korvane {

class CKorvaneDoc;
class CaptureListView;
class CListViewEx;
class FramesListView;
class TimelineFeed;
class TimelineView;

// The timeline beside the lists: a TimelineView fed from the capture (the records while the
// capture list shows, the frames while the frames view does) a bounded step at a time while it
// is shown, and the two following each other: a row selected in the list shown centres the
// timeline on its time (the zoom kept), a click on a box makes its row (or while a filter hides
// it, the shown row nearest to it) the current row, and while the list follows new rows the
// timeline's right edge follows the newest data. It goes before the lists it follows (the
// window keeps it apart from its widgets); its view is the widgets' parent's.
class TimelinePane final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRefreshPeriodMs = 50;

    TimelinePane(CKorvaneDoc& doc, CaptureListView& list, FramesListView& frames,
                 QWidget* viewParent);
    ~TimelinePane() override;

    [[nodiscard]] TimelineView& View() const { return *view_; }
    [[nodiscard]] const TimelineFeed& Feed() const { return *feed_; }

    // Which list shows: the frames view or the capture list.
    void ShowFrames(bool frames);
    // The ruler in the date and time of day (when the capture says when it started), or in
    // seconds.
    void SetWallTime(bool wall);
    // Takes in what the capture holds now and draws it; true while more waits.
    bool Refresh();

  private:
    [[nodiscard]] CListViewEx& Shown() const;
    // A row of the list shown was selected: the timeline goes to its time.
    void FollowCurrentRow();
    void GoToBox(std::uint64_t item);
    void ShowWallClock();
    // Gives the view the feed's timeline when it was made again (or its origin is known now),
    // before the view draws the one gone; false when it is the same.
    bool TakeModel();
    // The timeline follows the newest data while the list shown follows new rows.
    void FollowAsTheList();

    CKorvaneDoc& doc_;
    CaptureListView& list_;
    FramesListView& frames_;
    TimelineView* view_;  // owned by its parent widget
    std::unique_ptr<TimelineFeed> feed_;
    QTimer timer_;
    bool framesShown_ = false;
    bool wall_ = false;
    bool listFollows_ = false;  // what the list shown did when last looked at
    std::uint64_t builds_ = 0;
    std::optional<std::int64_t> origin_;
    // The row the timeline went to last: a row the list comes back to (its window slid) or a
    // box's row it was given is not gone to again.
    std::optional<std::size_t> lastRow_;
};

}  // namespace korvane
