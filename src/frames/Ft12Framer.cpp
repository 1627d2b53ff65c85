#include "Ft12Framer.h"

#include <algorithm>
#include <span>

#include "CheckCalculator.h"
#include "CheckCatalogue.h"

namespace korvane {

namespace {

constexpr std::uint8_t kSingle = 0xE5;
constexpr std::uint8_t kFixed = 0x10;
constexpr std::uint8_t kVariable = 0x68;
constexpr std::uint8_t kEnd = 0x16;

bool BeginsFrame(std::uint8_t byte) {
    return byte == kSingle || byte == kFixed || byte == kVariable;
}

const CheckCalculator& Sum() {
    static const CheckCalculator sum(checkCatalogue::kSum8);
    return sum;
}

}  // namespace

Ft12Framer::Start Ft12Framer::StartOf(const std::uint8_t* bytes, std::size_t size) const {
    Start start;
    if (size == 0 || !BeginsFrame(bytes[0])) {
        return start;
    }
    start.start = true;
    if (bytes[0] == kSingle) {
        start.whole = 1;
    } else if (bytes[0] == kFixed) {
        start.whole = 4 + static_cast<std::size_t>(addressSize_);
    } else if (size >= 4) {
        start.damaged = bytes[1] != bytes[2] || bytes[3] != kVariable;
        start.whole = start.damaged ? 0 : bytes[1] + 6u;
    }
    return start;
}

bool Ft12Framer::Holds(const std::uint8_t* bytes, std::size_t whole) const {
    if (whole == 1) {
        return true;
    }
    const std::size_t from = bytes[0] == kFixed ? 1 : 4;
    const std::span<const std::uint8_t> summed(bytes + from, whole - 2 - from);
    return bytes[whole - 1] == kEnd && Sum().Compute(summed) == bytes[whole - 2];
}

std::size_t Ft12Framer::NextStart(std::size_t from) const {
    const std::vector<std::uint8_t>& bytes = buffer_.Values();
    const auto found =
        std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), BeginsFrame);
    return static_cast<std::size_t>(found - bytes.begin());
}

void Ft12Framer::Emit(std::size_t count, bool checkFailed, bool incomplete,
                      std::vector<Frame>& out) {
    Mark(out.emplace_back(buffer_.Take(count)), checkFailed, incomplete);
}

void Ft12Framer::Mark(Frame& frame, bool checkFailed, bool incomplete) const {
    frame.pauseTicks = 0;
    frame.checkFailed = checkFailed;
    frame.incomplete = incomplete;
    frame.addressSize = static_cast<std::uint8_t>(addressSize_);
    if (frame.bytes.size() == 0) {
        return;
    }
    const std::uint8_t first = frame.bytes[0];
    std::size_t control = 0;
    if (first == kFixed && frame.bytes.size() >= 2) {
        control = 1;
    } else if (first == kVariable && frame.bytes.size() >= 5) {
        control = 4;
    }
    if (first == kSingle) {
        frame.role = FrameRole::Response;
    } else if (control != 0) {
        frame.role = (frame.bytes[control] & 0x40) != 0 ? FrameRole::Request : FrameRole::Response;
    }
}

void Ft12Framer::Settle(bool all, std::vector<Frame>& out) {
    while (!buffer_.Empty()) {
        const std::vector<std::uint8_t>& bytes = buffer_.Values();
        const std::size_t size = bytes.size();
        const Start start = StartOf(bytes.data(), size);
        if (!start.start || start.damaged) {
            // Bytes that begin no frame, and a header that tells no size, run to the next start.
            const std::size_t next = NextStart(start.damaged ? 4 : 1);
            if (next < size || all || size >= kLongest) {
                Emit(std::min(next, kLongest), start.damaged, !start.damaged, out);
                continue;
            }
            return;
        }
        if (start.whole != 0 && size >= start.whole) {
            Emit(start.whole, !Holds(bytes.data(), start.whole), false, out);
            continue;
        }
        if (all) {
            Emit(size, false, true, out);
            continue;
        }
        return;
    }
}

void Ft12Framer::Add(const StreamByte& byte, std::vector<Frame>& out) {
    if (!buffer_.Empty() && byte.silenceTicks >= silenceTicks_) {
        Settle(true, out);
    }
    buffer_.Add(byte);
    Settle(false, out);
}

void Ft12Framer::AddRun(const ByteRun& run, std::vector<Frame>& out) {
    if (!buffer_.Empty() && run.from == 0 && run.silenceTicks >= silenceTicks_) {
        Settle(true, out);
    }
    std::uint32_t at = run.from;
    if (buffer_.Empty()) {
        for (;;) {
            const std::size_t left = run.count - at;
            const Start start = StartOf(run.values + at, left);
            if (start.whole == 0 || start.whole > left) {
                break;
            }
            const auto count = static_cast<std::uint32_t>(start.whole);
            Frame& frame = out.emplace_back();
            FrameBuilder::FromRun(run, at, count, frame);
            Mark(frame, !Holds(run.values + at, start.whole), false);
            at += count;
        }
    }
    if (at < run.count) {
        buffer_.Add(run, at);
        Settle(false, out);
    }
}

void Ft12Framer::Silence(std::int64_t silence, std::vector<Frame>& out) {
    if (silence >= silenceTicks_) {
        Settle(true, out);
    }
}

void Ft12Framer::Finish(std::vector<Frame>& out) {
    Settle(true, out);
}

}  // namespace korvane
