#pragma once

#include <memory>
#include <vector>

#include "CListViewEx.h"

namespace korvane {

class CKorvaneDoc;
class CKorvaneView;
class CaptureTableModel;
class CaptureListControl;

// The capture list on screen: the row model of a document shown in a CListViewEx, with the eight
// columns and their widths, rows coloured by port (COM1 teal, others olive) and the selection
// always shown. The column widths are those of the column table for the application's font and
// grow and shrink with the list font (by the width of its digits), so that a larger font keeps
// the same cells readable; a width the user drags is kept in the same font-free units.
class CaptureListView final : public CListViewEx {
    Q_OBJECT
  public:
    explicit CaptureListView(CKorvaneDoc& doc, QWidget* parent = nullptr);
    ~CaptureListView() override;

    [[nodiscard]] CKorvaneView& Rows() { return *rows_; }
    [[nodiscard]] const CKorvaneView& Rows() const { return *rows_; }
    [[nodiscard]] CaptureTableModel& Model() { return *model_; }

    [[nodiscard]] QColor GetRowTextColour(int row) const override;

    // Puts the selected rows on the clipboard as text: eight TAB-separated cells, CR LF after each.
    void Copy();

    // The column widths in the units of the column table (pixels at the application's font),
    // to be kept between runs; setting them shows them at the list font.
    [[nodiscard]] std::vector<int> ColumnWidths() const;
    void SetColumnWidths(const std::vector<int>& widths);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // How much wider the list font's digits are than the application font's.
    [[nodiscard]] double FontScale() const;
    void ShowColumnWidths();
    void OnSectionResized(int column, int newSize);

    std::vector<double> widths_;  // in the units of the column table
    bool showingWidths_ = false;
    std::unique_ptr<CKorvaneView> rows_;
    CaptureTableModel* model_;     // owned by this widget
    CaptureListControl* control_;  // owned by this widget
};

}  // namespace korvane
