/*
 * Turns the cause of a failed read or write into text. CauseName gives the fixed phrase that
 * what() returns, and Describe adds the detail and, for a damaged file, the byte offset.
 */
#include "CaptureFileError.h"

namespace korvane {

CaptureFileError::CaptureFileError(Cause cause, std::uint64_t offset, std::string detail)
    : std::runtime_error(CauseName(cause)),
      cause_(cause),
      offset_(offset),
      detail_(std::move(detail)) {}

const char* CaptureFileError::CauseName(Cause cause) {
    switch (cause) {
        case Cause::EndOfFile:
            return "unexpected end of file";
        case Cause::BadClass:
            return "bad class";
        case Cause::BadIndex:
            return "bad object index or tag";
        case Cause::BadText:
            return "bad text length";
        case Cause::OutOfMemory:
            return "out of memory";
        case Cause::OpenFailed:
            return "cannot open";
        case Cause::WriteFailed:
            return "cannot write";
        case Cause::Interrupted:
            return "interrupted capture";
        case Cause::Cancelled:
            return "cancelled";
    }
    // Reached only by a value outside the enumeration, as every enumerator returns above.
    return "unknown error";
}

// OutOfMemory counts as damage here too, so Describe gives its offset.
bool CaptureFileError::IsDamagedFile() const {
    return cause_ != Cause::OpenFailed && cause_ != Cause::WriteFailed &&
           cause_ != Cause::Cancelled;
}

std::string CaptureFileError::Describe() const {
    if (cause_ == Cause::Interrupted) {
        return "interrupted capture: its recording never finished; 'kovtool recover FILE -o "
               "NEW.kov' saves its complete records";
    }
    std::string text = CauseName(cause_);
    if (!detail_.empty()) {
        // BadClass at offset 30 with detail X gives "bad class (X) at byte 30"; OpenFailed with
        // the same detail gives "cannot open: X".
        text += IsDamagedFile() ? " (" + detail_ + ")" : ": " + detail_;
    }
    if (IsDamagedFile()) {
        text += " at byte " + std::to_string(offset_);
    }
    return text;
}

}  // namespace korvane
