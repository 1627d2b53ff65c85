#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "LargeBlocks.h"

namespace korvane {

// A growable array of values of a hundred bytes or so, for millions of them, in large blocks
// that never move: no allocation per value, no copy as it grows, references that stay valid,
// and a few page faults per hundred megabytes where the kernel gives huge pages (a million
// frames in blocks of a few hundred bytes cost the allocator more than reading them). One
// thread at a time.
template <typename T>
class LargeBlockArray {
  public:
    static constexpr std::size_t kPerBlock = largeBlocks::kBlockSize / sizeof(T);
    static_assert(kPerBlock > 0, "a value larger than a block");

    LargeBlockArray() = default;
    ~LargeBlockArray() { clear(); }
    LargeBlockArray(const LargeBlockArray&) = delete;
    LargeBlockArray& operator=(const LargeBlockArray&) = delete;
    LargeBlockArray(LargeBlockArray&& other) noexcept
        : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {}
    LargeBlockArray& operator=(LargeBlockArray&& other) noexcept {
        if (this != &other) {
            clear();
            blocks_ = std::move(other.blocks_);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }

    // Throws std::bad_alloc when there is no memory; the array is then as it was.
    void push_back(T&& value) {
        if (size_ == blocks_.size() * kPerBlock) {
            if (blocks_.size() == blocks_.capacity()) {
                // Before the block, so that nothing is left to give back once it is there.
                blocks_.reserve(std::max<std::size_t>(8, blocks_.size() * 2));
            }
            blocks_.emplace_back(static_cast<T*>(largeBlocks::Allocate(largeBlocks::kBlockSize)));
        }
        new (Slot(size_)) T(std::move(value));
        ++size_;
    }
    void push_back(const T& value) { push_back(T(value)); }
    // Puts `value` at `index`, the values from there on one place further; throws std::bad_alloc
    // when there is no memory, and the array is then as it was.
    void insert(std::size_t index, const T& value) {
        push_back(value);
        for (std::size_t at = size_ - 1; at > index; --at) {
            *Slot(at) = std::move(*Slot(at - 1));
        }
        *Slot(index) = value;
    }
    // The value at `index` goes, the values after it one place back.
    void erase(std::size_t index) {
        for (std::size_t at = index; at + 1 < size_; ++at) {
            *Slot(at) = std::move(*Slot(at + 1));
        }
        pop_back();
    }
    // In an array kept in increasing order: the index of the first value not less than `value`.
    [[nodiscard]] std::size_t LowerBound(const T& value) const {
        std::size_t first = 0;
        for (std::size_t count = size_; count > 0;) {
            const std::size_t half = count / 2;
            if (*Slot(first + half) < value) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    }
    // The last value goes; its block stays for the next one.
    void pop_back() noexcept {
        Slot(size_ - 1)->~T();
        --size_;
    }
    [[nodiscard]] T& back() { return *Slot(size_ - 1); }
    [[nodiscard]] const T& back() const { return *Slot(size_ - 1); }

    [[nodiscard]] T& operator[](std::size_t index) { return *Slot(index); }
    [[nodiscard]] const T& operator[](std::size_t index) const { return *Slot(index); }
    // Throws std::out_of_range past the end.
    [[nodiscard]] const T& at(std::size_t index) const {
        if (index >= size_) {
            throw std::out_of_range("no such value");
        }
        return *Slot(index);
    }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }

    // Every value goes, and with them every block.
    void clear() noexcept {
        for (std::size_t index = size_; index > 0; --index) {
            Slot(index - 1)->~T();
        }
        size_ = 0;
        blocks_.clear();
        blocks_.shrink_to_fit();
    }

  private:
    struct FreeBlock {
        void operator()(T* block) const noexcept {
            largeBlocks::Free(block, largeBlocks::kBlockSize);
        }
    };
    [[nodiscard]] T* Slot(std::size_t index) const {
        return blocks_[index / kPerBlock].get() + index % kPerBlock;
    }

    std::vector<std::unique_ptr<T, FreeBlock>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace korvane
