#include "PlotFrames.h"

#include <set>

#include "FrameRows.h"
#include "FrameStatistics.h"
#include "TextColumns.h"

namespace korvane {

PlotFrames::PlotFrames(const FrameRows& rows, const std::array<LineSettings, 2>& lines)
    : origin(rows.Origin().value_or(0)),
      frequency(rows.Frequency()),
      rowCount(rows.RowCount()),
      lines(lines),
      load(rows.Origin().value_or(0), rows.Frequency(), lines) {
    FrameStatistics statistics;
    std::set<int> named;
    for (std::size_t row = 0; row < rowCount; ++row) {
        const AnalysedFrame& frame = rows.Row(row);
        statistics.Add(frame);
        responseTimes.Add(frame);
        load.Add(frame);
        if (frame.modbus) {
            named.insert(frame.modbus->unit);
        }
    }
    if (rowCount > 0) {
        firstTicks = rows.Row(0).frame.firstTicks;
        lastTicks = rows.Row(rowCount - 1).frame.firstTicks;
    }
    report = AlignColumns(statistics.Report(frequency));
    units.assign(named.begin(), named.end());
}

}  // namespace korvane
