#pragma once

#include <optional>
#include <vector>

#include "PlotTab.h"
#include "RegisterValues.h"

class QComboBox;
class QSpinBox;

namespace korvane {

// "Registers": the value of a chosen unit's register over the capture, as the reads and writes
// tell it, as an unsigned or signed 16-bit number, or with the register after it as a 32-bit
// integer or float in either word order. Values past two per pixel column are drawn as each
// column's least and most. A value under the pointer tells its time and value; clicking it goes
// to the frame that carried it.
class RegistersTab final : public PlotTab {
    Q_OBJECT
  public:
    RegistersTab(const FrameRows& rows, QWidget* parent);

    void Draw(const PlotFrames& data) override;
    [[nodiscard]] std::string Csv() const override;

    [[nodiscard]] QComboBox& Unit() const { return *unit_; }
    [[nodiscard]] QComboBox& Table() const { return *table_; }
    [[nodiscard]] QSpinBox& Address() const { return *address_; }
    [[nodiscard]] QComboBox& Format() const { return *format_; }
    [[nodiscard]] QComboBox& Order() const { return *order_; }
    // The values of the register chosen; none without a unit.
    [[nodiscard]] const std::optional<RegisterValues>& Values() const { return values_; }

  private:
    void Forget() override;
    [[nodiscard]] std::optional<struct PlotHit> HitAt(QPointF position) const;

    QComboBox* unit_;
    QComboBox* table_;
    QSpinBox* address_;
    QComboBox* format_;
    QComboBox* order_;
    std::int64_t origin_ = 0;
    std::int64_t frequency_ = 1;
    std::optional<RegisterValues> values_;
};

}  // namespace korvane
