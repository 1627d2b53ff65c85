#include "CsvRows.h"

#include <array>
#include <string>

#include "ByteSink.h"
#include "CKorvaneView.h"
#include "Csv.h"
#include "DisplayColumns.h"
#include "FrameCells.h"
#include "FrameRows.h"
#include "LocaleText.h"

namespace korvane::csvRows {

namespace {

// The caller passes the same line buffer for each row; it is cleared first, so its storage can be
// reused.
template <std::size_t N>
void WriteRow(ByteSink& sink, std::string& line, const std::array<std::string, N>& cells) {
    line.clear();
    csv::AppendRow(line, cells);
    sink.Write(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

}  // namespace

void Write(const CKorvaneView& rows, ByteSink& sink) {
    std::array<std::string, rowCells::kColumnCount> cells;
    std::string line;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        cells[column] = kDisplayColumns[column].title;
    }
    WriteRow(sink, line, cells);
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        for (int column = 0; column < rowCells::kColumnCount; ++column) {
            std::string cell = rows.CellText(row, column);
            // The file is UTF-8: the text of the line and a warning (which may name a device by
            // its path) are in the locale's characters.
            const bool localeText = column == rowCells::kText || column == rowCells::kWarning;
            cells[static_cast<std::size_t>(column)] =
                localeText ? LocaleToUtf8(cell) : std::move(cell);
        }
        WriteRow(sink, line, cells);
    }
}

void Write(const FrameRows& frames, ByteSink& sink) {
    std::array<std::string, FrameRows::kColumnCount> cells;
    std::string line;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        cells[column] = frameCells::kHeadings[column];
    }
    WriteRow(sink, line, cells);
    for (std::size_t row = 0; row < frames.RowCount(); ++row) {
        for (int column = 0; column < FrameRows::kColumnCount; ++column) {
            cells[static_cast<std::size_t>(column)] = frames.CellText(row, column);
        }
        WriteRow(sink, line, cells);
    }
}

}  // namespace korvane::csvRows
