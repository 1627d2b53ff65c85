#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "AnalysedFrame.h"

namespace korvane {

// A later finding about a frame handed over before it was known: a request answered (its
// response time) or given up ("no response"). `sequence` counts the frames handed over, from 0.
struct FrameAmendment {
    std::uint64_t sequence = 0;
    std::uint32_t status = 0;  // frameStatus bits to add
    std::optional<std::int64_t> responseTicks;
};

// Pairs Modbus RTU requests with their responses, frames in the order their first bytes arrived.
// Modbus RTU has no transaction number: a response belongs to the request before it of the same
// unit and function. A request with no response before the next request or the timeout is "no
// response" (a broadcast, unit 0, expects none); a response that matches no waiting request is
// "unexpected".
//
// Link frames of format FT 1.2 (IEC 60870-5-101 and -103, Pairing::LinkAddress) pair the same
// way by their link address: a primary frame is a request (but for User Data No Reply and a
// broadcast), answered by the next secondary frame of its address or by `E5`, which names none.
//
// Frames are handed on in the order they came, either once the request they follow is answered
// or given up (Hold: every frame handed over is final), or at once (AsTheyCome: a live view and
// a live stream see each frame as soon as the line ends it; what is found of a request later
// comes as an amendment).
class ModbusTransactions {
  public:
    enum class Handing { Hold, AsTheyCome };
    enum class Pairing { Modbus, LinkAddress };

    explicit ModbusTransactions(std::int64_t timeoutTicks, Handing handing = Handing::Hold,
                                Pairing pairing = Pairing::Modbus)
        : timeoutTicks_(timeoutTicks), handing_(handing), pairing_(pairing) {}

    // Where the next frames are put, at the end, before Settle reads them: a splitter hands them
    // over here so that they need no further move.
    [[nodiscard]] std::vector<AnalysedFrame>& Incoming() { return held_; }
    // Pairs the frames put in since the last time; those whose fate is known go to `out`.
    void Settle(std::vector<AnalysedFrame>& out);
    // The next frame, settled.
    void Add(AnalysedFrame&& frame, std::vector<AnalysedFrame>& out);
    // Nothing came until `now`: a request waiting longer than the timeout is given up.
    void Idle(std::int64_t now, std::vector<AnalysedFrame>& out);
    // The capture ended at `end`: a request waits in vain only when the timeout passed before.
    void Finish(std::int64_t end, std::vector<AnalysedFrame>& out);
    // What was found of frames already handed over (AsTheyCome only); the caller empties it.
    [[nodiscard]] std::vector<FrameAmendment>& Amendments() { return amendments_; }

  private:
    // The request that waits for its response.
    struct Waiting {
        std::size_t index = 0;  // in held_ (Hold)
        std::uint64_t sequence = 0;
        std::uint16_t unit = 0;
        std::uint8_t function = 0;
        std::optional<std::uint16_t> quantity;
        std::int64_t lastTicks = 0;
    };
    // What pairing reads of a frame: its role, and the unit (or link address) and function a
    // response must match.
    struct Turn {
        FrameRole role = FrameRole::Unknown;
        std::uint16_t unit = 0;
        std::uint8_t function = 0;
        bool expectsAnswer = true;  // of a request
        bool anyUnit = false;       // a response that names no unit (E5)
        std::optional<std::uint16_t> quantity;
    };
    // False for a frame that takes no part in pairing.
    [[nodiscard]] bool TurnOf(const AnalysedFrame& frame, Turn& turn) const;
    void Pair(AnalysedFrame& frame, std::size_t index);
    void GiveUp();
    // Hands over the frames before the waiting request (all when none waits or frames go as they
    // come); every frame kept has been read.
    void HandDecided(std::vector<AnalysedFrame>& out);

    std::int64_t timeoutTicks_;
    Handing handing_;
    Pairing pairing_;
    // Frames not handed over yet: with Hold, those before the waiting request are decided, the
    // request waits for its response and those after it wait with it. Emptied or swapped with the
    // caller's, never shrunk: no allocation per transaction.
    std::vector<AnalysedFrame> held_;
    std::optional<Waiting> waiting_;
    std::size_t settled_ = 0;      // frames of held_ paired; those after are new
    std::uint64_t handedOut_ = 0;  // frames handed over so far
    std::vector<FrameAmendment> amendments_;
};

}  // namespace korvane
