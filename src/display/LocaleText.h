#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The Text cell holds the captured bytes as characters of the C library's current locale (a byte
// from 0x80 up stays as it is where that locale prints it as a character of its own, a Latin-1
// locale say). What shows text as Unicode (the list, the clipboard, the printout) converts it with
// this: each character of the locale's encoding becomes its UTF-8 form; a byte the locale cannot
// read becomes U+FFFD. Text of ASCII characters only comes back as it is.
[[nodiscard]] std::string LocaleToUtf8(std::string_view text);

// Whole UTF-8 characters: the length of the longest start of `text` no longer than `bytes` that
// ends between two characters.
[[nodiscard]] std::size_t Utf8Boundary(std::string_view text, std::size_t bytes);

}  // namespace korvane
