#pragma once

#include <filesystem>

// Where a recording of a capture ends up: the names of the parts of a rotating recording.
namespace korvane::recordingTarget {

// The file name of part `index` (from 1) of a rotating recording of `target`: "-00001",
// "-00002"... before the extension.
[[nodiscard]] std::filesystem::path PartName(const std::filesystem::path& target, unsigned index);

// The first part a rotating recording of `target` makes: the one after the highest part that is
// in its directory, complete or still recorded (".partial", ".N.partial"); 1 when there is none.
[[nodiscard]] unsigned FirstFreePart(const std::filesystem::path& target);

}  // namespace korvane::recordingTarget
