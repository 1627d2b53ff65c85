#pragma once

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "RowSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace korvane {

class CaptureListView;

// The find bar under the capture list: text (in the Text cell, case ignored unless asked) or a
// hex byte sequence with ?? for any byte. Find Next and Find Previous select and show the next
// or previous row where a match starts, going round at the ends; the bar says "n of N" or "not
// found". The rows are searched a slice at a time between the window's events, so that a
// million rows never hold the window up; a new text, Escape or closing the bar stops the search.
class FindBar final : public QWidget {
    Q_OBJECT
  public:
    explicit FindBar(CaptureListView& list, QWidget* parent = nullptr);
    ~FindBar() override;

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

    CaptureListView& list_;
    QLineEdit* text_;
    QCheckBox* hex_;
    QCheckBox* matchCase_;
    QLabel* status_;
    QTimer stepper_;
    std::unique_ptr<RowSearch> search_;
    QString searchedText_;
    bool searchedHex_ = false;
    bool searchedCase_ = false;
    std::optional<bool> wanted_;           // a Find waiting: forward or not
    std::optional<std::size_t> origin_;    // the row it started from
    std::optional<std::size_t> shownRow_;  // the match selected last
};

}  // namespace korvane
