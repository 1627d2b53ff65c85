#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace korvane {

// Shortens a cell text to fit `width` pixels with `margin` pixels to spare: characters are taken
// off the end until the rest followed by "..." fits, keeping at least the first character. A text
// that fits, or an empty one, is returned as it is. The text is UTF-8 and is cut between whole
// characters only. `measure` gives a text's width in pixels.
[[nodiscard]] std::string ShortenToFit(const std::string& text, int width, int margin,
                                       const std::function<int(std::string_view)>& measure);

}  // namespace korvane
