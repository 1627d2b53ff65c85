#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "CKovBloc.h"
#include "FrameAnalyzer.h"
#include "FrameCells.h"

namespace korvane::test {

// A record of `port` stamped at `micros` (ticks are microseconds) holding `bytes`.
inline std::unique_ptr<CKovBloc> RecordOf(std::int32_t port, std::int64_t micros,
                                          const std::vector<std::uint8_t>& bytes) {
    auto record = std::make_unique<CKovBloc>(micros);
    record->port = port;
    record->SetData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return record;
}

// The frames the records make, each as "port: summary | status", with " <req>" or " <resp>"
// for its role and " +" for a request answered. Ports 1 and 2 (or 1 alone) at `line`.
inline std::vector<std::string> AnalysedRows(const FrameOptions& options, const LineSettings& line,
                                             const std::vector<std::unique_ptr<CKovBloc>>& records,
                                             bool twoPorts = true) {
    std::array<FrameSplitter::Port, 2> ports{};
    ports[0] = {1, line};
    ports[1] = {twoPorts ? 2 : 0, line};
    constexpr std::int64_t kFrequency = 1'000'000;
    FrameAnalyzer analyzer(options, ports, kFrequency);
    std::vector<AnalysedFrame> frames;
    std::uint64_t number = 0;
    for (const auto& record : records) {
        analyzer.Add(number++, *record, frames);
    }
    analyzer.Finish(frames);
    std::vector<std::string> rows;
    for (const AnalysedFrame& row : frames) {
        std::string text =
            std::to_string(row.frame.port) + ": " +
            frameCells::Summary(row, options.protocol, options.custom.get()) + " | " +
            frameCells::Status(row, options.protocol, kFrequency, options.custom.get());
        if (row.frame.role == FrameRole::Request) {
            text += " <req>";
        } else if (row.frame.role == FrameRole::Response) {
            text += " <resp>";
        }
        if (row.responseTicks && row.frame.role == FrameRole::Request) {
            text += " +";
        }
        rows.push_back(text);
    }
    return rows;
}

}  // namespace korvane::test
