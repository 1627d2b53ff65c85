#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace korvane::bench {

// Ticks whenever the window's event loop is free and keeps the longest time between two ticks:
// the longest the window could not answer.
class EventLoopProbe {
  public:
    EventLoopProbe() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            if (quitWhen_ && quitWhen_()) {
                QApplication::quit();
            }
        });
    }

    // Starts measuring afresh; the event loop is quit at the first tick where `quitWhen` holds.
    void Start(std::function<bool()> quitWhen = {}) {
        quitWhen_ = std::move(quitWhen);
        longest_ = 0;
        last_ = 0;
        clock_.start();
        timer_.start(1);
    }

    [[nodiscard]] double LongestPauseMs() const { return static_cast<double>(longest_) / 1e6; }
    [[nodiscard]] double ElapsedSeconds() const {
        return static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    std::function<bool()> quitWhen_;
};

}  // namespace korvane::bench
