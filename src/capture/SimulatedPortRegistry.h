#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "SimulatedEndpoint.h"

namespace korvane {

// The simulated ports of this process, by device name ("sim:demo1"). Tests and the demo link add
// endpoints; opening a "sim:" device finds them here.
class SimulatedPortRegistry {
  public:
    static constexpr const char* kPrefix = "sim:";

    [[nodiscard]] static SimulatedPortRegistry& Instance();
    [[nodiscard]] static bool IsSimulated(const std::string& device);

    // The endpoint of that name, made when it does not exist yet.
    std::shared_ptr<SimulatedEndpoint> Add(const std::string& device);
    [[nodiscard]] std::shared_ptr<SimulatedEndpoint> Find(const std::string& device) const;
    void Remove(const std::string& device);

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SimulatedEndpoint>> endpoints_;
};

}  // namespace korvane
