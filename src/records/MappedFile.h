#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace korvane {

// A regular file mapped into memory for reading, so that a capture of any size is scanned
// without reading it into memory first.
class MappedFile {
  public:
    // Throws CaptureFileError (OpenFailed) when the file cannot be opened or is not a regular
    // file.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    [[nodiscard]] std::span<const std::uint8_t> Bytes() const { return {data_, size_}; }

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace korvane
