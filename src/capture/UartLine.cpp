/*
 * Stores only the low stretches of the line; all time outside them is high. Send and SendBreak
 * append stretches through AddLow and push lineFree_ forward, which keeps the list in time order.
 * Receive walks that list from searchFrom_, samples it with IsLowAt and drops what it has passed,
 * so each call goes on where the last one stopped. Both sides share nothing but the times, so
 * mismatched settings show up as wrong samples.
 */
#include "UartLine.h"

#include <algorithm>
#include <cmath>

#include "ChannelSettings.h"
#include "CommBits.h"

namespace korvane {

namespace {

[[nodiscard]] double BitPeriod(const LineSettings& settings) {
    // A rate of 0 counts as 1, which avoids a division by zero. 9600 baud gives about 104,167 ns a
    // bit.
    return 1e9 / static_cast<double>(std::max<std::uint32_t>(settings.baudRate, 1));
}

[[nodiscard]] double StopBitCount(std::uint8_t code) {
    return code == stopBits::kOneAndHalf ? 1.5 : code == stopBits::kTwo ? 2.0 : 1.0;
}

// The parity bit a sender adds to `ones` data bits set.
[[nodiscard]] bool ParityBit(std::uint8_t parityCode, int ones) {
    switch (parityCode) {
        case parity::kOdd:
            // Odd parity makes the total of ones odd: three data ones need a 0, two need a 1.
            return ones % 2 == 0;
        case parity::kEven:
            return ones % 2 == 1;
        case parity::kMark:
            return true;
        default:
            return false;
    }
}

}  // namespace

void UartLine::AddLow(std::int64_t begin, std::int64_t end) {
    if (end <= begin) {
        return;
    }
    // Touching stretches are joined, so neighbouring low bits [0, 100) and [100, 200) become [0,
    // 200) and no false edge appears between them.
    if (!lows_.empty() && lows_.back().second >= begin) {
        lows_.back().second = std::max(lows_.back().second, end);
    } else {
        lows_.emplace_back(begin, end);
    }
}

std::int64_t UartLine::Send(std::int64_t at, const std::vector<std::uint8_t>& bytes,
                            const LineSettings& settings) {
    const double period = BitPeriod(settings);
    // Kept as a double and rounded only per edge, so fractions of a nanosecond do not add up over
    // a long run of bytes.
    double t = static_cast<double>(std::max(at, lineFree_));
    const bool hasParity = settings.parity != parity::kNone;
    for (const std::uint8_t byte : bytes) {
        // Bit levels of the frame: start, data, parity, then the stop bits (high).
        std::vector<bool> bits;
        bits.push_back(false);
        int ones = 0;
        for (int i = 0; i < settings.byteSize; ++i) {
            const bool bit = ((byte >> i) & 1) != 0;
            ones += bit ? 1 : 0;
            bits.push_back(bit);
        }
        if (hasParity) {
            bits.push_back(ParityBit(settings.parity, ones));
        }
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (!bits[i]) {
                AddLow(std::llround(t + static_cast<double>(i) * period),
                       std::llround(t + static_cast<double>(i + 1) * period));
            }
        }
        // Stop bits are high and need no stretch, only time: 8 data bits without parity and one
        // stop bit take 9 + 1 periods.
        t += (static_cast<double>(bits.size()) + StopBitCount(settings.stopBits)) * period;
    }
    lineFree_ = std::llround(t);
    return lineFree_;
}

std::int64_t UartLine::SendBreak(std::int64_t at, std::int64_t duration) {
    const std::int64_t begin = std::max(at, lineFree_);
    AddLow(begin, begin + duration);
    // Without this gap a start bit sent next would join the break in AddLow and leave no falling
    // edge to find.
    lineFree_ = begin + duration + 1'000'000;  // the line marks (high) for a millisecond after it
    return lineFree_;
}

bool UartLine::IsLowAt(double time) const {
    // Finds the first stretch that begins after `time`; only the one before it can contain `time`.
    // With [0, 100) and [300, 400), time 350 is low and time 100 is high, as the end is excluded.
    const auto after =
        std::upper_bound(lows_.begin(), lows_.end(), time,
                         [](double t, const std::pair<std::int64_t, std::int64_t>& low) {
                             return t < static_cast<double>(low.first);
                         });
    if (after == lows_.begin()) {
        return false;
    }
    const auto& low = *(after - 1);
    return time >= static_cast<double>(low.first) && time < static_cast<double>(low.second);
}

std::vector<ReceivedByte> UartLine::Receive(std::int64_t until, const LineSettings& settings) {
    std::vector<ReceivedByte> received;
    const double period = BitPeriod(settings);
    const bool hasParity = settings.parity != parity::kNone;
    const int dataBits = std::clamp<int>(settings.byteSize, 5, 8);
    for (;;) {
        // Forget what lies behind the receiver.
        while (!lows_.empty() && static_cast<double>(lows_.front().second) <= searchFrom_) {
            lows_.pop_front();
        }
        if (lows_.empty()) {
            break;
        }
        // A falling edge: the start of a low stretch that begins after the receiver's position
        // (a line that is already low must go high first).
        std::size_t index = 0;
        // After a break the receiver stands inside a low stretch; skipping it keeps one long break
        // from being read as several bytes.
        if (static_cast<double>(lows_[0].first) < searchFrom_) {
            index = 1;
        }
        if (index >= lows_.size()) {
            break;
        }
        const double edge = static_cast<double>(lows_[index].first);
        // The middle of the first stop bit. With 8 data bits, no parity, a period of 100 and the
        // edge at 0, that is 950.
        const double stopSample = edge + (1 + dataBits + (hasParity ? 1 : 0) + 0.5) * period;
        // searchFrom_ stays before the edge, so a later call with a larger `until` reads this
        // frame from its start.
        if (stopSample > static_cast<double>(until)) {
            break;
        }
        if (!IsLowAt(edge + 0.5 * period)) {  // a glitch, not a start bit
            searchFrom_ = edge + 0.5 * period;
            continue;
        }
        int value = 0;
        int ones = 0;
        for (int i = 0; i < dataBits; ++i) {
            // In the same example, bit 0 is sampled at 150 and bit 7 at 850.
            const bool bit = !IsLowAt(edge + (1 + i + 0.5) * period);
            value |= (bit ? 1 : 0) << i;
            ones += bit ? 1 : 0;
        }
        bool parityBit = false;
        std::uint32_t errors = 0;
        if (hasParity) {
            parityBit = !IsLowAt(edge + (1 + dataBits + 0.5) * period);
            if (parityBit != ParityBit(settings.parity, ones)) {
                errors |= lineError::kRxParity;
            }
        }
        if (IsLowAt(stopSample)) {
            // All bits low up to the stop bit is a break, which replaces any parity error found
            // above; otherwise the framing error is added to it.
            errors = (value == 0 && !parityBit) ? lineError::kBreak : (errors | lineError::kFrame);
        }
        received.push_back({static_cast<std::uint8_t>(value), errors});
        // Resuming in mid stop bit, not at its end, still catches the next start bit from a
        // slightly faster sender.
        searchFrom_ = stopSample;
    }
    return received;
}

}  // namespace korvane
