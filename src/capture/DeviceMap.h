#pragma once

#include <map>
#include <mutex>
#include <string>

namespace korvane {

// Which device path a COM port number opens: the user's own mapping first, else /dev/ttyS<n-1>
// (COM1 is /dev/ttyS0). The number, not the path, is what records carry.
class DeviceMap {
  public:
    void Set(int portNumber, const std::string& path);
    void Clear(int portNumber);
    [[nodiscard]] std::string Resolve(int portNumber) const;

  private:
    mutable std::mutex mutex_;
    std::map<int, std::string> paths_;
};

}  // namespace korvane
