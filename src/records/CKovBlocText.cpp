// The five text renderings of a capture record: the Event, Error, State, Hexa and Text cells.
#include <cctype>
#include <charconv>

#include "CKovBloc.h"
#include "CommBits.h"

namespace korvane {

namespace {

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
void AppendNames(std::string& text, std::uint32_t mask, const BitName (&names)[N]) {
    for (const BitName& entry : names) {
        if ((mask & entry.bit) != 0) {
            text += entry.name;
        }
    }
}

// An upper-case letter when the bit is set, its lower case otherwise.
[[nodiscard]] char Letter(std::uint32_t value, std::uint32_t bit, char upper) {
    return (value & bit) != 0 ? upper : static_cast<char>(upper - 'A' + 'a');
}

// " (" and the value in upper-case hexadecimal, at least four digits wide (padded with `pad`),
// then ") ": what "%04X" and "%4X" give, without the cost of a format string at every row.
void AppendMask(std::string& text, std::uint32_t value, char pad) {
    char digits[8];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, 16);
    (void)error;  // eight hexadecimal digits always fit
    const auto count = static_cast<std::size_t>(end - digits);
    text += " (";
    if (count < 4) {
        text.append(4 - count, pad);
    }
    for (const char* digit = digits; digit != end; ++digit) {
        text += static_cast<char>(*digit >= 'a' ? *digit - 'a' + 'A' : *digit);
    }
    text += ") ";
}

void AppendUnsigned(std::string& text, std::uint32_t value) {
    char digits[10];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;  // ten decimal digits always fit
    text.append(digits, end);
}

}  // namespace

std::string CKovBloc::Rendered(void (CKovBloc::*append)(std::string&) const) const {
    std::string text;
    (this->*append)(text);
    return text;
}

std::string CKovBloc::GetEventText() const {
    return Rendered(&CKovBloc::AppendEventText);
}

std::string CKovBloc::GetErrorText() const {
    return Rendered(&CKovBloc::AppendErrorText);
}

std::string CKovBloc::GetStateText() const {
    return Rendered(&CKovBloc::AppendStateText);
}

std::string CKovBloc::GetHexText() const {
    return Rendered(&CKovBloc::AppendHexText);
}

std::string CKovBloc::GetAsciiText() const {
    return Rendered(&CKovBloc::AppendAsciiText);
}

void CKovBloc::AppendEventText(std::string& text) const {
    AppendMask(text, eventMask, '0');
    AppendNames(text, eventMask, kEventNames);
    if ((eventMask & event::kErr) != 0 || eventMask == 0) {
        text += " EV_ERR |";
    }
}

void CKovBloc::AppendErrorText(std::string& text) const {
    AppendMask(text, errorMask, ' ');
    AppendNames(text, errorMask, kErrorNames);
}

void CKovBloc::AppendStateText(std::string& text) const {
    // The queue counts are unsigned and shown as such, so that a count from a damaged file never
    // shows as a negative number.
    const char letters[] = {Letter(modemStatus, modemLine::kCtsOn, 'C'),
                            Letter(modemStatus, modemLine::kDsrOn, 'D'),
                            Letter(modemStatus, modemLine::kRingOn, 'B'),
                            Letter(modemStatus, modemLine::kRlsdOn, 'R'),
                            '|',
                            Letter(comStatFlags, comStat::kCtsHold, 'C'),
                            Letter(comStatFlags, comStat::kDsrHold, 'D'),
                            Letter(comStatFlags, comStat::kRlsdHold, 'R'),
                            Letter(comStatFlags, comStat::kXoffHold, 'X'),
                            Letter(comStatFlags, comStat::kXoffSent, 'Y'),
                            Letter(comStatFlags, comStat::kEof, 'E'),
                            Letter(comStatFlags, comStat::kTxim, 'T'),
                            ' '};
    text.append(letters, sizeof letters);
    AppendUnsigned(text, inQueue);
    text += ' ';
    AppendUnsigned(text, outQueue);
    text += ' ';
}

void CKovBloc::AppendHexText(std::string& text) const {
    if (!HasBytes()) {
        return;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::size_t at = text.size();
    text.resize(at + static_cast<std::size_t>(length) * 3, ' ');
    for (std::uint32_t i = 0; i < length; ++i) {
        text[at + 3 * i] = kDigits[data[i] >> 4];
        text[at + 3 * i + 1] = kDigits[data[i] & 0x0F];
    }
}

char CKovBloc::TextCellChar(std::uint8_t byte) {
    // Bytes 0x20-0x7E stand for themselves and control bytes become full stops whatever the
    // locale. A byte from 0x80 up is kept as it is where the C library's current locale calls it
    // printable as a single-byte character (a Latin-1 locale, say), and becomes a full stop
    // otherwise; in a UTF-8 locale every such byte is a full stop, so the text is always valid.
    const bool printable = byte >= 0x80 ? std::isprint(byte) != 0 : (byte >= 0x20 && byte < 0x7F);
    return printable ? static_cast<char>(byte) : '.';
}

void CKovBloc::AppendAsciiText(std::string& text) const {
    if (!HasBytes()) {
        return;
    }
    const std::size_t at = text.size();
    text.resize(at + length);
    for (std::uint32_t i = 0; i < length; ++i) {
        text[at + i] = TextCellChar(data[i]);
    }
}

}  // namespace korvane
