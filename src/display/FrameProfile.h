#pragma once

#include "FrameOptions.h"

namespace korvane {

class Profile;

// The frames view's options in the profile, section "Frames": Protocol ("modbus-rtu", "nmea",
// "lines", "silence"), Master (1 or 2), Gap (milliseconds, or character times with GapUnit
// "chars"; none for the protocol's own), Timeout (milliseconds). An entry that cannot be read
// gives the default.
namespace frameProfile {

[[nodiscard]] FrameOptions Read(const Profile& profile);
void Write(Profile& profile, const FrameOptions& options);

}  // namespace frameProfile

}  // namespace korvane
