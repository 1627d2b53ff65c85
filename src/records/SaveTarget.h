#pragma once

#include <filesystem>

#include "FileHandle.h"

namespace korvane {

// Where a save writes, chosen so that saving never replaces what is not a capture file:
// - a regular file, or a name not taken yet: a new file is written beside it under a short name
//   of its own (".korvane-save-..."), flushed, and renamed over it, so that a failed save leaves
//   the previous file intact; only the permission bits of the file it replaces are kept (never
//   set-user-ID or set-group-ID);
// - a symbolic link is followed to the file it names, also when that does not exist yet, so the
//   link stays a link; a loop of links is refused;
// - "-", /dev/stdout and the like (a link into /proc), a FIFO with a reader, a terminal or
//   another character device (/dev/null): written into directly;
// - a directory, a block device, a socket, a FIFO without a reader: refused.
// Leftovers of saves that were killed (temporary files that no running save holds) are removed
// from the directory by the next save there. Failures throw CaptureFileError (WriteFailed).
//
// A save that must never replace a file writes a new file into a directory and puts it in place
// with CommitNew, which refuses a name that is taken.
class SaveTarget {
  public:
    struct NewFile {
        std::filesystem::path directory;
    };

    explicit SaveTarget(const std::filesystem::path& path);
    explicit SaveTarget(const NewFile& place);
    ~SaveTarget();  // a save that was not committed leaves nothing behind
    SaveTarget(const SaveTarget&) = delete;
    SaveTarget& operator=(const SaveTarget&) = delete;

    [[nodiscard]] int fd() const { return file_.get(); }
    [[nodiscard]] bool IsDirect() const { return temporary_.empty(); }
    // The save is complete: flushed to the disk and put in place (or, written directly, closed).
    void Commit();
    // A NewFile is complete: flushed to the disk and given `name` (in its directory) unless a
    // file, a link or anything else has that name. False then: nothing changed, and another name
    // can be tried.
    [[nodiscard]] bool CommitNew(const std::filesystem::path& name);

  private:
    void CreateTemporary(const std::filesystem::path& directory);

    FileHandle file_;
    std::filesystem::path temporary_;  // empty when written directly
    std::filesystem::path target_;
};

}  // namespace korvane
