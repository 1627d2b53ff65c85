/*
 * Changes a serial device's settings by reading the kernel's termios2 structure, altering some of
 * its fields and writing the whole back, so whatever one call leaves alone survives from the call
 * before. Save and Restore carry the structure as plain bytes, because the header cannot name its
 * type. A failed read ends a change before anything is written.
 */
#include "Termios2.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cstring>

#include "ChannelSettings.h"

// <sys/ioctl.h> would bring the C library's termios definitions with it.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace korvane::termios2 {

namespace {

bool Get(int fd, struct termios2& tio) {
    return ioctl(fd, TCGETS2, &tio) == 0;
}
bool Set(int fd, const struct termios2& tio) {
    // TCSETS2 takes effect at once: it neither waits for output to drain nor discards waiting
    // input.
    return ioctl(fd, TCSETS2, &tio) == 0;
}

}  // namespace

SavedConfiguration Save(int fd) {
    // Stops the build if the structure outgrows the buffer, which the memcpy below would overrun.
    static_assert(sizeof(struct termios2) <= sizeof(SavedConfiguration::bytes));
    SavedConfiguration saved{};
    struct termios2 tio {};
    // When the read fails, `valid` stays false: Restore then leaves the device alone and
    // MarksErrors answers false.
    if (Get(fd, tio)) {
        std::memcpy(saved.bytes, &tio, sizeof tio);
        saved.valid = true;
    }
    return saved;
}

void Restore(int fd, const SavedConfiguration& saved) {
    if (saved.valid) {
        struct termios2 tio {};
        std::memcpy(&tio, saved.bytes, sizeof tio);
        (void)Set(fd, tio);
    }
}

bool MarksErrors(const SavedConfiguration& saved) {
    struct termios2 tio {};
    std::memcpy(&tio, saved.bytes, sizeof tio);
    return saved.valid && (tio.c_iflag & PARMRK) != 0;
}

bool MakeRaw(int fd, bool marks) {
    struct termios2 tio {};
    if (!Get(fd, tio)) {
        return false;
    }
    tio.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                               IXOFF | IXANY | IUCLC | IMAXBEL | INPCK | PARMRK);
    // Marks need IGNBRK, BRKINT and IGNPAR cleared as above, since those drop breaks and bad bytes
    // or turn a break into a signal.
    tio.c_iflag |= marks ? INPCK | PARMRK : 0;
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
    tio.c_cflag |= CLOCAL | CREAD;
    // With HUPCL set, the last close would drop the modem control lines.
    tio.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    // Both zero: a read takes what is waiting, possibly nothing, and never blocks.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return Set(fd, tio);
}

bool MarkErrors(int fd) {
    struct termios2 tio {};
    if (!Get(fd, tio)) {
        return false;
    }
    tio.c_iflag |= INPCK | PARMRK;
    return Set(fd, tio);
}

bool ApplyLine(int fd, const PortState& state) {
    struct termios2 tio {};
    if (!Get(fd, tio)) {
        return false;
    }
    const LineSettings& line = state.line;
    tio.c_cflag &=
        ~static_cast<tcflag_t>(CBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // BOTHER makes the driver take the speed as a plain number from the fields below, so 14400 is
    // stored as 14400.
    tio.c_cflag |= BOTHER | CLOCAL | CREAD;
    tio.c_ispeed = line.baudRate;
    tio.c_ospeed = line.baudRate;
    tio.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);
    // The input speed has its own code, IBSHIFT bits higher up.
    tio.c_cflag |= static_cast<tcflag_t>(BOTHER) << IBSHIFT;
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // byteSize must be 5 to 8, as it indexes the table directly: 8 picks kSizes[3], CS8.
    tio.c_cflag |= kSizes[line.byteSize - 5];
    switch (line.parity) {
        case parity::kOdd:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case parity::kEven:
            tio.c_cflag |= PARENB;
            break;
        case parity::kMark:
            // CMSPAR fixes the parity bit instead of computing it: high with PARODD, low without.
            tio.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case parity::kSpace:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    // Two stop bits, or one and a half with 5 data bits (a 16550 makes CSTOPB 1.5 there).
    if (line.stopBits != stopBits::kOne) {
        tio.c_cflag |= CSTOPB;
    }
    // One flag switches both directions, so either request turns on RTS and CTS flow control
    // together.
    if (state.ctsOutputFlow || state.rtsControl == LineControl::Handshake) {
        tio.c_cflag |= CRTSCTS;
    }
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | INPCK);
    // PARMRK is set whatever the state says, so the stream carries marks after this call even if
    // MakeRaw ran without them.
    tio.c_iflag |= (state.xonXoffOutput ? IXON : 0) | (state.xonXoffInput ? IXOFF : 0) |
                   (state.parityCheck ? INPCK : 0) | PARMRK;
    tio.c_cc[VSTART] = static_cast<cc_t>(state.xonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(state.xoffChar);
    return Set(fd, tio);
}

bool ReadLine(int fd, LineSettings& line) {
    struct termios2 tio {};
    if (!Get(fd, tio)) {
        return false;
    }
    line.baudRate = tio.c_ospeed;
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            line.byteSize = 5;
            break;
        case CS6:
            line.byteSize = 6;
            break;
        case CS7:
            line.byteSize = 7;
            break;
        default:
            line.byteSize = 8;
            break;
    }
    // PARENB decides first: PARODD or CMSPAR left set without it still reads as no parity.
    if ((tio.c_cflag & PARENB) == 0) {
        line.parity = parity::kNone;
    } else if ((tio.c_cflag & CMSPAR) != 0) {
        line.parity = (tio.c_cflag & PARODD) != 0 ? parity::kMark : parity::kSpace;
    } else {
        line.parity = (tio.c_cflag & PARODD) != 0 ? parity::kOdd : parity::kEven;
    }
    line.stopBits = (tio.c_cflag & CSTOPB) == 0 ? stopBits::kOne
                    : line.byteSize == 5        ? stopBits::kOneAndHalf
                                                : stopBits::kTwo;
    return true;
}

}  // namespace korvane::termios2
