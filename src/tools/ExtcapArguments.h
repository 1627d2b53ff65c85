#pragma once

#include <optional>
#include <string>
#include <vector>

#include "FrameArguments.h"
#include "LineSettings.h"

namespace korvane::kovtool {

// What Wireshark (or a user trying it) asks of the capture source: which question or the capture,
// for which interface, and the options of the capture as the interface's configuration gave them.
// Options come as "--name value" or "--name=value".
struct ExtcapArguments {
    enum class Action { None, Help, Version, Interfaces, Dlts, Config, FilterCheck, Capture };
    Action action = Action::None;
    std::string interface;
    std::string fifo;
    std::optional<std::string> captureFilter;
    // The capture's options.
    LineSettings line;
    std::string device1;
    std::string device2;
    bool detect = true;
    bool resume = true;
    bool dsr = false;
    bool cts = false;
    // The master's channel and the protocol whose frames are packets (none: a packet a record).
    FrameArguments frames;

    // Reads the arguments; what is wrong with them, if anything.
    [[nodiscard]] std::optional<std::string> Parse(const std::vector<std::string>& args);

  private:
    // Reads the argument at args[i] (with its value, moving i on to it); what is wrong with it.
    [[nodiscard]] std::optional<std::string> TakeArgument(const std::vector<std::string>& args,
                                                          std::size_t& i);
};

}  // namespace korvane::kovtool
