#pragma once

#include <memory>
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
};

}  // namespace korvane
