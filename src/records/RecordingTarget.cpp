/*
 * Builds the names of rotating parts, reads part numbers back from a directory listing, and checks
 * where a linked target leads. PartName defines the format and PartNumber accepts only names that
 * PartName would produce, so FirstFreePart and PartOnDisk follow it without rules of their own.
 * Listing errors end a search quietly, while CheckLinkTarget reports its findings by throwing.
 */
#include "RecordingTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "CaptureFileError.h"
#include "FileSaving.h"

namespace korvane::recordingTarget {

namespace {

[[noreturn]] void Refuse(const std::string& why) {
    throw CaptureFileError(CaptureFileError::Cause::WriteFailed, 0, why);
}

// A bare name such as "run.kov" has an empty parent, which can be neither listed nor passed to
// stat, so "." stands in.
std::filesystem::path DirectoryOf(const std::filesystem::path& path) {
    const std::filesystem::path directory = path.parent_path();
    return directory.empty() ? std::filesystem::path(".") : directory;
}

// The number of the part of a rotating recording of `target` that the file `name` is, complete
// or still recorded (".partial", ".N.partial"); 0 when it is none.
unsigned PartNumber(const std::string& name, const std::filesystem::path& target) {
    // For target "run.kov", the name "run-00012.kov.3.partial" gives the digits 00012, then the
    // part name "run-00012.kov", then the rest ".3.partial", and so 12.
    const std::string prefix = target.stem().string() + "-";
    if (!name.starts_with(prefix)) {
        return 0;
    }
    std::size_t end = prefix.size();
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end])) != 0) {
        ++end;
    }
    unsigned number = 0;
    // PartName pads to five digits, so fewer cannot be a part; nine at most keep the value within
    // a 32-bit unsigned.
    if (end - prefix.size() < 5 || end - prefix.size() > 9 ||
        std::from_chars(name.data() + prefix.size(), name.data() + end, number).ec != std::errc{}) {
        return 0;
    }
    // Building the name again checks the extension and the padding at once: "run-000012.kov" also
    // reads as 12, but does not start with "run-00012.kov" and is refused.
    const std::string part = PartName(target, number).filename().string();
    if (number == 0 || !name.starts_with(part)) {
        return 0;
    }
    std::string_view rest(name);
    rest.remove_prefix(part.size());
    constexpr std::string_view kPartial = ".partial";
    if (rest.empty() || rest == kPartial) {
        return number;
    }
    // The size test demands at least one character between the dots, so "..partial" is refused.
    if (rest.size() <= 1 + kPartial.size() || rest[0] != '.' || !rest.ends_with(kPartial)) {
        return 0;
    }
    rest = rest.substr(1, rest.size() - 1 - kPartial.size());
    return std::all_of(rest.begin(), rest.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })
               ? number
               : 0;
}

}  // namespace

std::filesystem::path PartName(const std::filesystem::path& target, unsigned index) {
    char number[16];
    // Five digits are a minimum: 7 gives "-00007" and 100000 gives "-100000".
    std::snprintf(number, sizeof number, "-%05u", index);
    std::filesystem::path name = target.parent_path() / target.stem();
    name += number;
    name += target.extension();
    return name;
}

// Gaps are not filled: with parts 1 and 4 present the answer is 5, so new parts sort after old
// ones. A directory that cannot be opened gives 1.
unsigned FirstFreePart(const std::filesystem::path& target) {
    unsigned highest = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(DirectoryOf(target), error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        highest = std::max(highest, PartNumber(entry->path().filename().string(), target));
    }
    return highest + 1;
}

std::filesystem::path PartOnDisk(const std::filesystem::path& target, unsigned index) {
    const std::filesystem::path complete = PartName(target, index);
    std::error_code error;
    // Anything but a clear "not found" returns the complete name, including a dangling link or a
    // status that cannot be read.
    if (std::filesystem::symlink_status(complete, error).type() !=
        std::filesystem::file_type::not_found) {
        return complete;
    }
    std::filesystem::path found;
    for (std::filesystem::directory_iterator entry(DirectoryOf(target), error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The smallest name wins, so the result does not depend on listing order. The comparison
        // is by text: ".1.partial" comes before ".partial", and ".10.partial" before ".2.partial".
        if (PartNumber(name, target) == index && (found.empty() || name < found.filename())) {
            found = entry->path();
        }
    }
    return found;
}

// Each check relies on the one before: the directory must be there before its type, access and
// device mean anything. Nothing is created or changed.
void CheckLinkTarget(const std::filesystem::path& name) {
    const std::filesystem::path target = fileSaving::ResolveTarget(name);
    if (target == name) {
        return;
    }
    const std::string link = "it is a symbolic link to " + target.string();
    const std::filesystem::path directory = DirectoryOf(target);
    struct stat there {};
    if (::stat(directory.c_str(), &there) != 0) {
        Refuse(link + ", and " + directory.string() + " " +
               (errno == ENOENT ? std::string("does not exist") : std::strerror(errno)));
    }
    if (!S_ISDIR(there.st_mode)) {
        Refuse(link + ", and " + directory.string() + " is not a directory");
    }
    if (::access(directory.c_str(), W_OK) != 0) {
        Refuse(link + ", and " + directory.string() + " cannot be written (" +
               std::strerror(errno) + ")");
    }
    // A rename cannot cross file systems, so the devices of both directories must match. If the
    // link's own directory cannot be examined, this comparison is skipped and not refused.
    struct stat here {};
    if (::stat(DirectoryOf(name).c_str(), &here) == 0 && here.st_dev != there.st_dev) {
        Refuse(link +
               ", on another file system than the link: the recording beside the link "
               "could not be moved there");
    }
}

}  // namespace korvane::recordingTarget
