/*
 * Guards one map of port numbers to paths with a mutex, so lookups and changes may come from
 * different threads.
 */
#include "DeviceMap.h"

namespace korvane {

void DeviceMap::Set(int portNumber, const std::string& path) {
    const std::lock_guard lock(mutex_);
    paths_[portNumber] = path;
}

void DeviceMap::Clear(int portNumber) {
    const std::lock_guard lock(mutex_);
    paths_.erase(portNumber);
}

std::string DeviceMap::Resolve(int portNumber) const {
    const std::lock_guard lock(mutex_);
    if (const auto found = paths_.find(portNumber); found != paths_.end()) {
        return found->second;
    }
    // Unmapped port 3 gives /dev/ttyS2; zero or a negative number gives an empty string.
    return portNumber >= 1 ? "/dev/ttyS" + std::to_string(portNumber - 1) : std::string();
}

}  // namespace korvane
