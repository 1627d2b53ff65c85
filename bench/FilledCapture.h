#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "CKorvaneDoc.h"

namespace korvane::bench {

// Fills the capture with `count` records of 16 bytes, alternately of COM1 and COM2, one a
// microsecond apart.
inline void FillCapture(CKorvaneDoc& doc, std::size_t count) {
    std::uint8_t bytes[16];
    for (std::size_t i = 0; i < count; ++i) {
        auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(i) * 1000);
        record->port = 1 + static_cast<int>(i % 2);
        record->eventMask = 1;
        for (std::size_t b = 0; b < sizeof bytes; ++b) {
            bytes[b] = static_cast<std::uint8_t>(i + b);
        }
        record->SetData(bytes, sizeof bytes);
        doc.AddCapturedRecord(std::move(record));
    }
}

}  // namespace korvane::bench
