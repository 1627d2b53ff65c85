#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace korvane {

// How the window records a live capture in files of a rotating recording instead of keeping it
// in the state directory until it is saved: a new file every `megabytes` megabytes (1,000,000
// bytes) or every `minutes` minutes, whichever comes first, in `folder`, keeping the newest
// `keep` completed files of the capture (0: all). Without a size and a time nothing rotates.
struct RotationSettings {
    std::string folder;  // empty: the default folder
    std::uint32_t megabytes = 0;
    std::uint32_t minutes = 0;
    std::uint32_t keep = 0;

    [[nodiscard]] bool Rotates() const { return megabytes != 0 || minutes != 0; }
    [[nodiscard]] std::uint64_t RotateBytes() const { return std::uint64_t{megabytes} * 1'000'000; }
    [[nodiscard]] std::chrono::milliseconds RotateAge() const {
        return std::chrono::minutes(minutes);
    }

    friend bool operator==(const RotationSettings&, const RotationSettings&) = default;
};

}  // namespace korvane
