#pragma once

#include <QAbstractTableModel>

#include "RowWindowModel.h"

namespace korvane {

class FrameRows;

// The frames view's rows for a Qt view. It stores nothing: every cell text is built from the
// frame rows when the view asks for it. Its rows are a window of the rows last announced (Sync).
class FramesTableModel final : public QAbstractTableModel, public RowWindowModel {
    Q_OBJECT
  public:
    FramesTableModel(const FrameRows& rows, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // Announces what changed in the rows since the last call: the rows made again, or rows
    // added at the end.
    void Sync();

    [[nodiscard]] std::size_t WindowOffset() const override { return offset_; }
    [[nodiscard]] std::size_t TotalRows() const override { return announced_; }
    [[nodiscard]] std::size_t WindowRows() const override { return windowRows_; }
    void MoveWindow(std::size_t offset) override;
    // A window of another size (a small one in tests); the window goes back to the first row.
    void SetWindowRows(std::size_t rows);

  private:
    const FrameRows& rows_;
    std::size_t announced_ = 0;
    std::size_t offset_ = 0;
    std::size_t windowRows_ = kDefaultWindowRows;
    std::uint64_t version_ = 0;
    std::uint64_t amendments_ = 0;
};

}  // namespace korvane
