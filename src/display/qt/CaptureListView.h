#pragma once

#include <memory>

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

  private:
    std::unique_ptr<CKorvaneView> rows_;
    CaptureTableModel* model_;     // owned by this widget
    CaptureListControl* control_;  // owned by this widget
};

}  // namespace korvane
