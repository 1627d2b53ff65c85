#pragma once

#include <QAbstractTableModel>

#include "RowWindowModel.h"

namespace korvane {

class CKorvaneView;

// The capture list's rows for a Qt view. It stores nothing: every cell text is built from the row
// model when the view asks for it. Its rows are a window of the rows last announced by the list
// control adapter, which announces the rows added by a batch all at once; the adapter counts rows
// of the whole list.
class CaptureTableModel final : public QAbstractTableModel, public RowWindowModel {
    Q_OBJECT
  public:
    explicit CaptureTableModel(QObject* parent = nullptr);
    // The rows to show; the model shows none until it has them.
    void SetRows(const CKorvaneView* rows) { rows_ = rows; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    [[nodiscard]] std::size_t WindowOffset() const override { return offset_; }
    [[nodiscard]] std::size_t TotalRows() const override { return announced_; }
    [[nodiscard]] std::size_t WindowRows() const override { return windowRows_; }
    void MoveWindow(std::size_t offset) override;
    // A window of another size (a small one in tests); the window goes back to the first row.
    void SetWindowRows(std::size_t rows);

    // Announcements of the list control adapter, in rows of the whole list.
    void AnnounceReset(std::size_t count);
    void AnnounceAppended(std::size_t count);
    void AnnounceRemovedFrom(std::size_t count);
    void AnnounceChanged(std::size_t first, std::size_t last);

  private:
    const CKorvaneView* rows_ = nullptr;
    std::size_t announced_ = 0;
    std::size_t offset_ = 0;
    std::size_t windowRows_ = kDefaultWindowRows;
};

}  // namespace korvane
