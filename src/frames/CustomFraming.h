#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ByteStuffing.h"
#include "CheckCalculator.h"
#include "CheckParameters.h"

namespace korvane {

// A framing its user describes: start bytes, a byte stuffing, a length field, end bytes, a check
// and a silence that ends a frame, each optional (at least one of them cuts frames). Offsets
// count from a frame's first byte after its stuffing is undone (a stuffed frame's delimiters
// are no part of it).
struct CustomFraming {
    enum class Counts : std::uint8_t {
        Frame,    // the whole frame
        After,    // the bytes after the length field, to the frame's end
        Payload,  // the bytes after the length field, before the check and the end bytes
    };
    struct Length {
        std::size_t offset = 0;
        int size = 1;  // bytes: 1, 2 or 4
        bool bigEndian = true;
        Counts counts = Counts::Payload;
        std::int64_t adjust = 0;  // added to the field's value
    };
    enum class CheckAt : std::uint8_t {
        End,   // just before the end bytes (the frame's last bytes where it has none)
        Last,  // after the end bytes
    };
    struct Check {
        CheckCalculator calculator{CheckParameters{}};
        std::size_t from = 0;  // the first byte it covers; it covers all up to itself
        CheckAt at = CheckAt::End;
        bool bigEndian = false;
    };

    std::vector<std::uint8_t> start;
    Stuffing stuffing = Stuffing::None;
    std::optional<Length> length;
    std::vector<std::uint8_t> end;
    std::optional<Check> check;
    std::optional<std::int64_t> silenceMicroseconds;
    std::optional<double> silenceCharacters;

    // The description's text, one setting a line (or separated by ';'), '#' beginning a comment:
    //   start 05 64
    //   stuffing none|slip|cobs|hdlc
    //   length offset=2 size=1 order=big|little counts=frame|after|payload adjust=-1
    //   end 0D 0A
    //   check CRC-16/MODBUS from=0 at=end|last order=little|big
    //   check width=16 poly=0x8005 init=0xFFFF refin=true refout=true xorout=0 order=little
    //   silence 3.5 chars | silence 2 ms
    // nullopt for a wrong one, with `problem` telling the line and the setting that is wrong
    // ("line 3: length: size takes 1, 2 or 4").
    [[nodiscard]] static std::optional<CustomFraming> Parse(std::string_view text,
                                                            std::string& problem);

    // Bytes the check takes on the wire (0 without one).
    [[nodiscard]] std::size_t CheckBytes() const {
        return check ? static_cast<std::size_t>(check->calculator.Parameters().Bytes()) : 0;
    }
    // The fewest bytes a frame of its fields holds: the start, the length field, the check and
    // the end bytes.
    [[nodiscard]] std::size_t Fewest() const;
    // The frame's whole size that a length field's value tells; nullopt for a value below the
    // fields' own bytes or beyond `longest`.
    [[nodiscard]] std::optional<std::size_t> SizeTold(std::uint32_t value,
                                                      std::size_t longest) const;
};

}  // namespace korvane
