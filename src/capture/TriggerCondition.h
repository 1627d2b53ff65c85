#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BytePattern.h"

namespace korvane {

// One condition that fires a trigger, read from the words a user types: on the command line
// (`kovtool capture --trigger`) and in the window's settings alike.
//
// A condition is one kind word and any of the limits `port=N`, `unit=N`, `function=N`, joined
// by spaces or commas:
//   text="ERR"  text=ERR       the text in a record's bytes, as the Text cell shows it
//                              (`ignore-case` beside it ignores case)
//   hex="01 83"  hex=0183      the bytes in hex, "??" for any byte (the Find syntax)
//   error=parity|framing|overrun|break|any  (or `error` alone: any)  a line error of the kind
//   port-lost                  a port lost
//   silence>5s                 no byte and no line error for 5 s (s or ms; a bare number is
//                              seconds); fires once per silence, as it reaches 5 s
//   status=crc|exception|no-response|unexpected|gap|any  a frame's status (needs a protocol)
//   response>200ms             a response later than 200 ms after its request (ms or s; a bare
//                              number is milliseconds; needs a protocol)
// `unit` and `function` go with the frame conditions only.
struct TriggerCondition {
    enum class Kind { Pattern, LineError, PortLost, Silence, FrameStatus, ResponseTime };

    Kind kind = Kind::Pattern;
    std::string text;  // as the user gave it, to name the condition
    std::optional<BytePattern> pattern;
    std::string patternText;  // the pattern as typed, for descriptions
    bool hexPattern = false;
    // The line-error bits (lineError::...) that count; the kinds `any` stands for.
    std::uint32_t errorMask = 0;
    // The frame statuses (frameStatus::...) that count.
    std::uint32_t statusMask = 0;
    // Silence and response time: the length beyond which the condition holds.
    std::int64_t microseconds = 0;
    std::optional<std::int32_t> port;
    std::optional<std::uint8_t> unit;
    std::optional<std::uint8_t> function;

    // Reads one condition; nullopt (and `error` names the word that is wrong) when it is none.
    [[nodiscard]] static std::optional<TriggerCondition> Parse(std::string_view text,
                                                               std::string& error);
    // Whether the condition is on frames, which need a protocol to cut them.
    [[nodiscard]] bool NeedsFrames() const {
        return kind == Kind::FrameStatus || kind == Kind::ResponseTime;
    }

    // The lines of a help text that tell the syntax.
    static const char* const kHelp;
};

}  // namespace korvane
