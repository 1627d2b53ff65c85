#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "LineSettings.h"
#include "PortState.h"
#include "SerialPort.h"

namespace korvane {

class ApplicationCore;
class PortServices;

// One channel's serial port: opens and configures it with the channel's line settings, runs the
// channel's capture thread, applies new line settings to the open port, and closes it.
//
// The line settings, the summary and every change of the open port's state are guarded by the
// device's own lock, so that a detection step of this channel's capture thread, a synchronisation
// from the other channel's thread and a load or save on the window's thread never interleave.
// Lock order: the application lock, then documentLock, then a device's lock; a device never takes
// another device's lock while holding its own.
class CKorvaneDevice {
  public:
    // Events always armed: character received, event character, carrier detect, line error, ring.
    static constexpr std::uint32_t kBaseEventMask = 0x01A3;
    static constexpr std::uint32_t kQueueSize = 2048;

    explicit CKorvaneDevice(PortServices& services);
    ~CKorvaneDevice();  // as Close
    CKorvaneDevice(const CKorvaneDevice&) = delete;
    CKorvaneDevice& operator=(const CKorvaneDevice&) = delete;

    // `channel` is 0 for Channel 1 and 1 for Channel 2: the device's lane into the document.
    void SetOwner(ApplicationCore* owner, int channel = 0) {
        owner_ = owner;
        channel_ = channel;
    }
    [[nodiscard]] ApplicationCore* Owner() const { return owner_; }
    [[nodiscard]] int Channel() const { return channel_; }

    // Opens the port that the COM number maps to and configures it; false when the device is
    // already open, the port cannot be opened or it refuses the line settings (LastError says
    // why). The number is kept as openedPort even when opening fails.
    [[nodiscard]] bool Open(std::int32_t portNumber);
    // Stops the capture thread (which first makes records of what the port received), discards
    // what the port has yet to send and closes it. Safe when closed.
    bool Close();

    [[nodiscard]] LineSettings GetLineSettings() const;
    // Stores the settings and applies them to the open port at once; the summary is kept.
    void SetLineSettings(const LineSettings& settings);

    // Arms the port's events: the base mask, plus DSR and CTS changes when asked for.
    bool SetEventMask();
    [[nodiscard]] std::uint32_t EventMask() const;

    // Starts the capture thread; false when one runs already or it cannot be created.
    [[nodiscard]] bool StartCapture();
    // Asks the capture thread to end, ends its pending wait and waits for it to leave.
    bool StopCapture();

    // One detection step on this port (capture thread only); returns the new summary.
    std::string StepLineSettings();
    // Makes a port state of the other channel this channel's state.
    void ApplyPortState(const PortState& state);

    // True while the port is open, and while a capture whose port was lost waits for it.
    [[nodiscard]] bool IsOpen() const;
    // A capture whose port was lost waits for the device to come back under the same path.
    [[nodiscard]] bool WaitingForDevice() const;
    // Whether the device opened last can be told again when something comes back under its path
    // (the port services gave it an identity): a pseudo-terminal cannot.
    [[nodiscard]] bool CanComeBack() const;
    // Capture thread only: closes the lost port, then looks at the same path about every 250 ms
    // until the same device is there (what comes there with another identity is never opened)
    // and opens with the channel's line settings (the new port), or a stop is asked for (null).
    [[nodiscard]] SerialPort* AwaitDeviceBack();
    [[nodiscard]] bool IsCapturing() const { return captureThread_.has_value(); }
    // True once the capture thread has left by itself (its port is gone) or after a stop.
    [[nodiscard]] bool CaptureEnded() const { return captureEnded_; }
    [[nodiscard]] std::string Summary() const;
    [[nodiscard]] std::string DevicePath() const;
    [[nodiscard]] std::string LastError() const;
    // Why the port was lost while capturing (an unplugged adapter); empty while it was not.
    [[nodiscard]] std::string LostReason() const;
    // Called by the capture thread when its port is gone.
    void NoteLost(const std::string& reason);
    // Why the capture thread stopped by itself although its port was fine (it could not store a
    // record); empty while it did not.
    [[nodiscard]] std::string FailureReason() const;
    // The open port, for the capture thread, which runs only while the port is open.
    [[nodiscard]] SerialPort* Port() const;

    std::atomic<bool> stopRequested{false};
    std::atomic<std::int32_t> openedPort{0};
    std::atomic<bool> dsrAware{false};
    std::atomic<bool> ctsAware{false};
    std::atomic<bool> protocolDetection{true};
    // A port lost while capturing is waited for and capture resumes on it.
    std::atomic<bool> resumeLostPort{true};

  private:
    // Opens and configures the port at `path` with the channel's line settings.
    bool OpenPath(const std::string& path);

    PortServices& services_;
    ApplicationCore* owner_ = nullptr;
    int channel_ = 0;
    std::optional<std::thread> captureThread_;  // window's thread only
    std::atomic<bool> captureEnded_{false};

    mutable std::mutex deviceLock_;
    std::unique_ptr<SerialPort> portHandle_;
    LineSettings line_;
    std::string summary_;
    std::string devicePath_;
    std::string lastError_;
    std::string lostReason_;
    std::string failureReason_;
    std::optional<std::string> identity_;  // of the device opened last, as the services tell it
    bool waitingForDevice_ = false;
};

}  // namespace korvane
