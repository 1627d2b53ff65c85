#include "SilenceFramer.h"

namespace korvane {

void SilenceFramer::Add(const StreamByte& byte, std::vector<Frame>& out) {
    if (!current_.Empty() && byte.silenceTicks >= gapTicks_) {
        out.push_back(current_.TakeAll());
    }
    current_.Add(byte);
    if (current_.Size() >= kLongestFrame) {
        out.push_back(current_.TakeAll());
        out.back().cut = true;
    }
}

void SilenceFramer::Silence(std::int64_t silence, std::vector<Frame>& out) {
    if (!current_.Empty() && silence >= gapTicks_) {
        out.push_back(current_.TakeAll());
    }
}

void SilenceFramer::Finish(std::vector<Frame>& out) {
    if (!current_.Empty()) {
        out.push_back(current_.TakeAll());
    }
}

}  // namespace korvane
