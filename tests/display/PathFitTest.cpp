#include <gtest/gtest.h>

#include "PathFit.h"

namespace korvane {
namespace {

// Ten pixels a character, whatever its UTF-8 length.
int TenPixelsEach(std::string_view text) {
    int characters = 0;
    for (const char c : text) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters * 10;
}

struct PathFitCase {
    const char* text;
    int width;
    const char* shown;
};

class ShortenPathsToFitTable : public testing::TestWithParam<PathFitCase> {};

TEST_P(ShortenPathsToFitTable, PathsGiveWayBeforeTheWordsAroundThem) {
    EXPECT_EQ(ShortenPathsToFit(GetParam().text, GetParam().width, TenPixelsEach),
              GetParam().shown);
}

constexpr const char* kById =
    "COM1: waiting, /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";

// A stable name of 80 characters.
constexpr const char* kLongById =
    "COM1: capturing, /dev/serial/by-id/"
    "usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_Board_A9XK3L2Q-if00-port0";

INSTANTIATE_TEST_SUITE_P(
    Table, ShortenPathsToFitTable,
    testing::Values(
        // 77 characters fit in 770 pixels.
        PathFitCase{kById, 770, kById},
        // The directories between the first and the name go first.
        PathFitCase{kById, 760,
                    "COM1: waiting, /dev/…/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"},
        // Then the interface and port, alike for every adapter of its kind...
        PathFitCase{kById, 560, "COM1: waiting, /dev/…/usb-FTDI_FT232R_USB_UART_A10K1234…"},
        // ...then the middle of the name: 29 characters of it stay, 9 from its start and 20 from
        // its end, so the vendor and the serial number are still read.
        PathFitCase{kById, 530, "COM1: waiting, /dev/…/usb-FTDI_…2R_USB_UART_A10K1234…"},
        // Of a long stable name, the serial number at its end stays whole while the name has room
        // for it...
        PathFitCase{kLongById, 380, "COM1: capturing, /dev/…/usb…_A9XK3L2Q…"},
        PathFitCase{kLongById, 350, "COM1: capturing, /dev/…/…_A9XK3L2Q…"},
        // ...and gives way as the rest of the name does once it has not.
        PathFitCase{kLongById, 300, "COM1: capturing, /dev/…/…3L2Q…"},
        // Down to nothing of the name...
        PathFitCase{kById, 230, "COM1: waiting, /dev/…/…"},
        // ...and only then the end of the text.
        PathFitCase{kById, 200, "COM1: waiting, /d..."},
        // A path ends before the sentence's punctuation.
        PathFitCase{"cannot write /home/user/.local/state/korvane/recording-1.kov: No space left "
                    "on device",
                    610, "cannot write /home/…/recording-1.kov: No space left on device"},
        // In parentheses; a short path has no middle directories to lose.
        PathFitCase{"lost (COM1, /dev/ttyUSB0) and (COM2, /dev/serial/by-id/usb-AB-port0)", 570,
                    "lost (COM1, /dev/ttyUSB0) and (COM2, /dev/…/usb-AB-port0)"},
        // The longest path gives way first.
        PathFitCase{"/dev/ttyUSB0 /dev/…/abcdefghij", 260, "/dev/ttyUSB0 /dev/…/a…ghij"},
        // Characters are cut whole.
        PathFitCase{"/a/b/äöüäöü", 70, "/a/…/…ü"},
        // Only an interface and port at the very end are one.
        PathFitCase{"/x/y/z-if00-ab", 90, "/x/…/z…ab"},
        // A word with a slash inside is no path.
        PathFitCase{"8-N-1 and/or 7-E-1 settings", 200, "8-N-1 and/or 7-E-..."}));

}  // namespace
}  // namespace korvane
