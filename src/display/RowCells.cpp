#include "RowCells.h"

#include <charconv>

#include "CKorvaneDoc.h"
#include "CKovBloc.h"
#include "LocaleText.h"

namespace korvane::rowCells {

std::string TimeText(const CKovBloc& row, const CKorvaneDoc& doc) {
    // A frequency of 0 or below can only come from a damaged file: it is no divisor, and no time
    // is shown.
    if (doc.counterFrequency <= 0) {
        return {};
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
    std::string text(length < 12 ? 12 - length : 0, ' ');
    text.append(digits, length);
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

std::string RowText(const CKovBloc& row, const CKorvaneDoc& doc, TextEncoding encoding) {
    std::string text;
    for (int column = 0; column < kColumnCount; ++column) {
        if (column > 0) {
            text += '\t';
        }
        if (column == kText && encoding == TextEncoding::kUtf8) {
            text += LocaleToUtf8(CellText(row, column, doc));
        } else {
            text += CellText(row, column, doc);
        }
    }
    return text;
}

}  // namespace korvane::rowCells
