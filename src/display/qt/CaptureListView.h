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
// always shown.
class CaptureListView final : public CListViewEx {
    Q_OBJECT
  public:
    explicit CaptureListView(CKorvaneDoc& doc, QWidget* parent = nullptr);
    ~CaptureListView() override;

    [[nodiscard]] CKorvaneView& Rows() { return *rows_; }
    [[nodiscard]] const CKorvaneView& Rows() const { return *rows_; }
    [[nodiscard]] CaptureTableModel& Model() { return *model_; }

    [[nodiscard]] QColor GetRowTextColour(int row) const override;

    // The selected rows, in increasing order.
    [[nodiscard]] std::vector<std::size_t> SelectedRows() const;
    // Puts the selected rows on the clipboard as text: eight TAB-separated cells, CR LF after each.
    void Copy();

  private:
    std::unique_ptr<CKorvaneView> rows_;
    CaptureTableModel* model_;     // owned by this widget
    CaptureListControl* control_;  // owned by this widget
};

}  // namespace korvane
