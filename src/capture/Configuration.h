#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "LineSettings.h"
#include "RotationSettings.h"

namespace korvane {

// What the user chose for one channel.
struct ChannelConfig {
    bool enabled = true;
    bool protocolDetection = true;
    bool dsrAware = false;
    bool ctsAware = false;
    std::int32_t portNumber = 1;
    LineSettings line;
    // The device the COM number opens (its default, /dev/ttyS<n-1>, when nothing maps it).
    std::string device;

    friend bool operator==(const ChannelConfig&, const ChannelConfig&) = default;
};

// Channel 2's defaults differ from Channel 1's in the COM number only.
[[nodiscard]] inline ChannelConfig SecondChannel(ChannelConfig config) {
    config.portNumber = 2;
    return config;
}

// The window's triggers: conditions on what a live capture receives, and what a firing does
// besides marking its record's row.
struct TriggerSettings {
    // The conditions as typed, separated by ";" (kovtool capture --trigger's syntax).
    std::string conditions;
    bool notify = true;   // a desktop notification
    std::string command;  // a program and its arguments, run without a shell; empty: none
    std::uint32_t stopAfterSeconds = 0;  // stop capturing this long after the first; 0: never

    friend bool operator==(const TriggerSettings&, const TriggerSettings&) = default;
};

// The whole configuration of a capture, as the Config dialog edits it and kovtool's options give
// it: both channels and what they share.
struct Configuration {
    std::array<ChannelConfig, 2> channels{ChannelConfig{}, SecondChannel(ChannelConfig{})};
    // A detection step on one channel carries the other along; Channel 2 takes Channel 1's line
    // settings.
    bool synchroniseSpeed = true;
    // A port lost while capturing is waited for and capture resumes on it.
    bool resumeLostPorts = true;
    std::int32_t asciiBlocLength = 48;
    std::int32_t binaryBlocLength = 16;
    // The window's recording of a live capture in files of its own (kovtool has options).
    RotationSettings rotation;
    // The window's memory for a capture's records and rows, in MB: about this much is held, the
    // rest paged to a file of the state folder; 0 keeps everything in memory.
    std::uint32_t memoryMegabytes = 256;
    TriggerSettings triggers;

    friend bool operator==(const Configuration&, const Configuration&) = default;
};

}  // namespace korvane
