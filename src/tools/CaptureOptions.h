#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FrameArguments.h"
#include "LineSettings.h"
#include "TriggerCondition.h"

namespace korvane::kovtool {

// What `kovtool capture` was asked to do.
struct CaptureOptions {
    std::int32_t ports[2] = {1, 2};
    std::vector<std::pair<std::int32_t, std::string>> devices;
    std::optional<LineSettings> line;
    bool detect = true;
    bool sync = true;
    bool dsr = false;
    bool cts = false;
    std::optional<double> duration;
    bool demo = false;
    bool live = false;
    bool resume = true;
    std::string output;
    // "kov" (Korvane's own) or "pcapng"; a stream to standard output with output "-".
    std::string format = "kov";
    [[nodiscard]] bool Streams() const { return output == "-"; }
    // With pcapng: the master's channel, and each frame of a chosen protocol as one packet
    // (cut as the capture goes on).
    FrameArguments frames;
    // Where a stream goes, and its name in messages: standard output, unless a program that
    // captures for another one gives a descriptor of its own (Wireshark's FIFO).
    int streamFd = 1;
    std::string streamName = "standard output";
    // Only problems go to standard error (not that the capture started or that its reader went
    // away), for a reader that shows whatever comes there as an error.
    bool quiet = false;
    std::uint64_t rotateBytes = 0;
    std::chrono::milliseconds rotateAge{0};
    // Triggers: any of the conditions fires; each fire runs the commands (a program and its
    // arguments each), and the first stops the capture `stopAfter` seconds later.
    std::vector<TriggerCondition> triggers;
    std::vector<std::vector<std::string>> runs;
    std::optional<double> stopAfter;
    // Only what lies from `pre` seconds before to `post` seconds after a trigger is kept, when
    // either is given.
    std::optional<double> pre;
    std::optional<double> post;
    [[nodiscard]] bool KeepsWindows() const { return pre || post; }
    static constexpr double kDefaultPre = 30;
    static constexpr double kDefaultPost = 30;

    // Parses the arguments; an error message when they are wrong.
    [[nodiscard]] std::optional<std::string> Parse(const std::vector<std::string>& args);
};

}  // namespace korvane::kovtool
