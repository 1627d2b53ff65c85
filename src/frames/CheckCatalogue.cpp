/*
 * Keeps the list of known checks and finds one by name, first among the checks' own names, then
 * among the aliases. Results point into constant tables that last as long as the program, so
 * callers never free them.
 */
#include "CheckCatalogue.h"

#include <array>
#include <cctype>
#include <utility>

namespace korvane::checkCatalogue {

namespace {

// The aliases below refer to entries by position, so a new check belongs at the end; one put in
// earlier would shift them to other checks.
constexpr std::array kAll{
    kCrc16Modbus, kCrc16CcittFalse, kCrc16Kermit, kCrc16Xmodem, kCrc16Dnp, kCrc8, kCrc32,
    kCrc8Mstp,    kCrc16X25,        kCrc32K,      kSum8,        kXor8,     kLrc};

// Other names the same checks go by.
constexpr std::array<std::pair<std::string_view, const CheckParameters*>, 4> kAliases{{
    {"CRC-16/IBM-3740", &kAll[1]},
    {"CRC-8/SMBUS", &kAll[5]},
    {"CRC-32/ISO-HDLC", &kAll[6]},
    {"CRC-16/IBM-SDLC", &kAll[8]},
}};

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters because tolower is undefined for negative values other than EOF, which
        // a plain char can hold.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::span<const CheckParameters> All() {
    return kAll;
}

const CheckParameters* Named(std::string_view name) {
    for (const CheckParameters& check : kAll) {
        if (SameName(name, check.name)) {
            return &check;
        }
    }
    for (const auto& [alias, check] : kAliases) {
        if (SameName(name, alias)) {
            return check;
        }
    }
    return nullptr;
}

}  // namespace korvane::checkCatalogue
