#pragma once

#include <signal.h>

#include <chrono>

namespace korvane::kovtool {

// SIGINT, SIGTERM and SIGHUP (a closed terminal, a dropped ssh session) are blocked for this
// thread and every thread it starts, and taken with sigtimedwait, for as long as this object
// lives: each of them ends a capture, which is then saved. SIGPIPE is ignored from then on, so
// that a closed standard output only ends the live rows and cannot kill the program later while
// output still waiting in a buffer is thrown away.
class InterruptWatch {
  public:
    InterruptWatch();
    // Interrupts that came after the capture ended are taken too, and later ones do nothing from
    // then on: they must not kill the program while it reports how the capture was saved or ends.
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // True when an interrupt came within `wait`.
    [[nodiscard]] bool Interrupted(std::chrono::milliseconds wait);

  private:
    sigset_t signals_{};
    sigset_t previous_{};
};

}  // namespace korvane::kovtool
