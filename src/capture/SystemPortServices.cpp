/*
 * Chooses the backend from the device name alone and passes back either an open port or null with
 * the reason in `error`.
 */
#include "SystemPortServices.h"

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
        // The endpoint is claimed before a port is built on it, so a refused claim leaves no
        // SimulatedPort behind.
        if (!endpoint->Acquire()) {
            error = "in use by another program";
            return nullptr;
        }
        return std::make_unique<SimulatedPort>(std::move(endpoint));
    }
    return PosixSerialPort::Open(device, error);
}

}  // namespace korvane
