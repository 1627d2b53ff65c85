/*
 * Picks between writing straight into an existing object and writing a temporary file that is
 * renamed into place. The state that carries this choice is temporary_: while it holds a path, the
 * destructor removes that file, and a successful commit clears it. A save made from a path ends
 * with Commit, one made from a NewFile with CommitNew. A lock on the temporary file shows other
 * saves that it is in use.
 */
#include "SaveTarget.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "CaptureFileError.h"
#include "FileSaving.h"

namespace korvane {

namespace {

using Cause = CaptureFileError::Cause;
// CreateTemporary names files with this and RemoveLeftovers finds them by it, so both must use the
// same prefix.
constexpr std::string_view kTemporaryPrefix = ".korvane-save-";

[[noreturn]] void Refuse(const std::string& why) {
    throw CaptureFileError(Cause::WriteFailed, 0, why);
}

// Reads errno, so it has to run before another call can change it.
[[noreturn]] void ThrowErrno() {
    Refuse(std::strerror(errno));
}

// Removes temporary files of earlier saves in `directory` that no running save holds.
void RemoveLeftovers(const std::filesystem::path& directory) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kTemporaryPrefix)) {
            continue;
        }
        // Neither a link nor a FIFO that happens to carry the prefix may lead this elsewhere or
        // make it wait. The unlink happens while the lock is held.
        const FileHandle file(
            ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (file.IsOpen() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlink(entry.path().c_str());
        }
    }
}

FileHandle OpenDirect(const std::string& name) {
    if (name == "-") {
        // A duplicate, so that closing it at the end of the save leaves the process's own standard
        // output open.
        FileHandle out(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
        if (!out.IsOpen()) {
            ThrowErrno();
        }
        return out;
    }
    // Non-blocking, so that a FIFO nobody reads is refused instead of waited for.
    FileHandle file(::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!file.IsOpen()) {
        if (errno == ENXIO) {
            Refuse("a FIFO that nobody reads");
        }
        ThrowErrno();
    }
    struct stat info {};
    // Standard output redirected to a file: what was there before must not outlast a shorter
    // capture.
    if (::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::ftruncate(file.get(), 0) != 0) {
        ThrowErrno();
    }
    (void)::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    // Non-blocking mode was wanted for the open alone; with it cleared, a slow reader makes writes
    // wait instead of failing with EAGAIN.
    return file;
}

}  // namespace

SaveTarget::SaveTarget(const std::filesystem::path& path) {
    // Tested before links are followed and again afterwards, since an ordinary link may lead to a
    // descriptor name.
    if (fileSaving::IsDescriptorName(path.string())) {
        file_ = OpenDirect(path.string());
        return;
    }
    target_ = fileSaving::ResolveTarget(path);
    if (fileSaving::IsDescriptorName(target_.string())) {
        file_ = OpenDirect(target_.string());
        return;
    }
    struct stat info {};
    if (::stat(target_.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            Refuse("it is a directory");
        }
        if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
            file_ = OpenDirect(target_.string());
            return;
        }
        if (!S_ISREG(info.st_mode)) {
            Refuse(S_ISBLK(info.st_mode) ? "it is a block device, which is never replaced"
                                         : "it is not a regular file");
        }
    }
    std::filesystem::path directory = target_.parent_path();
    if (directory.empty()) {
        directory = ".";
    }
    CreateTemporary(directory);
    // A rename brings the new file's own mode along, so the mode must be set on the temporary file
    // before Commit.
    fileSaving::AdoptMode(file_.get(), target_);
}

// No name is known yet and target_ stays empty, which is why this save ends with CommitNew.
SaveTarget::SaveTarget(const NewFile& place) {
    CreateTemporary(place.directory.empty() ? std::filesystem::path(".") : place.directory);
}

void SaveTarget::CreateTemporary(const std::filesystem::path& directory) {
    RemoveLeftovers(directory);
    // The process id keeps processes apart and the serial keeps saves within one apart, also
    // across threads: process 812 starts with ".korvane-save-812-0".
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100 && !file_.IsOpen(); ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "%.*s%d-%u", static_cast<int>(kTemporaryPrefix.size()),
                      kTemporaryPrefix.data(), static_cast<int>(::getpid()), serial++);
        temporary_ = directory / name;
        file_.Reset(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        // Only a taken name is worth another try, with the next serial; after 100 of them the
        // error is reported.
        if (!file_.IsOpen() && errno != EEXIST) {
            temporary_.clear();
            ThrowErrno();
        }
    }
    if (!file_.IsOpen()) {
        temporary_.clear();
        ThrowErrno();
    }
    (void)::flock(file_.get(), LOCK_EX | LOCK_NB);  // held until the save is over
}

SaveTarget::~SaveTarget() {
    if (!temporary_.empty()) {
        file_.Reset();
        ::unlink(temporary_.c_str());
    }
}

void SaveTarget::Commit() {
    if (temporary_.empty()) {
        // The handle lets go of the descriptor first, so it is not closed twice. A failed close
        // can be the first sign of a lost write.
        if (::close(file_.Release()) != 0 && errno != EINVAL) {
            ThrowErrno();
        }
        return;
    }
    // If this throws, temporary_ is still set and the destructor removes the file.
    fileSaving::CommitRename(file_.Release(), temporary_, target_);
    temporary_.clear();
}

bool SaveTarget::CommitNew(const std::filesystem::path& name) {
    // The contents reach the disk before the name does, so the name cannot outlive a crash without
    // them.
    if (::fsync(file_.get()) != 0) {
        ThrowErrno();
    }
    // Renamed while still open: the lock that marks the file as a save in progress holds until
    // it has its name.
    if (!fileSaving::RenameNew(temporary_, name)) {
        return false;
    }
    // From the rename on the file belongs to its new name: a failing close still throws, but the
    // file stays.
    temporary_.clear();
    if (::close(file_.Release()) != 0) {
        ThrowErrno();
    }
    fileSaving::SyncDirectoryOf(name);
    return true;
}

}  // namespace korvane
