/*
 * Turns line settings into a one-line summary, with the parity code looked up as a letter.
 */
#include "ChannelSettings.h"

#include <cstdio>

namespace korvane {

const char* ParityLetter(std::uint8_t parityCode) {
    static constexpr const char* kLetters[] = {"N", "O", "E", "M", "S"};
    return parityCode <= parity::kSpace ? kLetters[parityCode] : "?";
}

std::string FormatSettings(const LineSettings& settings) {
    // The longest result, a ten-digit speed and two three-digit codes, needs 21 bytes with its
    // terminator.
    char text[48];
    std::snprintf(text, sizeof text, "%u %u-%s-%u", settings.baudRate, unsigned{settings.byteSize},
                  ParityLetter(settings.parity), unsigned{settings.stopBits});
    return text;
}

}  // namespace korvane
