#include "TimelineColours.h"

#include <array>

namespace korvane {

namespace {

// By BoxCategory: sound green, an exception amber, a bad check red, no response violet, a line
// error dark red, anything else grey; each dark enough for white or black byte values on it.
constexpr std::array<QRgb, kBoxCategoryCount> kCategoryColours{
    0x4caf6a, 0xf0a020, 0xe53935, 0x9c5cc8, 0x8b1a1a, 0x90a4ae,
};
// By TickKind: line errors red, modem changes blue, marks gold.
constexpr std::array<QRgb, kTickKindCount> kTickColours{0xd01010, 0x1f6fd0, 0xc89600};

}  // namespace

QColor CategoryColour(BoxCategory category) {
    return QColor(kCategoryColours.at(static_cast<std::size_t>(category)));
}

QColor TickColour(TickKind kind) {
    return QColor(kTickColours.at(static_cast<std::size_t>(kind)));
}

}  // namespace korvane
