#include "CaptureMarks.h"

#include <iterator>
#include <utility>

namespace korvane {

std::string CaptureMarks::Shortened(std::string text) {
    if (text.size() <= kMaxText) {
        return text;
    }
    std::size_t cut = kMaxText;
    // Back to the first byte of the sequence the cut falls into (a continuation is 10xxxxxx).
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    text.resize(cut);
    return text;
}

void CaptureMarks::Set(std::uint64_t number, std::string text) {
    marks_.insert_or_assign(number, Shortened(std::move(text)));
    ++version_;
}

bool CaptureMarks::Remove(std::uint64_t number) {
    if (marks_.erase(number) == 0) {
        return false;
    }
    ++version_;
    return true;
}

std::size_t CaptureMarks::RemoveIn(std::uint64_t begin, std::uint64_t end) {
    if (begin >= end) {
        return 0;
    }
    const auto first = marks_.lower_bound(begin);
    const auto last = marks_.lower_bound(end);
    const auto count = static_cast<std::size_t>(std::distance(first, last));
    if (count != 0) {
        marks_.erase(first, last);
        ++version_;
    }
    return count;
}

void CaptureMarks::clear() {
    if (!marks_.empty()) {
        marks_.clear();
        ++version_;
    }
}

bool CaptureMarks::AnyIn(std::uint64_t begin, std::uint64_t end) const {
    const auto found = marks_.lower_bound(begin);
    return found != marks_.end() && found->first < end;
}

const std::string* CaptureMarks::TextOf(std::uint64_t number) const {
    const auto found = marks_.find(number);
    return found == marks_.end() ? nullptr : &found->second;
}

std::optional<std::uint64_t> CaptureMarks::FirstAtOrAfter(std::uint64_t number) const {
    const auto found = marks_.lower_bound(number);
    if (found == marks_.end()) {
        return std::nullopt;
    }
    return found->first;
}

std::optional<std::uint64_t> CaptureMarks::LastBefore(std::uint64_t number) const {
    auto found = marks_.lower_bound(number);
    if (found == marks_.begin()) {
        return std::nullopt;
    }
    return std::prev(found)->first;
}

}  // namespace korvane
