#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CustomFraming.h"

namespace korvane {

// What a frame of a described framing holds, by its description: its content (its bytes with
// the stuffing undone and the delimiters left out), the fields found there and whether each
// holds. Offsets count in the content.
struct CustomFrameFields {
    std::span<const std::uint8_t> content;
    // The offset in the frame's bytes of a damaged escape or code byte.
    std::optional<std::size_t> escapeBad;
    bool startHolds = true;
    std::optional<std::uint32_t> length;  // the length field's value, where the frame holds it
    bool lengthHolds = true;              // the size it tells is the frame's
    std::size_t payloadFrom = 0;
    std::size_t payloadTo = 0;
    bool endHolds = true;
    bool fits = true;       // the frame holds all of its fields' bytes
    bool hasCheck = false;  // the frame holds the check's bytes
    std::uint32_t checkSent = 0;
    std::uint32_t checkExpected = 0;

    // Reads `bytes`, a frame as the framing cut it; a stuffed frame's content is unstuffed into
    // `scratch`, which must outlive the fields.
    [[nodiscard]] static CustomFrameFields Read(const CustomFraming& framing,
                                                std::span<const std::uint8_t> bytes,
                                                std::vector<std::uint8_t>& scratch);

    [[nodiscard]] bool CheckHolds() const { return !hasCheck || checkSent == checkExpected; }
    // Whether the frame is whole: its escapes, start, length and end as described.
    [[nodiscard]] bool Whole() const {
        return !escapeBad && fits && startHolds && lengthHolds && endHolds;
    }
    // "start 05 64, length 3, payload 01 02 03, CRC-16/MODBUS 1234 good" appended to `out`.
    void AppendSummary(const CustomFraming& framing, std::string& out) const;
    // "escape bad at offset 4", "length 9 is not the frame's" (a stuffed frame's), "CRC-16/MODBUS
    // bad (expected 34 12)" (a whole frame's), joined by ", "; empty for a sound frame.
    [[nodiscard]] std::string Problems(const CustomFraming& framing) const;
    // A whole frame's payload (its check holding or not) as `out`; false for a frame that is
    // not whole. `scratch` as for Read.
    [[nodiscard]] static bool Payload(const CustomFraming& framing,
                                      std::span<const std::uint8_t> bytes,
                                      std::vector<std::uint8_t>& scratch,
                                      std::vector<std::uint8_t>& out);
    // The check value's bytes as they go on the wire, "34 12".
    [[nodiscard]] static std::string WireBytes(const CustomFraming& framing, std::uint32_t value);
};

}  // namespace korvane
