#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "LineLoad.h"
#include "LineSettings.h"
#include "ResponseTimeSeries.h"

namespace korvane {

class FrameRows;

// What the Statistics window's table and plots show of the frames view's rows shown, read in one
// pass: the statistics' report, the response times per unit and function and the line load.
struct PlotFrames {
    PlotFrames(const FrameRows& rows, const std::array<LineSettings, 2>& lines);

    std::int64_t origin = 0;  // the capture's first record, which the plots' times count from
    std::int64_t frequency = 0;
    std::size_t rowCount = 0;
    // The first bytes of the first and the last row (both 0 without rows).
    std::int64_t firstTicks = 0;
    std::int64_t lastTicks = 0;
    std::array<LineSettings, 2> lines;
    // FrameStatistics::Report with its columns lined up, as View > Statistics shows it.
    std::string report;
    ResponseTimeSeries responseTimes;
    LineLoad load;
    // The Modbus units the frames name, rising.
    std::vector<int> units;
};

}  // namespace korvane
