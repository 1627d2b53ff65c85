#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "RowFinder.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace korvane {

class CaptureListView;
class CListViewEx;
class FramesListView;

// What the find bar searches: a view's rows, and how a text is looked for in them.
struct FindTarget {
    CListViewEx* view = nullptr;
    std::function<std::size_t()> rowCount;
    // The search for a text, typed as hex bytes or not, case matched or not; none (and `error`
    // says why) for a text that is no pattern.
    std::function<std::unique_ptr<RowFinder>(const QString& text, bool hex, bool matchCase,
                                             QString& error)>
        search;
};

// The find bar under the capture list: text (in the Text cell, case ignored unless asked) or a
// hex byte sequence with ?? for any byte. Find Next and Find Previous select and show the next
// or previous row where a match starts, going round at the ends; the bar says "n of N" or "not
// found". The rows are searched a slice at a time between the window's events, so that a
// million rows never hold the window up; a new text, Escape or closing the bar stops the search.
class FindBar final : public QWidget {
    Q_OBJECT
  public:
    // Searches the capture list's rows until another target is set.
    explicit FindBar(CaptureListView& list, QWidget* parent = nullptr);
    ~FindBar() override;

    // Searches another view's rows from now on (what was found is forgotten).
    void SetTarget(FindTarget target);
    // The capture list's rows: text as the Text cell shows it, or bytes across rows of a port.
    [[nodiscard]] static FindTarget Of(CaptureListView& list);
    // The frames view's frames: text in their cells as Copy puts them, or bytes in a frame.
    [[nodiscard]] static FindTarget Of(FramesListView& frames);

    // Shows the bar with the text field ready for typing.
    void Open();
    void FindNext() { Find(true); }
    void FindPrevious() { Find(false); }
    // The rows were made again (another mode, filter or capture): what was found is forgotten.
    void Forget();

    [[nodiscard]] QLineEdit* TextField() const { return text_; }
    [[nodiscard]] QCheckBox* HexBox() const { return hex_; }
    [[nodiscard]] QCheckBox* CaseBox() const { return matchCase_; }
    [[nodiscard]] QString StatusText() const;
    // Whether a Find waits for the search to reach a match.
    [[nodiscard]] bool IsSearching() const { return wanted_.has_value(); }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void Find(bool forward);
    // A new search when the text or its options changed; false (and the bar says why) when the
    // text is no pattern.
    bool PrepareSearch();
    void Step();
    // Selects the row wanted once the search knows it; true when the request is answered.
    bool Answer();
    void ShowCount(std::size_t row);

    FindTarget target_;
    QLineEdit* text_;
    QCheckBox* hex_;
    QCheckBox* matchCase_;
    QLabel* status_;
    QTimer stepper_;
    std::unique_ptr<RowFinder> search_;
    QString searchedText_;
    bool searchedHex_ = false;
    bool searchedCase_ = false;
    std::optional<bool> wanted_;           // a Find waiting: forward or not
    std::optional<std::size_t> origin_;    // the row it started from
    std::optional<std::size_t> shownRow_;  // the match selected last
};

}  // namespace korvane
