#include "PathFit.h"

#include <algorithm>
#include <vector>

#include "TextFit.h"

namespace korvane {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"

// The end of a stable device name that says which interface and port of an adapter it is
// ("-if00-port0"); the same for every adapter of a kind, so it gives way before the adapter's
// vendor, product and serial number. Its length in bytes, 0 when the name has none.
std::size_t InterfaceSuffix(const std::string& name) {
    std::size_t end = name.size();
    const auto digitsBefore = [&name](std::size_t at) {
        std::size_t from = at;
        while (from > 0 && name[from - 1] >= '0' && name[from - 1] <= '9') {
            --from;
        }
        return from;
    };
    if (const std::size_t digits = digitsBefore(end);
        digits < end && digits >= 5 && name.compare(digits - 5, 5, "-port") == 0) {
        end = digits - 5;
    }
    const std::size_t digits = digitsBefore(end);
    if (digits < end && digits >= 3 && name.compare(digits - 3, 3, "-if") == 0) {
        return name.size() - (digits - 3);
    }
    return 0;
}

// A path of the text and how far it has been shortened.
struct PathSpan {
    std::size_t begin = 0;  // in the original text
    std::size_t end = 0;
    std::string directory;  // "/dev/serial/by-id/", then "/dev/…/"
    std::string name;       // the last name, without its interface suffix once that is gone
    bool collapsed = false;
    bool suffixDropped = false;
    bool cut = false;
    std::size_t kept = 0;  // characters of the name kept once it is cut

    [[nodiscard]] std::string Shown() const {
        const std::string dropped = suffixDropped ? std::string(kEllipsis) : std::string();
        if (!cut) {
            return directory + name + dropped;
        }
        if (kept == 0) {
            return directory + std::string(kEllipsis);
        }
        // A third of what is kept from the start of the name, the rest from its end; of a stable
        // name that ends in the adapter's serial number ("usb-Vendor_Product_A9XK3L2Q"), at
        // least the serial number while the room allows.
        const std::size_t characters = Utf8Length(name);
        const std::size_t underscore = suffixDropped ? name.rfind('_') : std::string::npos;
        const std::size_t serial =
            underscore == std::string::npos ? 0 : Utf8Length(name.substr(underscore));
        const std::size_t tail = std::max(kept - kept / 3, std::min(kept, serial));
        const std::size_t head = kept - tail;
        return directory + Utf8Prefix(name, head) + std::string(kEllipsis) +
               Utf8Suffix(name, characters - tail) + dropped;
    }
    [[nodiscard]] bool CanShrink() const { return !collapsed || !cut || kept > 0; }
    void Shrink() {
        if (!collapsed) {
            collapsed = true;
            // "/a/b/c/name": the first directory stays, the ones between give way.
            const std::size_t second = directory.find('/', 1);
            if (second != std::string::npos && second + 1 < directory.size()) {
                directory = directory.substr(0, second + 1) + std::string(kEllipsis) + "/";
            }
        } else if (!suffixDropped && InterfaceSuffix(name) != 0) {
            suffixDropped = true;
            name.resize(name.size() - InterfaceSuffix(name));
        } else if (!cut) {
            cut = true;
            kept = Utf8Length(name) == 0 ? 0 : Utf8Length(name) - 1;
        } else if (kept > 0) {
            --kept;
        }
    }

    static std::size_t Utf8Length(std::string_view text) {
        return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    }
    // The first `count` characters.
    static std::string Utf8Prefix(std::string_view text, std::size_t count) {
        std::size_t bytes = 0;
        for (std::size_t seen = 0; bytes < text.size(); ++bytes) {
            if ((static_cast<unsigned char>(text[bytes]) & 0xC0) != 0x80 && seen++ == count) {
                break;
            }
        }
        return std::string(text.substr(0, bytes));
    }
    // What follows the first `count` characters.
    static std::string Utf8Suffix(std::string_view text, std::size_t count) {
        return std::string(text.substr(Utf8Prefix(text, count).size()));
    }
};

std::vector<PathSpan> FindPaths(const std::string& text) {
    std::vector<PathSpan> paths;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = text[i] == '/' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '(');
        if (!starts) {
            continue;
        }
        std::size_t end = text.find_first_of(" \t\n,)", i);
        if (end == std::string::npos) {
            end = text.size();
        }
        // A sentence's punctuation is not part of the path.
        while (end > i + 1 &&
               (text[end - 1] == '.' || text[end - 1] == ':' || text[end - 1] == ';')) {
            --end;
        }
        const std::string path = text.substr(i, end - i);
        const std::size_t slash = path.rfind('/');
        PathSpan span;
        span.begin = i;
        span.end = end;
        span.directory = path.substr(0, slash + 1);
        span.name = path.substr(slash + 1);
        paths.push_back(std::move(span));
        i = end;
    }
    return paths;
}

std::string Compose(const std::string& text, const std::vector<PathSpan>& paths) {
    std::string shown;
    std::size_t from = 0;
    for (const PathSpan& path : paths) {
        shown += text.substr(from, path.begin - from);
        shown += path.Shown();
        from = path.end;
    }
    return shown + text.substr(from);
}

// The paths of `text` shortened until it fits `width` or every path is at its shortest: whether
// it fits, with the text as far as it came in `shown`.
bool ShortenPaths(const std::string& text, int width,
                  const std::function<int(std::string_view)>& measure, std::string& shown) {
    shown = text;
    if (measure(text) <= width) {
        return true;
    }
    std::vector<PathSpan> paths = FindPaths(text);
    // The middle directories of every path go first: they tell the least.
    for (PathSpan& path : paths) {
        path.Shrink();
    }
    shown = Compose(text, paths);
    while (measure(shown) > width) {
        PathSpan* longest = nullptr;
        for (PathSpan& path : paths) {
            if (path.CanShrink() &&
                (longest == nullptr || measure(path.Shown()) > measure(longest->Shown()))) {
                longest = &path;
            }
        }
        if (longest == nullptr) {
            return false;
        }
        longest->Shrink();
        shown = Compose(text, paths);
    }
    return true;
}

}  // namespace

std::string ShortenPathsToFit(const std::string& text, int width,
                              const std::function<int(std::string_view)>& measure) {
    std::string shown;
    if (ShortenPaths(text, width, measure, shown)) {
        return shown;
    }
    return ShortenToFit(shown, width, 0, measure);
}

std::optional<std::string> ShortenPathsOnlyToFit(
    const std::string& text, int width, const std::function<int(std::string_view)>& measure) {
    std::string shown;
    if (ShortenPaths(text, width, measure, shown)) {
        return shown;
    }
    return std::nullopt;
}

}  // namespace korvane
