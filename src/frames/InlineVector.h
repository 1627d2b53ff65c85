#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>

namespace korvane {

// A growable array of plain values that keeps up to `N` of them in itself and goes to the heap
// only beyond: a Modbus frame and the registers it carries fit inside, so that a million frames
// cost no allocation each. What it offers is what the frames use of std::vector.
template <typename T, std::size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T>, "values are copied as bytes");

  public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() = default;
    InlineVector(const InlineVector& other) { assign(other.begin(), other.end()); }
    InlineVector(InlineVector&& other) noexcept { TakeFrom(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) {
            assign(other.begin(), other.end());
        }
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept {
        if (this != &other) {
            heap_.reset();
            TakeFrom(other);
        }
        return *this;
    }
    ~InlineVector() = default;

    [[nodiscard]] T* data() { return heap_ ? heap_.get() : inline_; }
    [[nodiscard]] const T* data() const { return heap_ ? heap_.get() : inline_; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] T* begin() { return data(); }
    [[nodiscard]] T* end() { return data() + size_; }
    [[nodiscard]] const T* begin() const { return data(); }
    [[nodiscard]] const T* end() const { return data() + size_; }
    [[nodiscard]] T& operator[](std::size_t index) { return data()[index]; }
    [[nodiscard]] const T& operator[](std::size_t index) const { return data()[index]; }
    [[nodiscard]] const T& front() const { return data()[0]; }
    [[nodiscard]] const T& back() const { return data()[size_ - 1]; }

    void clear() { size_ = 0; }
    void push_back(T value) {
        Reserve(size_ + 1);
        data()[size_++] = value;
    }
    // New values are zero.
    void resize(std::size_t count) {
        Reserve(count);
        if (count > size_) {
            std::fill(data() + size_, data() + count, T{});
        }
        size_ = static_cast<std::uint32_t>(count);
    }
    template <typename Iterator>
    void assign(Iterator first, Iterator last) {
        if constexpr (std::contiguous_iterator<Iterator> &&
                      std::is_same_v<std::iter_value_t<Iterator>, T>) {
            Copy(std::to_address(first), std::to_address(last));
        } else {
            clear();
            for (; first != last; ++first) {
                push_back(static_cast<T>(*first));
            }
        }
    }

    [[nodiscard]] bool operator==(const InlineVector& other) const {
        return size_ == other.size_ && std::equal(begin(), end(), other.begin());
    }

  private:
    void Copy(const T* first, const T* last) {
        const auto count = static_cast<std::size_t>(last - first);
        size_ = 0;
        Reserve(count);
        if (count != 0) {
            std::memmove(data(), first, count * sizeof(T));
        }
        size_ = static_cast<std::uint32_t>(count);
    }
    void Reserve(std::size_t count) {
        if (count <= capacity_) {
            return;
        }
        const std::size_t grown = std::max<std::size_t>(count, std::size_t{capacity_} * 2);
        auto bigger = std::make_unique<T[]>(grown);  // throws std::bad_alloc when memory runs out
        if (size_ != 0) {
            std::memcpy(bigger.get(), data(), size_ * sizeof(T));
        }
        heap_ = std::move(bigger);
        capacity_ = static_cast<std::uint32_t>(grown);
    }
    void TakeFrom(InlineVector& other) noexcept {
        size_ = other.size_;
        capacity_ = other.capacity_;
        heap_ = std::move(other.heap_);
        // The whole inline room, whatever it holds: a fixed copy costs less than a measured one.
        std::memcpy(inline_, other.inline_, sizeof inline_);
        other.size_ = 0;
        other.capacity_ = N;
    }

    T inline_[N];  // the first size_ values count, while there is no heap_
    std::unique_ptr<T[]> heap_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = N;
};

}  // namespace korvane
