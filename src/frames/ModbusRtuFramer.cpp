#include "ModbusRtuFramer.h"

#include "Crc16Modbus.h"

namespace korvane {

int ModbusRtuFramer::RequestLength(const std::uint8_t* bytes, std::size_t count) {
    if (count < 2) {
        return 0;
    }
    switch (bytes[1]) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 8:
            return 8;
        case 7:
        case 11:
        case 12:
        case 17:
            return 4;
        case 15:
        case 16:
            return count < 7 ? 0 : 9 + bytes[6];
        case 22:
            return 10;
        case 23:
            return count < 11 ? 0 : 13 + bytes[10];
        case 24:
            return 6;
        default:
            return -1;
    }
}

int ModbusRtuFramer::ResponseLength(const std::uint8_t* bytes, std::size_t count) {
    if (count < 2) {
        return 0;
    }
    if ((bytes[1] & 0x80) != 0) {
        return 5;
    }
    switch (bytes[1]) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 12:
        case 17:
        case 23:
            return count < 3 ? 0 : 5 + bytes[2];
        case 5:
        case 6:
        case 8:
        case 11:
        case 15:
        case 16:
            return 8;
        case 7:
            return 5;
        case 22:
            return 10;
        case 24:
            return count < 4 ? 0 : 6 + (bytes[2] << 8 | bytes[3]);
        default:
            return -1;
    }
}

std::size_t ModbusRtuFramer::SoundFrameAt(std::size_t start, FrameRole& role) const {
    return SoundFrameIn(buffer_.Values().data() + start, buffer_.Size() - start, role);
}

std::size_t ModbusRtuFramer::SoundFrameIn(const std::uint8_t* bytes, std::size_t count,
                                          FrameRole& role) const {
    auto fits = [&](int length) {
        return length >= 4 && static_cast<std::size_t>(length) <= count &&
               HasGoodCrc(bytes, static_cast<std::size_t>(length));
    };
    const bool requestFirst =
        carries_ == Carries::Requests || (carries_ == Carries::Both && !expectResponse_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool request = (attempt == 0) == requestFirst;
        if ((request && carries_ == Carries::Responses) ||
            (!request && carries_ == Carries::Requests)) {
            continue;
        }
        const int length = request ? RequestLength(bytes, count) : ResponseLength(bytes, count);
        if (fits(length)) {
            role = request ? FrameRole::Request : FrameRole::Response;
            return static_cast<std::size_t>(length);
        }
    }
    return 0;
}

void ModbusRtuFramer::Emit(std::size_t count, FrameRole role, bool sound, std::vector<Frame>& out) {
    out.push_back(buffer_.Take(count));
    Mark(out.back(), role, sound);
}

void ModbusRtuFramer::Mark(Frame& frame, FrameRole role, bool sound) {
    if (role == FrameRole::Unknown) {
        role = carries_ == Carries::Requests    ? FrameRole::Request
               : carries_ == Carries::Responses ? FrameRole::Response
               : expectResponse_                ? FrameRole::Response
                                                : FrameRole::Request;
    }
    frame.role = role;
    frame.checkFailed = !sound && frame.bytes.size() >= 4;
    frame.incomplete = !sound && frame.bytes.size() < 4;
    if (carries_ == Carries::Both) {
        expectResponse_ = role == FrameRole::Request && frame.bytes.size() >= 1 &&
                          frame.bytes[0] != 0;  // a broadcast gets no response
    }
}

int ModbusRtuFramer::AnnouncedLength() const {
    const std::uint8_t* bytes = buffer_.Values().data();
    const std::size_t count = buffer_.Size();
    const bool response =
        carries_ == Carries::Responses || (carries_ == Carries::Both && expectResponse_);
    const int length = response ? ResponseLength(bytes, count) : RequestLength(bytes, count);
    return length == 0 ? static_cast<int>(kLongest) : length;
}

void ModbusRtuFramer::Resolve(Until until, std::vector<Frame>& out) {
    while (!buffer_.Empty()) {
        FrameRole role = FrameRole::Unknown;
        if (const std::size_t length = SoundFrameAt(0, role); length != 0) {
            Emit(length, role, true, out);
            continue;
        }
        // After a silence, bytes as many as their function announces are one frame whose CRC
        // does not hold (a changed byte): nothing inside it is looked for.
        const int announced = AnnouncedLength();
        if (until != Until::MoreBytes && announced > 0 &&
            static_cast<std::size_t>(announced) == buffer_.Size()) {
            Emit(buffer_.Size(), FrameRole::Unknown, false, out);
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
            Emit(next, FrameRole::Unknown, false, out);
            continue;
        }
        if (until == Until::MoreBytes && buffer_.Size() < kLongest) {
            return;  // more bytes may make it whole
        }
        if (until == Until::Silence) {
            if (announced > 0 && static_cast<std::size_t>(announced) > buffer_.Size() &&
                announced <= static_cast<int>(kLongest)) {
                return;  // short of what it announces: the rest may come in the next batch
            }
        }
        Emit(until == Until::MoreBytes ? kLongest : buffer_.Size(), FrameRole::Unknown, false, out);
    }
}

void ModbusRtuFramer::Add(const StreamByte& byte, std::vector<Frame>& out) {
    if (!buffer_.Empty() && byte.silenceTicks >= gapTicks_) {
        Resolve(Until::Silence, out);
    }
    buffer_.Add(byte);
    FrameRole role = FrameRole::Unknown;
    const std::size_t length = SoundFrameAt(0, role);
    if (length == buffer_.Size()) {
        Emit(length, role, true, out);  // whole by its own content: no need to wait for silence
    } else if (buffer_.Size() >= kLongest) {
        Resolve(Until::MoreBytes, out);
    }
}

void ModbusRtuFramer::AddRun(const ByteRun& run, std::vector<Frame>& out) {
    // One byte at a time, a frame goes as soon as its last byte came; where the line carries
    // both directions (two candidate lengths) or the buffer may overflow, that order matters.
    if (carries_ == Carries::Both || buffer_.Size() + run.count >= kLongest) {
        Framer::AddRun(run, out);
        return;
    }
    if (!buffer_.Empty() && run.silenceTicks >= gapTicks_) {
        Resolve(Until::Silence, out);
    }
    if (buffer_.Empty()) {
        // The frames whole in the record go without passing through the buffer.
        std::uint32_t at = 0;
        FrameRole role = FrameRole::Unknown;
        while (at < run.count) {
            const std::size_t length = SoundFrameIn(run.values + at, run.count - at, role);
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
    buffer_.Add(run);
    // Every frame whole by its own content goes: with one direction on the port a frame has one
    // length, and it would have gone when its last byte came.
    FrameRole role = FrameRole::Unknown;
    while (const std::size_t length = SoundFrameAt(0, role)) {
        Emit(length, role, true, out);
    }
}

void ModbusRtuFramer::Silence(std::int64_t silence, std::vector<Frame>& out) {
    if (silence >= gapTicks_) {
        Resolve(Until::Silence, out);
    }
}

void ModbusRtuFramer::Finish(std::vector<Frame>& out) {
    Resolve(Until::End, out);
}

}  // namespace korvane
