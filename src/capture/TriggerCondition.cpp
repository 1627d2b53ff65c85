/*
 * Parses the text of one trigger condition into a TriggerCondition. The text is first split into
 * words of a name, an operator and a value; Parse then goes through them, with one word choosing
 * the kind of condition and the others narrowing it. Rules that tie words together are checked
 * after the loop, because words may come in any order. A failure at any step returns nullopt with
 * a message that quotes the user's own wording where it can.
 */
#include "TriggerCondition.h"

#include <cmath>
#include <cstdlib>

#include "AnalysedFrame.h"
#include "CommBits.h"

namespace korvane {

// Names, default units and limits given here are repeated by hand in the tables, in Parse and in
// its error messages, so a change to one has to be carried to the others.
const char* const TriggerCondition::kHelp =
    "  A condition is one of these, with any of port=N (a COM number), unit=N and\n"
    "  function=N (with status= and response> only), joined by spaces or commas:\n"
    "    text=\"ERR\"          the text among a record's bytes, as the Text column shows it;\n"
    "                        ignore-case beside it ignores case\n"
    "    hex=\"01 83\"         the bytes in hex, ?? for any byte (as Find takes them)\n"
    "    error=KIND          a line error: parity, framing, overrun, break or any\n"
    "                        (error alone is any)\n"
    "    port-lost           a port lost\n"
    "    silence>5s          no byte and no line error for 5 s (s or ms; a bare number is\n"
    "                        seconds), on the port or, without port=, on every port; fires\n"
    "                        once per silence, as it reaches its length\n"
    "    status=STATUS       a frame's status: crc, exception, no-response, unexpected, gap\n"
    "                        (a pause inside the frame) or any fault (needs --protocol)\n"
    "    response>200ms      a response more than 200 ms after its request (ms or s; a bare\n"
    "                        number is milliseconds; needs --protocol)\n";

namespace {

// One piece of the condition: silence>5s becomes name silence, op '>' and value 5s, while
// port-lost has only a name and op 0. The op tells error alone, which is accepted, from error=
// with nothing after it, which is refused.
struct Word {
    std::string name;
    char op = 0;  // '=', '>' or 0 for a bare word
    std::string value;
    std::string text;  // as typed
};

// Splits at spaces and commas outside double quotes; a quoted value loses its quotes, and \" and
// \\ inside them stand for " and \.
bool SplitWords(std::string_view text, std::vector<Word>& words, std::string& error) {
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ' ' || c == ',' || c == '\t') {
            ++i;
            continue;
        }
        Word word;
        const std::size_t start = i;
        // Characters go to the name until the first operator and to the value from then on.
        bool inValue = false;
        while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '\t') {
            const char d = text[i];
            if (d == '"') {
                // A quote may open anywhere in a word, and what it holds is added to the part
                // being gathered. Blanks, commas and operators inside it are plain text, so
                // text="a, b=c" is one word with the value a, b=c.
                const std::size_t open = i++;
                while (i < text.size() && text[i] != '"') {
                    if (text[i] == '\\' && i + 1 < text.size() &&
                        (text[i + 1] == '"' || text[i + 1] == '\\')) {
                        ++i;
                    }
                    (inValue ? word.value : word.name) += text[i++];
                }
                if (i == text.size()) {
                    error = "a quote that does not end: " + std::string(text.substr(open));
                    return false;
                }
                ++i;
                continue;
            }
            // Only the first operator outside quotes splits the word; later ones belong to the
            // value, so text=a=b looks for a=b.
            if (!inValue && (d == '=' || d == '>')) {
                word.op = d;
                inValue = true;
            } else {
                (inValue ? word.value : word.name) += d;
            }
            ++i;
        }
        // Cut from the input with quotes and backslashes still in place, so that messages show
        // what the user typed.
        word.text = std::string(text.substr(start, i - start));
        words.push_back(std::move(word));
    }
    return true;
}

// A length with a unit ("5s", "200ms", "1.5s"), or a bare number taken in `bareUnit`
// microseconds; above 0.
std::optional<std::int64_t> Length(const std::string& value, std::int64_t bareUnit) {
    // strtod stops at the first character that is not part of the number, and what is left is the
    // unit. With 1.5s it reads 1.5 and leaves s, which gives 1,500,000 microseconds; a bare 200
    // with a bareUnit of 1,000 gives 200,000.
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // Written as a negated comparison so that NaN is refused along with zero and negative numbers.
    if (end == value.c_str() || !(number > 0) || !std::isfinite(number)) {
        return std::nullopt;
    }
    const std::string unit(end);
    double microseconds = 0;
    if (unit.empty()) {
        microseconds = number * static_cast<double>(bareUnit);
    } else if (unit == "s") {
        microseconds = number * 1e6;
    } else if (unit == "ms") {
        microseconds = number * 1e3;
    } else {
        return std::nullopt;
    }
    // Checked in floating point before the cast: a value under one microsecond would be cut to 0,
    // and the upper bound keeps the result well inside 64 bits. For example, 0.0005ms comes to 0.5
    // and is refused.
    if (microseconds < 1 || microseconds > 1e15) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(microseconds);
}

// A decimal number from 0 to most, digits only, so signs, blanks and fractions are refused.
std::optional<std::int64_t> Whole(const std::string& value, std::int64_t most) {
    // Six digits at most keep the conversion far from overflow. Leading zeros count toward them:
    // 000255 is accepted as 255, but 0000255 is refused.
    if (value.empty() || value.size() > 6) {
        return std::nullopt;
    }
    for (const char c : value) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    const std::int64_t number = std::strtoll(value.c_str(), nullptr, 10);
    return number <= most ? std::optional(number) : std::nullopt;
}

// Ties a word the user can write to the bits it stands for; a word may cover several.
struct Named {
    const char* name;
    std::uint32_t bits;
};

// Overrun covers two driver bits, and any is the union of the four kinds above it, so a kind added
// here has to be added to that union as well.
constexpr Named kErrorKinds[] = {
    {"parity", lineError::kRxParity},
    {"framing", lineError::kFrame},
    {"overrun", lineError::kOverrun | lineError::kRxOver},
    {"break", lineError::kBreak},
    {"any", lineError::kRxParity | lineError::kFrame | lineError::kOverrun | lineError::kRxOver |
                lineError::kBreak},
};

constexpr Named kStatuses[] = {
    {"crc", frameStatus::kCheckBad},           {"exception", frameStatus::kException},
    {"no-response", frameStatus::kNoResponse}, {"unexpected", frameStatus::kUnexpected},
    {"gap", frameStatus::kPauseInside},        {"any", frameStatus::kFaults},
};

// The match is exact and case-sensitive. nullopt means an unknown name, which leaves the caller to
// word the message with the choices that apply.
template <std::size_t N>
std::optional<std::uint32_t> Lookup(const Named (&table)[N], const std::string& value) {
    for (const Named& entry : table) {
        if (value == entry.name) {
            return entry.bits;
        }
    }
    return std::nullopt;
}

}  // namespace

// Writes to error only on failure, so a successful parse leaves the caller's string as it was.
std::optional<TriggerCondition> TriggerCondition::Parse(std::string_view text, std::string& error) {
    std::vector<Word> words;
    if (!SplitWords(text, words, error)) {
        return std::nullopt;
    }
    TriggerCondition condition;
    condition.text = std::string(text);
    bool ignoreCase = false;
    // The word that chose the kind, kept as typed; while it is empty no kind has been chosen, and
    // the kind in condition means nothing yet.
    std::optional<std::string> kindWord;
    const auto setKind = [&](Kind kind, const Word& word) {
        // Refuses a second word of the same kind too, such as error=parity with error=framing,
        // since the later mask would silently replace the earlier one. The qualifiers port, unit
        // and function do not pass through here, and when one is repeated the last value wins.
        if (kindWord) {
            error = "one condition at a time: '" + *kindWord + "' and '" + word.text +
                    "' (give --trigger once for each)";
            return false;
        }
        kindWord = word.text;
        condition.kind = kind;
        return true;
    };
    for (const Word& word : words) {
        const std::string& name = word.name;
        const std::string& value = word.value;
        if ((name == "text" || name == "hex") && word.op == '=') {
            if (!setKind(Kind::Pattern, word)) {
                return std::nullopt;
            }
            // A hex pattern is compiled at once, so that its error can name the word. A text
            // pattern has to wait until the loop ends, because ignore-case may come after it.
            condition.hexPattern = name == "hex";
            condition.patternText = value;
            if (value.empty()) {
                error = "'" + word.text + "' needs something to look for";
                return std::nullopt;
            }
            if (condition.hexPattern) {
                std::string why;
                condition.pattern = BytePattern::Hex(value, &why);
                if (!condition.pattern) {
                    error = "'" + word.text + "': " + why;
                    return std::nullopt;
                }
            }
        } else if (name == "ignore-case" && word.op == 0) {
            ignoreCase = true;
        } else if (name == "error" && (word.op == '=' || word.op == 0)) {
            if (!setKind(Kind::LineError, word)) {
                return std::nullopt;
            }
            // The bare word stands for any kind of error. An empty value after error= is looked up
            // as it is, matches no entry and is refused.
            const auto bits = Lookup(kErrorKinds, word.op == 0 ? std::string("any") : value);
            if (!bits) {
                error = "'" + word.text + "': error= takes parity, framing, overrun, break or any";
                return std::nullopt;
            }
            condition.errorMask = *bits;
        } else if (name == "port-lost" && word.op == 0) {
            if (!setKind(Kind::PortLost, word)) {
                return std::nullopt;
            }
        } else if (name == "silence" && word.op == '>') {
            if (!setKind(Kind::Silence, word)) {
                return std::nullopt;
            }
            // A bare number is in seconds here but in milliseconds for response>, so silence>5 is
            // stored as 5,000,000 microseconds and response>5 as 5,000.
            const auto length = Length(value, 1'000'000);
            if (!length) {
                error = "'" + word.text + "': silence> needs a length above 0, as 5s or 500ms";
                return std::nullopt;
            }
            condition.microseconds = *length;
        } else if (name == "status" && word.op == '=') {
            if (!setKind(Kind::FrameStatus, word)) {
                return std::nullopt;
            }
            const auto bits = Lookup(kStatuses, value);
            if (!bits) {
                error = "'" + word.text +
                        "': status= takes crc, exception, no-response, unexpected, gap or any";
                return std::nullopt;
            }
            condition.statusMask = *bits;
        } else if (name == "response" && word.op == '>') {
            if (!setKind(Kind::ResponseTime, word)) {
                return std::nullopt;
            }
            const auto length = Length(value, 1'000);
            if (!length) {
                error = "'" + word.text + "': response> needs a time above 0, as 200ms or 1s";
                return std::nullopt;
            }
            condition.microseconds = *length;
        } else if ((name == "port" || name == "unit" || name == "function") && word.op == '=') {
            const auto number = Whole(value, 255);
            // The limit of 255 lets unit and function fit the 8 bits they are stored in. Port 0 is
            // refused because a firing uses 0 to mean that it belongs to no single port.
            if (!number || (name == "port" && *number == 0)) {
                error = "'" + word.text + "': " + name + "= needs a number from " +
                        (name == "port" ? "1" : "0") + " to 255";
                return std::nullopt;
            }
            if (name == "port") {
                condition.port = static_cast<std::int32_t>(*number);
            } else if (name == "unit") {
                condition.unit = static_cast<std::uint8_t>(*number);
            } else {
                condition.function = static_cast<std::uint8_t>(*number);
            }
        } else {
            error = "unknown word '" + word.text + "' in the trigger condition";
            return std::nullopt;
        }
    }
    // Comes before the checks below, which read the kind and need one that was really chosen. Text
    // of nothing but separators is reported as empty, while port=3 alone is reported as having no
    // condition.
    if (!kindWord) {
        error = text.find_first_not_of(" ,\t") == std::string_view::npos
                    ? std::string("an empty trigger condition")
                    : "no condition in '" + std::string(text) +
                          "' (text=, hex=, error=, port-lost, silence>, status= or response>)";
        return std::nullopt;
    }
    // unit=1 status=crc is as good as status=crc unit=1, so this can be judged only once all words
    // are read.
    if ((condition.unit || condition.function) && !condition.NeedsFrames()) {
        error = "unit= and function= go with status= and response> only";
        return std::nullopt;
    }
    // Case has no meaning for hex bytes, so the word is refused there instead of being ignored.
    if (ignoreCase && (condition.kind != Kind::Pattern || condition.hexPattern)) {
        error = "ignore-case goes with text= only";
        return std::nullopt;
    }
    if (condition.kind == Kind::Pattern && !condition.hexPattern) {
        condition.pattern = BytePattern::Text(condition.patternText, ignoreCase);
    }
    return condition;
}

}  // namespace korvane
