#include "QtTestMain.h"

// Tests of what only a real X server shows, run under xvfb-run: one application on its display.
int main(int argc, char** argv) {
    return korvane::test::RunQtTests(argc, argv, "xcb");
}
