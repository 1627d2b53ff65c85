#pragma once

namespace korvane {

// Which lock keys are on, for the CAP, NUM and SCRL panes of the status bar.
struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lock keys as the window system keeps them: XKB's "Caps Lock", "Num Lock" and "Scroll Lock"
// indicators on X11 (which Xvfb, VNC and remote sessions have too); elsewhere the keyboard LEDs
// the kernel shows (any keyboard with the LED lit).
[[nodiscard]] LockKeys ReadLockKeys();

}  // namespace korvane
