/*
 * Decides whether a row is shown: Passes tests the port, then the kinds from KindsOf, then the
 * bytes, and stops at the first that fails. ParseKinds turns a comma-separated list into such a
 * kinds mask.
 */
#include "RowFilter.h"

#include "CommBits.h"

namespace korvane {

std::uint32_t RowFilter::KindsOf(const CKovBloc& row) {
    std::uint32_t kinds = 0;
    if (row.HasBytes()) {
        kinds |= kData;
    }
    const bool warned = !row.warning.empty() && row.warning != CKovBloc::kSplitWarning;
    if ((row.eventMask & event::kErr) != 0 || row.errorMask != 0 || warned) {
        kinds |= kErrors;
    }
    if ((row.eventMask & (event::kCts | event::kDsr | event::kRing | event::kRlsd)) != 0) {
        kinds |= kModem;
    }
    return kinds;
}

bool RowFilter::Passes(const CKovBloc& row) const {
    if (port && row.port != *port) {
        return false;
    }
    // The full mask skips this test, because a row of no kind would fail it: 0 & 7 is 0.
    if (kinds != kAllKinds && (KindsOf(row) & kinds) == 0) {
        return false;
    }
    if (pattern) {
        const std::uint32_t length = row.HasBytes() ? row.length : 0;
        return pattern->FindIn(row.data.get(), length) != std::string::npos;
    }
    return true;
}

std::optional<std::uint32_t> RowFilter::ParseKinds(const std::string& text) {
    std::uint32_t kinds = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // For the last name comma is npos, and the huge count takes the rest of the text.
        const std::string name = text.substr(start, comma - start);
        if (name == "data") {
            kinds |= kData;
        } else if (name == "errors") {
            kinds |= kErrors;
        } else if (name == "modem") {
            kinds |= kModem;
        } else {
            // This also rejects a trailing comma, as in "data,".
            return std::nullopt;  // an unknown or empty name
        }
        if (comma == std::string::npos) {
            return kinds;
        }
        start = comma + 1;
    }
}

}  // namespace korvane
