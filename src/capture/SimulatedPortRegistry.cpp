/*
 * Hands out one shared endpoint per device name under a mutex, so the code that adds a name and
 * the code that later opens it get the same object.
 */
#include "SimulatedPortRegistry.h"

namespace korvane {

SimulatedPortRegistry& SimulatedPortRegistry::Instance() {
    static SimulatedPortRegistry registry;
    return registry;
}

bool SimulatedPortRegistry::IsSimulated(const std::string& device) {
    return device.rfind(kPrefix, 0) == 0;
}

std::shared_ptr<SimulatedEndpoint> SimulatedPortRegistry::Add(const std::string& device) {
    const std::lock_guard lock(mutex_);
    // A new name gets a null pointer here, filled below; a repeated Add returns the first
    // endpoint.
    auto& endpoint = endpoints_[device];
    if (!endpoint) {
        endpoint = std::make_shared<SimulatedEndpoint>(device);
    }
    return endpoint;
}

std::shared_ptr<SimulatedEndpoint> SimulatedPortRegistry::Find(const std::string& device) const {
    const std::lock_guard lock(mutex_);
    const auto found = endpoints_.find(device);
    return found == endpoints_.end() ? nullptr : found->second;
}

void SimulatedPortRegistry::Remove(const std::string& device) {
    const std::lock_guard lock(mutex_);
    endpoints_.erase(device);
}

}  // namespace korvane
