#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// Rows of comma-separated values as RFC 4180 has them: a field that holds a comma, a double
// quote, a line end or a space at either end is quoted (its double quotes doubled), every row
// ends with CR LF. The text goes into `out`, which the caller writes where it wants.
namespace csv {

void AppendField(std::string& out, std::string_view field);
// The same text, handed to `write` a piece at a time: a field of any length is written without a
// copy of it.
void WriteField(std::string_view field, const std::function<void(std::string_view)>& write);
void AppendRow(std::string& out, std::span<const std::string> fields);

}  // namespace csv
}  // namespace korvane
