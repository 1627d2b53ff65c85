#include "CustomFraming.h"

#include <charconv>
#include <cstdlib>
#include <limits>

#include "CheckCatalogue.h"
#include "Frame.h"

namespace korvane {

namespace {

constexpr std::size_t kMostFixedBytes = 16;

[[nodiscard]] std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) {
            ++at;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') {
            ++end;
        }
        if (end > at) {
            words.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return words;
}

// A number in decimal or in hex with 0x, with a sign where `signedValue`.
[[nodiscard]] std::optional<std::int64_t> Integer(std::string_view text, bool signedValue) {
    bool negative = false;
    if (signedValue && !text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > 0xFFFF'FFFFLL) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

[[nodiscard]] std::optional<std::vector<std::uint8_t>> HexBytes(
    const std::vector<std::string_view>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string_view word = words[i];
        if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
            word.remove_prefix(2);
        }
        if (word.size() != 2) {
            return std::nullopt;
        }
        unsigned value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + 2, value, 16);
        if (error != std::errc() || end != word.data() + 2) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    if (bytes.empty() || bytes.size() > kMostFixedBytes) {
        return std::nullopt;
    }
    return bytes;
}

// "key=value" split at its '='.
[[nodiscard]] std::pair<std::string_view, std::string_view> Field(std::string_view word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) {
        return {word, {}};
    }
    return {word.substr(0, equals), word.substr(equals + 1)};
}

[[nodiscard]] std::optional<bool> BigEndian(std::string_view value) {
    if (value == "big") {
        return true;
    }
    if (value == "little") {
        return false;
    }
    return std::nullopt;
}

// Reads one setting's line into `framing`; false with `problem` for a wrong one.
class SettingReader {
  public:
    explicit SettingReader(CustomFraming& framing) : framing_(framing) {}

    [[nodiscard]] bool Read(const std::vector<std::string_view>& words, std::string& problem) {
        const std::string_view setting = words[0];
        problem = std::string(setting) + ": ";
        if (setting == "start" || setting == "end") {
            auto bytes = HexBytes(words);
            if (!bytes) {
                problem += "takes 1 to 16 hex bytes (05 64)";
                return false;
            }
            (setting == "start" ? framing_.start : framing_.end) = std::move(*bytes);
        } else if (setting == "stuffing") {
            return Stuffed(words, problem);
        } else if (setting == "length") {
            return LengthField(words, problem);
        } else if (setting == "check") {
            return CheckField(words, problem);
        } else if (setting == "silence") {
            return Silence(words, problem);
        } else {
            problem = "unknown setting '" + std::string(setting) +
                      "' (start, stuffing, length, end, check, silence)";
            return false;
        }
        return true;
    }

  private:
    [[nodiscard]] bool Stuffed(const std::vector<std::string_view>& words, std::string& problem) {
        static constexpr std::pair<const char*, Stuffing> kKinds[] = {{"none", Stuffing::None},
                                                                      {"slip", Stuffing::Slip},
                                                                      {"cobs", Stuffing::Cobs},
                                                                      {"hdlc", Stuffing::Hdlc}};
        if (words.size() == 2) {
            for (const auto& [name, kind] : kKinds) {
                if (words[1] == name) {
                    framing_.stuffing = kind;
                    return true;
                }
            }
        }
        problem += "takes none, slip, cobs or hdlc";
        return false;
    }

    [[nodiscard]] bool LengthField(const std::vector<std::string_view>& words,
                                   std::string& problem) {
        CustomFraming::Length length;
        bool offset = false;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const auto [key, value] = Field(words[i]);
            if (key == "offset") {
                const auto n = Integer(value, false);
                if (!n || *n >= static_cast<std::int64_t>(kLongestFrame)) {
                    problem += "offset takes a number of bytes from the frame's first";
                    return false;
                }
                length.offset = static_cast<std::size_t>(*n);
                offset = true;
            } else if (key == "size") {
                const auto n = Integer(value, false);
                if (!n || (*n != 1 && *n != 2 && *n != 4)) {
                    problem += "size takes 1, 2 or 4";
                    return false;
                }
                length.size = static_cast<int>(*n);
            } else if (key == "order") {
                const auto big = BigEndian(value);
                if (!big) {
                    problem += "order takes big or little";
                    return false;
                }
                length.bigEndian = *big;
            } else if (key == "counts") {
                if (value == "frame") {
                    length.counts = CustomFraming::Counts::Frame;
                } else if (value == "after") {
                    length.counts = CustomFraming::Counts::After;
                } else if (value == "payload") {
                    length.counts = CustomFraming::Counts::Payload;
                } else {
                    problem += "counts takes frame, after or payload";
                    return false;
                }
            } else if (key == "adjust") {
                const auto n = Integer(value, true);
                if (!n || *n <= -static_cast<std::int64_t>(kLongestFrame) ||
                    *n >= static_cast<std::int64_t>(kLongestFrame)) {
                    problem += "adjust takes a number of bytes, below 65536 either way";
                    return false;
                }
                length.adjust = *n;
            } else {
                problem += "unknown field '" + std::string(key) +
                           "' (offset, size, order, counts, adjust)";
                return false;
            }
        }
        if (!offset) {
            problem += "offset is missing";
            return false;
        }
        framing_.length = length;
        return true;
    }

    [[nodiscard]] bool CheckField(const std::vector<std::string_view>& words,
                                  std::string& problem) {
        CustomFraming::Check check;
        std::string parameters;
        const CheckParameters* named = nullptr;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const auto [key, value] = Field(words[i]);
            if (key == "from") {
                const auto n = Integer(value, false);
                if (!n || *n >= static_cast<std::int64_t>(kLongestFrame)) {
                    problem += "from takes a number of bytes from the frame's first";
                    return false;
                }
                check.from = static_cast<std::size_t>(*n);
            } else if (key == "at") {
                if (value == "end") {
                    check.at = CustomFraming::CheckAt::End;
                } else if (value == "last") {
                    check.at = CustomFraming::CheckAt::Last;
                } else {
                    problem += "at takes end (before the end bytes) or last (after them)";
                    return false;
                }
            } else if (key == "order") {
                const auto big = BigEndian(value);
                if (!big) {
                    problem += "order takes big or little";
                    return false;
                }
                check.bigEndian = *big;
            } else if (words[i].find('=') != std::string_view::npos) {
                parameters += std::string(words[i]) + ' ';
            } else if (i == 1) {
                named = checkCatalogue::Named(words[i]);
                if (named == nullptr) {
                    problem += "unknown check '" + std::string(words[i]) + "' (";
                    bool first = true;
                    for (const CheckParameters& known : checkCatalogue::All()) {
                        problem += std::string(first ? "" : ", ") + known.name;
                        first = false;
                    }
                    problem += ", or width=... poly=...)";
                    return false;
                }
            } else {
                problem += "unknown field '" + std::string(words[i]) + "'";
                return false;
            }
        }
        if (named != nullptr) {
            if (!parameters.empty()) {
                problem += "a check by name takes no CRC parameters";
                return false;
            }
            check.calculator = CheckCalculator(*named);
        } else {
            std::string wrong;
            const auto described = CheckParameters::Described(parameters, wrong);
            if (!described) {
                problem += parameters.empty() ? "takes a check's name or its parameters" : wrong;
                return false;
            }
            check.calculator = CheckCalculator(*described);
        }
        framing_.check = check;
        return true;
    }

    [[nodiscard]] bool Silence(const std::vector<std::string_view>& words, std::string& problem) {
        if (words.size() == 3) {
            const std::string number(words[1]);
            char* end = nullptr;
            const double value = std::strtod(number.c_str(), &end);
            if (*end == '\0' && value > 0 && value < 1e9) {
                if (words[2] == "ms") {
                    framing_.silenceMicroseconds = static_cast<std::int64_t>(value * 1000.0);
                    return true;
                }
                if (words[2] == "chars") {
                    framing_.silenceCharacters = value;
                    return true;
                }
            }
        }
        problem += "takes a time: 3.5 chars or 2 ms";
        return false;
    }

    CustomFraming& framing_;
};

}  // namespace

std::size_t CustomFraming::Fewest() const {
    std::size_t fewest = start.size();
    if (length) {
        fewest = std::max(fewest, length->offset + static_cast<std::size_t>(length->size));
    }
    return fewest + CheckBytes() + end.size();
}

std::optional<std::size_t> CustomFraming::SizeTold(std::uint32_t value, std::size_t longest) const {
    if (!length) {
        return std::nullopt;
    }
    std::int64_t size = static_cast<std::int64_t>(value) + length->adjust;
    const auto fieldEnd = static_cast<std::int64_t>(length->offset + length->size);
    switch (length->counts) {
        case Counts::Frame:
            break;
        case Counts::After:
            size += fieldEnd;
            break;
        case Counts::Payload:
            size += fieldEnd + static_cast<std::int64_t>(CheckBytes() + end.size());
            break;
    }
    if (size < static_cast<std::int64_t>(Fewest()) || size > static_cast<std::int64_t>(longest)) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(size);
}

std::optional<CustomFraming> CustomFraming::Parse(std::string_view text, std::string& problem) {
    CustomFraming framing;
    SettingReader reader(framing);
    std::vector<std::pair<std::string, int>> seen;  // each setting with its line
    int line = 1;
    auto lineOf = [&](std::string_view setting) {
        for (const auto& [name, at] : seen) {
            if (name == setting) {
                return "line " + std::to_string(at) + ": ";
            }
        }
        return std::string();
    };
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t stop = text.find_first_of("\n;", at);
        if (stop == std::string_view::npos) {
            stop = text.size();
        }
        std::string_view setting = text.substr(at, stop - at);
        if (const std::size_t hash = setting.find('#'); hash != std::string_view::npos) {
            setting = setting.substr(0, hash);
        }
        const auto words = Words(setting);
        const std::string where = "line " + std::to_string(line) + ": ";
        if (!words.empty()) {
            if (!lineOf(words[0]).empty()) {
                problem = where + std::string(words[0]) + ": is given twice (first on " +
                          lineOf(words[0]).substr(0, lineOf(words[0]).size() - 2) + ")";
                return std::nullopt;
            }
            if (!reader.Read(words, problem)) {
                problem = where + problem;
                return std::nullopt;
            }
            seen.emplace_back(words[0], line);
        }
        if (stop < text.size() && text[stop] == '\n') {
            ++line;
        }
        at = stop + 1;
    }
    if (framing.stuffing != Stuffing::None && (!framing.start.empty() || !framing.end.empty())) {
        problem = lineOf("stuffing") +
                  "stuffing: a stuffed frame begins and ends at its delimiters; it takes no "
                  "start or end bytes";
        return std::nullopt;
    }
    if (framing.length && framing.length->offset < framing.start.size()) {
        problem = lineOf("length") + "length: offset " + std::to_string(framing.length->offset) +
                  " falls inside the start bytes";
        return std::nullopt;
    }
    if (framing.start.empty() && framing.stuffing == Stuffing::None && !framing.length &&
        framing.end.empty() && !framing.silenceMicroseconds && !framing.silenceCharacters) {
        problem =
            "the description cuts no frames: give a start, a stuffing, a length, an end or "
            "a silence";
        return std::nullopt;
    }
    return framing;
}

}  // namespace korvane
