#pragma once

namespace korvane {

// Capture threads run above normal priority, so that a busy desktop delays the time stamps as
// little as possible.
class ThreadPriority {
  public:
    static constexpr int kCaptureNice = -10;

    // Raises the calling thread's priority where the process may (root, or CAP_SYS_NICE, or a
    // nice limit that allows it); true when it did. When it cannot, standard error says so once
    // per process, with what allows it.
    static bool RaiseCurrentThread();
};

}  // namespace korvane
