#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvane {

// The records of a capture that a user or a trigger singled out, by their numbers in the
// capture's store, each with a short text saying why ("parity error on COM2"; empty for a mark a
// user set). Plain data: the document guards its marks with documentLock.
class CaptureMarks {
  public:
    using Map = std::map<std::uint64_t, std::string>;
    // A mark's text is kept to this many bytes (cut before a UTF-8 sequence it would split).
    static constexpr std::size_t kMaxText = 200;

    // Marks record `number`; a mark already there takes the new text.
    void Set(std::uint64_t number, std::string text);
    // Removes the mark of `number`; false when there was none.
    bool Remove(std::uint64_t number);
    // Removes every mark of the numbers [begin, end); returns how many there were.
    std::size_t RemoveIn(std::uint64_t begin, std::uint64_t end);
    void clear();

    [[nodiscard]] bool Contains(std::uint64_t number) const { return marks_.contains(number); }
    // Whether a record of the numbers [begin, end) is marked.
    [[nodiscard]] bool AnyIn(std::uint64_t begin, std::uint64_t end) const;
    // The text of the mark of `number`; null when it is not marked.
    [[nodiscard]] const std::string* TextOf(std::uint64_t number) const;
    // The first marked number at or after `number`, the last one before it.
    [[nodiscard]] std::optional<std::uint64_t> FirstAtOrAfter(std::uint64_t number) const;
    [[nodiscard]] std::optional<std::uint64_t> LastBefore(std::uint64_t number) const;

    [[nodiscard]] std::size_t size() const { return marks_.size(); }
    [[nodiscard]] bool empty() const { return marks_.empty(); }
    [[nodiscard]] Map::const_iterator begin() const { return marks_.begin(); }
    [[nodiscard]] Map::const_iterator end() const { return marks_.end(); }
    // The marks of the numbers [first, end), in order.
    [[nodiscard]] Map::const_iterator LowerBound(std::uint64_t number) const {
        return marks_.lower_bound(number);
    }

    // Changes with every change of the marks, so that a holder of what it made of them (the
    // scroll bar's overview) knows when to look again.
    [[nodiscard]] std::uint64_t Version() const { return version_; }

    // `text` as a mark keeps it: cut to kMaxText bytes.
    [[nodiscard]] static std::string Shortened(std::string text);

  private:
    Map marks_;
    std::uint64_t version_ = 0;
};

}  // namespace korvane
