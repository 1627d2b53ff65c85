/*
 * Appends fields to a caller's string, quoting one only when a reader could otherwise split or
 * trim it.
 */
#include "Csv.h"

namespace korvane::csv {

namespace {

[[nodiscard]] bool NeedsQuotes(std::string_view field) {
    // Also guards front() and back(), which need at least one character.
    if (field.empty()) {
        return false;
    }
    if (field.front() == ' ' || field.back() == ' ') {
        return true;  // a reader that trims spaces would lose them
    }
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

void AppendField(std::string& out, std::string_view field) {
    if (!NeedsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        // The extra quote goes in before the original: a"b becomes "a""b".
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void AppendRow(std::string& out, std::span<const std::string> fields) {
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) {
            out += ',';
        }
        first = false;
        AppendField(out, field);
    }
    // A row without fields is just this line end.
    out += "\r\n";
}

}  // namespace korvane::csv
