/*
 * Converts text of the C library's current locale to UTF-8, character by character, and finds
 * where UTF-8 text can be cut without splitting a character.
 */
#include "LocaleText.h"

#include <algorithm>
#include <cwchar>

#include "Utf8.h"

namespace korvane {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string LocaleToUtf8(std::string_view text) {
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() * 2);
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < text.size()) {
        wchar_t wide = 0;
        const std::size_t used = std::mbrtowc(&wide, text.data() + at, text.size() - at, &state);
        // -1 means an invalid sequence, -2 one cut short. Either way the state is reset and a
        // single byte skipped, so decoding resumes at the very next byte.
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2)) {
            AppendUtf8(out, kReplacement);  // not a character of this locale, or cut short
            state = {};
            ++at;
            continue;
        }
        const auto c = static_cast<char32_t>(wide);
        // Surrogates and values above 0x10FFFF have no valid UTF-8 form.
        AppendUtf8(out, c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) ? c : kReplacement);
        at += used == 0 ? 1 : used;  // 0: a NUL byte
    }
    return out;
}

std::size_t Utf8Boundary(std::string_view text, std::size_t bytes) {
    std::size_t end = std::min(bytes, text.size());
    // For "aé" (3 bytes) and a limit of 2, text[2] is a continuation byte, so end steps back to 1.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

}  // namespace korvane
