#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "CKorvaneDevice.h"
#include "Configuration.h"
#include "DeviceMap.h"
#include "LineSettingsAccess.h"

namespace korvane {

class CKorvaneDoc;
class PortServices;

// What the application owns whatever shows it: the two channels with their devices and the
// settings that decide whether and where each opens, the shared "Synchronise Speed", the
// application lock, and the way to the capture document. It is also how capture files reach the
// channels' line settings.
class ApplicationCore final : public LineSettingsAccess {
  public:
    explicit ApplicationCore(PortServices& services);
    ~ApplicationCore() override;  // stops and closes both channels
    ApplicationCore(const ApplicationCore&) = delete;
    ApplicationCore& operator=(const ApplicationCore&) = delete;

    // channel is 0 for Channel 1 and 1 for Channel 2.
    [[nodiscard]] CKorvaneDevice& Device(int channel) { return channel == 0 ? device1_ : device2_; }
    [[nodiscard]] const CKorvaneDevice& Device(int channel) const {
        return channel == 0 ? device1_ : device2_;
    }

    // The capture document, or null before one exists. Capture threads call it for every record.
    [[nodiscard]] CKorvaneDoc* GetCaptureDoc() const { return captureDoc_.load(); }
    void SetCaptureDoc(CKorvaneDoc* doc) { captureDoc_.store(doc); }

    // Copies a detection step of `device` to the other enabled channel when synchroniseSpeed is
    // on. Runs on the stepping channel's capture thread.
    void SynchroniseSpeedFrom(const CKorvaneDevice& device, const PortState& state);

    // Asks both capture threads to stop, then closes Channel 1's device and Channel 2's.
    void StopChannels();

    // The configuration in force; the bloc lengths, which are the display's, as in `display`.
    [[nodiscard]] Configuration CurrentConfiguration(const Configuration& display = {}) const;
    // Puts a configuration in force: a channel that is no longer enabled closes, line settings
    // reach open ports at once (Channel 2 takes Channel 1's while synchroniseSpeed is on), and
    // each channel's COM number opens its device (a device that is the number's default needs no
    // mapping). The bloc lengths are left to the display.
    void Apply(const Configuration& config);

    [[nodiscard]] std::string ResolveDevice(std::int32_t portNumber) const {
        return deviceMap.Resolve(portNumber);
    }

    [[nodiscard]] LineSettings GetLineSettings(int channel) const override;
    void SetLineSettings(int channel, const LineSettings& settings) override;

    std::array<std::atomic<bool>, 2> enabled{true, true};
    std::array<std::int32_t, 2> portNumber{1, 2};
    std::atomic<bool> synchroniseSpeed{true};
    // Taken by the document's clearing, always before documentLock.
    std::mutex applicationLock;
    DeviceMap deviceMap;

  private:
    CKorvaneDevice device1_;
    CKorvaneDevice device2_;
    std::atomic<CKorvaneDoc*> captureDoc_{nullptr};
};

}  // namespace korvane
