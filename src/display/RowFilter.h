#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "BytePattern.h"
#include "CKovBloc.h"

namespace korvane {

// Which rows are shown: by port, by kind and by what their bytes hold. Hiding a row changes
// nothing in the capture. A row is shown when it passes every part that is set.
struct RowFilter {
    // The kinds of row; a row can be of several.
    enum Kind : std::uint32_t {
        kData = 1,    // it holds received bytes
        kErrors = 2,  // a line error or a warning (a cut row's "SBB" is no warning here)
        kModem = 4,   // a modem line changed (CTS, DSR, ring, carrier)
        kAllKinds = 7,
    };

    std::optional<std::int32_t> port;    // only rows of this COM port
    std::uint32_t kinds = kAllKinds;     // rows of none of these kinds are hidden
    std::optional<BytePattern> pattern;  // only rows whose bytes hold it

    [[nodiscard]] bool IsActive() const {
        return port.has_value() || kinds != kAllKinds || pattern.has_value();
    }
    [[nodiscard]] bool Passes(const CKovBloc& row) const;
    // The kinds `row` is of; 0 for a row of none (an event without bytes, errors or modem
    // changes), which only an unfiltered kind shows.
    [[nodiscard]] static std::uint32_t KindsOf(const CKovBloc& row);
    // "data", "errors", "modem", or several of them separated by commas; nullopt for anything
    // else.
    [[nodiscard]] static std::optional<std::uint32_t> ParseKinds(const std::string& text);
};

}  // namespace korvane
