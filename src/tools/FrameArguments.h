#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FrameOptions.h"
#include "FrameSplitter.h"

namespace korvane {
struct CaptureFileHeader;
}

namespace korvane::kovtool {

// The options of the commands that cut a capture into frames (frames, stats, export): the
// protocol and its settings, and the capture file.
struct FrameArguments {
    FrameOptions options;
    std::string file;
    bool protocolChosen = false;  // --protocol was given

    // Reads the arguments; what is wrong with them, if anything.
    [[nodiscard]] std::optional<std::string> Parse(const std::vector<std::string>& args);
    // Reads the option at args[i] into `options` (with its value, moving i on to it) when it is
    // one of the frame options: true then, with what is wrong with it in `problem`.
    [[nodiscard]] bool TakeOption(const std::vector<std::string>& args, std::size_t& i,
                                  std::optional<std::string>& problem);

    // The options' lines of the commands' help texts.
    static const char* const kHelp;
};

// The ports of a capture's two channels, as its records show them: the first two ports that any
// record names (received bytes, a line error, a modem change, a lost port), the lower COM number
// being Channel 1's. The file is read until two are known, to its end for a capture of one port.
struct CapturePorts {
    std::set<std::int32_t> ports;
    std::int64_t origin = 0;  // the first record's ticks

    // Throws CaptureFileError.
    [[nodiscard]] static CapturePorts Scan(const std::filesystem::path& file);
    // The ports with the line settings of their channels in the header.
    [[nodiscard]] std::array<FrameSplitter::Port, 2> Plan(const CaptureFileHeader& header) const;
};

}  // namespace korvane::kovtool
