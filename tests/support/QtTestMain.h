#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvane::test {

// Runs every test of the program with one application object on the Qt platform given
// ("offscreen", "xcb"). Recordings of unsaved captures and settings go to a directory of the
// test run, never the user's.
inline int RunQtTests(int argc, char** argv, const char* platform) {
    qputenv("QT_QPA_PLATFORM", platform);
    std::string state = "/tmp/korvane-qt-test-XXXXXX";
    if (::mkdtemp(state.data()) != nullptr) {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", state.c_str(), 1);
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    return status;
}

}  // namespace korvane::test
