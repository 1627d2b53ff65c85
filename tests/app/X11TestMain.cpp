#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

// Tests of what only a real X server shows, run under xvfb-run: one application on its display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::string state = "/tmp/korvane-x11-test-XXXXXX";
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
