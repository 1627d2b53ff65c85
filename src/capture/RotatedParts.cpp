/*
 * Deletes a capture's oldest completed recording files, treating the added ones and then the
 * current ones as one sequence with a running index, so each call resumes where the last one
 * stopped.
 */
#include "RotatedParts.h"

#include <system_error>

namespace korvane {

void RotatedParts::Add(const std::vector<std::filesystem::path>& files) {
    ended_.insert(ended_.end(), files.begin(), files.end());
}

void RotatedParts::Prune(const std::vector<std::filesystem::path>& current) {
    const std::size_t count = ended_.size() + current.size();
    if (keep_ == 0 || count <= keep_) {
        return;
    }
    // With keep_ 2, three added files and one current, count is 4 and indexes 0 and 1 go; the
    // return above keeps count - keep_ from wrapping.
    for (; removed_ < count - keep_; ++removed_) {
        const std::filesystem::path& file =
            removed_ < ended_.size() ? ended_[removed_] : current[removed_ - ended_.size()];
        std::error_code error;
        (void)std::filesystem::remove(file, error);  // a link of that name goes, not its target
    }
}

}  // namespace korvane
