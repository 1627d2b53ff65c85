#include "FrameProfile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Profile.h"

namespace korvane::frameProfile {

namespace {

constexpr const char* kSection = "Frames";

// A positive number below a billion; none for anything else.
std::optional<double> Positive(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Text after the number, such as "5x", is refused. The test is written as !(value > 0) so that
    // NaN fails it too, and the upper bound keeps the later conversion to microseconds well inside
    // 64 bits.
    if (*end != '\0' || !(value > 0) || value >= 1e9) {
        return std::nullopt;
    }
    return value;
}

std::string Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

FrameOptions Read(const Profile& profile) {
    FrameOptions options;
    if (const auto protocol =
            FrameOptions::ProtocolNamed(profile.ReadString(kSection, "Protocol", ""))) {
        options.protocol = *protocol;
    }
    std::string wrong;
    if (!options.DescribeCustom(profile.ReadString(kSection, "CustomFraming", ""), wrong) &&
        options.protocol == FrameOptions::Protocol::Custom) {
        options.protocol = FrameOptions().protocol;  // a description edited wrong by hand
    }
    options.masterChannel = profile.ReadInt(kSection, "Master", 1) == 2 ? 1 : 0;
    if (const auto gap = Positive(profile.ReadString(kSection, "Gap", ""))) {
        if (profile.ReadString(kSection, "GapUnit", "ms") == "chars") {
            options.gapCharacters = *gap;
        } else {
            options.gapMicroseconds = static_cast<std::int64_t>(*gap * 1000.0);
        }
    }
    options.linkAddressSize = profile.ReadInt(kSection, "LinkAddress", 1) == 2 ? 2 : 1;
    const int timeout = profile.ReadInt(kSection, "Timeout", 1000);
    if (timeout > 0) {
        options.timeoutMicroseconds = static_cast<std::int64_t>(timeout) * 1000;
    }
    return options;
}

void Write(Profile& profile, const FrameOptions& options) {
    profile.WriteString(kSection, "Protocol", FrameOptions::NameOf(options.protocol));
    profile.WriteInt(kSection, "Master", options.masterChannel + 1);
    if (!options.customText.empty()) {
        profile.WriteString(kSection, "CustomFraming", options.customText);
    }
    if (options.gapMicroseconds) {
        profile.WriteString(kSection, "Gap",
                            Number(static_cast<double>(*options.gapMicroseconds) / 1000.0));
        profile.WriteString(kSection, "GapUnit", "ms");
    } else if (options.gapCharacters) {
        profile.WriteString(kSection, "Gap", Number(*options.gapCharacters));
        profile.WriteString(kSection, "GapUnit", "chars");
    } else {
        profile.RemoveEntry(kSection, "Gap");
        profile.RemoveEntry(kSection, "GapUnit");
    }
    // Written only where it is not the usual one byte, so that other settings write as before.
    if (options.linkAddressSize == 2) {
        profile.WriteInt(kSection, "LinkAddress", 2);
    } else {
        profile.RemoveEntry(kSection, "LinkAddress");
    }
    profile.WriteInt(kSection, "Timeout", static_cast<int>(options.timeoutMicroseconds / 1000));
}

}  // namespace korvane::frameProfile
