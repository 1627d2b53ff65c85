/*
 * Holds the argument checks, messages and file opening that kovtool commands share. Messages go to
 * the stream the caller passes, and nothing is kept between calls. OpenCapture ties the reading
 * helpers together: after a successful open the two warning functions look at the result, and a
 * CaptureFileError goes to ReportReadError.
 */
#include "ToolSupport.h"

#include <algorithm>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "FileSaving.h"
#include "Kovtool.h"

namespace korvane::kovtool {

// Help is found at any position, so "-o --help" asks for help and does not name a file.
bool WantsHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& arg) { return arg == "-h" || arg == "--help"; });
}

int UsageError(std::ostream& err, const std::string& command, const std::string& message) {
    // With the command "info" the line begins "kovtool info: ".
    err << "kovtool " << command << ": " << message << "\n"
        << "Try 'kovtool " << command << " --help'.\n";
    return kUsage;
}

bool RefusesOutputOverInput(std::ostream& err, const std::string& command, const std::string& input,
                            const std::string& output) {
    // WritesOver takes the output first, the reverse of this function's own order.
    if (!fileSaving::WritesOver(output, input)) {
        return false;
    }
    (void)UsageError(err, command, "the output must be another file than " + input);
    return true;
}

std::optional<CaptureFileInfo> OpenCapture(const std::string& path, CKorvaneDoc& doc,
                                           LineSettingsAccess& lines, std::ostream& err) {
    try {
        const CaptureFileInfo info = CaptureFile::Open(path, doc, lines);
        // The frequency is in the document only after Open. Neither warning makes the call fail:
        // the caller still gets the info.
        WarnIfFrequencyDamaged(path, doc.counterFrequency, err);
        WarnIfMarksDamaged(path, info, err);
        return info;
    } catch (const CaptureFileError& error) {
        ReportReadError(path, error, err);
    }
    return std::nullopt;
}

void ReportReadError(const std::string& path, const CaptureFileError& error, std::ostream& err) {
    if (error.cause() == CaptureFileError::Cause::Interrupted) {
        err << "kovtool: " << path
            << ": an interrupted capture (its recording never finished); 'kovtool recover " << path
            << " -o NEW.kov' saves its complete records\n";
    } else {
        err << "kovtool: " << path << ": " << error.Describe() << "\n";
    }
}

void WarnIfMarksDamaged(const std::string& path, const CaptureFileInfo& info, std::ostream& err) {
    if (!info.marksProblem.empty()) {
        err << "kovtool: " << path << ": warning: " << info.marksProblem << "\n";
    }
}

void WarnIfFrequencyDamaged(const std::string& path, std::int64_t frequency, std::ostream& err) {
    // This only warns; RunInfo, for one, goes on and prints the damaged value.
    if (frequency <= 0) {
        err << "kovtool: " << path << ": the counter frequency in the file, " << frequency
            << ", is damaged: times are not shown\n";
    }
}

}  // namespace korvane::kovtool
