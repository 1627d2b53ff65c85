#pragma once

// The cell texts as kovtool wrote them before it streamed: each cell a string of its own, masks,
// counts and the time through format strings. The tools bench uses them for the way dump worked
// before, so that its baseline formats as that dump did.
#include <cctype>
#include <cstdio>
#include <string>

#include "CKorvaneDoc.h"
#include "CKovBloc.h"
#include "CommBits.h"

namespace korvane::legacy {

struct BitName {
    std::uint32_t bit;
    const char* name;
};

// Names in the order they are shown, which is not the order of the bits.
constexpr BitName kEventNames[] = {
    {event::kRxChar, " EV_RXCHAR |"}, {event::kCts, " EV_CTS |"},
    {event::kDsr, " EV_DSR |"},       {event::kRing, " EV_RING |"},
    {event::kRlsd, " EV_RLSD |"},     {event::kRxFlag, " EV_RXFLAG |"},
};

constexpr BitName kErrorNames[] = {
    {lineError::kRxParity, " Parity Error |"},
    {lineError::kFrame, " Frame Error |"},
    {lineError::kBreak, " CE_BREAK |"},
    {lineError::kDns, " CE_DNS |"},
    {lineError::kIoe, " CE_IOE |"},
    {lineError::kMode, " CE_MODE |"},
    {lineError::kOop, "CE_OOP Error|"},
    {lineError::kOverrun, "CE_OVERRUN |"},
    {lineError::kPto, "CE_PTO |"},
    {lineError::kRxOver, "CE_RXOVER |"},
    {lineError::kTxFull, "CE_TXFULL |"},
};

template <std::size_t N>
inline void AppendNames(std::string& text, std::uint32_t mask, const BitName (&names)[N]) {
    for (const BitName& entry : names) {
        if ((mask & entry.bit) != 0) {
            text += entry.name;
        }
    }
}

[[nodiscard]] inline char Letter(std::uint32_t value, std::uint32_t bit, char upper) {
    return (value & bit) != 0 ? upper : static_cast<char>(std::tolower(upper));
}

inline std::string EventText(const CKovBloc& record) {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, " (%04X) ", record.eventMask);
    std::string text = prefix;
    AppendNames(text, record.eventMask, kEventNames);
    if ((record.eventMask & event::kErr) != 0 || record.eventMask == 0) {
        text += " EV_ERR |";
    }
    return text;
}

inline std::string ErrorText(const CKovBloc& record) {
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, " (%4X) ", record.errorMask);
    std::string text = prefix;
    AppendNames(text, record.errorMask, kErrorNames);
    return text;
}

inline std::string StateText(const CKovBloc& record) {
    // The queue counts are unsigned and shown as such, so that a count from a damaged file never
    // shows as a negative number.
    char text[64];
    std::snprintf(text, sizeof text, "%c%c%c%c|%c%c%c%c%c%c%c %u %u ",
                  Letter(record.modemStatus, modemLine::kCtsOn, 'C'),
                  Letter(record.modemStatus, modemLine::kDsrOn, 'D'),
                  Letter(record.modemStatus, modemLine::kRingOn, 'B'),
                  Letter(record.modemStatus, modemLine::kRlsdOn, 'R'),
                  Letter(record.comStatFlags, comStat::kCtsHold, 'C'),
                  Letter(record.comStatFlags, comStat::kDsrHold, 'D'),
                  Letter(record.comStatFlags, comStat::kRlsdHold, 'R'),
                  Letter(record.comStatFlags, comStat::kXoffHold, 'X'),
                  Letter(record.comStatFlags, comStat::kXoffSent, 'Y'),
                  Letter(record.comStatFlags, comStat::kEof, 'E'),
                  Letter(record.comStatFlags, comStat::kTxim, 'T'), record.inQueue,
                  record.outQueue);
    return text;
}

inline std::string HexText(const CKovBloc& record) {
    if (!record.HasBytes()) {
        return {};
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(record.length) * 3, ' ');
    for (std::uint32_t i = 0; i < record.length; ++i) {
        text[3 * i] = kDigits[record.data[i] >> 4];
        text[3 * i + 1] = kDigits[record.data[i] & 0x0F];
    }
    return text;
}

inline std::string AsciiText(const CKovBloc& record) {
    if (!record.HasBytes()) {
        return {};
    }
    // Bytes 0x20-0x7E stand for themselves and control bytes become full stops whatever the
    // locale. A byte from 0x80 up is kept as it is where the C library's current locale calls it
    // printable as a single-byte character (a Latin-1 locale, say), and becomes a full stop
    // otherwise; in a UTF-8 locale every such byte is a full stop, so the text is always valid.
    std::string text(record.length, '.');
    for (std::uint32_t i = 0; i < record.length; ++i) {
        const std::uint8_t byte = record.data[i];
        const bool printable =
            byte >= 0x80 ? std::isprint(byte) != 0 : (byte >= 0x20 && byte < 0x7F);
        if (printable) {
            text[i] = static_cast<char>(byte);
        }
    }
    return text;
}

inline std::string TimeText(const CKovBloc& row, const CKorvaneDoc& doc) {
    if (doc.counterFrequency <= 0) {
        return {};
    }
    std::int64_t ticks = 0;
    (void)doc.GetElapsedTicks(row, ticks);
    const double seconds = static_cast<double>(ticks) / static_cast<double>(doc.counterFrequency);
    char text[512];
    std::snprintf(text, sizeof text, "%12.9lf", seconds);
    return text;
}

inline std::string RowText(const CKovBloc& row, const CKorvaneDoc& doc) {
    const std::string cells[] = {
        std::to_string(row.port), EventText(row), ErrorText(row),    StateText(row), HexText(row),
        AsciiText(row),           row.warning,    TimeText(row, doc)};
    std::string text = cells[0];
    for (std::size_t i = 1; i < std::size(cells); ++i) {
        text += '\t';
        text += cells[i];
    }
    return text;
}

}  // namespace korvane::legacy
