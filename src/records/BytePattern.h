#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What Find and the filter look for in the rows' bytes: text as the Text cell shows it (a byte
// that the cell shows as a full stop matches "."), with case ignored by choice; or a byte
// sequence typed in hex, "0D 0A" or "7E ?? 01", where "??" stands for any byte.
class BytePattern {
  public:
    [[nodiscard]] static BytePattern Text(std::string_view text, bool ignoreCase);
    // Hex pairs or "??", with or without spaces between them; nullopt (and `error` says why) for
    // anything else or for no byte at all.
    [[nodiscard]] static std::optional<BytePattern> Hex(std::string_view text,
                                                        std::string* error = nullptr);

    [[nodiscard]] std::size_t size() const { return elements_.size(); }
    [[nodiscard]] bool empty() const { return elements_.empty(); }
    // Whether element `index` of the pattern takes `byte`.
    [[nodiscard]] bool Accepts(std::size_t index, std::uint8_t byte) const;
    // Where the whole pattern first lies in `bytes` from `from` on; npos when nowhere.
    [[nodiscard]] std::size_t FindIn(const std::uint8_t* bytes, std::size_t count,
                                     std::size_t from = 0) const;
    // How many of the pattern's elements, from element `first` on, the start of `bytes` takes
    // (stops at the first that it does not).
    [[nodiscard]] std::size_t MatchedFrom(std::size_t first, const std::uint8_t* bytes,
                                          std::size_t count) const;

  private:
    static constexpr std::int16_t kAnyByte = -1;
    std::vector<std::int16_t> elements_;  // a byte, a character of the Text cell, or kAnyByte
    bool text_ = false;
    bool ignoreCase_ = false;
};

}  // namespace korvane
