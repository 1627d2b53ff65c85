#pragma once

#include <QProgressDialog>
#include <QTimer>
#include <memory>
#include <vector>

#include "CListViewEx.h"

namespace korvane {

class CKorvaneDoc;
class CKorvaneView;
class CaptureTableModel;
class CaptureListControl;
class ScrollBarOverview;
class SlicedCopy;

// The capture list on screen: the row model of a document shown in a CListViewEx, with the eight
// columns and their widths, rows coloured by port (COM1 teal, others olive) and the selection
// always shown. The column widths are those of the column table for the application's font and
// grow and shrink with the list font (by the width of its digits), so that a larger font keeps
// the same cells readable; a width the user drags is kept in the same font-free units. The Time and
// Warning columns are always wide enough for the widest time and warning at the list font.
class CaptureListView final : public CListViewEx {
    Q_OBJECT
  public:
    explicit CaptureListView(CKorvaneDoc& doc, QWidget* parent = nullptr);
    ~CaptureListView() override;

    [[nodiscard]] CKorvaneView& Rows() { return *rows_; }
    [[nodiscard]] const CKorvaneView& Rows() const { return *rows_; }
    [[nodiscard]] CaptureTableModel& Model() { return *model_; }
    [[nodiscard]] ScrollBarOverview& Overview() const { return *overview_; }

    [[nodiscard]] QColor GetRowTextColour(int row) const override;
    // A marked row has a background of its own.
    [[nodiscard]] QColor GetRowBackColour(int row) const override;
    static constexpr QRgb kMarkedBackground = 0xFFF3C4;
    // Shows a change of the marks: in the rows and along the scroll bar.
    void ShowMarks();

    // Puts the selected rows on the clipboard as text: eight TAB-separated cells, CR LF after each.
    // Many rows are copied a slice at a time between the window's events, with a progress dialog
    // that can cancel the copy (the clipboard stays as it was then).
    void Copy();
    [[nodiscard]] bool IsCopying() const { return copy_ != nullptr; }
    [[nodiscard]] QProgressDialog* CopyProgress() const { return copyProgress_; }
    // Selections of up to this many rows are copied at once.
    static constexpr std::size_t kCopyAtOnce = 20'000;

    // The column widths in the units of the column table (pixels at the application's font),
    // to be kept between runs; setting them shows them at the list font.
    [[nodiscard]] std::vector<int> ColumnWidths() const;
    void SetColumnWidths(const std::vector<int>& widths);

  protected:
    void changeEvent(QEvent* event) override;
    void FollowWantedChanged(bool wanted) override;

  private:
    // How much wider the list font's digits are than the application font's.
    [[nodiscard]] double FontScale() const;
    // The width the widest text a column holds needs at the list font; 0 for a column of any
    // width. The Time and Warning columns are never shown narrower.
    [[nodiscard]] int FittingWidth(int column) const;
    void ShowColumnWidths();
    void OnSectionResized(int column, int newSize);

    void CopyStep();
    void EndCopy();

    std::unique_ptr<SlicedCopy> copy_;
    QProgressDialog* copyProgress_ = nullptr;  // owned by this widget while a copy runs
    QTimer* copyStepper_;                      // owned by this widget
    std::vector<double> widths_;               // in the units of the column table
    bool showingWidths_ = false;
    std::unique_ptr<CKorvaneView> rows_;
    CaptureTableModel* model_;     // owned by this widget
    CaptureListControl* control_;  // owned by this widget
    ScrollBarOverview* overview_;  // owned by the scroll bar
};

}  // namespace korvane
