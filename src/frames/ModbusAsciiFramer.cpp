/*
 * Splits a byte stream into Modbus ASCII frames and gives each its completeness, LRC result and
 * role. Add gathers bytes in current_ until Emit takes them out, while AddRun lifts frames that
 * lie whole in a run straight from it; both ways end in Mark. Where the port carries both
 * directions, Mark asks turn_ about a frame and then tells it the outcome, so frames have to be
 * marked in the order they came.
 */
#include "ModbusAsciiFramer.h"

#include <algorithm>
#include <cstring>

#include "ModbusAsciiText.h"
#include "ModbusFunctions.h"

namespace korvane {

FrameRole ModbusAsciiFramer::RoleOf(const Frame& frame, const std::uint8_t* binary,
                                    std::size_t count) const {
    if (carries_ == Carries::Requests) {
        return FrameRole::Request;
    }
    if (carries_ == Carries::Responses) {
        return FrameRole::Response;
    }
    const bool responseFirst = turn_.Answers(binary, count, frame.firstTicks);
    // The lengths of the function table count a CRC of two bytes where the LRC is one.
    const int length = static_cast<int>(count) + 1;
    const int asRequest = ModbusRequestLength(binary, count);
    const int asResponse = ModbusResponseLength(binary, count);
    if (responseFirst) {
        // The role the turn suggests stands when its length fits or when neither does; the other
        // wins only if it alone fits.
        return asResponse == length || asRequest != length ? FrameRole::Response
                                                           : FrameRole::Request;
    }
    return asRequest == length || asResponse != length ? FrameRole::Request : FrameRole::Response;
}

void ModbusAsciiFramer::Emit(bool whole, std::vector<Frame>& out) {
    if (current_.Empty()) {
        return;
    }
    // An LF that closes bytes with no ':' before them still makes an incomplete frame, as inFrame_
    // is false.
    Mark(out.emplace_back(current_.TakeAll()), whole && inFrame_);
    inFrame_ = false;
}

void ModbusAsciiFramer::Mark(Frame& frame, bool whole) {
    frame.pauseTicks = 0;  // a second between characters is allowed
    ModbusAsciiText::Binary binary;
    if (!whole || !ModbusAsciiText::Decode(frame.bytes, binary)) {
        // Without decoded content the role comes from the port alone, and turn_ is left as it was.
        frame.incomplete = true;
        frame.role = carries_ == Carries::Requests    ? FrameRole::Request
                     : carries_ == Carries::Responses ? FrameRole::Response
                                                      : FrameRole::Unknown;
        return;
    }
    frame.checkFailed = !ModbusAsciiText::LrcHolds(binary);
    frame.role = RoleOf(frame, binary.data(), binary.size());
    // Comes after RoleOf, which needs the state left by earlier frames. A frame whose LRC fails is
    // passed on as well.
    if (carries_ == Carries::Both) {
        turn_.After(frame.role, binary.data(), binary.size(), frame.lastTicks);
    }
}

void ModbusAsciiFramer::Add(const StreamByte& byte, std::vector<Frame>& out) {
    // Checked before the byte is added, so a byte after a long silence begins a new frame.
    if (!current_.Empty() && byte.silenceTicks >= timing_.silenceTicks) {
        Emit(false, out);
    }
    if (byte.value == ':') {
        Emit(false, out);  // what came before is no whole frame
        // Set after Emit, which clears it.
        inFrame_ = true;
        current_.Add(byte);
        return;
    }
    current_.Add(byte);
    if (byte.value == '\n') {
        Emit(inFrame_, out);
    } else if (current_.Size() >= kLongest) {
        Emit(false, out);
    }
}

void ModbusAsciiFramer::AddRun(const ByteRun& run, std::vector<Frame>& out) {
    std::uint32_t at = run.from;
    // With bytes pending, the run's start may belong to their frame, so it all goes through Add.
    if (current_.Empty()) {
        while (at < run.count && run.values[at] == ':') {
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(
                run.values + at, '\n', std::min<std::size_t>(run.count - at, kLongest)));
            // A ':' inside ends the frame before it: that one goes byte by byte.
            if (end == nullptr ||
                std::memchr(run.values + at + 1, ':',
                            static_cast<std::size_t>(end - run.values) - at - 1) != nullptr) {
                break;
            }
            const auto count = static_cast<std::uint32_t>(end - (run.values + at)) + 1;
            Frame& frame = out.emplace_back();
            FrameBuilder::FromRun(run, at, count, frame);
            Mark(frame, true);
            at += count;
        }
    }
    // Takes whatever the loop above left, including whole frames that follow the first bytes it
    // could not take.
    for (; at < run.count; ++at) {
        Add(run.Byte(at), out);
    }
}

void ModbusAsciiFramer::Silence(std::int64_t silence, std::vector<Frame>& out) {
    if (silence >= timing_.silenceTicks) {
        Emit(false, out);
    }
}

void ModbusAsciiFramer::Finish(std::vector<Frame>& out) {
    Emit(false, out);
}

}  // namespace korvane
