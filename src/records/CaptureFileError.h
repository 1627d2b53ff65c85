#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace korvane {

// Why a capture file could not be read or written. A damaged file names the cause and the byte
// offset where reading stopped: the first byte of the field or entry that could not be read.
class CaptureFileError : public std::runtime_error {
  public:
    enum class Cause {
        EndOfFile,    // the file ends before a field, a text or a record's bytes are complete
        BadClass,     // a class entry names a class other than CKovBloc
        BadIndex,     // a tag that is null, refers to an earlier object, or to no class entry
        BadText,      // a text length prefix of no known form
        OutOfMemory,  // a record's bytes could not be allocated
        OpenFailed,   // the file could not be opened or read
        WriteFailed,  // the file could not be written
        Interrupted,  // the recording of the capture never finished; 'kovtool recover' saves it
        Cancelled,    // the user stopped the reading
    };

    CaptureFileError(Cause cause, std::uint64_t offset, std::string detail = {});

    [[nodiscard]] Cause cause() const { return cause_; }
    [[nodiscard]] std::uint64_t offset() const { return offset_; }
    [[nodiscard]] const std::string& detail() const { return detail_; }
    [[nodiscard]] bool IsDamagedFile() const;
    // "unexpected end of file at byte 86", "cannot open: No such file or directory", ...
    [[nodiscard]] std::string Describe() const;

    [[nodiscard]] static const char* CauseName(Cause cause);

  private:
    Cause cause_;
    std::uint64_t offset_;
    std::string detail_;
};

}  // namespace korvane
