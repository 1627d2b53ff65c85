#include "RegisterFormat.h"

#include <bit>
#include <charconv>
#include <cmath>

namespace korvane {

double RegisterValue(std::span<const std::uint16_t> words, RegisterFormat format, WordOrder order) {
    if (words.size() < RegisterCount(format)) {
        return std::nan("");
    }
    if (format == RegisterFormat::Unsigned16) {
        return words[0];
    }
    if (format == RegisterFormat::Signed16) {
        return static_cast<std::int16_t>(words[0]);
    }
    const std::uint32_t high = order == WordOrder::HighFirst ? words[0] : words[1];
    const std::uint32_t low = order == WordOrder::HighFirst ? words[1] : words[0];
    const std::uint32_t bits = high << 16 | low;
    switch (format) {
        case RegisterFormat::Unsigned32:
            return bits;
        case RegisterFormat::Signed32:
            return static_cast<std::int32_t>(bits);
        default:
            return std::bit_cast<float>(bits);
    }
}

std::string RegisterValueText(double value, RegisterFormat format) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[48];
    const auto written =
        format == RegisterFormat::Float32
            ? std::to_chars(text, text + sizeof text, static_cast<float>(value))
            : std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value));
    return {text, written.ptr};
}

}  // namespace korvane
