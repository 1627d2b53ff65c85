#pragma once

#include <cstdint>
#include <span>

// How a port driver turns what it holds into communication events; shared by the backends.
namespace korvane::portEvents {

// "Character received" while bytes wait, with "event character received" when one of them is the
// port's event character (0: none).
[[nodiscard]] std::uint32_t FromReceived(std::span<const std::uint8_t> input, char eventChar);

// The change events of the modem lines that changed (CTS, DSR, carrier detect, ring).
[[nodiscard]] std::uint32_t FromModemChange(std::uint32_t changedLines);

}  // namespace korvane::portEvents
