#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// Where a capture file's bytes go: a file on disk, or memory in tests. Write throws on failure.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(const std::uint8_t* bytes, std::size_t count) = 0;
};

}  // namespace korvane
