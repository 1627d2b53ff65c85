#pragma once

#include <cstdint>

namespace korvane {

// The four line settings of a channel, with the codes that the port state and the capture file
// use (parity 0 none .. 4 space; stop bits 0 one, 1 one and a half, 2 two). The member defaults
// are a channel's defaults: 9600 bits per second, 8 bits, odd parity, one stop bit.
struct LineSettings {
    std::uint32_t baudRate = 9600;
    std::uint8_t byteSize = 8;
    std::uint8_t parity = 1;
    std::uint8_t stopBits = 0;

    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

}  // namespace korvane
