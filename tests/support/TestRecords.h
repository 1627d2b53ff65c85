/*
 * Builds capture records and byte vectors from short texts, and takes records apart again into
 * values that a test can compare.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CKovBloc.h"

namespace korvane::test {

// "41 42 0D" -> {0x41, 0x42, 0x0D}
inline std::vector<std::uint8_t> Hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string byte;
    // Splits at white space, so each byte needs a separator. A word that is no hexadecimal number
    // makes std::stoul throw, which fails the test.
    while (in >> byte) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    }
    return bytes;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> RecordBytes(const CKovBloc& record) {
    // A record without data gives an empty vector, the same as the default for bytes in
    // MakeRecord.
    if (!record.data) {
        return {};
    }
    return {record.data.get(), record.data.get() + record.length};
}

inline std::unique_ptr<CKovBloc> MakeRecord(std::int32_t port, std::uint32_t eventMask,
                                            const std::vector<std::uint8_t>& bytes = {},
                                            std::int64_t ticks = 0) {
    auto record = std::make_unique<CKovBloc>(ticks);
    record->port = port;
    record->eventMask = eventMask;
    // Without bytes SetData is not called, so a test can make a record that carries an event and
    // no data.
    if (!bytes.empty()) {
        record->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    return record;
}

// The warnings of the records that have one, in their order.
template <class Records>
std::vector<std::string> Warnings(const Records& records) {
    std::vector<std::string> warnings;
    for (const auto& record : records) {
        if (!record->warning.empty()) {
            warnings.push_back(record->warning);
        }
    }
    return warnings;
}

}  // namespace korvane::test
