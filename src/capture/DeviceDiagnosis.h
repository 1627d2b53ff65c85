#pragma once

#include <string>

namespace korvane {

// Why a serial device cannot be opened, in words that say what to do about it.
class DeviceDiagnosis {
  public:
    // For an open() that failed with `error`: "no such device"; "permission denied: add the user
    // to the dialout group: sudo usermod -aG dialout $USER, then log in again" (with the device's
    // own group); "in use by ..." as InUse says.
    [[nodiscard]] static std::string OpenFailure(const std::string& path, int error);
    // "in use by minicom (pid 1234)" when a process that holds the device can be found (only the
    // user's own processes can be looked into), else "in use by another program".
    [[nodiscard]] static std::string InUse(const std::string& path);
};

}  // namespace korvane
