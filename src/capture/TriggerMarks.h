#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// Where a trigger marks the row of its record: the capture's marks (kept by the document and
// in the capture file) implement it.
class TriggerMarks {
  public:
    virtual ~TriggerMarks() = default;
    // Marks the record numbered `record` (in the document's store) with why ("parity error on
    // COM2").
    virtual void Mark(std::uint64_t record, const std::string& why) = 0;
};

}  // namespace korvane
