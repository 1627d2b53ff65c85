/*
 * Cuts a byte stream into text lines, keeping a line that ended in CR pending until the next byte
 * or Finish, because an LF may still belong to it.
 */
#include "LineFramer.h"

namespace korvane {

void LineFramer::Add(const StreamByte& byte, std::vector<Frame>& out) {
    if (afterCr_) {
        afterCr_ = false;
        if (byte.value == '\n') {
            current_.Add(byte);
            out.push_back(current_.TakeAll());
            return;
        }
        // The CR alone ended that line; this byte starts the next one.
        out.push_back(current_.TakeAll());
    }
    current_.Add(byte);
    if (byte.value == '\r') {
        afterCr_ = true;
    } else if (byte.value == '\n') {
        out.push_back(current_.TakeAll());
    } else if (current_.Size() >= kLongestFrame) {
        out.push_back(current_.TakeAll());
        out.back().cut = true;
    }
}

void LineFramer::Silence(std::int64_t, std::vector<Frame>&) {}

void LineFramer::Finish(std::vector<Frame>& out) {
    afterCr_ = false;
    if (!current_.Empty()) {
        Frame frame = current_.TakeAll();
        // A pending line that ends in CR is whole: it only waited for an LF.
        frame.incomplete = frame.bytes.back() != '\r' && frame.bytes.back() != '\n';
        out.push_back(std::move(frame));
    }
}

}  // namespace korvane
