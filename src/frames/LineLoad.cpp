#include "LineLoad.h"

#include <algorithm>
#include <limits>

#include "CharacterTime.h"

namespace korvane {

LineLoad::LineLoad(std::int64_t origin, std::int64_t frequency,
                   const std::array<LineSettings, 2>& lines)
    : origin_(origin), frequency_(frequency) {
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        channels_[i].characterTicks = CharacterTicks(lines[i], frequency);
        channels_[i].last = channels_[i].seconds.end();
    }
}

LineLoad::Second& LineLoad::At(Channel& channel, std::int64_t second) {
    auto& seconds = channel.seconds;
    if (channel.last != seconds.end() && channel.last->first == second) {
        return channel.last->second;
    }
    // Put in just after the last one used where it belongs there (a constant time), else found.
    const auto hint = channel.last == seconds.end() ? seconds.end() : std::next(channel.last);
    channel.last = seconds.try_emplace(hint, second);
    return channel.last->second;
}

void LineLoad::Add(const AnalysedFrame& row) {
    const Frame& frame = row.frame;
    if ((frame.channel != 0 && frame.channel != 1) || frequency_ <= 0) {
        return;
    }
    Channel& channel = channels_[static_cast<std::size_t>(frame.channel)];
    // Wide: a stamp far from the origin cannot overflow the arithmetic.
    __extension__ using Wide = __int128;
    const Wide offset = static_cast<Wide>(frame.firstTicks) - origin_;
    Wide second = offset / frequency_;
    if (offset % frequency_ < 0) {
        --second;  // the second before the origin begins below it
    }
    const Wide busy = static_cast<Wide>(frame.bytes.size()) * channel.characterTicks;
    const Wide lastSecond = second + busy / frequency_ + 1;
    if (second < std::numeric_limits<std::int64_t>::min() ||
        lastSecond > std::numeric_limits<std::int64_t>::max()) {
        return;  // no second of this capture's counter
    }
    Second& first = At(channel, static_cast<std::int64_t>(second));
    ++first.frames;
    if ((row.status & kErrors) != 0) {
        ++first.errors;
    }
    // The line time, a second's share at a time.
    Wide at = static_cast<Wide>(frame.firstTicks);
    Wide left = busy;
    while (left > 0) {
        const Wide end = static_cast<Wide>(origin_) + (second + 1) * frequency_;
        const Wide part = std::min(left, end - at);
        At(channel, static_cast<std::int64_t>(second)).busyTicks += static_cast<std::int64_t>(part);
        left -= part;
        at = end;
        ++second;
    }
}

}  // namespace korvane
