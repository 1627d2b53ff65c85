/*
 * Helpers for tests that compare or read capture files byte by byte. FileImage builds the expected
 * bytes through chained calls, each adding to the end, so the order of calls is the order in the
 * file. MemorySink collects what a writer puts out, and TempDir with WriteFile and ReadFile covers
 * tests that need real files.
 */
#pragma once

#include <stdlib.h>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ByteSink.h"
#include "TestRecords.h"

namespace korvane::test {

// Builds capture file images by hand, field by field, little-endian.
class FileImage {
  public:
    FileImage& U8(std::uint8_t v) { return Little(v, 1); }
    FileImage& U16(std::uint16_t v) { return Little(v, 2); }
    FileImage& U32(std::uint32_t v) { return Little(v, 4); }
    FileImage& U64(std::uint64_t v) { return Little(v, 8); }
    FileImage& HexBytes(const std::string& hex) {
        const auto bytes = Hex(hex);
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    FileImage& Text(const std::string& text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    // Header of version 2 at 9600 8-O-0 on both channels and 1 GHz, without the record count.
    FileImage& DefaultHeader() {
        // The numbers are low byte first: 80 25 00 00 is 0x2580, or 9600.
        return HexBytes("02 00 00 00  80 25 00 00 08 01 00  80 25 00 00 08 01 00")
            .U64(1'000'000'000);
    }
    FileImage& ClassEntry(std::uint16_t schema, const std::string& name = "CKovBloc") {
        // The name follows its 16-bit length and has no terminator: schema 6 with the default name
        // gives FF FF 06 00 08 00 and then eight characters.
        return U16(0xFFFF).U16(schema).U16(static_cast<std::uint16_t>(name.size())).Text(name);
    }
    // A schema 6 body of a character record: port, bytes, zero status block, line errors (none
    // unless given), empty warning, modem lines 0, ticks.
    FileImage& Body6(std::int32_t port, const std::string& data, std::int64_t ticks,
                     std::uint32_t errors = 0) {
        // A negative port keeps its two's complement bits: -3 is written as FD FF FF FF. The whole
        // body takes 41 bytes plus the data, so 43 for "AB".
        U32(static_cast<std::uint32_t>(port)).U32(static_cast<std::uint32_t>(data.size()));
        Text(data).U32(0).U32(0).U32(0).U32(1).U32(errors).U8(0).U32(0);
        return U64(static_cast<std::uint64_t>(ticks));
    }

    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }

  private:
    // Writes the lowest width bytes of v, lowest first, whatever the byte order of the machine:
    // 0x2580 at width 2 becomes 80 25.
    FileImage& Little(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

class MemorySink final : public ByteSink {
  public:
    void Write(const std::uint8_t* data, std::size_t count) override {
        bytes.insert(bytes.end(), data, data + count);
    }
    std::vector<std::uint8_t> bytes;
};

// A directory of its own for one test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
        // mkdtemp creates the directory and writes its unique name over the six X's, so it needs a
        // string it may change.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing a file system error out
        // of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Reads until the end of the data without asking for a size, so it works on a FIFO too. A file
// that cannot be opened gives an empty vector.
inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace korvane::test
