#pragma once

#include <algorithm>
#include <cstdint>

namespace korvane {

// A run of consecutive record numbers, oldest first: the records of the capture that the display
// has not taken yet.
class RecordRange {
  public:
    [[nodiscard]] bool empty() const { return first_ == end_; }
    [[nodiscard]] std::uint64_t size() const { return end_ - first_; }
    [[nodiscard]] std::uint64_t front() const { return first_; }
    [[nodiscard]] std::uint64_t back() const { return end_ - 1; }
    [[nodiscard]] std::uint64_t end() const { return end_; }

    // Adds the record numbered `number`, which follows the last one.
    void push_back(std::uint64_t number) {
        if (empty()) {
            first_ = number;
        }
        end_ = number + 1;
    }
    void pop_front() { ++first_; }
    // Takes the `count` oldest numbers off the run.
    void DropFront(std::uint64_t count) { first_ += std::min(count, size()); }
    void clear() { first_ = end_; }

  private:
    std::uint64_t first_ = 0;
    std::uint64_t end_ = 0;
};

}  // namespace korvane
