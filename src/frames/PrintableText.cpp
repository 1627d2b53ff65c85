#include "PrintableText.h"

namespace korvane {

void AppendPrintable(std::span<const std::uint8_t> bytes, std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const std::uint8_t byte : bytes) {
        if (byte == '\r') {
            text += "<CR>";
        } else if (byte == '\n') {
            text += "<LF>";
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else {
            text += "\\x";
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0x0F];
        }
    }
}

std::string PrintableText(std::span<const std::uint8_t> bytes) {
    std::string text;
    AppendPrintable(bytes, text);
    return text;
}

}  // namespace korvane
