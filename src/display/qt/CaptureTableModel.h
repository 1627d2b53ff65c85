#pragma once

#include <QAbstractTableModel>

namespace korvane {

class CKorvaneView;

// The capture list's rows for a Qt view. It stores nothing: every cell text is built from the row
// model when the view asks for it. Its row count is the count last announced by the list control
// adapter, which announces the rows added by a batch all at once.
class CaptureTableModel final : public QAbstractTableModel {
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

    // Announcements of the list control adapter.
    void AnnounceReset(int count);
    void AnnounceAppended(int count);
    void AnnounceRemovedFrom(int count);
    void AnnounceChanged(int first, int last);

  private:
    const CKorvaneView* rows_ = nullptr;
    int announced_ = 0;
};

}  // namespace korvane
