/*
 * Taking only advances a front offset; storage is reclaimed when nothing remains or the taken part
 * dominates.
 */
#include "ReceiveBuffer.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {
constexpr std::size_t kGiveBack = 32 * 1024;  // a taken front this large is given back
}  // namespace

std::size_t ReceiveBuffer::Take(std::uint8_t* to, std::size_t count) {
    const std::size_t taken = std::min(count, size());
    if (taken > 0) {
        std::memcpy(to, bytes_.data() + head_, taken);
    }
    head_ += taken;
    if (head_ == bytes_.size()) {
        Clear();
    } else if (head_ >= kGiveBack && head_ * 2 >= bytes_.size()) {
        // Here at most as many bytes move as were taken: with 40000 of 60000 taken, 20000 move.
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    return taken;
}

}  // namespace korvane
