#pragma once

#include <filesystem>

// Where a recording of a capture ends up: the names of the parts of a rotating recording, and
// whether the place a symbolic link leads to can take the recording.
namespace korvane::recordingTarget {

// The file name of part `index` (from 1) of a rotating recording of `target`: "-00001",
// "-00002"... before the extension.
[[nodiscard]] std::filesystem::path PartName(const std::filesystem::path& target, unsigned index);

// The first part a rotating recording of `target` makes: the one after the highest part that is
// in its directory, complete or still recorded (".partial", ".N.partial"); 1 when there is none.
[[nodiscard]] unsigned FirstFreePart(const std::filesystem::path& target);

// The file of part `index` that is in the directory: the complete part, or else one still
// recorded or left by an interrupted recording (".partial", ".N.partial"); empty when none is.
[[nodiscard]] std::filesystem::path PartOnDisk(const std::filesystem::path& target, unsigned index);

// A symbolic link as the target: the recording made beside it is renamed to where the link leads
// once complete, so that place must take a new file: its directory exists, can be written, and
// is on the link's file system. Throws CaptureFileError (WriteFailed) saying where the link leads
// and why the file cannot be made there; nothing for a target that is no link.
void CheckLinkTarget(const std::filesystem::path& name);

}  // namespace korvane::recordingTarget
