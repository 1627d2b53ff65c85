/*
 * Chooses the backend from the device name: simulated names go through the process-wide registry,
 * all others to the POSIX port and the device identity lookup. Failure to open comes back as a
 * null pointer with the reason in the error text.
 */
#include "SystemPortServices.h"

#include "DeviceIdentity.h"
#include "PosixSerialPort.h"
#include "SimulatedPort.h"
#include "SimulatedPortRegistry.h"

namespace korvane {

std::unique_ptr<SerialPort> SystemPortServices::Open(const std::string& device,
                                                     std::string& error) {
    if (SimulatedPortRegistry::IsSimulated(device)) {
        auto endpoint = SimulatedPortRegistry::Instance().Find(device);
        if (!endpoint) {
            error = "no such simulated port";
            return nullptr;
        }
        // Claimed before the port object exists, because the destructor of SimulatedPort releases
        // the claim unconditionally.
        if (!endpoint->Acquire()) {
            error = "in use by another program";
            return nullptr;
        }
        return std::make_unique<SimulatedPort>(std::move(endpoint));
    }
    return PosixSerialPort::Open(device, error);
}

std::optional<std::string> SystemPortServices::Identify(const std::string& device) const {
    if (SimulatedPortRegistry::IsSimulated(device)) {
        return SimulatedPortRegistry::Instance().Find(device) ? std::optional(device)
                                                              : std::nullopt;
    }
    return DeviceIdentity::Of(device);
}

}  // namespace korvane
