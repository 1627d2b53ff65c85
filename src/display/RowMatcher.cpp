/*
 * Runs a byte pattern over rows fed one by one and reports where its matches start and which rows
 * they touch. Feed joins what is held from the port's earlier rows with the new row's bytes, tries
 * each position of that stream, then holds on to the bytes from the first position where a match
 * is still unfinished. TakeBackLast puts the held bytes back as they were before the last row, so
 * that this row can be fed again, while Holds and OldestOpen read them.
 */
#include "RowMatcher.h"

#include <algorithm>
#include <string>

namespace korvane {

namespace {

// Keeps the list sorted and free of duplicates. Most rows go on the end, but a match may start in
// an earlier row than one already listed: with 3 and 7 there, 5 goes between them.
void AddOnce(std::vector<std::size_t>& rows, std::size_t row) {
    if (rows.empty() || rows.back() < row) {
        rows.push_back(row);
    } else if (const auto at = std::lower_bound(rows.begin(), rows.end(), row);
               at == rows.end() || *at != row) {
        rows.insert(at, row);
    }
}

}  // namespace

RowMatcher::RowMatcher(BytePattern pattern, bool acrossRows)
    : pattern_(std::move(pattern)), acrossRows_(acrossRows) {}

RowMatcher::Tail& RowMatcher::TailOf(std::int32_t port) {
    for (Tail& tail : tails_) {
        if (tail.port == port) {
            return tail;
        }
    }
    // Adding a port may move the other tails, so a reference from an earlier call must not be used
    // after this.
    tails_.emplace_back();
    tails_.back().port = port;
    return tails_.back();
}

std::size_t RowMatcher::MatchedAt(const Tail& tail, const std::uint8_t* bytes, std::size_t count,
                                  std::size_t at) const {
    const std::size_t held = tail.bytes.size();
    if (at >= held) {
        return pattern_.MatchedFrom(0, bytes + (at - held), count - (at - held));
    }
    const std::size_t matched = pattern_.MatchedFrom(0, tail.bytes.data() + at, held - at);
    // A mismatch inside the held bytes ends it here; only when they all match does the pattern go
    // on into the row, from element `matched`.
    if (matched < held - at) {
        return matched;
    }
    return matched + pattern_.MatchedFrom(matched, bytes, count);
}

void RowMatcher::Feed(std::size_t number, const CKovBloc& row, std::vector<std::size_t>& starts,
                      std::vector<std::size_t>& touched) {
    before_.reset();
    if (!row.HasBytes() || pattern_.empty()) {
        return;
    }
    const std::uint8_t* bytes = row.data.get();
    const std::size_t count = row.length;
    const std::size_t size = pattern_.size();
    if (!acrossRows_) {
        if (pattern_.FindIn(bytes, count) != std::string::npos) {
            AddOnce(starts, number);
            AddOnce(touched, number);
        }
        return;
    }
    Tail& tail = TailOf(row.port);
    // Copied before anything changes, since TakeBackLast has only this to go by.
    before_ = tail;
    const std::size_t held = tail.bytes.size();
    const std::size_t total = held + count;
    auto rowAt = [&](std::size_t at) { return at < held ? tail.rows[at] : number; };
    std::optional<std::size_t> open;  // where the bytes that may still begin a match start
    for (std::size_t at = 0; at < total; ++at) {
        const std::size_t matched = MatchedAt(tail, bytes, count, at);
        if (matched == size) {
            AddOnce(starts, rowAt(at));
            for (std::size_t i = at; i < at + size; ++i) {
                AddOnce(touched, rowAt(i));
            }
        } else if (at + matched == total && !open) {
            // The first such position is enough, as later ones lie inside the bytes kept from it.
            // With pattern "abc", row 5 "xab" leaves "ab"; when the port's row 8 brings "c", the
            // match starts in 5 and touches 5 and 8.
            open = at;
        }
    }
    next_.bytes.clear();
    next_.rows.clear();
    if (open) {
        for (std::size_t at = *open; at < total; ++at) {
            next_.bytes.push_back(at < held ? tail.bytes[at] : bytes[at - held]);
            next_.rows.push_back(rowAt(at));
        }
    }
    // The new tail is built apart because it is copied from the old one; swapping lets both
    // buffers be used again.
    std::swap(tail.bytes, next_.bytes);
    std::swap(tail.rows, next_.rows);
}

void RowMatcher::TakeBackLast() {
    if (before_) {
        Tail& tail = TailOf(before_->port);
        tail = std::move(*before_);
        before_.reset();
    }
}

bool RowMatcher::Holds(std::int32_t port, std::size_t number) const {
    for (const Tail& tail : tails_) {
        if (tail.port == port) {
            return std::find(tail.rows.begin(), tail.rows.end(), number) != tail.rows.end();
        }
    }
    return false;
}

std::optional<std::size_t> RowMatcher::OldestOpen() const {
    std::optional<std::size_t> oldest;
    for (const Tail& tail : tails_) {
        if (!tail.rows.empty() && (!oldest || tail.rows.front() < *oldest)) {
            oldest = tail.rows.front();
        }
    }
    return oldest;
}

}  // namespace korvane
