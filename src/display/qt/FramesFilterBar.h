#pragma once

#include <QToolBar>
#include <vector>

class QComboBox;
class QLineEdit;

namespace korvane {

class FramesListView;

// The filter toolbar of the frames view: which frames it shows, by port, by Modbus unit and
// function, by status (sound, any fault or one kind of fault) and by text in the frame's cells.
// Hiding frames changes nothing in the capture; the statistics are those of the frames shown.
class FramesFilterBar final : public QToolBar {
    Q_OBJECT
  public:
    explicit FramesFilterBar(FramesListView& frames, QWidget* parent = nullptr);

    // The COM numbers offered besides "All ports"; the choice is kept when it is still offered.
    void SetPorts(const std::vector<int>& ports);

    [[nodiscard]] QComboBox* PortBox() const { return port_; }
    [[nodiscard]] QLineEdit* UnitField() const { return unit_; }
    [[nodiscard]] QComboBox* FunctionBox() const { return function_; }
    [[nodiscard]] QComboBox* StatusBox() const { return status_; }
    [[nodiscard]] QLineEdit* TextField() const { return text_; }

  signals:
    // The filter changed (or a wrong unit was refused: `problem` says why).
    void FilterChanged(const QString& problem);

  private:
    void Apply();

    FramesListView& frames_;
    QComboBox* port_;
    QLineEdit* unit_;
    QComboBox* function_;
    QComboBox* status_;
    QLineEdit* text_;
};

}  // namespace korvane
