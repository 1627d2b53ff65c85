/*
 * Runs a three-state machine over the raw bytes: plain runs are copied whole, and an FF leads
 * through one or two more states that decide what it meant. The state outlives the call, so an FF
 * that ends one read is completed by the first byte of the next.
 */
#include "ParityMarkParser.h"

#include <cstring>

namespace korvane {

ParityMarkParser::Marks ParityMarkParser::Feed(const std::uint8_t* raw, std::size_t count,
                                               ReceiveBuffer& out) {
    Marks marks;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = raw[i];
        switch (state_) {
            case State::Plain: {
                // The run up to the next FF is plain bytes, taken in one piece.
                const void* mark = std::memchr(raw + i, 0xFF, count - i);
                const std::size_t end =
                    mark != nullptr
                        ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(mark) - raw)
                        : count;
                out.Append(raw + i, end - i);
                // Leaves the index on the FF, which the loop's increment then skips; without an FF
                // it equals count and the loop ends.
                i = end;
                if (end < count) {
                    state_ = State::AfterFf;
                }
                break;
            }
            case State::AfterFf:
                if (byte == 0xFF) {
                    out.Push(0xFF);
                    state_ = State::Plain;
                } else if (byte == 0x00) {
                    state_ = State::AfterFf00;
                } else {
                    // Not a mark the line discipline makes; keep both bytes as they came.
                    out.Push(0xFF);
                    out.Push(byte);
                    state_ = State::Plain;
                }
                break;
            case State::AfterFf00:
                // 41 FF 00 42 gives 41 42 and one error byte, while FF 00 00 gives no byte and one
                // break.
                if (byte == 0x00) {
                    ++marks.breaks;
                } else {
                    ++marks.errorBytes;
                    out.Push(byte);
                }
                state_ = State::Plain;
                break;
        }
    }
    return marks;
}

}  // namespace korvane
