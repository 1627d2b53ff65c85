#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// Bytes as readable text that keeps a row whole: printable ASCII as itself, CR and LF as <CR> and
// <LF>, every other byte (a TAB, a control byte, a byte above 0x7E) as \xNN. Every frame cell
// that shows bytes as text goes through this, so that no cell splits a row or carries bytes
// that are not UTF-8.
[[nodiscard]] std::string PrintableText(std::span<const std::uint8_t> bytes);
void AppendPrintable(std::span<const std::uint8_t> bytes, std::string& text);

}  // namespace korvane
