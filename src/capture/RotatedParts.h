#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace korvane {

// The files that the rotating recordings of one capture completed, in order, and the newest
// `keep` of them that stay (0: all). Only a file named here is ever removed: never one the
// folder held before, nor one of another capture.
class RotatedParts {
  public:
    explicit RotatedParts(unsigned keep = 0) : keep_(keep) {}

    // Files that a recording of the capture completed and that it no longer tells itself (it
    // ended, or stopped and was followed by another).
    void Add(const std::vector<std::filesystem::path>& files);
    // Removes the oldest files beyond the newest `keep`: those added, followed by `current` (the
    // files the recording under way completed so far). A file already gone counts as removed.
    void Prune(const std::vector<std::filesystem::path>& current = {});
    void SetKeep(unsigned keep) { keep_ = keep; }
    [[nodiscard]] unsigned Keep() const { return keep_; }
    // How many of the capture's files were removed, the oldest first.
    [[nodiscard]] std::size_t Removed() const { return removed_; }

  private:
    unsigned keep_;
    std::vector<std::filesystem::path> ended_;
    std::size_t removed_ = 0;
};

}  // namespace korvane
