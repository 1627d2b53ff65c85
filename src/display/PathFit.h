#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Shortens a status text (a sentence that names files and devices) to fit `width` pixels, so that
// what it says stays readable and the paths in it give way first. A path is a word that begins
// with "/" after a space, "(" or the start. First every path loses its middle directories
// ("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0" becomes
// "/dev/…/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"); then the longest path gives way
// further: a stable device name's interface and port ("-if00-port0", alike for every adapter of a
// kind) first, then characters from the middle of the last name, keeping twice as much of its end
// (an adapter's serial number) as of its start, down to "…". Only when every path is that short and
// the text still does not fit is its end cut, as ShortenToFit cuts a cell. The text is UTF-8 and is
// cut between whole characters only; `measure` gives a text's width in pixels.
[[nodiscard]] std::string ShortenPathsToFit(const std::string& text, int width,
                                            const std::function<int(std::string_view)>& measure);
// The text as ShortenPathsToFit shortens it while only its paths give way; none when the text is
// still too wide with every path at its shortest.
[[nodiscard]] std::optional<std::string> ShortenPathsOnlyToFit(
    const std::string& text, int width, const std::function<int(std::string_view)>& measure);

}  // namespace korvane
