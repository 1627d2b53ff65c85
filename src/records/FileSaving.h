#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// The steps every save of a capture file shares: the file is written under another name beside
// its target and renamed over it once complete and on disk, so that a failed save leaves the
// previous file intact. Failures throw CaptureFileError (WriteFailed) naming the system's reason.
namespace korvane::fileSaving {

// "-", /dev/stdout, /dev/fd/N, /proc/...: a name of one of the process's own descriptors.
[[nodiscard]] bool IsDescriptorName(const std::string& name);

// The file a save replaces: the name a chain of symbolic links finally gives (which may not exist
// yet), so that a link stays a link; a link to a descriptor name stops there. Throws on a loop of
// links.
[[nodiscard]] std::filesystem::path ResolveTarget(const std::filesystem::path& path);

// Whether a save to `output` would write over the file `input`: both name one regular file,
// also through symbolic links, as another hard link of it, or as a descriptor name ("-",
// /dev/stdout) whose descriptor is that file. False when either names no file.
[[nodiscard]] bool WritesOver(const std::filesystem::path& output,
                              const std::filesystem::path& input);

// Gives a new file the permission bits of the file it is going to replace, when that exists.
void AdoptMode(int fd, const std::filesystem::path& target);

// Writes every byte, retrying after interruptions.
void WriteAll(int fd, const std::uint8_t* bytes, std::size_t count);
// Writes every byte at `offset`.
void WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t offset);

// Flushes the file to the disk, closes it and renames it over `target`; then flushes the
// directory, so that the new name survives a power cut. The descriptor is closed in any case.
void CommitRename(int fd, const std::filesystem::path& from, const std::filesystem::path& target);

// Renames `from` to `target` unless a file (or a link, also a dangling one) has that name: false
// then, and nothing is renamed. Never replaces a file, also not one created meanwhile.
[[nodiscard]] bool RenameNew(const std::filesystem::path& from,
                             const std::filesystem::path& target);

// Flushes the directory that holds `path`, so that a name created or renamed there is on disk.
void SyncDirectoryOf(const std::filesystem::path& path);

}  // namespace korvane::fileSaving
