#pragma once

#include "PortState.h"

// Line configuration through TCGETS2/TCSETS2, which set any speed (there is no B14400 or B56000).
// Kept apart because the kernel's termbits header cannot be included with <termios.h>.
namespace korvane::termios2 {

// The whole configuration a device had, kept to be put back when the port closes.
struct SavedConfiguration {
    alignas(8) unsigned char bytes[64];
    bool valid = false;
};

[[nodiscard]] SavedConfiguration Save(int fd);
void Restore(int fd, const SavedConfiguration& saved);

// Whether the saved configuration marked errors and doubled FF bytes in the stream (PARMRK).
[[nodiscard]] bool MarksErrors(const SavedConfiguration& saved);

// Raw mode: no line editing, echo, signals, output processing or software flow control; reads
// return at once; the carrier is ignored. With `marks`, bytes with errors and breaks are marked
// in the stream (and a real FF doubled); without, bytes come as received and unchecked.
[[nodiscard]] bool MakeRaw(int fd, bool marks);

// Switches the marking of errors and breaks on.
[[nodiscard]] bool MarkErrors(int fd);

// Speed, byte size, parity, stop bits and flow control of the state; false when refused.
[[nodiscard]] bool ApplyLine(int fd, const PortState& state);

// The line settings the driver holds now.
[[nodiscard]] bool ReadLine(int fd, LineSettings& line);

}  // namespace korvane::termios2
