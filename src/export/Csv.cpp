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
    WriteField(field, [&out](std::string_view piece) { out += piece; });
}

void WriteField(std::string_view field, const std::function<void(std::string_view)>& write) {
    if (!NeedsQuotes(field)) {
        write(field);
        return;
    }
    write("\"");
    // Each double quote is doubled: the text up to and with it, then the quote again.
    for (std::size_t quote = field.find('"'); quote != std::string_view::npos;
         quote = field.find('"')) {
        write(field.substr(0, quote + 1));
        write("\"");
        field.remove_prefix(quote + 1);
    }
    write(field);
    write("\"");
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
