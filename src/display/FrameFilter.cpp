#include "FrameFilter.h"

#include <algorithm>
#include <cctype>

#include "FrameCells.h"

namespace korvane {

namespace {

bool HoldsIgnoringCase(const std::string& haystack, const std::string& needle) {
    const auto lower = [](char c) {
        // std::tolower needs a value in the range of unsigned char, so bytes above 127 must not
        // arrive negative.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != haystack.end();
}

}  // namespace

bool FrameFilter::Passes(const AnalysedFrame& row, FrameOptions::Protocol protocol,
                         std::int64_t frequency, const CustomFraming* custom) const {
    if (port && row.frame.port != *port) {
        return false;
    }
    if (unit && (!row.modbus || row.modbus->unit != *unit)) {
        return false;
    }
    if (function && (!row.modbus || row.modbus->function != *function)) {
        return false;
    }
    if (status &&
        (*status == 0 ? (row.status & frameStatus::kFaults) != 0 : (row.status & *status) == 0)) {
        return false;
    }
    if (!text.empty()) {
        const std::string cells = frameCells::Bytes(row) + '\t' +
                                  frameCells::Summary(row, protocol, custom) + '\t' +
                                  frameCells::Status(row, protocol, frequency, custom);
        if (!HoldsIgnoringCase(cells, text)) {
            return false;
        }
    }
    return true;
}

}  // namespace korvane
