#pragma once

#include "CKorvaneDoc.h"
#include "TriggerMarks.h"

namespace korvane {

// A trigger's marks kept by the capture itself (and so in its files).
class DocumentMarks final : public TriggerMarks {
  public:
    explicit DocumentMarks(CKorvaneDoc& doc) : doc_(doc) {}
    void Mark(std::uint64_t record, const std::string& why) override { doc_.Mark(record, why); }

  private:
    CKorvaneDoc& doc_;
};

}  // namespace korvane
