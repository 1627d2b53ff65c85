#include "CaptureThread.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <new>

#include "ApplicationCore.h"
#include "CKorvaneDevice.h"
#include "CKorvaneDoc.h"
#include "CKovBloc.h"
#include "CommBits.h"
#include "TickCounter.h"

namespace korvane {

namespace {

constexpr int kDropAfterStep = 5;          // events dropped after a detection step
constexpr std::uint32_t kReadLimit = 255;  // bytes read per event
constexpr std::chrono::milliseconds kReadWait{1000};
constexpr std::uint32_t kModemEvents = event::kCts | event::kDsr | event::kRing | event::kRlsd;
// A stop asks the driver for what it still queues until this much is taken, several times what
// the kernel queues for a tty: a sender that never pauses does not keep the capture from
// stopping.
constexpr std::uint64_t kLastRecordsLimit = 4 * 1024 * 1024;

CKorvaneDoc* DocumentOf(const CKorvaneDevice& device) {
    const ApplicationCore* owner = device.Owner();
    return owner != nullptr ? owner->GetCaptureDoc() : nullptr;
}

// The thread's lane into the document, which keeps both channels' records in time order: busy
// from before a record is stamped until it is handed over, idle while the thread waits for its
// port and once it ends.
class Lane {
  public:
    explicit Lane(const CKorvaneDevice& device)
        : doc_(DocumentOf(device)), lane_(device.Channel()) {}
    ~Lane() {
        try {
            Idle();
        } catch (const std::bad_alloc&) {
            // The records stay queued in the document; they enter it once memory allows.
        }
    }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // Call before reading the clock for a record.
    void Busy() {
        if (doc_ != nullptr) {
            doc_->MarkLaneBusy(lane_);
        }
    }
    void Idle() {
        if (doc_ != nullptr) {
            doc_->MarkLaneIdle(lane_);
        }
    }
    void HandOver(std::unique_ptr<CKovBloc> record) {
        if (doc_ != nullptr) {
            doc_->AddCapturedRecord(lane_, std::move(record));
        }
    }

  private:
    CKorvaneDoc* doc_;
    int lane_;
};

void ReadErrors(SerialPort& port, CKovBloc& record) {
    std::uint32_t errors = 0;
    ComStat status;
    if (port.ClearError(errors, status)) {
        record.comStatFlags = status.flags;
        record.inQueue = status.inQueue;
        record.outQueue = status.outQueue;
        record.errorMask = errors;
    }
}

// The line-error path: the errors and, with protocol detection on, one detection step whose new
// settings become the record's warning. Returns the number of events to drop next.
int HandleLineError(CKorvaneDevice& device, SerialPort& port, CKovBloc& record) {
    ReadErrors(port, record);
    if (!device.protocolDetection) {
        return 0;
    }
    const std::uint32_t errors = record.errorMask;
    bool known = true;
    if ((errors & lineError::kRxParity) != 0) {
    } else if ((errors & lineError::kBreak) != 0) {
        port.ClearBreak();
    } else if ((errors & lineError::kFrame) == 0) {
        known = false;
    }
    const std::string summary = device.StepLineSettings();
    record.warning = known ? summary : "Unknown Error" + summary;
    return kDropAfterStep;
}

void HandleCharacters(SerialPort& port, CKovBloc& record, std::array<std::uint8_t, 256>& buffer) {
    ReadErrors(port, record);
    const std::uint32_t wanted = std::min(record.inQueue, kReadLimit);
    if (wanted == 0) {
        return;
    }
    // The port completes or abandons the read before returning, so the buffer is free again.
    if (const auto got = port.Read(buffer.data(), wanted, kReadWait)) {
        record.SetData(buffer.data(), *got);
    }
}

// A stopping capture's last records: the bytes the port has received and not yet given, those it
// has already read from the device and what the driver still queues, as ordinary character
// records of at most a read's worth each, so that closing the port loses none.
void RecordWhatIsLeft(CKorvaneDevice& device, SerialPort& port,
                      std::array<std::uint8_t, 256>& buffer, Lane& lane) {
    for (std::uint64_t taken = 0;;) {
        lane.Busy();
        auto record = std::make_unique<CKovBloc>(CurrentTickCounter().Now());
        std::uint32_t errors = 0;
        ComStat status;
        const std::uint32_t got =
            port.TakeReceived(buffer.data(), kReadLimit, taken < kLastRecordsLimit, errors, status);
        if (got == 0) {
            return;
        }
        taken += got;
        record->port = device.openedPort;
        record->eventMask = event::kRxChar;
        record->comStatFlags = status.flags;
        record->inQueue = status.inQueue;
        record->outQueue = status.outQueue;
        record->errorMask = errors;
        record->SetData(buffer.data(), got);
        lane.HandOver(std::move(record));
    }
}

}  // namespace

void CaptureThreadProc(CKorvaneDevice& device) {
    SerialPort* port = device.Port();
    if (port == nullptr) {
        return;
    }
    std::array<std::uint8_t, 256> buffer{};
    device.SetEventMask();
    Lane lane(device);
    int skipCount = 0;
    while (!device.stopRequested) {
        lane.Idle();
        const WaitResult wait = port->WaitEvent();
        lane.Busy();
        // Stamped as the thread wakes, before any other work.
        const std::int64_t woke = CurrentTickCounter().Now();
        if (device.stopRequested) {
            break;
        }
        if (skipCount > 0 && !wait.failed) {
            --skipCount;
            std::uint32_t errors = 0;
            ComStat status;
            (void)port->ClearError(errors, status);
            port->Purge(purge::kAll);
            continue;
        }
        auto record = std::make_unique<CKovBloc>(woke);
        record->port = device.openedPort;
        record->eventMask = wait.events;
        if (wait.failed) {
            // The port is gone (an unplugged adapter): say so once and end the thread, which
            // would otherwise wake up again and again. Close Ports still closes the device.
            ReadErrors(*port, *record);
            record->errorMask |= lineError::kIoe;
            record->warning = std::string(CKovBloc::kPortLost) + ": " + wait.failure;
            lane.HandOver(std::move(record));
            device.NoteLost(wait.failure);
            // Only a device that can be told again is waited for: a pseudo-terminal's number
            // goes to another program at once.
            if (!device.resumeLostPort || !device.CanComeBack()) {
                break;
            }
            // The device may come back (a replugged adapter): capture goes on there. Nothing is
            // stamped meanwhile, so the other channel's records are not held back.
            lane.Idle();
            port = device.AwaitDeviceBack();
            if (port == nullptr) {
                break;
            }
            lane.Busy();
            auto back = std::make_unique<CKovBloc>();
            back->port = device.openedPort;
            back->warning = "Port back: " + device.DevicePath();
            lane.HandOver(std::move(back));
            device.SetEventMask();
            skipCount = 0;
            continue;
        }
        const std::uint32_t events = wait.events;
        if ((events & event::kErr) != 0 || events == 0) {
            skipCount = HandleLineError(device, *port, *record);
        } else {
            if ((events & (event::kRxChar | event::kRxFlag)) != 0) {
                HandleCharacters(*port, *record, buffer);
            }
            if ((events & kModemEvents) != 0) {
                std::uint32_t lines = 0;
                if (port->GetModemStatus(lines)) {
                    record->modemStatus = lines;
                }
            }
        }
        lane.HandOver(std::move(record));
    }
    // Asked to stop: what the port has received becomes records before the port closes. While
    // the events after a detection step are dropped, their bytes are purged with them instead.
    if (device.stopRequested && port != nullptr && skipCount == 0) {
        RecordWhatIsLeft(device, *port, buffer, lane);
    }
}

}  // namespace korvane
