#pragma once

#include <filesystem>
#include <vector>

namespace korvane {

// Where the window keeps the recording of a capture that is not saved yet: the user's state
// directory ($XDG_STATE_HOME/Korvane, by default ~/.local/state/Korvane). A recording holds a lock
// on its file while it runs; a file whose lock is free was left by a run that did not end
// cleanly.
class RecordingDirectory {
  public:
    static constexpr const char* kSuffix = ".kov.partial";

    // The directory; empty when neither XDG_STATE_HOME nor HOME says where it is.
    [[nodiscard]] static std::filesystem::path Default();
    // Creates the directory (and its parents, private to the user) when it is missing; false
    // when it cannot.
    [[nodiscard]] static bool Ensure(const std::filesystem::path& directory);
    // A name for a new recording of this process that no other recording has:
    // "capture-YYYYMMDD-HHMMSS-<pid>.kov.partial", or "...-<pid>-<n>.kov.partial" for the n-th
    // recording the process names.
    [[nodiscard]] static std::filesystem::path NewRecordingName(
        const std::filesystem::path& directory);
    // Recordings in `directory` that no running recorder holds, the newest first.
    [[nodiscard]] static std::vector<std::filesystem::path> Abandoned(
        const std::filesystem::path& directory);
};

}  // namespace korvane
