#pragma once

// A Modbus RTU capture for the frames benches: a master on COM1 polling three units through COM2,
// 5 ms for a request, 20 ms for an answer.
#include <cstdint>
#include <vector>

#include "CKorvaneDoc.h"
#include "Crc16Modbus.h"

namespace korvane::bench {

inline std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> bytes) {
    const std::uint16_t crc = Crc16Modbus(bytes.data(), bytes.size());
    bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
    return bytes;
}

// The `index`-th poll, stamped from `now` (ns) on, into `add`: unit 3 never answers, every 97th
// answer is an exception, every 101st has a changed byte. Returns the time after the poll.
template <typename Add>
std::int64_t AddModbusPoll(std::size_t index, std::int64_t now, Add&& add) {
    const std::uint8_t unit = static_cast<std::uint8_t>(1 + index % 3);
    auto request = std::make_unique<CKovBloc>(now);
    request->port = 1;
    const auto asked = WithCrc({unit, 3, 0, 0, 0, 2});
    request->SetData(asked.data(), static_cast<std::uint32_t>(asked.size()));
    add(std::move(request));
    now += 5'000'000;
    if (unit == 3) {
        return now + 100'000'000;
    }
    auto response = std::make_unique<CKovBloc>(now);
    response->port = 2;
    const auto value = static_cast<std::uint16_t>(index);
    std::vector<std::uint8_t> answer =
        index % 97 == 0 ? WithCrc({unit, 0x83, 2})
                        : WithCrc({unit, 3, 4, static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value), 0, 7});
    if (index % 101 == 0) {
        answer[3] ^= 0x10;
    }
    response->SetData(answer.data(), static_cast<std::uint32_t>(answer.size()));
    add(std::move(response));
    return now + 20'000'000;
}

// Polls into `doc` until it holds `records` records or more (a 1 GHz counter).
inline void FillModbusCapture(CKorvaneDoc& doc, std::size_t records) {
    doc.counterFrequency = 1'000'000'000;
    std::int64_t now = 1'000'000'000;
    for (std::size_t i = 0; doc.allRecords.size() < records; ++i) {
        now = AddModbusPoll(i, now, [&](std::unique_ptr<CKovBloc> record) {
            (void)doc.allRecords.Append(*record);
        });
    }
}

}  // namespace korvane::bench
