#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "CKovBloc.h"
#include "RowFilter.h"
#include "RowMatcher.h"

namespace korvane {

// A filter applied to rows given in order, the same for the list and for `kovtool dump`: a row
// shows when it is of the port and kinds asked and, with bytes to look for, when a match that
// Find counts touches it. Such a match may end rows later (across rows, the rows of one port are
// one stream), so a row once hidden may show later on; a row shown stays shown.
class RowFilterRun {
  public:
    RowFilterRun(const RowFilter& filter, bool acrossRows);

    // Row `number` comes (numbers only grow, except that the last row may come again after
    // TakeBackLast); true when it shows as it stands. `revealed` is set to the earlier rows that
    // a match ending in it shows now (those of the port and kinds asked).
    [[nodiscard]] bool Put(std::size_t number, const CKovBloc& row,
                           std::vector<std::size_t>& revealed);
    // The last row is taken back to be changed (records join it).
    void TakeBackLast();
    // The earliest row that a later row may still show; none when no row can be shown later.
    [[nodiscard]] std::optional<std::size_t> OldestOpen() const;

    // Whether row `number`, hidden now, may show later (a match that touches it may end later).
    [[nodiscard]] bool MayShowLater(const CKovBloc& row, std::size_t number) const;

  private:
    RowFilter filter_;
    std::optional<RowMatcher> matcher_;
    std::vector<std::size_t> starts_;   // scratch
    std::vector<std::size_t> touched_;  // scratch
};

}  // namespace korvane
