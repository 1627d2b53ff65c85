#pragma once

#include <QComboBox>
#include <span>
#include <vector>

#include "ResponseTimeSeries.h"

namespace korvane {

// The choice of a Modbus unit and function whose response times a plot shows: "All" first, then
// each unit and function that has times, as "Unit 1, Read Holding Registers". The choice is kept
// by its unit and function while the functions are listed again (a capture grows).
class FunctionChoice final : public QComboBox {
    Q_OBJECT
  public:
    explicit FunctionChoice(QWidget* parent = nullptr);

    // Lists the functions of `series`, keeping the choice where it is still listed.
    void List(const ResponseTimeSeries& series);
    // The points chosen: every function's in the order of their requests for "All" (kept in
    // `all`), else the function's own.
    [[nodiscard]] std::span<const ResponseTimePoint> Points(
        const ResponseTimeSeries& series, std::vector<ResponseTimePoint>& all) const;

  private:
    static constexpr int kAll = -1;
};

}  // namespace korvane
