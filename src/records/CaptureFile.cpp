#include "CaptureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "ByteSink.h"
#include "CKorvaneDoc.h"
#include "CaptureFileError.h"
#include "CaptureFileReader.h"
#include "CaptureFileWriter.h"
#include "TickCounter.h"

namespace korvane {

namespace {

using Cause = CaptureFileError::Cause;

[[noreturn]] void ThrowErrno(Cause cause, const std::string& what) {
    throw CaptureFileError(cause, 0, what + std::strerror(errno));
}

// Owns a file descriptor.
class FileHandle {
  public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        ThrowErrno(Cause::OpenFailed, "");
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        ThrowErrno(Cause::OpenFailed, "");
    }
    if (!S_ISREG(info.st_mode)) {
        throw CaptureFileError(Cause::OpenFailed, 0, "not a regular file");
    }
    std::vector<std::uint8_t> image;
    try {
        image.reserve(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        throw CaptureFileError(Cause::OutOfMemory, 0, "file too large to read");
    }
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ThrowErrno(Cause::OpenFailed, "");
        }
        if (got == 0) {
            break;
        }
        image.insert(image.end(), chunk, chunk + got);
    }
    return image;
}

class FileSink final : public ByteSink {
  public:
    explicit FileSink(int fd) : fd_(fd) {}
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        while (count > 0) {
            const ssize_t written = ::write(fd_, bytes, count);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                ThrowErrno(Cause::WriteFailed, "");
            }
            bytes += written;
            count -= static_cast<std::size_t>(written);
        }
    }

  private:
    int fd_;
};

// Creates a new file beside the target, with the permissions a new file gets (0666 less the
// umask), or those of the target when it exists.
int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& created) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = target;
        created += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat info {};
            if (::stat(target.c_str(), &info) == 0) {
                (void)::fchmod(fd, info.st_mode & 07777);
            }
            return fd;
        }
        if (errno != EEXIST) {
            ThrowErrno(Cause::WriteFailed, "");
        }
    }
    ThrowErrno(Cause::WriteFailed, "");
}

}  // namespace

CaptureFileInfo CaptureFile::Open(const std::filesystem::path& path, CKorvaneDoc& doc,
                                  LineSettingsAccess& lines) {
    const std::vector<std::uint8_t> image = ReadWholeFile(path);
    doc.DeleteContents();
    if (image.empty()) {
        return {};
    }
    try {
        return CaptureFileReader::Read(image, doc, lines);
    } catch (const CaptureFileError&) {
        (void)doc.OnNewDocument();
        throw;
    }
}

void CaptureFile::Save(const std::filesystem::path& path, const CKorvaneDoc& doc,
                       const LineSettingsAccess& lines) {
    // Save beside the file a symbolic link points to, so that the link stays a link.
    std::error_code error;
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, error)) {
        target = std::filesystem::weakly_canonical(path, error);
        if (error) {
            target = path;
        }
    }
    std::filesystem::path temporary;
    FileHandle file(CreateTemporaryBeside(target, temporary));
    try {
        FileSink sink(file.get());
        CaptureFileWriter::Write(doc, lines, sink);
        if (::fsync(file.get()) != 0) {
            ThrowErrno(Cause::WriteFailed, "");
        }
        if (::close(file.Release()) != 0) {
            ThrowErrno(Cause::WriteFailed, "");
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            ThrowErrno(Cause::WriteFailed, "");
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

}  // namespace korvane
