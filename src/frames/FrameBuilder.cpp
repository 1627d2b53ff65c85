#include "FrameBuilder.h"

#include <algorithm>

namespace korvane {

Frame FrameBuilder::Take(std::size_t count) {
    count = std::min(count, bytes_.size());
    Frame frame;
    if (count == 0) {
        return frame;
    }
    const StreamByte& first = bytes_.front();
    const StreamByte& last = bytes_[count - 1];
    frame.firstRecord = first.record;
    frame.firstOffset = first.offset;
    frame.lastRecord = last.record;
    frame.firstTicks = first.ticks;
    frame.lastTicks = last.ticks;
    frame.silenceTicks = first.silenceTicks;
    frame.bytes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        frame.bytes.push_back(bytes_[i].value);
        frame.lineErrors |= bytes_[i].lineErrors;
    }
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
    return frame;
}

}  // namespace korvane
