#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CKorvaneView.h"
#include "RowCells.h"
#include "RowFilter.h"

namespace korvane::kovtool {

// The options of `kovtool dump`, which `kovtool export --format csv` takes too: the display mode
// and its bloc lengths, the filter, the Time cells, the format and the capture file.
struct DumpArguments {
    std::string file;
    CKorvaneView::DisplayMode mode = CKorvaneView::kExpert;
    std::int32_t asciiBloc = 48;
    std::int32_t binaryBloc = 16;
    RowFilter filter;
    rowCells::TimeFormat time = rowCells::TimeFormat::kRelative;
    bool csv = false;

    // Reads the arguments; what is wrong with them, if anything.
    [[nodiscard]] std::optional<std::string> Parse(const std::vector<std::string>& args);
};

// The rows of a capture as `kovtool dump` prints them; `command` names the command that runs it
// in what it says ("dump", "export").
int RunDumpWith(const DumpArguments& parsed, const std::string& command, std::ostream& out,
                std::ostream& err);

}  // namespace korvane::kovtool
