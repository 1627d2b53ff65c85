#pragma once

#include <QAbstractTableModel>

namespace korvane {

class FrameRows;

// The frames view's rows for a Qt view. It stores nothing: every cell text is built from the
// frame rows when the view asks for it. Its row count is the count last announced (Sync).
class FramesTableModel final : public QAbstractTableModel {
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

  private:
    const FrameRows& rows_;
    int announced_ = 0;
    std::uint64_t version_ = 0;
    std::uint64_t amendments_ = 0;
};

}  // namespace korvane
