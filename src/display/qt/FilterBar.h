#pragma once

#include <QToolBar>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;

namespace korvane {

class CaptureListView;

// The filter toolbar: which rows the capture list shows, by port, by kind (data, line errors and
// warnings, modem-line changes) and by text or hex bytes they hold. Hiding rows changes nothing
// in the capture; a change shows the capture again through the new filter, as a mode switch
// does.
class FilterBar final : public QToolBar {
    Q_OBJECT
  public:
    explicit FilterBar(CaptureListView& list, QWidget* parent = nullptr);

    // The COM numbers offered besides "All ports"; the choice is kept when it is still offered.
    void SetPorts(const std::vector<int>& ports);

    [[nodiscard]] QComboBox* PortBox() const { return port_; }
    [[nodiscard]] QAction* KindAction(int kind) const;  // RowFilter::kData, kErrors or kModem
    [[nodiscard]] QLineEdit* MatchField() const { return match_; }
    [[nodiscard]] QAction* HexAction() const { return hex_; }

  signals:
    // The filter changed (or a wrong hex sequence was refused: `problem` says why).
    void FilterChanged(const QString& problem);

  private:
    void Apply();

    CaptureListView& list_;
    QComboBox* port_;
    QAction* kinds_[3] = {};
    QLineEdit* match_;
    QAction* hex_;
};

}  // namespace korvane
