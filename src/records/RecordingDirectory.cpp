/*
 * Finds and creates the directory for unsaved recordings, names new files in it and lists those
 * left behind. Default may give an empty path, which Ensure turns into false, so Ensure comes
 * before naming. Names end in kSuffix, by which Abandoned later finds them, and a file lock tells
 * a live recording from a leftover.
 */
#include "RecordingDirectory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>

#include "FileHandle.h"

namespace korvane {

std::filesystem::path RecordingDirectory::Default() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative or empty value is passed over, and HOME is tried under the same rule.
    if (state != nullptr && state[0] == '/') {
        return std::filesystem::path(state) / "Korvane";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".local" / "state" / "Korvane";
    }
    return {};
}

bool RecordingDirectory::Ensure(const std::filesystem::path& directory) {
    if (directory.empty()) {
        return false;
    }
    std::error_code error;
    // A directory that already exists is accepted with the permissions it has.
    if (std::filesystem::is_directory(directory, error)) {
        return true;
    }
    // With this mask new directories get mode 0700. The mask belongs to the whole process, so it
    // is put back at once, whether creation worked or not.
    const mode_t previous = ::umask(077);
    std::filesystem::create_directories(directory, error);
    ::umask(previous);
    return !error && std::filesystem::is_directory(directory, error);
}

std::filesystem::path RecordingDirectory::NewRecordingName(const std::filesystem::path& directory) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string stem = "capture-" + std::string(stamp) + "-" + std::to_string(::getpid());
    // Another recording of this process may have been named within the same second (and may
    // still be there, as the journal of a capture that is being replaced): the process's own
    // count of names sets them apart, and a name that some file has is passed over.
    static std::atomic<unsigned> named{0};
    for (;;) {
        // The count runs over the whole process, not per second: its first name has no number, the
        // next ends in "-2". A name passed over uses up its number.
        const unsigned number = ++named;
        std::string file = stem;
        if (number != 1) {
            file += '-';
            file += std::to_string(number);
        }
        file += kSuffix;
        const std::filesystem::path name = directory / file;
        std::error_code error;
        // The link itself is looked at, so a dangling link also counts as taken. The name is only
        // chosen here; no file is created to reserve it.
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) {
            return name;
        }
    }
}

std::vector<std::filesystem::path> RecordingDirectory::Abandoned(
    const std::filesystem::path& directory) {
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
    std::error_code error;
    // A directory that cannot be opened gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = entry.path().filename().string();
        const std::string suffix = kSuffix;
        // A file named just ".kov.partial", with nothing before the suffix, is not taken for a
        // recording.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 ||
            !entry.is_regular_file(error)) {
            continue;
        }
        // O_NONBLOCK keeps the open from waiting should the name have become a FIFO since the
        // check.
        const FileHandle file(::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!file.IsOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;  // a running recording holds it
        }
        found.emplace_back(entry.last_write_time(error), entry.path());
    }
    // Pairs compare by time first, so equal times fall back to descending path order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a > b; });
    std::vector<std::filesystem::path> paths;
    for (auto& [time, path] : found) {
        paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace korvane
