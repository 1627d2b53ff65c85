/*
 * Parses a text of key=value fields into the parameters of a CRC, or into a message saying what is
 * wrong with it. Two strict helpers read a number and a flag; Described cuts the text into fields,
 * hands them the values and stops at the first mistake. Checks that depend on the width wait until
 * the whole text is read, since the width may come last.
 */
#include "CheckParameters.h"

#include <array>
#include <charconv>

namespace korvane {

namespace {

// The whole text must be one number. from_chars takes no "0x" itself, so the prefix is cut off and
// turned into base 16; a bare "0x" keeps base 10, stops at the 'x' and is refused, as are signs,
// trailing letters and values over 32 bits.
std::optional<std::uint32_t> Number(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// Letter case counts: "True" is no flag.
std::optional<bool> Flag(std::string_view text) {
    if (text == "true" || text == "1" || text == "yes") {
        return true;
    }
    if (text == "false" || text == "0" || text == "no") {
        return false;
    }
    return std::nullopt;
}

}  // namespace

// `problem` is written just on failure. A field given twice takes its later value.
std::optional<CheckParameters> CheckParameters::Described(std::string_view text,
                                                          std::string& problem) {
    CheckParameters crc;
    crc.name = "";
    crc.kind = Kind::Crc;
    // Which fields were given: width and poly must be; the others default to 0 and false.
    bool width = false;
    bool polynomial = false;
    std::optional<std::uint32_t> initial;
    std::optional<std::uint32_t> finalXor;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == ',')) {
            ++at;
        }
        if (at == text.size()) {
            break;
        }
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != ',') {
            ++end;
        }
        const std::string_view field = text.substr(at, end - at);
        at = end;
        const std::size_t equals = field.find('=');
        // Without an '=' the key is the whole field and the value is empty, so a bare "width"
        // fails with the message for a wrong width.
        const std::string_view key = field.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : field.substr(equals + 1);
        if (key == "width") {
            const auto n = Number(value);
            // CrcTable shifts by width - 8 and by width - 1, so a width outside 8 to 32 must not
            // get through.
            if (!n || *n < 8 || *n > 32) {
                problem = "width takes 8 to 32 bits";
                return std::nullopt;
            }
            crc.width = static_cast<int>(*n);
            width = true;
        } else if (key == "poly" || key == "init" || key == "xorout") {
            const auto n = Number(value);
            if (!n) {
                problem = std::string(key) + " takes a number (0x1021 or 4129)";
                return std::nullopt;
            }
            if (key == "poly") {
                crc.polynomial = *n;
                polynomial = true;
            } else if (key == "init") {
                initial = *n;
            } else {
                finalXor = *n;
            }
        } else if (key == "refin" || key == "refout") {
            const auto flag = Flag(value);
            if (!flag) {
                problem = std::string(key) + " takes true or false";
                return std::nullopt;
            }
            (key == "refin" ? crc.reflectIn : crc.reflectOut) = *flag;
        } else {
            problem = "unknown field '" + std::string(key) +
                      "' (width, poly, init, refin, refout, xorout)";
            return std::nullopt;
        }
    }
    if (!width) {
        problem = "width is missing";
        return std::nullopt;
    }
    if (!polynomial) {
        problem = "poly is missing";
        return std::nullopt;
    }
    // With width=8 the mask is 0xFF: poly=0x107 leaves 0x100 outside it and is refused, while 0x07
    // passes.
    const std::uint32_t mask = crc.Mask();
    const std::array<std::pair<const char*, std::uint32_t>, 3> values{
        {{"poly", crc.polynomial},
         {"init", initial.value_or(0)},
         {"xorout", finalXor.value_or(0)}}};
    for (const auto& [name, value] : values) {
        if ((value & ~mask) != 0) {
            problem = std::string(name) + " does not fit in " + std::to_string(crc.width) + " bits";
            return std::nullopt;
        }
    }
    if ((crc.polynomial & 1u) == 0) {
        problem = "poly must be odd (its lowest term is 1)";
        return std::nullopt;
    }
    crc.initial = initial.value_or(0);
    crc.finalXor = finalXor.value_or(0);
    return crc;
}

}  // namespace korvane
