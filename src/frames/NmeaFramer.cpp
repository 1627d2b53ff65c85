#include "NmeaFramer.h"

namespace korvane {

namespace {

int HexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

int NmeaFramer::ChecksumState(std::span<const std::uint8_t> sentence) {
    if (sentence.empty() || (sentence[0] != '$' && sentence[0] != '!')) {
        return -1;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < sentence.size(); ++i) {
        if (sentence[i] == '*') {
            if (i + 2 >= sentence.size()) {
                return 0;  // a star without its two digits
            }
            const int high = HexValue(sentence[i + 1]);
            const int low = HexValue(sentence[i + 2]);
            // For "$A*41" the sum is 0x41, 65, and the digits give 4 * 16 + 1 = 65, so the result
            // is 1.
            return high >= 0 && low >= 0 && sum == high * 16 + low ? 1 : 0;
        }
        if (sentence[i] == '\r' || sentence[i] == '\n') {
            break;
        }
        sum ^= sentence[i];
    }
    return -1;
}

void NmeaFramer::Emit(bool incomplete, std::vector<Frame>& out) {
    if (current_.Empty()) {
        return;
    }
    Frame frame = current_.TakeAll();
    frame.incomplete = incomplete || !inSentence_;
    if (inSentence_ && !frame.incomplete) {
        // A sentence without a checksum gives -1 and does not count as failed.
        frame.checkFailed = ChecksumState(frame.bytes) == 0;
    }
    out.push_back(std::move(frame));
}

void NmeaFramer::Add(const StreamByte& byte, std::vector<Frame>& out) {
    if (byte.value == '$' || byte.value == '!') {
        // What came before is no whole sentence, but for one ended by CR alone.
        const bool endedByCr = inSentence_ && !current_.Empty() && current_.Values().back() == '\r';
        Emit(!endedByCr, out);
        inSentence_ = true;
        current_.Add(byte);
        return;
    }
    current_.Add(byte);
    if (byte.value == '\n' && inSentence_) {
        Emit(false, out);
        inSentence_ = false;
    } else if (current_.Size() >= kLongest) {
        Emit(true, out);
        inSentence_ = false;
    }
}

void NmeaFramer::Silence(std::int64_t, std::vector<Frame>&) {}

void NmeaFramer::Finish(std::vector<Frame>& out) {
    Emit(true, out);
    inSentence_ = false;
}

}  // namespace korvane
