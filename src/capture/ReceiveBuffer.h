#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

// A port's own receive buffer: bytes appended at the back in runs, taken from the front in runs,
// kept in one contiguous block (the taken front is given back when it grows large or the buffer
// empties), so that filling and taking cost a copy of the bytes and nothing per byte.
class ReceiveBuffer {
  public:
    [[nodiscard]] std::size_t size() const { return bytes_.size() - head_; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] std::span<const std::uint8_t> View() const {
        return {bytes_.data() + head_, size()};
    }

    void Append(const std::uint8_t* bytes, std::size_t count) {
        bytes_.insert(bytes_.end(), bytes, bytes + count);
    }
    void Push(std::uint8_t byte) { bytes_.push_back(byte); }
    // Copies up to `count` bytes from the front to `to` and takes them; returns how many.
    std::size_t Take(std::uint8_t* to, std::size_t count);
    void Clear() {
        bytes_.clear();
        head_ = 0;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;  // bytes before it are taken
};

}  // namespace korvane
