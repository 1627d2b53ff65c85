/*
 * Searches the rows shown by a FrameRows in bounded slices. Each Step first checks that the rows
 * version is still the one it knows, then hands SearchSlice the rows from next_ up to the current
 * count, and Holds decides which go into matches_. Rows that arrive later make Done false again
 * until another Step reaches them.
 */
#include "FrameSearch.h"

#include <algorithm>
#include <cctype>

#include "FrameRows.h"

namespace korvane {

namespace {

char Lower(char c) {
    // Where char is signed, bytes from 0x80 up are negative, which std::tolower must not be given.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

FrameSearch::FrameSearch(const FrameRows& rows, std::string text, bool matchCase)
    : rows_(rows), text_(std::move(text)), matchCase_(matchCase), rowsVersion_(rows.RowsVersion()) {
    if (!matchCase_) {
        std::transform(text_.begin(), text_.end(), text_.begin(), Lower);
    }
}

FrameSearch::FrameSearch(const FrameRows& rows, BytePattern bytes)
    : rows_(rows), bytes_(std::move(bytes)), rowsVersion_(rows.RowsVersion()) {}

bool FrameSearch::Holds(std::size_t row) const {
    if (bytes_) {
        const FrameBytes& bytes = rows_.Row(row).frame.bytes;
        return bytes_->FindIn(bytes.data(), bytes.size()) != std::string::npos;
    }
    std::string cells = rows_.RowText(row);
    if (!matchCase_) {
        std::transform(cells.begin(), cells.end(), cells.begin(), Lower);
    }
    return cells.find(text_) != std::string::npos;
}

bool FrameSearch::Step(std::chrono::microseconds budget) {
    // Stored row indexes mean something for one rows version only.
    if (rows_.RowsVersion() != rowsVersion_) {
        rowsVersion_ = rows_.RowsVersion();
        matches_.clear();
        next_ = 0;
    }
    SearchSlice(budget, next_, rows_.RowCount(), [this](std::size_t row) {
        if (Holds(row)) {
            matches_.push_back(row);
        }
    });
    return Done();
}

bool FrameSearch::Done() const {
    // A changed version counts as unfinished even when next_ is already past the new row count.
    return rows_.RowsVersion() == rowsVersion_ && next_ >= rows_.RowCount();
}

}  // namespace korvane
