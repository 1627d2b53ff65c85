#pragma once

// Programs nobody here wrote (tshark, mbpoll, python3), found on PATH and run to their end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace korvane::test {

// The program's full path from PATH, or "" when it is not installed.
inline std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const auto candidate = std::filesystem::path(dir.empty() ? "." : dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
    }
    return {};
}

// Standard output of a program that is to succeed, run in `scratch`.
inline std::string RunProgram(const std::filesystem::path& scratch, const std::string& program,
                              const std::vector<std::string>& args) {
    std::filesystem::create_directories(scratch);
    ChildProcess child(program, args, scratch);
    const int status = child.Wait(std::chrono::seconds(60));
    EXPECT_EQ(DescribeStatus(status), "exit 0") << child.Stderr();
    return child.Stdout();
}

// A program's output, a line each (the line ends left out).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace korvane::test
