#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "CKovBloc.h"

namespace korvane {

// Where the bytes of the record last joined onto a row lie in the capture's store: from
// byte `at` of the row on, they are the record numbered `number`, at `bytes`. A piece cut
// from there refers to that record, so that the display keeps it compact.
struct StoredTail {
    std::uint32_t at = 0;
    std::uint64_t number = CKovBloc::kNotStored;
    const std::uint8_t* bytes = nullptr;
};

// Cuts a record into display rows: after each line end (when lines are split), then the last
// piece at the bloc length. The rows are those that cutting with SplitAfterLineEnd and SplitAt
// again and again gives, but every byte is copied once, every row owns a buffer of its own length,
// and each row is handed on as soon as it is cut: a record of any length costs time in proportion
// to its length, and memory for one row at a time beyond its own bytes.
class RowCutter {
  public:
    // Where each row goes, in order, as soon as it is cut.
    using RowTaker = std::function<void(std::unique_ptr<CKovBloc>)>;

    // A bloc length of 0 never cuts; neither does a negative one (compared unsigned, it is
    // longer than any record). `lineFree` bytes at the start are known to hold no line end (a
    // row that the last cut left, with more bytes joined onto it): the search starts after them.
    static void Cut(std::unique_ptr<CKovBloc> record, bool splitLines, std::int32_t blocLength,
                    std::uint32_t lineFree, const StoredTail& tail, const RowTaker& take);

    // How many bytes at the start of the last row of a cut hold no line end.
    [[nodiscard]] static std::uint32_t LineFreeStart(const CKovBloc& lastRow);

    // Where SplitAfterLineEnd would cut `count` bytes: after the first line end, or the first
    // two in a row, when bytes follow it; 0 when it would not cut.
    [[nodiscard]] static std::uint32_t LineCut(const std::uint8_t* bytes, std::uint32_t count);
};

}  // namespace korvane
