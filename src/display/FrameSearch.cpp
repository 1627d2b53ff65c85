#include "FrameSearch.h"

#include <algorithm>
#include <cctype>

#include "FrameRows.h"

namespace korvane {

namespace {

char Lower(char c) {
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
        const std::vector<std::uint8_t>& bytes = rows_.Row(row).frame.bytes;
        return bytes_->FindIn(bytes.data(), bytes.size()) != std::string::npos;
    }
    std::string cells = rows_.RowText(row);
    if (!matchCase_) {
        std::transform(cells.begin(), cells.end(), cells.begin(), Lower);
    }
    return cells.find(text_) != std::string::npos;
}

bool FrameSearch::Step(std::chrono::microseconds budget) {
    if (rows_.RowsVersion() != rowsVersion_) {
        rowsVersion_ = rows_.RowsVersion();
        matches_.clear();
        next_ = 0;
    }
    const auto start = std::chrono::steady_clock::now();
    const std::size_t count = rows_.RowCount();
    int sinceClock = 0;
    while (next_ < count) {
        if (Holds(next_)) {
            matches_.push_back(next_);
        }
        ++next_;
        if (++sinceClock == 64) {
            sinceClock = 0;
            if (std::chrono::steady_clock::now() - start >= budget) {
                break;
            }
        }
    }
    return Done();
}

bool FrameSearch::Done() const {
    return rows_.RowsVersion() == rowsVersion_ && next_ >= rows_.RowCount();
}

}  // namespace korvane
