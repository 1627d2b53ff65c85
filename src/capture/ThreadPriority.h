#pragma once

namespace korvane {

// Capture threads run above normal priority, so that a busy desktop delays the time stamps as
// little as possible.
class ThreadPriority {
  public:
    static constexpr int kCaptureNice = -10;

    // Asks a service of the desktop to raise a thread (the window sets the session's
    // RealtimeKit); true when it did.
    using Service = bool (*)(long threadId, int nice);
    static void SetService(Service service);
    // Standard error is not told when a thread cannot be raised: the process's reader shows
    // whatever comes there as an error (Wireshark, of its capture sources).
    static void KeepQuiet();

    // Raises the calling thread's priority where the process may (root, CAP_SYS_NICE, a nice
    // limit that allows it), else through the desktop's service; true when it did. When neither
    // can, standard error says so once per process, with what allows it.
    static bool RaiseCurrentThread();
};

}  // namespace korvane
