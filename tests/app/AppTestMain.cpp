#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

// Widget tests run without a screen, with one application object for all of them.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Recordings of unsaved captures go to a directory of the test run, never the user's.
    std::string state = "/tmp/korvane-app-test-XXXXXX";
    if (::mkdtemp(state.data()) != nullptr) {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    return status;
}
