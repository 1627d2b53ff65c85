/*
 * Plays a scripted conversation into two simulated serial ports. A clock thread calls AdvanceTo
 * every few milliseconds; each call first writes the cycles that are nearly due onto the two
 * lines, then hands each port the bytes its own settings make of them, and last applies the modem
 * line changes whose time has come. One mutex is held for the whole call, so the lines and the
 * script move together.
 */
#include "DemoLink.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "CommBits.h"
#include "SimulatedPortRegistry.h"

namespace korvane {

namespace {

constexpr std::int64_t kMillisecond = 1'000'000;
constexpr std::int64_t kCycle = 100 * kMillisecond;       // one query and its answer
constexpr std::int64_t kAnswerDelay = 12 * kMillisecond;  // the instrument thinks
constexpr std::int64_t kLookAhead = 50 * kMillisecond;    // the line is written ahead of the clock
constexpr auto kTick = std::chrono::milliseconds(4);      // a driver delivers every few ms

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The instrument's reading in cycle n: a slow sine around 1.2 V.
std::string Reading(int n) {
    char text[32];
    // Cycle 1 gives "+1.21478E+00" with CR LF; the sine repeats about every 21 cycles, some two
    // seconds.
    std::snprintf(text, sizeof text, "%+.5E\r\n", 1.2 + 0.05 * std::sin(n * 0.3));
    return text;
}

}  // namespace

DemoLink::DemoLink()
    : terminalPort_(SimulatedPortRegistry::Instance().Add(kTerminalDevice)),
      instrumentPort_(SimulatedPortRegistry::Instance().Add(kInstrumentDevice)) {}

DemoLink::~DemoLink() {
    // The clock thread uses this object's members, so it is joined before they go; destroying a
    // std::thread that is still joinable would end the program.
    Stop();
    SimulatedPortRegistry::Instance().Remove(kTerminalDevice);
    SimulatedPortRegistry::Instance().Remove(kInstrumentDevice);
}

void DemoLink::Start() {
    // The exchange lets one caller through, so a second Start while running does not assign over a
    // live thread.
    if (running_.exchange(true)) {
        return;
    }
    clock_ = std::thread([this] {
        const auto start = std::chrono::steady_clock::now();
        while (running_) {
            std::this_thread::sleep_for(kTick);
            // Elapsed time is measured from the start rather than summed from ticks, so a late
            // wake-up is made good by the next call.
            AdvanceTo(std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count());
        }
    });
}

void DemoLink::Stop() {
    if (running_.exchange(false) && clock_.joinable()) {
        clock_.join();
    }
}

void DemoLink::ScheduleUntil(std::int64_t horizon) {
    // Cycle n starts at n times 100 ms; with the 50 ms look-ahead, cycle 1 is written once the
    // clock reaches 50 ms.
    while (nextCycle_ <= horizon) {
        const int n = cycle_++;
        const std::int64_t t = nextCycle_;
        nextCycle_ += kCycle;
        std::string command = "MEAS:VOLT?\r\n";
        std::string answer = Reading(n);
        // Cycles 0, 25 and 50 ask for the identity, and 12, 37 and 62 for errors, in place of the
        // reading.
        if (n % 25 == 0) {
            command = "*IDN?\r\n";
            answer = "KORVANE,DEMO-DMM,0,1.0\r\n";
        } else if (n % 25 == 12) {
            command = "SYST:ERR?\r\n";
            answer = "0,\"No error\"\r\n";
        }
        const std::int64_t sent = commands_.Send(t, Bytes(command), kLinkSettings);
        answers_.Send(sent + kAnswerDelay, Bytes(answer), kLinkSettings);
        // The instrument raises its carrier after the first answer, and drops and raises DSR and
        // CTS every few seconds.
        if (n == 1) {
            // An entry holds the full line state after the change, not a difference. Entries are
            // added at rising times, which lets AdvanceTo look only at the front.
            lineChanges_.push_back({t, instrumentLines_ |= modemLine::kRlsdOn | modemLine::kDsrOn});
        }
        if (n % 15 == 7) {
            lineChanges_.push_back({t + kCycle / 2, instrumentLines_ ^= modemLine::kCtsOn});
        }
        if (n % 40 == 39) {
            lineChanges_.push_back({t + kCycle / 2, instrumentLines_ ^= modemLine::kDsrOn});
        }
    }
}

void DemoLink::Deliver(UartLine& line, SimulatedEndpoint& port, std::int64_t now) {
    const std::vector<ReceivedByte> received = line.Receive(now, port.State().line);
    // Bytes received while the port is closed are dropped.
    if (!received.empty() && port.IsOpen()) {
        port.DeliverReceived(received);
    }
}

void DemoLink::AdvanceTo(std::int64_t now) {
    const std::lock_guard lock(mutex_);
    ScheduleUntil(now + kLookAhead);
    Deliver(commands_, *terminalPort_, now);
    Deliver(answers_, *instrumentPort_, now);
    while (!lineChanges_.empty() && lineChanges_.front().at <= now) {
        // A change that falls due while the port is closed is not applied, but the next one brings
        // the whole state.
        if (instrumentPort_->IsOpen()) {
            instrumentPort_->SetModemLines(lineChanges_.front().lines);
        }
        lineChanges_.erase(lineChanges_.begin());
    }
}

}  // namespace korvane
