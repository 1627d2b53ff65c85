#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// A trigger that fired: which condition, at which record and time, on which port, and what
// happened in a few words ("parity error on COM2", "no response from unit 17 function 3 on
// COM1").
struct TriggerFiring {
    std::size_t condition = 0;  // the condition's index among those evaluated
    // The record's number in the document's store: the record that fulfilled the condition (of a
    // frame, its first record; of a silence, the last record before it); none for a silence
    // before any record.
    std::optional<std::uint64_t> record;
    std::int64_t ticks = 0;  // when it happened, on the records' counter
    std::int32_t port = 0;   // 0: no port (a silence on every port)
    std::string description;
};

}  // namespace korvane
