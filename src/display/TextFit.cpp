#include "TextFit.h"

#include <algorithm>

#include "LocaleText.h"

namespace korvane {

std::string ShortenToFit(const std::string& text, int width, int margin,
                         const std::function<int(std::string_view)>& measure) {
    if (text.empty() || measure(text) + margin <= width) {
        return text;
    }
    static constexpr std::string_view kEllipsis = "...";
    // Texts are UTF-8: a cut never falls inside a character, and the first character is whole.
    std::size_t first = 1;
    while (first < text.size() && Utf8Boundary(text, first) != first) {
        ++first;
    }
    auto shortened = [&](std::size_t keep) {
        return text.substr(0, std::max(first, Utf8Boundary(text, keep))) + std::string(kEllipsis);
    };
    auto fits = [&](std::size_t keep) { return measure(shortened(keep)) + margin <= width; };
    // The longest start of the text that fits with the ellipsis, found by halving (widths grow
    // with the number of characters); at least the first character.
    std::size_t low = 1;                 // the answer when nothing longer fits
    std::size_t high = text.size() - 1;  // the longest candidate
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return shortened(low == 0 ? 1 : low);
}

}  // namespace korvane
