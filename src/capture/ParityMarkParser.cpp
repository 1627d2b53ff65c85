#include "ParityMarkParser.h"

namespace korvane {

ParityMarkParser::Marks ParityMarkParser::Feed(const std::uint8_t* raw, std::size_t count,
                                               std::deque<std::uint8_t>& out) {
    Marks marks;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = raw[i];
        switch (state_) {
            case State::Plain:
                if (byte == 0xFF) {
                    state_ = State::AfterFf;
                } else {
                    out.push_back(byte);
                }
                break;
            case State::AfterFf:
                if (byte == 0xFF) {
                    out.push_back(0xFF);
                    state_ = State::Plain;
                } else if (byte == 0x00) {
                    state_ = State::AfterFf00;
                } else {
                    // Not a mark the line discipline makes; keep both bytes as they came.
                    out.push_back(0xFF);
                    out.push_back(byte);
                    state_ = State::Plain;
                }
                break;
            case State::AfterFf00:
                if (byte == 0x00) {
                    ++marks.breaks;
                } else {
                    ++marks.errorBytes;
                    out.push_back(byte);
                }
                state_ = State::Plain;
                break;
        }
    }
    return marks;
}

}  // namespace korvane
