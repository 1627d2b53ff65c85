#include "QtTestMain.h"

// Widget tests run without a screen, with one application object for all of them.
int main(int argc, char** argv) {
    return korvane::test::RunQtTests(argc, argv, "offscreen");
}
