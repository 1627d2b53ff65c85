#pragma once

#include "PortServices.h"

namespace korvane {

// Opens "sim:" devices on the simulated backend and every other path as a Linux serial device.
class SystemPortServices final : public PortServices {
  public:
    [[nodiscard]] std::unique_ptr<SerialPort> Open(const std::string& device,
                                                   std::string& error) override;
    // A simulated device is itself while it is there.
    [[nodiscard]] std::optional<std::string> Identify(const std::string& device) const override;
};

}  // namespace korvane
