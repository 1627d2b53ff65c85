#include "CKorvaneDevice.h"

#include <chrono>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "ApplicationCore.h"
#include "CaptureThread.h"
#include "ChannelSettings.h"
#include "CommBits.h"
#include "PortServices.h"
#include "ProtocolDetection.h"
#include "ThreadPriority.h"

namespace korvane {

CKorvaneDevice::CKorvaneDevice(PortServices& services) : services_(services) {}

CKorvaneDevice::~CKorvaneDevice() {
    Close();
}

bool CKorvaneDevice::Open(std::int32_t portNumber) {
    if (IsOpen()) {
        return false;
    }
    openedPort = portNumber;
    const std::string path =
        owner_ != nullptr ? owner_->ResolveDevice(portNumber) : DeviceMap().Resolve(portNumber);
    if (!OpenPath(path)) {
        return false;
    }
    std::optional<std::string> identity = services_.Identify(path);
    const std::lock_guard lock(deviceLock_);
    identity_ = std::move(identity);
    return true;
}

bool CKorvaneDevice::OpenPath(const std::string& path) {
    std::string error;
    std::unique_ptr<SerialPort> port = path.empty() ? nullptr : services_.Open(path, error);

    const std::lock_guard lock(deviceLock_);
    devicePath_ = path;
    if (!port) {
        lastError_ = path.empty() ? "no such port" : error;
        return false;
    }
    if (!port->SetupQueues(kQueueSize, kQueueSize)) {
        lastError_ = "the driver refused its queue sizes";
        return false;
    }
    // A read of n queued bytes ends within 10 + 5n ms.
    PortTimeouts timeouts = port->GetTimeouts();
    timeouts.readTotalMultiplier = 5;
    timeouts.readTotalConstant = 10;
    (void)port->SetTimeouts(timeouts);

    PortState state = port->GetState();
    state.line = line_;
    state.xonLimit = 100;
    state.xoffLimit = 100;
    state.binary = true;
    state.parityCheck = true;
    state.ctsOutputFlow = false;
    state.dsrOutputFlow = false;
    state.dtrControl = LineControl::Disabled;
    state.dsrSensitivity = false;
    state.xonXoffOutput = false;
    state.xonXoffInput = false;
    state.errorCharReplacement = false;
    state.rtsControl = LineControl::Disabled;
    state.abortOnError = false;
    const bool accepted = port->SetState(state);
    summary_ = FormatSettings(state.line);
    if (!accepted) {
        port->Purge(purge::kTxClear);  // never the input: the next open reads it
        lastError_ = "the port refused the line settings " + summary_;
        return false;
    }
    lastError_.clear();
    portHandle_ = std::move(port);
    return true;
}

bool CKorvaneDevice::Close() {
    if (captureThread_) {
        StopCapture();
    }
    std::unique_ptr<SerialPort> closing;
    {
        const std::lock_guard lock(deviceLock_);
        closing = std::move(portHandle_);
    }
    if (closing) {
        // What waits to be sent goes; what was received never does: a stopping capture thread
        // has made records of it all, and what comes after that is left to the next open, which
        // reads it as plain data (an FF received in the moment before the close, while marks
        // were still on, comes out doubled).
        closing->Purge(purge::kTxClear);
    }
    return true;
}

LineSettings CKorvaneDevice::GetLineSettings() const {
    const std::lock_guard lock(deviceLock_);
    return line_;
}

void CKorvaneDevice::SetLineSettings(const LineSettings& settings) {
    const std::lock_guard lock(deviceLock_);
    // Stored even with no port open, because OpenPath configures the next port from line_.
    line_ = settings;
    if (portHandle_) {
        PortState state = portHandle_->GetState();
        state.line = settings;
        (void)portHandle_->SetState(state);
    }
}

std::uint32_t CKorvaneDevice::EventMask() const {
    return kBaseEventMask | (dsrAware ? event::kDsr : 0) | (ctsAware ? event::kCts : 0);
}

bool CKorvaneDevice::SetEventMask() {
    if (SerialPort* port = Port()) {
        // With neither DSR nor CTS asked for, the mask is the base 0x01A3. Having no port is not a
        // failure here.
        port->SetEventMask(EventMask());
    }
    return true;
}

std::string CKorvaneDevice::LostReason() const {
    const std::lock_guard lock(deviceLock_);
    return lostReason_;
}

void CKorvaneDevice::NoteLost(const std::string& reason) {
    const std::lock_guard lock(deviceLock_);
    lostReason_ = reason;
}

std::string CKorvaneDevice::FailureReason() const {
    const std::lock_guard lock(deviceLock_);
    return failureReason_;
}

bool CKorvaneDevice::StartCapture() {
    // A thread that has ended by itself still occupies captureThread_, so StopCapture or Close
    // must join it before a new start.
    if (captureThread_ || !IsOpen()) {
        return false;
    }
    // StopChannels can leave this flag set on a device that had no thread. Both flags are reset
    // before the thread exists, or the reset could wipe out what the new thread reports.
    stopRequested = false;
    captureEnded_ = false;
    {
        const std::lock_guard lock(deviceLock_);
        lostReason_.clear();
        failureReason_.clear();
    }
    try {
        captureThread_.emplace([this] {
            (void)ThreadPriority::RaiseCurrentThread();
            // A record that cannot be stored (no memory) ends this channel's capture, not the
            // program: what was captured stays, and the reason is told.
            std::string failure;
            try {
                CaptureThreadProc(*this);
            } catch (const std::bad_alloc&) {
                failure = "out of memory";
            } catch (const std::exception& error) {
                failure = error.what();
            }
            if (!failure.empty()) {
                const std::lock_guard lock(deviceLock_);
                failureReason_ = failure;
            }
            // Set after failureReason_, so whoever sees the capture ended and then asks for the
            // reason gets it.
            captureEnded_ = true;
        });
    } catch (const std::system_error&) {
        // The optional stays empty when no thread could be created, and the port stays open.
        return false;
    }
    return true;
}

bool CKorvaneDevice::StopCapture() {
    if (!captureThread_) {
        return true;
    }
    // Set before the pending wait is ended, or the woken thread could find no request and wait
    // again. While a lost port is awaited there is no port to wake, and the thread sees the flag
    // between its short sleeps.
    stopRequested = true;
    {
        // Under the lock: a capture thread that lost its port replaces it.
        const std::lock_guard lock(deviceLock_);
        if (portHandle_) {
            portHandle_->SetEventMask(0);  // ends a pending wait at once
        }
    }
    // Joined without the lock, which the thread may need before it can leave.
    captureThread_->join();
    captureThread_.reset();
    stopRequested = false;
    return true;
}

std::string CKorvaneDevice::StepLineSettings() {
    PortState state;
    std::string summary;
    {
        const std::lock_guard lock(deviceLock_);
        if (!portHandle_) {
            return summary_;
        }
        state = portHandle_->GetState();
        const LineSettings next = NextDetectionSettings(state.line);
        // The speed is stored only when detection moved it, so a rate that the port reports
        // differently from line_ does not overwrite the chosen one.
        line_.parity = next.parity;
        line_.byteSize = next.byteSize;
        line_.stopBits = next.stopBits;
        if (next.baudRate != state.line.baudRate) {  // the combinations wrapped: next speed
            line_.baudRate = next.baudRate;
        }
        state.line = next;
        state.errorCharReplacement = false;
        state.parityCheck = true;
        (void)portHandle_->SetState(state);
        // Bytes queued under the old settings must not be read as if they came under the new ones.
        portHandle_->Purge(purge::kAll);
        summary_ = FormatSettings(state.line);
        summary = summary_;
    }
    // Outside this device's lock: the other channel's device takes its own.
    if (owner_ != nullptr) {
        owner_->SynchroniseSpeedFrom(*this, state);
    }
    return summary;
}

void CKorvaneDevice::ApplyPortState(const PortState& state) {
    const std::lock_guard lock(deviceLock_);
    // The settings and the summary follow the other channel even when this port is closed; an open
    // port takes the whole state, not just its line settings.
    line_ = state.line;
    if (portHandle_) {
        (void)portHandle_->SetState(state);
        portHandle_->Purge(purge::kAll);
    }
    summary_ = FormatSettings(state.line);
}

bool CKorvaneDevice::IsOpen() const {
    const std::lock_guard lock(deviceLock_);
    return portHandle_ != nullptr || waitingForDevice_;
}

SerialPort* CKorvaneDevice::AwaitDeviceBack() {
    std::unique_ptr<SerialPort> lost;
    std::string path;
    std::optional<std::string> identity;
    {
        const std::lock_guard lock(deviceLock_);
        lost = std::move(portHandle_);
        waitingForDevice_ = true;
        path = devicePath_;
        identity = identity_;
    }
    lost.reset();  // closed at once, so that the adapter comes back under the same name
    using namespace std::chrono_literals;
    auto nextTry = std::chrono::steady_clock::now() + 250ms;
    while (!stopRequested) {
        std::this_thread::sleep_for(20ms);
        if (std::chrono::steady_clock::now() < nextTry) {
            continue;
        }
        nextTry = std::chrono::steady_clock::now() + 250ms;
        // Another device under the name (a recycled number, another adapter) is left alone: not
        // even opened, which would take its lock from the program it belongs to.
        if (!identity || services_.Identify(path) != identity) {
            continue;
        }
        if (OpenPath(path)) {
            const std::lock_guard lock(deviceLock_);
            waitingForDevice_ = false;
            lostReason_.clear();
            return portHandle_.get();
        }
    }
    const std::lock_guard lock(deviceLock_);
    waitingForDevice_ = false;
    return nullptr;
}

bool CKorvaneDevice::CanComeBack() const {
    const std::lock_guard lock(deviceLock_);
    return identity_.has_value();
}

bool CKorvaneDevice::WaitingForDevice() const {
    const std::lock_guard lock(deviceLock_);
    return waitingForDevice_;
}

std::string CKorvaneDevice::Summary() const {
    const std::lock_guard lock(deviceLock_);
    return summary_;
}

std::string CKorvaneDevice::DevicePath() const {
    const std::lock_guard lock(deviceLock_);
    return devicePath_;
}

std::string CKorvaneDevice::LastError() const {
    const std::lock_guard lock(deviceLock_);
    return lastError_;
}

SerialPort* CKorvaneDevice::Port() const {
    const std::lock_guard lock(deviceLock_);
    return portHandle_.get();
}

}  // namespace korvane
