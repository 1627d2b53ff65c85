#include "Dnp3Framer.h"

#include <algorithm>

#include "Dnp3Message.h"

namespace korvane {

std::size_t Dnp3Framer::NextStart(std::size_t from) const {
    const std::vector<std::uint8_t>& bytes = buffer_.Values();
    for (std::size_t at = from; at + 1 < bytes.size(); ++at) {
        if (bytes[at] == 0x05 && bytes[at + 1] == 0x64) {
            return at;
        }
    }
    return bytes.size();
}

void Dnp3Framer::Emit(std::size_t count, bool checkFailed, bool incomplete,
                      std::vector<Frame>& out) {
    whole_ = 0;
    toNextStart_ = false;
    Mark(out.emplace_back(buffer_.Take(count)), checkFailed, incomplete);
}

void Dnp3Framer::Mark(Frame& frame, bool checkFailed, bool incomplete) {
    frame.pauseTicks = 0;
    frame.checkFailed = checkFailed;
    frame.incomplete = incomplete;
    if (frame.bytes.size() >= 4 && frame.bytes[0] == 0x05 && frame.bytes[1] == 0x64) {
        frame.role = (frame.bytes[3] & 0x80) != 0 ? FrameRole::Request : FrameRole::Response;
    }
}

void Dnp3Framer::Settle(bool all, std::vector<Frame>& out) {
    while (!buffer_.Empty()) {
        const std::vector<std::uint8_t>& bytes = buffer_.Values();
        const std::size_t size = bytes.size();
        if (size < 2 || bytes[0] != 0x05 || bytes[1] != 0x64) {
            // Bytes that begin no frame, up to where one begins.
            const std::size_t start = NextStart(1);
            if (start < size || all || size >= Dnp3Message::kLongest) {
                Emit(std::min(start, Dnp3Message::kLongest), false, true, out);
                continue;
            }
            return;
        }
        if (size < Dnp3Message::kHeader) {
            if (all) {
                Emit(size, false, true, out);
                continue;
            }
            return;
        }
        if (!Dnp3Message::HeaderHolds(bytes.data())) {
            // A damaged header tells no size: the frame runs to the next start.
            const std::size_t start = NextStart(2);
            if (start < size || all || size >= Dnp3Message::kLongest) {
                Emit(std::min(start, Dnp3Message::kLongest), true, false, out);
                continue;
            }
            toNextStart_ = true;
            return;
        }
        const std::uint8_t length = bytes[2];
        if (length < 5) {
            Emit(Dnp3Message::kHeader, true, false, out);
            continue;
        }
        const std::size_t whole = Dnp3Message::FrameSize(length);
        whole_ = whole;
        if (size >= whole) {
            Emit(whole, Dnp3Message::BadBlock(std::span(bytes.data(), whole)) != 0, false, out);
            continue;
        }
        if (all) {
            Emit(size, false, true, out);
            continue;
        }
        return;
    }
}

void Dnp3Framer::Add(const StreamByte& byte, std::vector<Frame>& out) {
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
    const bool beginsStart = bytes[0] == 0x05 && (size < 2 || bytes[1] == 0x64);
    if ((!beginsStart || toNextStart_) && size < Dnp3Message::kLongest &&
        !(size >= 3 && bytes[size - 2] == 0x05 && bytes[size - 1] == 0x64)) {
        return;
    }
    // A frame goes when its last byte came; a start waits for the bytes after it.
    if (size >= Dnp3Message::kHeader || !beginsStart) {
        Settle(false, out);
    }
}

void Dnp3Framer::AddRun(const ByteRun& run, std::vector<Frame>& out) {
    if (!buffer_.Empty() && run.from == 0 && run.silenceTicks >= silenceTicks_) {
        Settle(true, out);
    }
    std::uint32_t at = run.from;
    if (buffer_.Empty()) {
        while (run.count - at >= Dnp3Message::kHeader && run.values[at] == 0x05 &&
               run.values[at + 1] == 0x64 && run.values[at + 2] >= 5 &&
               Dnp3Message::HeaderHolds(run.values + at)) {
            const std::size_t whole = Dnp3Message::FrameSize(run.values[at + 2]);
            if (whole > run.count - at) {
                break;
            }
            const auto count = static_cast<std::uint32_t>(whole);
            Frame& frame = out.emplace_back();
            FrameBuilder::FromRun(run, at, count, frame);
            Mark(frame, Dnp3Message::BadBlock(std::span(run.values + at, whole)) != 0, false);
            at += count;
        }
    }
    if (at < run.count) {
        buffer_.Add(run, at);
        Settle(false, out);
    }
}

void Dnp3Framer::Silence(std::int64_t silence, std::vector<Frame>& out) {
    if (silence >= silenceTicks_) {
        Settle(true, out);
    }
}

void Dnp3Framer::Finish(std::vector<Frame>& out) {
    Settle(true, out);
}

}  // namespace korvane
