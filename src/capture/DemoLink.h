#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "LineSettings.h"
#include "SimulatedEndpoint.h"
#include "UartLine.h"

namespace korvane {

// The built-in demo link: a terminal querying a measuring instrument ten times a second over a
// line at 19200 bits per second, 7 bits, even parity, one stop bit, heard through a tap:
// "sim:demo1" hears the terminal's commands, "sim:demo2" the instrument's CR LF answers. The
// instrument's carrier, DSR and CTS lines change now and then. Every byte travels as bits on a
// UartLine, so a port listening at other settings hears line errors and garbage until protocol
// detection finds the link's settings. The conversation is the same on every run.
class DemoLink {
  public:
    static constexpr const char* kTerminalDevice = "sim:demo1";
    static constexpr const char* kInstrumentDevice = "sim:demo2";
    static constexpr LineSettings kLinkSettings{19200, 7, 2, 0};

    DemoLink();   // makes the two simulated ports
    ~DemoLink();  // stops the clock and removes the ports
    DemoLink(const DemoLink&) = delete;
    DemoLink& operator=(const DemoLink&) = delete;

    // Runs the link on a thread of its own in real time.
    void Start();
    void Stop();

    // Moves the link's clock (nanoseconds since the link started) and delivers to each port the
    // frames that its receiver completed by then, at the settings the port has now.
    void AdvanceTo(std::int64_t now);

    [[nodiscard]] SimulatedEndpoint& Terminal() { return *terminalPort_; }
    [[nodiscard]] SimulatedEndpoint& Instrument() { return *instrumentPort_; }

  private:
    void ScheduleUntil(std::int64_t horizon);
    static void Deliver(UartLine& line, SimulatedEndpoint& port, std::int64_t now);

    std::shared_ptr<SimulatedEndpoint> terminalPort_;
    std::shared_ptr<SimulatedEndpoint> instrumentPort_;
    std::mutex mutex_;   // the lines and the script
    UartLine commands_;  // terminal to instrument, heard by sim:demo1
    UartLine answers_;   // instrument to terminal, heard by sim:demo2
    std::int64_t nextCycle_ = 0;
    int cycle_ = 0;
    std::uint32_t instrumentLines_ = 0;
    struct LineChange {
        std::int64_t at;
        std::uint32_t lines;
    };
    std::vector<LineChange> lineChanges_;

    std::atomic<bool> running_{false};
    std::thread clock_;
};

}  // namespace korvane
