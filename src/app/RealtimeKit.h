#pragma once

namespace korvane {

// Asks the desktop's RealtimeKit (on the system bus) to give a thread of this process the nice
// level `nice`; false where it does not run or refuses. Safe from any thread.
bool RaiseThroughRealtimeKit(long threadId, int nice);

}  // namespace korvane
