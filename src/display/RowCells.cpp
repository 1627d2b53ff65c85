#include "RowCells.h"

#include <charconv>

#include "CKorvaneDoc.h"
#include "CKovBloc.h"
#include "LocaleText.h"

namespace korvane::rowCells {

void AppendTimeText(std::string& text, const CKovBloc& row, const CKorvaneDoc& doc) {
    // A frequency of 0 or below can only come from a damaged file: it is no divisor, and no time
    // is shown.
    if (doc.counterFrequency <= 0) {
        return;
    }
    std::int64_t ticks = 0;
    (void)doc.GetElapsedTicks(row, ticks);
    const double seconds = static_cast<double>(ticks) / static_cast<double>(doc.counterFrequency);
    // What "%12.9lf" gives (nine decimals, at least twelve characters, right-aligned), without
    // the cost of a format string at every row.
    char digits[512];  // room for the largest double in fixed notation
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed, 9);
    (void)error;
    const auto length = static_cast<std::size_t>(end - digits);
    if (length < 12) {
        text.append(12 - length, ' ');
    }
    text.append(digits, length);
}

std::string TimeText(const CKovBloc& row, const CKorvaneDoc& doc) {
    std::string text;
    AppendTimeText(text, row, doc);
    return text;
}

std::string CellText(const CKovBloc& row, int column, const CKorvaneDoc& doc) {
    switch (column) {
        case kPort:
            return std::to_string(row.port);
        case kEvent:
            return row.GetEventText();
        case kError:
            return row.GetErrorText();
        case kState:
            return row.GetStateText();
        case kHexa:
            return row.GetHexText();
        case kText:
            return row.GetAsciiText();
        case kWarning:
            return row.warning;
        case kTime:
            return TimeText(row, doc);
        default:
            return {};
    }
}

void AppendRowText(std::string& text, const CKovBloc& row, const CKorvaneDoc& doc,
                   TextEncoding encoding) {
    char port[12];
    const auto [end, error] = std::to_chars(port, port + sizeof port, row.port);
    (void)error;  // any 32-bit number fits
    text.append(port, end);
    text += '\t';
    row.AppendEventText(text);
    text += '\t';
    row.AppendErrorText(text);
    text += '\t';
    row.AppendStateText(text);
    text += '\t';
    row.AppendHexText(text);
    text += '\t';
    if (encoding == TextEncoding::kUtf8) {
        text += LocaleToUtf8(row.GetAsciiText());
    } else {
        row.AppendAsciiText(text);
    }
    text += '\t';
    text += row.warning;
    text += '\t';
    AppendTimeText(text, row, doc);
}

std::string RowText(const CKovBloc& row, const CKorvaneDoc& doc, TextEncoding encoding) {
    std::string text;
    AppendRowText(text, row, doc, encoding);
    return text;
}

}  // namespace korvane::rowCells
