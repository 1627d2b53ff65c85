#pragma once

#include <cstdint>

#include "CKovBloc.h"

namespace korvane {

// What cutting a record's bytes into frames needs of it, without the record: its port, bytes
// (null when it carries none), line errors and stamp. Valid while what it was made of is.
struct RecordView {
    std::int32_t port = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    std::uint32_t errorMask = 0;
    std::int64_t startTicks = 0;

    [[nodiscard]] static RecordView Of(const CKovBloc& record) {
        return {record.port, record.data.get(), record.data ? record.length : 0, record.errorMask,
                record.startTicks};
    }
};

}  // namespace korvane
