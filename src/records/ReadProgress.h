#pragma once

#include <atomic>
#include <cstdint>

namespace korvane {

// How far the reading of a capture file has come, for a window that shows it while a thread of
// its own reads; and the request to stop it.
struct ReadProgress {
    std::atomic<std::uint64_t> bytesRead{0};
    std::atomic<std::uint64_t> fileSize{0};
    std::atomic<bool> cancel{false};  // the reading ends with CaptureFileError (Cancelled)
};

}  // namespace korvane
