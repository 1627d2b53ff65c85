#include <mutex>
#include <string>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "Kovtool.h"
#include "StoredLineSettings.h"
#include "ToolSupport.h"

namespace korvane::kovtool {

namespace {

constexpr const char* kHelp =
    "Usage: kovtool convert IN.kov OUT.kov\n"
    "\n"
    "Reads a capture file of any header version and record schema and writes it in the current\n"
    "format (header version 2, record schema 6). Settings that an old file does not hold are\n"
    "written with their defaults (9600 8-O-0) and this machine's counter frequency. OUT.kov is\n"
    "replaced only once the new file is complete.\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written, 2 for wrong arguments.\n";

}  // namespace

int RunConvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (WantsHelp(args)) {
        out << kHelp;
        return kSuccess;
    }
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') {
            return UsageError(err, "convert", "unknown option '" + arg + "'");
        }
    }
    if (args.size() != 2) {
        return UsageError(err, "convert", "needs an input and an output file");
    }
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    StoredLineSettings lines;
    if (!OpenCapture(args[0], doc, lines, err)) {
        return kFailure;
    }
    try {
        CaptureFile::Save(args[1], doc, lines);
    } catch (const CaptureFileError& error) {
        err << "kovtool: " << args[1] << ": " << error.Describe() << "\n";
        return kFailure;
    }
    return kSuccess;
}

}  // namespace korvane::kovtool
