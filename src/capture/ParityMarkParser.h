#pragma once

#include <cstddef>
#include <cstdint>

#include "ReceiveBuffer.h"

namespace korvane {

// Undoes the marking that the Linux line discipline applies with PARMRK: a byte received with a
// parity or framing error arrives as FF 00 c, a break as FF 00 00, and a real FF byte as FF FF.
// Sequences may be split across reads; the parser keeps its place between calls.
class ParityMarkParser {
  public:
    struct Marks {
        std::uint32_t errorBytes = 0;  // bytes received with a parity or framing error
        std::uint32_t breaks = 0;
    };

    // Appends the received bytes to `out` (a break adds none) and counts the marks.
    Marks Feed(const std::uint8_t* raw, std::size_t count, ReceiveBuffer& out);
    void Reset() { state_ = State::Plain; }

  private:
    enum class State { Plain, AfterFf, AfterFf00 };
    State state_ = State::Plain;
};

}  // namespace korvane
