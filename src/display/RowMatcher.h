#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "BytePattern.h"
#include "CKovBloc.h"

namespace korvane {

// Finds a pattern in rows given one after the other, as Find counts it and the filter keeps it.
// Across rows (ASCII and binary modes) the rows of one port are one stream of that port, cut for
// showing: a match may start in one row and go on in the port's next rows however many rows of
// other ports lie between; rows without bytes leave the stream as it is. In expert mode each row
// stands alone. Only the bytes that may still begin a match are kept, at most one pattern long
// for each port.
class RowMatcher {
  public:
    RowMatcher(BytePattern pattern, bool acrossRows);

    // Reads row `number` (numbers only grow, except after TakeBackLast) and adds, in order and
    // each once, the rows where a match ending in it starts (`starts`) and every row such a match
    // touches (`touched`), earlier rows included.
    void Feed(std::size_t number, const CKovBloc& row, std::vector<std::size_t>& starts,
              std::vector<std::size_t>& touched);
    // Forgets the last row fed, which is fed again once changed (records joined onto it).
    void TakeBackLast();
    // The earliest row that a match still to come may touch; none when no match can.
    [[nodiscard]] std::optional<std::size_t> OldestOpen() const;
    // Whether row `number` of `port` holds bytes that a match still to come may touch.
    [[nodiscard]] bool Holds(std::int32_t port, std::size_t number) const;
    [[nodiscard]] bool AcrossRows() const { return acrossRows_; }

  private:
    // The bytes of a port that may begin a match, each with the row it came from.
    struct Tail {
        std::int32_t port = 0;
        std::vector<std::uint8_t> bytes;
        std::vector<std::size_t> rows;
    };
    [[nodiscard]] Tail& TailOf(std::int32_t port);
    // How many pattern elements the stream `tail` then `bytes` takes from position `at` on.
    [[nodiscard]] std::size_t MatchedAt(const Tail& tail, const std::uint8_t* bytes,
                                        std::size_t count, std::size_t at) const;

    BytePattern pattern_;
    bool acrossRows_;
    std::vector<Tail> tails_;
    // The tail of the port of the row fed last as it was before, for TakeBackLast.
    std::optional<Tail> before_;
    Tail next_;  // scratch for the new tail
};

}  // namespace korvane
