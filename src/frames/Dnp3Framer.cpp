#include "Dnp3Framer.h"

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
    Frame& frame = out.emplace_back(buffer_.Take(count));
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
                Emit(start < size ? start : size, false, true, out);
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
                Emit(start < size ? start : size, true, false, out);
                continue;
            }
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
            const Dnp3Message message = Dnp3Message::Read(std::span(bytes.data(), whole));
            Emit(whole, message.badBlock != 0, false, out);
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
    if (whole_ != 0 && buffer_.Size() < whole_) {
        return;  // a sound header's frame, short of its size
    }
    // A frame goes when its last byte came; a start or junk waits for the bytes after it.
    if (buffer_.Size() >= Dnp3Message::kHeader || buffer_.Values()[0] != 0x05) {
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
