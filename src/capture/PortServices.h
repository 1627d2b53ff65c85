#pragma once

#include <memory>
#include <optional>
#include <string>

#include "SerialPort.h"

namespace korvane {

// Opens serial ports by device path for exclusive use.
class PortServices {
  public:
    virtual ~PortServices() = default;
    // The open port, or null with `error` saying why it could not be opened.
    [[nodiscard]] virtual std::unique_ptr<SerialPort> Open(const std::string& device,
                                                           std::string& error) = 0;
    // What tells the device at `device` from another that later takes its name (for a Linux
    // device as DeviceIdentity tells it); nothing while none is there, or when nothing that comes
    // there can be told to be the same device. A lost port is waited for only when it has one,
    // and reopened only when what came back has the same.
    [[nodiscard]] virtual std::optional<std::string> Identify(const std::string& device) const = 0;
};

}  // namespace korvane
