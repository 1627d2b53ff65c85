#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvane::test {

// Switches the C library of this test process to an ISO-8859-1 locale, built for the test in
// `dir` from the locale sources of Debian's `locales` package (no root needed). False when it
// cannot be built.
inline bool UseLatin1Locale(const std::filesystem::path& dir) {
    const std::filesystem::path locale = dir / "en_US.ISO-8859-1";
    const std::string build =
        "localedef -i en_US -f ISO-8859-1 '" + locale.string() + "' >/dev/null 2>&1";
    [[maybe_unused]] const int status = std::system(build.c_str());  // warnings give 1
    if (!std::filesystem::exists(locale)) {
        return false;
    }
    ::setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "en_US.ISO-8859-1") != nullptr;
}

}  // namespace korvane::test
