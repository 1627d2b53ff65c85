#include "BytePattern.h"

#include <cctype>

#include "CKovBloc.h"

namespace korvane {

namespace {

[[nodiscard]] int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

[[nodiscard]] std::uint8_t Folded(std::uint8_t c, bool ignoreCase) {
    return ignoreCase && c < 0x80 ? static_cast<std::uint8_t>(std::tolower(c)) : c;
}

}  // namespace

BytePattern BytePattern::Text(std::string_view text, bool ignoreCase) {
    BytePattern pattern;
    pattern.text_ = true;
    pattern.ignoreCase_ = ignoreCase;
    for (const char c : text) {
        pattern.elements_.push_back(Folded(static_cast<std::uint8_t>(c), ignoreCase));
    }
    return pattern;
}

std::optional<BytePattern> BytePattern::Hex(std::string_view text, std::string* error) {
    BytePattern pattern;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == ',') {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) {
            if (error != nullptr) {
                *error = "a hex byte needs two digits: \"" + std::string(text.substr(i)) + "\"";
            }
            return std::nullopt;
        }
        if (c == '?' && text[i + 1] == '?') {
            pattern.elements_.push_back(kAnyByte);
        } else if (HexDigit(c) >= 0 && HexDigit(text[i + 1]) >= 0) {
            pattern.elements_.push_back(
                static_cast<std::int16_t>(HexDigit(c) * 16 + HexDigit(text[i + 1])));
        } else {
            if (error != nullptr) {
                *error = "not a hex byte or ??: \"" + std::string(text.substr(i, 2)) + "\"";
            }
            return std::nullopt;
        }
        i += 2;
    }
    if (pattern.elements_.empty()) {
        if (error != nullptr) {
            *error = "no byte to look for";
        }
        return std::nullopt;
    }
    return pattern;
}

bool BytePattern::Accepts(std::size_t index, std::uint8_t byte) const {
    const std::int16_t element = elements_[index];
    if (element == kAnyByte) {
        return true;
    }
    if (!text_) {
        return element == byte;
    }
    const auto shown = static_cast<std::uint8_t>(CKovBloc::TextCellChar(byte));
    return element == Folded(shown, ignoreCase_);
}

std::size_t BytePattern::MatchedFrom(std::size_t first, const std::uint8_t* bytes,
                                     std::size_t count) const {
    std::size_t matched = 0;
    while (first + matched < elements_.size() && matched < count &&
           Accepts(first + matched, bytes[matched])) {
        ++matched;
    }
    return matched;
}

std::size_t BytePattern::FindIn(const std::uint8_t* bytes, std::size_t count,
                                std::size_t from) const {
    if (elements_.empty()) {
        return std::string::npos;
    }
    for (std::size_t at = from; at + elements_.size() <= count; ++at) {
        if (MatchedFrom(0, bytes + at, count - at) == elements_.size()) {
            return at;
        }
    }
    return std::string::npos;
}

}  // namespace korvane
