#include "FileSaving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "CaptureFileError.h"
#include "FileHandle.h"

namespace korvane::fileSaving {

namespace {

// Reads errno, so it must be called right after the failed call, before anything else can change
// it.
[[noreturn]] void ThrowWriteError() {
    throw CaptureFileError(CaptureFileError::Cause::WriteFailed, 0, std::strerror(errno));
}

// Writes all `count` bytes with `write(at, left, done)`, retrying after interruptions.
template <class Write>
void WriteLoop(const std::uint8_t* bytes, std::size_t count, Write write) {
    std::size_t done = 0;
    while (done < count) {
        // The system may accept fewer bytes than asked: if 4096 of 10000 are taken, the next turn
        // starts at byte 4096 with 5904 left.
        const ssize_t written = write(bytes + done, count - done, done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            ThrowWriteError();
        }
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

bool IsDescriptorName(const std::string& name) {
    return name == "-" || name.starts_with("/dev/fd/") || name == "/dev/stdout" ||
           name == "/dev/stderr" || name.starts_with("/proc/");
}

std::filesystem::path ResolveTarget(const std::filesystem::path& path) {
    std::filesystem::path name = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        // lstat looks at the link itself, not at what it leads to. A name that does not exist ends
        // the chain too, and is returned as the file to create.
        if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return name;
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(name, error);
        if (error) {
            return name;
        }
        if (IsDescriptorName(next.string())) {
            return next;
        }
        // A relative link counts from the directory that holds it: /a/link leading to b/x gives
        // /a/b/x.
        name = next.is_absolute() ? next : name.parent_path() / next;
    }
    throw CaptureFileError(CaptureFileError::Cause::WriteFailed, 0, "a loop of symbolic links");
}

bool WritesOver(const std::filesystem::path& output, const std::filesystem::path& input) {
    struct stat read {};
    if (::stat(input.c_str(), &read) != 0 || !S_ISREG(read.st_mode)) {
        return false;
    }
    // "-" is standard output; every other name is followed to the file it is (links, /dev/fd/N).
    struct stat written {};
    const int found =
        output == "-" ? ::fstat(STDOUT_FILENO, &written) : ::stat(output.c_str(), &written);
    return found == 0 && written.st_dev == read.st_dev && written.st_ino == read.st_ino;
}

void AdoptMode(int fd, const std::filesystem::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        (void)::fchmod(fd, info.st_mode & 0777);  // never set-user-ID, set-group-ID or sticky
    }
}

void WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    WriteLoop(bytes, count, [fd](const std::uint8_t* at, std::size_t left, std::size_t) {
        return ::write(fd, at, left);
    });
}

void WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
    WriteLoop(bytes, count,
              [fd, offset](const std::uint8_t* at, std::size_t left, std::size_t done) {
                  // The offset advances with what is already written, since pwrite neither uses
                  // nor moves the file position.
                  return ::pwrite(fd, at, left, static_cast<off_t>(offset + done));
              });
}

void CommitRename(int fd, const std::filesystem::path& from, const std::filesystem::path& target) {
    // Takes ownership at once, so that the descriptor is closed on each path that throws.
    FileHandle file(fd);
    // Must come before the rename; otherwise a power cut could leave the target's name on contents
    // that never reached the disk.
    if (::fsync(file.get()) != 0) {
        ThrowWriteError();
    }
    // Renamed while still open: the lock that marks the file as a save in progress holds until
    // it has its name.
    if (::rename(from.c_str(), target.c_str()) != 0) {
        ThrowWriteError();
    }
    // Released before closing, so that the destructor does not close the same number again, and
    // closed by hand because Reset ignores the result.
    if (::close(file.Release()) != 0) {
        ThrowWriteError();
    }
    SyncDirectoryOf(target);
}

bool RenameNew(const std::filesystem::path& from, const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // These three mean that the call or its flag is not supported here; other errors are real
    // failures.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        ThrowWriteError();
    }
    // A file system that cannot rename without replacing: a new link fails on a taken name.
    if (::link(from.c_str(), target.c_str()) == 0) {
        (void)::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    // Likewise, only errors that can mean hard links are unsupported lead on to the last way.
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
        ThrowWriteError();
    }
    // Nor links: the name is checked right before the rename.
    struct stat info {};
    // lstat, so that a dangling link also counts as a taken name.
    if (::lstat(target.c_str(), &info) == 0) {
        return false;
    }
    if (::rename(from.c_str(), target.c_str()) != 0) {
        ThrowWriteError();
    }
    return true;
}

void SyncDirectoryOf(const std::filesystem::path& path) {
    std::filesystem::path directory = path.parent_path();
    // A bare name such as "capture.bin" has no parent path and lies in the working directory.
    if (directory.empty()) {
        directory = ".";
    }
    const FileHandle handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.IsOpen()) {
        (void)::fsync(handle.get());  // some file systems cannot sync a directory: nothing to do
    }
}

}  // namespace korvane::fileSaving
