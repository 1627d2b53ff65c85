/*
 * Fills a combo box from a series' functions and turns the current choice back into points. Each
 * item carries one integer made by Code, which Points takes apart again, so List has to run before
 * Points.
 */
#include "FunctionChoice.h"

#include <QSignalBlocker>
#include <algorithm>

#include "ModbusMessage.h"

namespace korvane {
namespace {

// A unit and function in one item's data.
int Code(int unit, int function) {
    // Unit 1, function 3 gives 259; 259 / 256 is 1 and 259 % 256 is 3. This reverses only while
    // function is 0 to 255.
    return unit * 256 + function;
}

}  // namespace

FunctionChoice::FunctionChoice(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addItem("All", kAll);
}

void FunctionChoice::List(const ResponseTimeSeries& series) {
    const QVariant chosen = currentData();
    // Clearing and refilling move the current index; unblocked, a listener that redraws would call
    // List again from inside List.
    const QSignalBlocker quiet(this);
    clear();
    addItem("All", kAll);
    for (const auto& [key, points] : series.ByFunction()) {
        addItem(QString("Unit %1, %2")
                    .arg(key.first)
                    .arg(QString::fromStdString(
                        ModbusMessage::FunctionName(static_cast<std::uint8_t>(key.second)))),
                Code(key.first, key.second));
    }
    // findData gives -1 for a choice no longer listed, which becomes 0, the "All" item.
    setCurrentIndex(std::max(0, findData(chosen)));
}

std::span<const ResponseTimePoint> FunctionChoice::Points(
    const ResponseTimeSeries& series, std::vector<ResponseTimePoint>& all) const {
    const int code = currentData().toInt();
    if (code != kAll) {
        return series.Points(code / 256, code % 256);
    }
    all.clear();
    for (const auto& [key, points] : series.ByFunction()) {
        all.insert(all.end(), points.begin(), points.end());
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const ResponseTimePoint& a, const ResponseTimePoint& b) {
                         return a.atTicks < b.atTicks;
                     });
    return all;
}

}  // namespace korvane
