/*
 * Maps a regular file read-only for as long as the object lives; the constructor either leaves a
 * usable span or throws, and an empty file gives an empty span with no mapping behind it.
 */
#include "MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "CaptureFileError.h"
#include "FileHandle.h"

namespace korvane {

MappedFile::MappedFile(const std::filesystem::path& path) {
    using Cause = CaptureFileError::Cause;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the check
    // below then turns away.
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.get(), &info) != 0) {
        throw CaptureFileError(Cause::OpenFailed, 0, std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw CaptureFileError(Cause::OpenFailed, 0, "not a regular file");
    }
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ == 0) {
        // mmap refuses a length of zero.
        return;
    }
    void* mapped = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (mapped == MAP_FAILED) {
        size_ = 0;
        throw CaptureFileError(Cause::OpenFailed, 0, std::strerror(errno));
    }
    data_ = static_cast<const std::uint8_t*>(mapped);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) {
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
    }
}

}  // namespace korvane
