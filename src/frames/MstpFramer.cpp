#include "MstpFramer.h"

#include <algorithm>

#include "MstpMessage.h"

namespace korvane {

std::size_t MstpFramer::NextStart(std::size_t from) const {
    const std::vector<std::uint8_t>& bytes = buffer_.Values();
    for (std::size_t at = from; at + 1 < bytes.size(); ++at) {
        if (bytes[at] == 0x55 && bytes[at + 1] == 0xFF) {
            return at;
        }
    }
    return bytes.size();
}

void MstpFramer::Emit(std::size_t count, bool checkFailed, bool incomplete,
                      std::vector<Frame>& out) {
    whole_ = 0;
    toNextStart_ = false;
    Mark(out.emplace_back(buffer_.Take(count)), checkFailed, incomplete);
}

void MstpFramer::Mark(Frame& frame, bool checkFailed, bool incomplete) {
    frame.pauseTicks = 0;
    frame.checkFailed = checkFailed;
    // The pad a station may send after a frame, 0xFF, is no damage.
    frame.incomplete = incomplete && !MstpMessage::IsPad(frame.bytes);
}

void MstpFramer::Settle(bool all, std::vector<Frame>& out) {
    while (!buffer_.Empty()) {
        const std::vector<std::uint8_t>& bytes = buffer_.Values();
        const std::size_t size = bytes.size();
        if (size < 2 || bytes[0] != 0x55 || bytes[1] != 0xFF) {
            // Bytes that begin no frame, up to where one begins.
            const std::size_t start = NextStart(1);
            if (start < size || all || size >= MstpMessage::kLongest) {
                Emit(std::min(start, MstpMessage::kLongest), false, true, out);
                continue;
            }
            return;
        }
        if (size < MstpMessage::kHeader) {
            if (all) {
                Emit(size, false, true, out);
                continue;
            }
            return;
        }
        if (!MstpMessage::HeaderHolds(bytes.data())) {
            // A damaged header tells no size: the frame runs to the next start.
            const std::size_t start = NextStart(2);
            if (start < size || all || size >= MstpMessage::kLongest) {
                Emit(std::min(start, MstpMessage::kLongest), true, false, out);
                continue;
            }
            toNextStart_ = true;
            return;
        }
        const auto length = static_cast<std::uint16_t>(bytes[5] << 8 | bytes[6]);
        if (length > MstpMessage::LongestLength(bytes[2])) {
            Emit(MstpMessage::kHeader, true, false, out);
            continue;
        }
        const std::size_t whole = MstpMessage::FrameSize(length);
        whole_ = whole;
        if (size >= whole) {
            Emit(whole, !MstpMessage::DataHolds(std::span(bytes.data(), whole)), false, out);
            continue;
        }
        if (all) {
            Emit(size, false, true, out);
            continue;
        }
        return;
    }
}

void MstpFramer::Add(const StreamByte& byte, std::vector<Frame>& out) {
    if (!buffer_.Empty() && byte.silenceTicks >= silenceTicks_) {
        Settle(true, out);
    }
    buffer_.Add(byte);
    const std::vector<std::uint8_t>& bytes = buffer_.Values();
    const std::size_t size = bytes.size();
    if (whole_ != 0 && size < whole_) {
        return;  // a sound header's frame, short of its size
    }
    // Bytes before a start, and a frame whose header is damaged, end only where a start comes
    // (or the buffer is full).
    const bool beginsStart = bytes[0] == 0x55 && (size < 2 || bytes[1] == 0xFF);
    if ((!beginsStart || toNextStart_) && size < MstpMessage::kLongest &&
        !(size >= 3 && bytes[size - 2] == 0x55 && bytes[size - 1] == 0xFF)) {
        return;
    }
    // A frame goes when its last byte came; a start waits for the bytes after it.
    if (size >= MstpMessage::kHeader || !beginsStart) {
        Settle(false, out);
    }
}

void MstpFramer::AddRun(const ByteRun& run, std::vector<Frame>& out) {
    if (!buffer_.Empty() && run.from == 0 && run.silenceTicks >= silenceTicks_) {
        Settle(true, out);
    }
    std::uint32_t at = run.from;
    if (buffer_.Empty()) {
        while (run.count - at >= MstpMessage::kHeader && run.values[at] == 0x55 &&
               run.values[at + 1] == 0xFF && MstpMessage::HeaderHolds(run.values + at)) {
            const auto length =
                static_cast<std::uint16_t>(run.values[at + 5] << 8 | run.values[at + 6]);
            const std::size_t whole = MstpMessage::FrameSize(length);
            if (length > MstpMessage::LongestLength(run.values[at + 2]) || whole > run.count - at) {
                break;
            }
            const auto count = static_cast<std::uint32_t>(whole);
            Frame& frame = out.emplace_back();
            FrameBuilder::FromRun(run, at, count, frame);
            Mark(frame, !MstpMessage::DataHolds(std::span(run.values + at, whole)), false);
            at += count;
        }
    }
    if (at < run.count) {
        buffer_.Add(run, at);
        Settle(false, out);
    }
}

void MstpFramer::Silence(std::int64_t silence, std::vector<Frame>& out) {
    if (silence >= silenceTicks_) {
        Settle(true, out);
    }
}

void MstpFramer::Finish(std::vector<Frame>& out) {
    Settle(true, out);
}

}  // namespace korvane
