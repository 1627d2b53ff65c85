/*
 * Moves part of the configuration between a profile and memory: COM ports and their devices, the
 * resume choice, the capture's files and the triggers. Read first puts the profile's device
 * entries in the DeviceMap, then resolves each channel's device through it. Write compares the
 * configuration before and after an edit and stores mainly what changed, while port numbers and
 * device entries are handled at each call. Line settings and bloc lengths pass through neither
 * method.
 */
#include "ConfigurationProfile.h"

#include <algorithm>

#include "ChannelSettings.h"
#include "DemoLink.h"
#include "DeviceMap.h"
#include "Profile.h"

namespace korvane {

namespace {

constexpr const char* kSettings = "Settings";
constexpr const char* kDevices = "Devices";
constexpr const char* kRecording = "Recording";
constexpr const char* kTriggers = "Triggers";
// Read looks for COM1 to COM255; an entry with a higher number would not be found again.
constexpr int kHighestPort = 255;

std::string PortEntry(int channel) {
    return channel == 0 ? "Port1" : "Port2";
}

std::string ComEntry(int port) {
    return "COM" + std::to_string(port);
}

// The numbers of the capture's files: a negative or damaged entry is none.
struct RotationEntry {
    // Entry name and member stand together, so Read and Write go through one table and cannot
    // disagree on a name.
    const char* name;
    std::uint32_t RotationSettings::*member;
};
constexpr RotationEntry kRotationEntries[] = {{"RotateMB", &RotationSettings::megabytes},
                                              {"RotateMinutes", &RotationSettings::minutes},
                                              {"Keep", &RotationSettings::keep}};

}  // namespace

// Mappings already in `devices` stay unless the profile has an entry for the same port: the map is
// added to, not cleared.
void ConfigurationProfile::Read(const Profile& profile, Configuration& config, DeviceMap& devices) {
    for (int port = 1; port <= kHighestPort; ++port) {
        const std::string path = profile.ReadString(kDevices, ComEntry(port), "");
        if (!path.empty()) {
            devices.Set(port, path);
        }
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        ChannelConfig& settings = config.channels[static_cast<std::size_t>(channel)];
        settings.portNumber =
            profile.ReadInt(kSettings, PortEntry(channel), DefaultPortNumber(channel));
        // Needs the loop above to have finished, or the channel would get a device without regard
        // to the profile's entry.
        settings.device = devices.Resolve(settings.portNumber);
    }
    // Without an entry, resuming is on.
    config.resumeLostPorts = profile.ReadInt(kSettings, "Resume", 1) != 0;
    for (const RotationEntry& entry : kRotationEntries) {
        // Limited to 0 before the cast: -5 would otherwise become 4294967291.
        config.rotation.*entry.member =
            static_cast<std::uint32_t>(std::max(0, profile.ReadInt(kRecording, entry.name, 0)));
    }
    config.rotation.folder = profile.ReadString(kRecording, "Folder", "");
    TriggerSettings& triggers = config.triggers;
    triggers.conditions = profile.ReadString(kTriggers, "Conditions", "");
    triggers.notify = profile.ReadInt(kTriggers, "Notify", 1) != 0;
    triggers.command = profile.ReadString(kTriggers, "Run", "");
    triggers.stopAfterSeconds =
        static_cast<std::uint32_t>(std::max(0, profile.ReadInt(kTriggers, "StopAfter", 0)));
    config.memoryMegabytes = static_cast<std::uint32_t>(
        std::max(0, profile.ReadInt(kRecording, "MemoryMB",
                                    static_cast<int>(Configuration{}.memoryMegabytes))));
}

void ConfigurationProfile::Write(Profile& profile, const Configuration& before,
                                 const Configuration& after) {
    if (after.resumeLostPorts != before.resumeLostPorts) {
        profile.WriteInt(kSettings, "Resume", after.resumeLostPorts ? 1 : 0);
    }
    for (const RotationEntry& entry : kRotationEntries) {
        if (after.rotation.*entry.member != before.rotation.*entry.member) {
            profile.WriteInt(kRecording, entry.name,
                             static_cast<int>(after.rotation.*entry.member));
        }
    }
    // The four entries are written as a group as soon as one member differs.
    if (after.triggers != before.triggers) {
        profile.WriteString(kTriggers, "Conditions", after.triggers.conditions);
        profile.WriteInt(kTriggers, "Notify", after.triggers.notify ? 1 : 0);
        profile.WriteString(kTriggers, "Run", after.triggers.command);
        profile.WriteInt(kTriggers, "StopAfter", static_cast<int>(after.triggers.stopAfterSeconds));
    }
    if (after.memoryMegabytes != before.memoryMegabytes) {
        profile.WriteInt(kRecording, "MemoryMB", static_cast<int>(after.memoryMegabytes));
    }
    if (after.rotation.folder != before.rotation.folder) {
        // Read gives an empty folder for a missing entry, so removing it keeps the same meaning.
        if (after.rotation.folder.empty()) {
            profile.RemoveEntry(kRecording, "Folder");
        } else {
            profile.WriteString(kRecording, "Folder", after.rotation.folder);
        }
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const ChannelConfig& settings = after.channels[static_cast<std::size_t>(channel)];
        const int port = settings.portNumber;
        const std::string& path = settings.device;
        const bool demoDevice =
            path == DemoLink::kTerminalDevice || path == DemoLink::kInstrumentDevice;
        // A fresh DeviceMap knows none of the profile's mappings, so this tells a device of the
        // user's own from the one the port has by itself. Only the former needs an entry. An empty
        // path changes nothing: an existing entry stays.
        if (!path.empty() && path != DeviceMap().Resolve(port)) {
            // The demo link exists only in a --demo run: the user's own mapping stays.
            if (!demoDevice) {
                profile.WriteString(kDevices, ComEntry(port), path);
            }
        } else if (!path.empty()) {
            // The port is back on its own device, so an earlier mapping must go, or the next Read
            // would bring it back.
            profile.RemoveEntry(kDevices, ComEntry(port));
        }
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // Written without comparing, so the numbers are in the profile even when they equal the
        // defaults.
        profile.WriteInt(kSettings, PortEntry(channel),
                         after.channels[static_cast<std::size_t>(channel)].portNumber);
    }
}

}  // namespace korvane
