#pragma once

#include <filesystem>
#include <functional>

namespace korvane {

class ByteSink;

// Writes a file whole or not at all: `write` fills it; only once it returns and every byte is on
// disk does the file take the place of one that was there. Throws CaptureFileError (a failed
// write, a full disk); the file that was there stays as it was.
void WriteWholeFile(const std::filesystem::path& path, const std::function<void(ByteSink&)>& write);

}  // namespace korvane
