/*
 * Cuts a stream of bytes into frames by a framing described at run time. Arriving bytes go into a
 * buffer, and after each addition Settle hands over every frame the buffer already makes certain;
 * a long enough silence or the stream's end makes it hand over the rest. Emit takes the bytes out
 * and has CustomFrameFields judge those that are neither cut nor known to be incomplete. searched_
 * carries the search position from one call to the next, so that waiting bytes are not scanned
 * again.
 */
#include "CustomFramer.h"

#include <algorithm>
#include <utility>

#include "CustomFrameFields.h"

namespace korvane {

CustomFramer::CustomFramer(std::shared_ptr<const CustomFraming> framing, std::int64_t silenceTicks)
    : framing_(std::move(framing)), silenceTicks_(silenceTicks) {}

std::size_t CustomFramer::Find(const std::vector<std::uint8_t>& pattern, std::size_t from) const {
    const std::vector<std::uint8_t>& bytes = buffer_.Values();
    // The size is compared before the subtraction, which would otherwise wrap around for a buffer
    // shorter than the pattern.
    if (pattern.empty() || bytes.size() < pattern.size() || from > bytes.size() - pattern.size()) {
        return bytes.size();
    }
    const auto found = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                                   pattern.begin(), pattern.end());
    return static_cast<std::size_t>(found - bytes.begin());
}

void CustomFramer::Emit(std::size_t count, bool incomplete, std::vector<Frame>& out) {
    // The offset counted from the old front of the buffer, so it means nothing once bytes are
    // taken.
    searched_ = 0;
    Frame& frame = out.emplace_back(buffer_.Take(count));
    frame.pauseTicks = 0;
    // A frame of the longest size was ended by that limit and not by its fields, so it is not
    // read.
    if (frame.bytes.size() >= kLongestFrame) {
        frame.cut = true;
        return;
    }
    if (incomplete) {
        frame.incomplete = true;
        return;
    }
    const CustomFrameFields fields = CustomFrameFields::Read(
        *framing_, std::span(frame.bytes.data(), frame.bytes.size()), scratch_);
    frame.incomplete = !fields.Whole();
    // The check is judged on whole frames alone; a broken one is reported as incomplete and not as
    // a failed check as well.
    frame.checkFailed = fields.Whole() && !fields.CheckHolds();
}

void CustomFramer::SettleStuffed(bool all, std::vector<Frame>& out) {
    const std::uint8_t delimiter = byteStuffing::Delimiter(framing_->stuffing);
    while (!buffer_.Empty()) {
        const std::vector<std::uint8_t>& bytes = buffer_.Values();
        const std::size_t size = bytes.size();
        // Delimiters before the content open the frame; the first one after it ends it.
        std::size_t content = 0;
        while (content < size && bytes[content] == delimiter) {
            ++content;
        }
        // With D for the delimiter, D D 01 02 D has its content at 2 and its closing delimiter at
        // 4, so five bytes go out. A following 03 D is a frame too, without an opening delimiter.
        const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(std::max(content, searched_));
        const auto found = std::find(from, bytes.end(), delimiter);
        if (found != bytes.end()) {
            Emit(static_cast<std::size_t>(found - bytes.begin()) + 1, false, out);
            continue;
        }
        // The delimiter is one byte and cannot straddle two additions, so the next search may
        // begin right behind what is here.
        searched_ = size;
        if (all || size >= kLongestFrame) {
            // Delimiters alone are a frame with nothing in it; content the line left without its
            // closing delimiter is incomplete.
            Emit(std::min(size, kLongestFrame), content < size, out);
            continue;
        }
        return;
    }
}

// One call may hand over several frames. References into the buffer are fetched anew in every
// round, because Emit changes it. With `all` set no branch returns early, so the loop ends with
// the buffer empty.
void CustomFramer::Settle(bool all, std::vector<Frame>& out) {
    if (framing_->stuffing != Stuffing::None) {
        SettleStuffed(all, out);
        return;
    }
    const CustomFraming& framing = *framing_;
    const std::vector<std::uint8_t>& start = framing.start;
    while (!buffer_.Empty()) {
        const std::vector<std::uint8_t>& bytes = buffer_.Values();
        const std::size_t size = bytes.size();
        const bool full = size >= kLongestFrame;
        if (!start.empty()) {
            // Compares as many start bytes as have arrived, so a beginning that matches so far
            // waits for more instead of being thrown out.
            const std::size_t shown = std::min(size, start.size());
            if (!std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(shown),
                            start.begin())) {
                // Bytes that begin no frame, up to where one begins.
                const std::size_t next = Find(start, std::max<std::size_t>(1, searched_));
                if (next < size || all || full) {
                    Emit(std::min(next, kLongestFrame), true, out);
                    continue;
                }
                // The last start.size() - 1 bytes may be the beginning of start bytes still
                // arriving. With 10 bytes and 3 start bytes the search resumes at 8.
                searched_ = size + 1 > start.size() ? size + 1 - start.size() : 1;
                return;
            }
            if (size < start.size()) {
                if (all) {
                    Emit(size, true, out);
                    continue;
                }
                return;
            }
        }
        // A length field decides alone where the frame ends; end bytes are not searched for then,
        // but Read still checks that they are in place.
        if (framing.length) {
            const auto& length = *framing.length;
            const std::size_t fieldEnd = length.offset + static_cast<std::size_t>(length.size);
            if (size < fieldEnd) {
                if (all) {
                    Emit(size, true, out);
                    continue;
                }
                return;
            }
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < static_cast<std::size_t>(length.size); ++i) {
                const std::size_t at = length.bigEndian ? length.offset + i : fieldEnd - 1 - i;
                value = value << 8 | bytes[at];
            }
            // One less than the longest size, because Emit marks a frame of kLongestFrame bytes as
            // cut.
            const auto told = framing.SizeTold(value, kLongestFrame - 1);
            if (!told) {
                // A length that tells no size the frame can have: the frame ends with it.
                Emit(fieldEnd, true, out);
                continue;
            }
            if (size >= *told) {
                Emit(*told, false, out);
                continue;
            }
            if (all) {
                Emit(size, true, out);
                continue;
            }
            return;
        }
        if (!framing.end.empty()) {
            const std::size_t after =
                framing.check && framing.check->at == CustomFraming::CheckAt::Last
                    ? framing.CheckBytes()
                    : 0;
            // Begins behind the start bytes, so that they are not taken for the end.
            const std::size_t ends = Find(framing.end, std::max(searched_, start.size()));
            if (ends < size) {
                const std::size_t whole = ends + framing.end.size() + after;
                if (size >= whole) {
                    Emit(whole, false, out);
                    continue;
                }
                // The end bytes are here but the check after them is not yet; the next search
                // finds them again at once.
                searched_ = ends;
            } else {
                searched_ =
                    std::max(start.size(),
                             size + 1 > framing.end.size() ? size + 1 - framing.end.size() : 0);
            }
            if (all || full) {
                // A silence before the end bytes leaves the frame incomplete, while a full buffer
                // gives a frame that Emit marks as cut.
                Emit(std::min(size, kLongestFrame), !full, out);
                continue;
            }
            return;
        }
        if (!start.empty()) {
            // The frame runs to the next start bytes, or to the silence after it.
            const std::size_t next = Find(start, std::max(searched_, start.size()));
            // For a start byte AA, the bytes AA 01 02 AA give a frame of three, and the second AA
            // stays to open the next.
            if (next < size) {
                Emit(next, false, out);
                continue;
            }
            // At least start.size() bytes are here by now, so the subtraction cannot wrap around.
            searched_ = std::max(start.size(), size + 1 - start.size());
        }
        if (all || full) {
            // Silence is a regular end for this kind of framing, so the frame is read and checked
            // like any other.
            Emit(std::min(size, kLongestFrame), false, out);
            continue;
        }
        return;
    }
}

void CustomFramer::Add(const StreamByte& byte, std::vector<Frame>& out) {
    // The silence came before this byte, so the waiting bytes are settled first; the other way
    // round, the byte would join the frame that the silence ended.
    if (!buffer_.Empty() && byte.silenceTicks >= silenceTicks_) {
        Settle(true, out);
    }
    buffer_.Add(byte);
    Settle(false, out);
}

void CustomFramer::AddRun(const ByteRun& run, std::vector<Frame>& out) {
    // The run's silence lies before its first byte, so it counts only when the run is taken from
    // there.
    if (!buffer_.Empty() && run.from == 0 && run.silenceTicks >= silenceTicks_) {
        Settle(true, out);
    }
    buffer_.Add(run, run.from);
    Settle(false, out);
}

// Ends a waiting frame without needing another byte to arrive.
void CustomFramer::Silence(std::int64_t silence, std::vector<Frame>& out) {
    if (silence >= silenceTicks_) {
        Settle(true, out);
    }
}

void CustomFramer::Finish(std::vector<Frame>& out) {
    Settle(true, out);
}

}  // namespace korvane
