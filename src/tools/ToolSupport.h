#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CaptureFileInfo.h"
#include "ChannelPlan.h"
#include "PlannedChannels.h"

namespace korvane {
class ApplicationCore;
class CKorvaneDoc;
class CaptureFileError;
class LineSettingsAccess;
}  // namespace korvane

namespace korvane::kovtool {

// True when the arguments ask for help ("-h" or "--help").
[[nodiscard]] bool WantsHelp(const std::vector<std::string>& args);

// Prints "kovtool: <message>" and the hint to use --help; returns kUsage.
int UsageError(std::ostream& err, const std::string& command, const std::string& message);

// An output that would write over the input (the same file, also through a link) is refused
// before anything is written: true then, said on `err` as a usage error.
[[nodiscard]] bool RefusesOutputOverInput(std::ostream& err, const std::string& command,
                                          const std::string& input, const std::string& output);

// Opens a capture file into the document. On failure prints one line naming the file, the cause
// and the offset, and returns nothing.
std::optional<CaptureFileInfo> OpenCapture(const std::string& path, CKorvaneDoc& doc,
                                           LineSettingsAccess& lines, std::ostream& err);

// The line for a capture file that cannot be read: the file, the cause and the offset, or for an
// interrupted recording how to recover it.
void ReportReadError(const std::string& path, const CaptureFileError& error, std::ostream& err);
// The warning for a counter frequency of 0 or below, when it is one: no times are shown.
void WarnIfFrequencyDamaged(const std::string& path, std::int64_t frequency, std::ostream& err);
// The warning for marks left out because they are damaged, when they were.
void WarnIfMarksDamaged(const std::string& path, const CaptureFileInfo& info, std::ostream& err);

}  // namespace korvane::kovtool
