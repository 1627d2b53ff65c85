#include "ModbusRtuFramer.h"

#include "Crc16Modbus.h"
#include "ModbusFunctions.h"

namespace korvane {

std::size_t ModbusRtuFramer::SoundFrameAt(std::size_t start, FrameRole& role) const {
    return SoundFrameIn(buffer_.Values().data() + start, buffer_.Size() - start,
                        buffer_.FirstTicks(), role);
}

std::size_t ModbusRtuFramer::SoundFrameIn(const std::uint8_t* bytes, std::size_t count,
                                          std::int64_t firstTicks, FrameRole& role) const {
    // On a two-wire line a frame is taken for a response first only where it would answer the
    // request that waits: a sound request by content starts a new transaction.
    const bool requestFirst = carries_ == Carries::Requests ||
                              (carries_ == Carries::Both && !Answers(bytes, count, firstTicks));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool request = (attempt == 0) == requestFirst;
        if ((request && carries_ == Carries::Responses) ||
            (!request && carries_ == Carries::Requests)) {
            continue;
        }
        const int length =
            request ? ModbusRequestLength(bytes, count) : ModbusResponseLength(bytes, count);
        if (length >= 4 && static_cast<std::size_t>(length) <= count &&
            HasGoodCrc(bytes, static_cast<std::size_t>(length))) {
            role = request ? FrameRole::Request : FrameRole::Response;
            return static_cast<std::size_t>(length);
        }
    }
    return 0;
}

void ModbusRtuFramer::Emit(std::size_t count, FrameRole role, std::vector<Frame>& out) {
    const bool sound = count >= 4 && HasGoodCrc(buffer_.Values().data(), count);
    out.push_back(buffer_.Take(count));
    heldAt_ = heldAt_ > count ? heldAt_ - count : 0;
    Mark(out.back(), role, sound);
}

void ModbusRtuFramer::Mark(Frame& frame, FrameRole role, bool sound) {
    const std::size_t size = frame.bytes.size();
    if (role == FrameRole::Unknown) {
        role = carries_ == Carries::Requests                         ? FrameRole::Request
               : carries_ == Carries::Responses                      ? FrameRole::Response
               : Answers(frame.bytes.data(), size, frame.firstTicks) ? FrameRole::Response
                                                                     : FrameRole::Request;
    }
    frame.role = role;
    frame.checkFailed = !sound && size >= 4;
    frame.incomplete = !sound && size < 4;
    if (frame.pauseTicks <= timing_.pauseTicks) {
        frame.pauseTicks = 0;
    }
    if (carries_ == Carries::Both) {
        turn_.After(role, frame.bytes.data(), size, frame.lastTicks);
    }
}

int ModbusRtuFramer::AnnouncedLength() const {
    const std::uint8_t* bytes = buffer_.Values().data();
    const std::size_t count = buffer_.Size();
    const bool response =
        carries_ == Carries::Responses ||
        (carries_ == Carries::Both && Answers(bytes, count, buffer_.FirstTicks()));
    const int length =
        response ? ModbusResponseLength(bytes, count) : ModbusRequestLength(bytes, count);
    return length == modbusLength::kMoreBytes ? static_cast<int>(kLongest) : length;
}

void ModbusRtuFramer::Resolve(Until until, std::int64_t silence, std::vector<Frame>& out) {
    while (!buffer_.Empty()) {
        FrameRole role = FrameRole::Unknown;
        if (const std::size_t length = SoundFrameAt(0, role); length != 0) {
            Emit(length, role, out);
            continue;
        }
        // After a silence, bytes as many as their function announces are one frame whose CRC
        // does not hold (a changed byte): nothing inside it is looked for.
        const int announced = AnnouncedLength();
        if (until != Until::MoreBytes && announced > 0 &&
            static_cast<std::size_t>(announced) == buffer_.Size()) {
            Emit(buffer_.Size(), FrameRole::Unknown, out);
            continue;
        }
        // Not a sound frame here, at least not yet: a sound one further on ends what comes
        // before it.
        std::size_t next = 0;
        for (std::size_t start = 1; start + 4 <= buffer_.Size() && next == 0; ++start) {
            FrameRole ignored = FrameRole::Unknown;
            if (SoundFrameAt(start, ignored) != 0) {
                next = start;
            }
        }
        if (next != 0) {
            Emit(next, FrameRole::Unknown, out);
            continue;
        }
        if (until == Until::MoreBytes && buffer_.Size() < kLongest) {
            return;  // more bytes may make it whole
        }
        if (until == Until::Silence) {
            const bool shortOfItsLength = announced > 0 &&
                                          static_cast<std::size_t>(announced) > buffer_.Size() &&
                                          announced <= static_cast<int>(kLongest);
            // A frame short of its length waits across one short pause for the rest of it (the
            // next batch of a USB adapter); the bytes that come next tell.
            if (shortOfItsLength && silence < timing_.batchTicks &&
                (heldAt_ == 0 || heldAt_ == buffer_.Size())) {
                heldAt_ = buffer_.Size();
                return;
            }
            // What came before an earlier pause and was not made whole ends there.
            if (heldAt_ != 0 && heldAt_ < buffer_.Size()) {
                Emit(heldAt_, FrameRole::Unknown, out);
                continue;
            }
        }
        Emit(until == Until::MoreBytes ? kLongest : buffer_.Size(), FrameRole::Unknown, out);
    }
    heldAt_ = 0;
}

void ModbusRtuFramer::Settle(std::vector<Frame>& out) {
    for (;;) {
        FrameRole role = FrameRole::Unknown;
        if (const std::size_t length = SoundFrameAt(0, role); length != 0) {
            Emit(length, role, out);  // whole by its own content: no need to wait for silence
            continue;
        }
        // A part held across a pause that the bytes after it do not make a sound frame of ends
        // at the pause: the bytes after it begin a frame of their own.
        if (heldAt_ != 0) {
            const int announced = AnnouncedLength();
            if (announced > 0 && static_cast<std::size_t>(announced) <= buffer_.Size()) {
                Emit(heldAt_, FrameRole::Unknown, out);
                continue;
            }
        }
        break;
    }
    if (buffer_.Size() >= kLongest) {
        Resolve(Until::MoreBytes, 0, out);
    }
}

void ModbusRtuFramer::Add(const StreamByte& byte, std::vector<Frame>& out) {
    if (!buffer_.Empty() && byte.silenceTicks >= timing_.gapTicks) {
        Resolve(Until::Silence, byte.silenceTicks, out);
    }
    buffer_.Add(byte);
    Settle(out);
}

void ModbusRtuFramer::AddRun(const ByteRun& run, std::vector<Frame>& out) {
    // One byte at a time, a frame goes as soon as its last byte came; where the line carries
    // both directions (two candidate lengths) or the buffer may overflow, that order matters.
    if (carries_ == Carries::Both || buffer_.Size() + (run.count - run.from) >= kLongest) {
        Framer::AddRun(run, out);
        return;
    }
    if (!buffer_.Empty() && run.from == 0 && run.silenceTicks >= timing_.gapTicks) {
        Resolve(Until::Silence, run.silenceTicks, out);
    }
    if (buffer_.Empty()) {
        // The frames whole in the record go without passing through the buffer.
        std::uint32_t at = run.from;
        FrameRole role = FrameRole::Unknown;
        while (at < run.count) {
            const std::size_t length = SoundFrameIn(run.values + at, run.count - at, 0, role);
            if (length == 0) {
                break;
            }
            const auto count = static_cast<std::uint32_t>(length);
            Frame& frame = out.emplace_back();
            FrameBuilder::FromRun(run, at, count, frame);
            Mark(frame, role, true);
            at += count;
        }
        if (at < run.count) {
            buffer_.Add(run, at);  // the start of a frame the next record goes on with
        }
        return;
    }
    buffer_.Add(run, run.from);
    // Every frame whole by its own content goes: with one direction on the port a frame has one
    // length, and it would have gone when its last byte came.
    Settle(out);
}

void ModbusRtuFramer::Silence(std::int64_t silence, std::vector<Frame>& out) {
    if (silence >= timing_.gapTicks) {
        Resolve(Until::Silence, silence, out);
    }
}

void ModbusRtuFramer::Finish(std::vector<Frame>& out) {
    Resolve(Until::End, 0, out);
}

}  // namespace korvane
