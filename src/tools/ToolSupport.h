#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CaptureFileInfo.h"

namespace korvane {
class CKorvaneDoc;
class LineSettingsAccess;
}  // namespace korvane

namespace korvane::kovtool {

// True when the arguments ask for help ("-h" or "--help").
[[nodiscard]] bool WantsHelp(const std::vector<std::string>& args);

// Prints "kovtool: <message>" and the hint to use --help; returns kUsage.
int UsageError(std::ostream& err, const std::string& command, const std::string& message);

// Opens a capture file into the document. On failure prints one line naming the file, the cause
// and the offset, and returns nothing.
std::optional<CaptureFileInfo> OpenCapture(const std::string& path, CKorvaneDoc& doc,
                                           LineSettingsAccess& lines, std::ostream& err);

}  // namespace korvane::kovtool
