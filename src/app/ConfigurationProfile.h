#pragma once

#include "Configuration.h"

namespace korvane {

class DeviceMap;
class Profile;

// Where the configuration is kept between runs: the COM numbers of both channels
// ("Settings"/"Port1", "Port2"), whether lost ports are waited for ("Settings"/"Resume") and the
// device each COM number opens ("Devices"/"COM<n>", only where it is not the number's default),
// and the files of a live capture ("Recording"/"RotateMB", "RotateMinutes", "Keep", each 0 for
// none, and "Folder", empty for the default). The line settings and the rest are not kept: each
// run starts from the defaults.
class ConfigurationProfile {
  public:
    // Reads the kept entries into `config` and every COM number's device into `devices`.
    static void Read(const Profile& profile, Configuration& config, DeviceMap& devices);
    // Keeps what changed from `before` to `after`. The demo link's devices exist only in a run
    // with --demo and are never kept.
    static void Write(Profile& profile, const Configuration& before, const Configuration& after);
};

}  // namespace korvane
