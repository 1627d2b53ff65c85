#include "FileSaving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "CaptureFileError.h"
#include "FileHandle.h"

namespace korvane::fileSaving {

namespace {

[[noreturn]] void ThrowWriteError() {
    throw CaptureFileError(CaptureFileError::Cause::WriteFailed, 0, std::strerror(errno));
}

}  // namespace

std::filesystem::path ResolveTarget(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error)) {
        return path;
    }
    std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    return error ? path : target;
}

int CreateBeside(const std::filesystem::path& target, std::filesystem::path& created) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = target;
        created += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            AdoptMode(fd, target);
            return fd;
        }
        if (errno != EEXIST) {
            ThrowWriteError();
        }
    }
    ThrowWriteError();
}

void AdoptMode(int fd, const std::filesystem::path& target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0) {
        (void)::fchmod(fd, info.st_mode & 07777);
    }
}

void WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            ThrowWriteError();
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            ThrowWriteError();
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
}

void CommitRename(int fd, const std::filesystem::path& from, const std::filesystem::path& target) {
    FileHandle file(fd);
    if (::fsync(file.get()) != 0) {
        ThrowWriteError();
    }
    if (::close(file.Release()) != 0) {
        ThrowWriteError();
    }
    if (::rename(from.c_str(), target.c_str()) != 0) {
        ThrowWriteError();
    }
    SyncDirectoryOf(target);
}

void SyncDirectoryOf(const std::filesystem::path& path) {
    std::filesystem::path directory = path.parent_path();
    if (directory.empty()) {
        directory = ".";
    }
    const FileHandle handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.IsOpen()) {
        (void)::fsync(handle.get());  // some file systems cannot sync a directory: nothing to do
    }
}

}  // namespace korvane::fileSaving
